// Parameter sets: the window's inputs written to and read from an INI file of the user's
// choice, key by key, straight between the controls and the file as read once; a save puts
// all keys in place with one replacement of the file.
#include "app/FileNames.h"
#include "app/MainWindow.h"
#include "app/Messages.h"
#include "app/PreferenceKeys.h"

#include "app/ReadableNumber.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "persist/IniStore.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace kw {

namespace {

// Three sets of values stand for "nothing given", and they differ on purpose, so none may
// follow another:
//  - the start-up values (CrossingInputs, crossing/CrossingParameters.h) are the crossing a
//    new window and the batch tool begin with;
//  - the fallbacks of the tables below are what a load takes for a key the parameter file
//    lacks. Files written by hand or by older versions lack keys, and they must go on loading
//    as the crossing they always gave (an empty file: radii and width 6, all angles 60,
//    branches 4 to 6 off, verges on with one segment, minWinkel 2.5);
//  - the settings file's fallback for minWinkel (Settings.cpp) stands for a settings file
//    without that key, which the program itself never writes.

// One key of the parameter file: a box's text or a check box's state, and what a load takes
// when the file lacks the key.
struct ControlKey {
    const char *key;
    Edit MainWindow::*box;
    CheckBox MainWindow::*check;
    const char *fallbackText;
    bool fallbackChecked;
};

constexpr ControlKey text(const char *key, Edit MainWindow::*box, const char *fallback) {
    return {key, box, nullptr, fallback, false};
}
constexpr ControlKey flag(const char *key, CheckBox MainWindow::*check, bool fallback) {
    return {key, nullptr, check, nullptr, fallback};
}

// A section whose keys save and load write and read in the same order; the older name is
// where files of earlier versions keep the same keys.
struct KeySection {
    const char *name;
    const char *olderName;
    std::span<const ControlKey> keys;
};

constexpr ControlKey kRoadGeometryKeys[] = {
    text("Radius1", &MainWindow::edtARadius1, "6"),    text("Radius2", &MainWindow::edtARadius2, "6"),
    text("Radius3", &MainWindow::edtARadius3, "6"),    text("Radius4", &MainWindow::edtARadius4, "6"),
    text("Radius5", &MainWindow::edtARadius5, "6"),    text("Radius6", &MainWindow::edtARadius6, "6"),
    text("Breite", &MainWindow::edtBreite, "6"),       flag("SubDiv", &MainWindow::cboSubDiv, false),
    text("SubBreite", &MainWindow::edtSubBreite, "1"),
};
constexpr ControlKey kRoadTextureKeys[] = {
    text("FileName", &MainWindow::edtTextur1FileName, "road_diffuse.dds"),
    text("Laenge", &MainWindow::edtTextur1Laenge, " 20"),
    text("Start", &MainWindow::edtTexStart, "0"),
    text("Ende", &MainWindow::EdtTexEnde, "1"),
    text("SubTex", &MainWindow::edtSubTex, "0,2"),
};
constexpr ControlKey kVergeTextureKeys[] = {
    text("FileName", &MainWindow::edtRTexFile, "verge_diffuse.dds"),
    text("Laenge", &MainWindow::edtRTexLaenge, "20"),
    text("Start", &MainWindow::edtR1TexStart1, "0"),
};
constexpr KeySection kRoadGeometry{"Fahrbahn_Geo", nullptr, kRoadGeometryKeys};
constexpr KeySection kRoadTexture{"Fahrbahn_Textur", nullptr, kRoadTextureKeys};
constexpr KeySection kVergeTexture{"Rand_Textur", "Rand_rechts_Textur", kVergeTextureKeys};

// The branches: save writes each angle beside its branch's switch and only while the branch
// is on; load reads all five angles first, then the switches, each only while the one before
// it is on. One table cannot give both orders, so the keys are named here and used by both.
constexpr const char *kBranches = "Abzweig";
constexpr const char *kAngleKey = "Winkel";
constexpr const char *kAngleFallback = "60";
constexpr const char *kBranchSwitchKey = "Nr";
constexpr bool kBranchSwitchFallback = false;

// The verge switch and segment count, with the older keys a load reads first.
constexpr const char *kVerge = "Rand";
constexpr const char *kVergeOn = "enabled";
constexpr const char *kSegmentCount = "nSegments";
constexpr const char *kOlderVerge = "Rand_rechts_Geo";
constexpr const char *kOlderVergeOn = "enable1";
constexpr bool kVergeOnFallback = true;
constexpr int kSegmentCountFallback = 1;

// The three values of a verge segment, numbered by slot; slot 1's also fill the segment
// editor's boxes on a load.
struct SegmentKey {
    const char *section;
    const char *olderSection;
    const char *key;
    double Randsegment::*value;
    Edit MainWindow::*editorBox;
    const char *fallback;
};
constexpr SegmentKey kSegmentKeys[] = {
    {"Rand_Geo", "Rand_rechts_Geo", "Breite", &Randsegment::Breite, &MainWindow::edtR1breite, "1"},
    {"Rand_Geo", "Rand_rechts_Geo", "Winkel", &Randsegment::Winkel, &MainWindow::edtR1Winkel, "0"},
    {"Rand_Textur", "Rand_rechts_Textur", "Ende", &Randsegment::Ende, &MainWindow::edtR1TexEnde1, "0,5"},
};

constexpr const char *kMinWinkelFallback = "2,5";

std::string numbered(const char *key, int n) {
    return key + std::to_string(n);
}

// The current key if the file has it, else the older key, else the fallback: the reader hands
// back its default for an absent key, so the older value serves as the current key's default.
std::string readWithFallback(const IniFile &ini, const char *section, const char *olderSection,
                             const std::string &key, const char *fallback) {
    if (!olderSection) return ini.readString(section, key, fallback);
    return ini.readString(section, key, ini.readString(olderSection, key, fallback));
}

void saveKeys(MainWindow &form, IniFile &ini, const KeySection &section) {
    for (const ControlKey &k : section.keys) {
        if (k.box)
            ini.writeString(section.name, k.key, (form.*k.box).text);
        else
            ini.writeBool(section.name, k.key, (form.*k.check).checked());
    }
}

// Each value goes into its control before the next key is read; a check box set here runs
// its reaction when its state changes.
void loadKeys(MainWindow &form, const IniFile &ini, const KeySection &section) {
    for (const ControlKey &k : section.keys) {
        if (k.box)
            (form.*k.box).text =
                readWithFallback(ini, section.name, section.olderName, k.key, k.fallbackText);
        else
            (form.*k.check).setChecked(ini.readBool(section.name, k.key, k.fallbackChecked));
    }
}

} // namespace

void MainWindow::bbnSaveParaClick() {
    FileDialogOptions dlg;
    dlg.filter = "Parameter|*.ini|alle Dateien|*.*";
    dlg.defaultExt = "ini";
    dlg.fileName = "Parameter.ini";
    const std::optional<std::string> chosen = platform_.saveDialog(dlg);
    if (!chosen) return;
    IniFile ini(*chosen);
    const char sep = platform_.decimalSeparator();

    saveKeys(*this, ini, kRoadGeometry);

    ini.writeString(kBranches, numbered(kAngleKey, 2), edtAWinkel2.text);
    ini.writeString(kBranches, numbered(kAngleKey, 3), edtAWinkel3.text);
    ini.writeBool(kBranches, numbered(kBranchSwitchKey, 4), cboA4enable.checked());
    if (cboA4enable.checked()) {
        ini.writeString(kBranches, numbered(kAngleKey, 4), edtAWinkel4.text);
        ini.writeBool(kBranches, numbered(kBranchSwitchKey, 5), cboA5enable.checked());
        if (cboA5enable.checked()) {
            ini.writeString(kBranches, numbered(kAngleKey, 5), edtAWinkel5.text);
            ini.writeBool(kBranches, numbered(kBranchSwitchKey, 6), cboA6enable.checked());
            if (cboA6enable.checked()) ini.writeString(kBranches, numbered(kAngleKey, 6), edtAWinkel6.text);
        }
    }

    saveKeys(*this, ini, kRoadTexture);

    ini.writeBool(kVerge, kVergeOn, cboRenable.checked());
    ini.writeInteger(kVerge, kSegmentCount, nSegments);
    saveKeys(*this, ini, kVergeTexture);
    // All twelve slots, so that segments deleted for now come back with their values.
    for (int n = 1; n <= MaxSegments; ++n)
        for (const SegmentKey &k : kSegmentKeys)
            ini.writeString(k.section, numbered(k.key, n),
                            readableGeneral(segmente[static_cast<std::size_t>(n)].*k.value, sep));
    ini.writeString(kPreferences, kMinWinkelKey, readableGeneral(minWinkel, sep));
    saveSplineParameters(ini);
    ini.save();

    // Only a save that reached its end may claim so; a failed one has shown its error and
    // leaves the labels naming whatever they named before.
    lblParameter1.caption = "Parameter gespeichert in";
    lblParameter.caption = bareFileName(*chosen);
}

void MainWindow::bbnLoadParaClick() {
    FileDialogOptions dlg;
    dlg.filter = "Parameter|*.ini|Alle Dateien|*.*";
    dlg.defaultExt = "ini";
    dlg.fileName = "Parameter.ini";
    dlg.mustExist = true;
    if (const std::optional<std::string> chosen = platform_.openDialog(dlg)) loadParameters(*chosen);
    edtAWinkelExit();
}

// Every value goes into its control before the next key is read, and every check box set
// here runs its reaction when its state changes; an error stops the load where it occurs
// and keeps what was set before.
void MainWindow::loadParameters(const std::string &path) {
    const IniFile ini(path);
    // The INI reader takes a file it cannot read for an empty one; loading that would
    // silently replace every input by its default.
    if (!ini.wasRead()) throw Error(msgCannotRead(path), ini.readFailure());
    lblParameter1.caption = "Parameter geladen aus";
    lblParameter.caption = bareFileName(path);
    const char sep = platform_.decimalSeparator();

    loadKeys(*this, ini, kRoadGeometry);
    for (int j = 2; j <= 6; ++j)
        angleBox(j)->text = ini.readString(kBranches, numbered(kAngleKey, j), kAngleFallback);
    cboA4enable.setChecked(ini.readBool(kBranches, numbered(kBranchSwitchKey, 4), kBranchSwitchFallback));
    if (cboA4enable.checked())
        cboA5enable.setChecked(ini.readBool(kBranches, numbered(kBranchSwitchKey, 5), kBranchSwitchFallback));
    if (cboA4enable.checked() && cboA5enable.checked())
        cboA6enable.setChecked(ini.readBool(kBranches, numbered(kBranchSwitchKey, 6), kBranchSwitchFallback));

    loadKeys(*this, ini, kRoadTexture);

    cboRenable.setChecked(ini.readBool(kOlderVerge, kOlderVergeOn, kVergeOnFallback));
    cboRenable.setChecked(ini.readBool(kVerge, kVergeOn, cboRenable.checked()));
    const int n = ini.readInteger(kVerge, kSegmentCount,
                                  ini.readInteger(kOlderVerge, kSegmentCount, kSegmentCountFallback));
    // The table has twelve slots; a count from a hand-edited file is brought into range.
    nSegments = std::clamp(n, 1, MaxSegments);
    sedRandNr.setValue(1);
    showSegmentCount();

    loadKeys(*this, ini, kVergeTexture);

    // The editor boxes get slot 1's texts; from now on they belong to slot 1, also when an
    // earlier failed commit had left shownSegment at another slot.
    shownSegment = 1;
    for (const SegmentKey &k : kSegmentKeys) {
        Edit &box = this->*k.editorBox;
        box.text = readWithFallback(ini, k.section, k.olderSection, numbered(k.key, 1), k.fallback);
        segmente[1].*k.value = StrToFloatLocal(box.text, sep);
    }
    for (int slot = 2; slot <= MaxSegments; ++slot)
        for (const SegmentKey &k : kSegmentKeys)
            segmente[static_cast<std::size_t>(slot)].*k.value = StrToFloatLocal(
                readWithFallback(ini, k.section, k.olderSection, numbered(k.key, slot), k.fallback), sep);

    setMinWinkel(StrToFloatLocal(ini.readString(kPreferences, kMinWinkelKey, kMinWinkelFallback), sep));
    loadSplineParameters(ini);
}

} // namespace kw
