// A window whose settings file holds a stored place: each case starts in an empty working
// directory with a Knotenwerk.ini that names only the place (and the smallest angle).
#pragma once

#include "ScriptedPlatform.h"
#include "WindowInEmptyFolder.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

struct PlaceCase {
    const char *name;
    int left, top;
    bool kept; // the window opens exactly there
};
inline void PrintTo(const PlaceCase &c, std::ostream *os) {
    *os << c.name;
}

class StoredPlaceFixture : public InEmptyFolder<::testing::TestWithParam<PlaceCase>> {
  protected:
    void SetUp() override {
        InEmptyFolder::SetUp();
        if (HasFatalFailure()) return;
        QFile ini(tmp_.filePath(QStringLiteral("Knotenwerk.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Preferences]\r\nminWinkel=15\r\nScreenPos_Top=%1\r\nScreenPos_Left=%2\r\n")
                      .arg(GetParam().top)
                      .arg(GetParam().left)
                      .toLatin1());
    }
    ScriptedPlatform platform_;
};
