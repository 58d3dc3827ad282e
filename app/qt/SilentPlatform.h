// The platform of the programs that take the README's pictures.
#pragma once

#include "app/Platform.h"
#include "app/qt/QtPlatform.h"

#include <cstdio>
#include <optional>
#include <string>

// Nothing is asked and nothing is shown, except the real save dialog once `saveDialogs` is
// set: the pictures are taken without any user.
class SilentPlatform : public kw::Platform {
  public:
    kw::QtPlatform *saveDialogs = nullptr;
    std::optional<std::string> openDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &o) override {
        return saveDialogs ? saveDialogs->saveDialog(o) : std::nullopt;
    }
    void warningBox(const std::string &text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void informationBox(const std::string &) override {}
    void errorBox(const std::string &message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    bool question(const std::string &) override { return true; }
    void setClipboardText(const std::string &) override {}
    char decimalSeparator() override { return ','; }
    std::string currentDirectory() override { return "."; }
};
