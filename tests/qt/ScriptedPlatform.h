// The scripted platform of the window-logic tests, with the process's real working
// directory: the Qt tests change into a scratch folder and the window should see it.
#pragma once

#include "tests/support/ScriptedPlatform.h"

#include <QDir>

class ScriptedPlatform : public kwtest::ScriptedPlatform {
  public:
    std::string currentDirectory() override { return QDir::currentPath().toStdString(); }
};
