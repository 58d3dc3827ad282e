// The window's start-up and close, with the program's own settings file.
#include "app/MainWindow.h"
#include "app/Messages.h"
#include "app/PreferenceKeys.h"

#include "app/ReadableNumber.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "persist/IniStore.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace kw {

namespace {
constexpr const char *kSettingsFileName = "Knotenwerk.ini";
constexpr const char *kScreenPosTop = "ScreenPos_Top";
constexpr const char *kScreenPosLeft = "ScreenPos_Left";
// The window's size: after the place, so that the keys before it keep their order.
constexpr const char *kScreenSizeWidth = "ScreenSize_Width";
constexpr const char *kScreenSizeHeight = "ScreenSize_Height";
// A settings file without minWinkel (the program always writes it) gives 5 degrees. The
// start-up value (CrossingInputs) and a parameter file's fallback (ParameterFile.cpp) differ
// from it on purpose: see there.
constexpr const char *kMinWinkelFallback = "5";
} // namespace

std::optional<std::string> MainWindow::settingsPath() {
    const std::string folder = platform_.currentDirectory();
    if (folder.empty()) return std::nullopt;
    return joinPath(folder, kSettingsFileName);
}

void MainWindow::FormCreate(bool withSettings) {
    nSegments = 1;
    shownSegment = 1;
    setMinWinkel(StrToFloatLocal(CrossingInputs{}.minWinkel, '.'));
    const std::optional<std::string> path = settingsPath();

    // The layout has "Rand erzeugen" unchecked already, so the reaction is run by hand; the
    // other two boxes change state here and run theirs once more for the same result.
    cboRenable.setChecked(false);
    cboRenableClick(cboRenable);
    cboSubDiv.setChecked(false);
    cboSubDivClick(cboSubDiv);
    cboA4enable.setChecked(false);
    cboA4enableClick(cboA4enable);

    sedRandNrChange();

    Top = 1;
    Left = 1;
    Width = 0;
    Height = 0;
    // Without a working folder there is no settings file to look for.
    if (withSettings && path) {
        const IniFile settings(*path);
        if (settings.fileExists()) {
            setMinWinkel(StrToFloatLocal(settings.readString(kPreferences, kMinWinkelKey, kMinWinkelFallback),
                                         platform_.decimalSeparator()));
            // A place the file lacks stays where start-up put the window.
            Top = settings.readInteger(kPreferences, kScreenPosTop, Top);
            Left = settings.readInteger(kPreferences, kScreenPosLeft, Left);
            // A size that is not one (missing, zero, negative) leaves the window's own.
            Width = std::max(settings.readInteger(kPreferences, kScreenSizeWidth, 0), 0);
            Height = std::max(settings.readInteger(kPreferences, kScreenSizeHeight, 0), 0);
            if (Width == 0 || Height == 0) Width = Height = 0;
        }
    }
    edtAWinkelExit();
}

void MainWindow::saveSettings() {
    const std::optional<std::string> path = settingsPath();
    // A working folder that has gone away leaves no place for the file.
    if (!path) throw Error(msgCannotWrite(kSettingsFileName));
    IniFile settings(*path);
    settings.writeString(kPreferences, kMinWinkelKey,
                         readableGeneral(minWinkel, platform_.decimalSeparator()));
    settings.writeInteger(kPreferences, kScreenPosTop, Top);
    settings.writeInteger(kPreferences, kScreenPosLeft, Left);
    if (Width > 0 && Height > 0) {
        settings.writeInteger(kPreferences, kScreenSizeWidth, Width);
        settings.writeInteger(kPreferences, kScreenSizeHeight, Height);
    }
    settings.save();
}

bool MainWindow::FormCloseQuery() {
    const bool written = handle([this] { saveSettings(); });
    // A settings file that cannot be written must not trap the user in the program: the
    // error box has named the file, and the user decides whether to leave anyway.
    return written || platform_.question(kQuestionCloseAnyway);
}

bool MainWindow::saveSettingsQuietly() {
    try {
        saveSettings();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace kw
