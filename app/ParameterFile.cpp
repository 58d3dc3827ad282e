// Parameter sets: the window's inputs written to and read from an INI file of the user's
// choice, key by key, straight between the controls and the file as read once; a save puts
// all keys in place with one replacement of the file.
#include "app/FileNames.h"
#include "app/MainWindow.h"

#include "app/ReadableNumber.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "persist/IniStore.h"

#include <algorithm>
#include <filesystem>

namespace kw {

namespace {

std::string numbered(const char *key, int n) {
    return key + std::to_string(n);
}

// The current key if the file has it, else the older key, else the default: the reader hands
// back its default for an absent key, so the older value serves as the current key's default.
std::string readWithFallback(const IniFile &ini, const char *section, const char *olderSection,
                             const std::string &key, const char *defaultValue) {
    return ini.readString(section, key, ini.readString(olderSection, key, defaultValue));
}

} // namespace

void TForm1::bbnSaveParaClick() {
    FileDialogOptions dlg;
    dlg.filter = "Parameter|*.ini|alle Dateien|*.*";
    dlg.defaultExt = "ini";
    dlg.fileName = "Parameter.ini";
    const std::optional<std::string> chosen = platform_.saveDialog(dlg);
    if (!chosen) return;
    IniFile ini(*chosen);
    const char sep = platform_.decimalSeparator();

    for (int j = 1; j <= 6; ++j)
        ini.writeString("Fahrbahn_Geo", numbered("Radius", j), radiusBox(j)->text);
    ini.writeString("Fahrbahn_Geo", "Breite", edtBreite.text);
    ini.writeBool("Fahrbahn_Geo", "SubDiv", cboSubDiv.checked());
    ini.writeString("Fahrbahn_Geo", "SubBreite", edtSubBreite.text);

    ini.writeString("Abzweig", "Winkel2", edtAWinkel2.text);
    ini.writeString("Abzweig", "Winkel3", edtAWinkel3.text);
    ini.writeBool("Abzweig", "Nr4", cboA4enable.checked());
    if (cboA4enable.checked()) {
        ini.writeString("Abzweig", "Winkel4", edtAWinkel4.text);
        ini.writeBool("Abzweig", "Nr5", cboA5enable.checked());
        if (cboA5enable.checked()) {
            ini.writeString("Abzweig", "Winkel5", edtAWinkel5.text);
            ini.writeBool("Abzweig", "Nr6", cboA6enable.checked());
            if (cboA6enable.checked()) ini.writeString("Abzweig", "Winkel6", edtAWinkel6.text);
        }
    }

    ini.writeString("Fahrbahn_Textur", "FileName", edtTextur1FileName.text);
    ini.writeString("Fahrbahn_Textur", "Laenge", edtTextur1Laenge.text);
    ini.writeString("Fahrbahn_Textur", "Start", edtTexStart.text);
    ini.writeString("Fahrbahn_Textur", "Ende", EdtTexEnde.text);
    ini.writeString("Fahrbahn_Textur", "SubTex", edtSubTex.text);

    ini.writeBool("Rand", "enabled", cboRenable.checked());
    ini.writeInteger("Rand", "nSegments", nSegments);
    ini.writeString("Rand_Textur", "FileName", edtRTexFile.text);
    ini.writeString("Rand_Textur", "Laenge", edtRTexLaenge.text);
    ini.writeString("Rand_Textur", "Start", edtR1TexStart1.text);
    // All twelve slots, so that segments deleted for now come back with their values.
    for (int n = 1; n <= MaxSegments; ++n) {
        const Randsegment &s = segmente[static_cast<std::size_t>(n)];
        ini.writeString("Rand_Geo", numbered("Breite", n), readableGeneral(s.Breite, sep));
        ini.writeString("Rand_Geo", numbered("Winkel", n), readableGeneral(s.Winkel, sep));
        ini.writeString("Rand_Textur", numbered("Ende", n), readableGeneral(s.Ende, sep));
    }
    ini.writeString("Preferences", "minWinkel", readableGeneral(minWinkel, sep));
    ini.save();

    // Only a save that reached its end may claim so; a failed one has shown its error and
    // leaves the labels naming whatever they named before.
    lblParameter1.caption = "Parameter gespeichert in";
    lblParameter.caption = bareFileName(*chosen);
}

void TForm1::bbnLoadParaClick() {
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
void TForm1::loadParameters(const std::string &path) {
    const IniFile ini(path);
    // The INI reader takes a file it cannot read for an empty one; loading that would
    // silently replace every input by its default.
    if (!ini.wasRead()) throw Error("Aus " + path + " kann nicht gelesen werden", ini.readFailure());
    lblParameter1.caption = "Parameter geladen aus";
    lblParameter.caption = bareFileName(path);
    const char sep = platform_.decimalSeparator();

    for (int j = 1; j <= 6; ++j)
        radiusBox(j)->text = ini.readString("Fahrbahn_Geo", numbered("Radius", j), "6");
    edtBreite.text = ini.readString("Fahrbahn_Geo", "Breite", "6");
    cboSubDiv.setChecked(ini.readBool("Fahrbahn_Geo", "SubDiv", false));
    edtSubBreite.text = ini.readString("Fahrbahn_Geo", "SubBreite", "1");
    for (int j = 2; j <= 6; ++j)
        angleBox(j)->text = ini.readString("Abzweig", numbered("Winkel", j), "60");
    cboA4enable.setChecked(ini.readBool("Abzweig", "Nr4", false));
    if (cboA4enable.checked()) cboA5enable.setChecked(ini.readBool("Abzweig", "Nr5", false));
    if (cboA4enable.checked() && cboA5enable.checked())
        cboA6enable.setChecked(ini.readBool("Abzweig", "Nr6", false));

    edtTextur1FileName.text = ini.readString("Fahrbahn_Textur", "FileName", "road_diffuse.dds");
    edtTextur1Laenge.text = ini.readString("Fahrbahn_Textur", "Laenge", " 20");
    edtTexStart.text = ini.readString("Fahrbahn_Textur", "Start", "0");
    EdtTexEnde.text = ini.readString("Fahrbahn_Textur", "Ende", "1");
    edtSubTex.text = ini.readString("Fahrbahn_Textur", "SubTex", "0,2");

    cboRenable.setChecked(ini.readBool("Rand_rechts_Geo", "enable1", true));
    cboRenable.setChecked(ini.readBool("Rand", "enabled", cboRenable.checked()));
    const int n = ini.readInteger("Rand", "nSegments", ini.readInteger("Rand_rechts_Geo", "nSegments", 1));
    // The table has twelve slots; a count from a hand-edited file is brought into range.
    nSegments = std::clamp(n, 1, MaxSegments);
    sedRandNr.setValue(1);
    showSegmentCount();

    edtRTexFile.text =
        readWithFallback(ini, "Rand_Textur", "Rand_rechts_Textur", "FileName", "verge_diffuse.dds");
    edtRTexLaenge.text = readWithFallback(ini, "Rand_Textur", "Rand_rechts_Textur", "Laenge", "20");
    edtR1TexStart1.text = readWithFallback(ini, "Rand_Textur", "Rand_rechts_Textur", "Start", "0");

    // The editor boxes get slot 1's texts; from now on they belong to slot 1, also when an
    // earlier failed commit had left shownSegment at another slot.
    shownSegment = 1;
    Randsegment &erstes = segmente[1];
    edtR1breite.text = readWithFallback(ini, "Rand_Geo", "Rand_rechts_Geo", "Breite1", "1");
    erstes.Breite = StrToFloatLocal(edtR1breite.text, sep);
    edtR1Winkel.text = readWithFallback(ini, "Rand_Geo", "Rand_rechts_Geo", "Winkel1", "0");
    erstes.Winkel = StrToFloatLocal(edtR1Winkel.text, sep);
    edtR1TexEnde1.text = readWithFallback(ini, "Rand_Textur", "Rand_rechts_Textur", "Ende1", "0,5");
    erstes.Ende = StrToFloatLocal(edtR1TexEnde1.text, sep);
    for (int k = 2; k <= MaxSegments; ++k) {
        Randsegment &s = segmente[static_cast<std::size_t>(k)];
        s.Breite = StrToFloatLocal(
            readWithFallback(ini, "Rand_Geo", "Rand_rechts_Geo", numbered("Breite", k), "1"), sep);
        s.Winkel = StrToFloatLocal(
            readWithFallback(ini, "Rand_Geo", "Rand_rechts_Geo", numbered("Winkel", k), "0"), sep);
        s.Ende = StrToFloatLocal(
            readWithFallback(ini, "Rand_Textur", "Rand_rechts_Textur", numbered("Ende", k), "0,5"), sep);
    }

    setMinWinkel(StrToFloatLocal(ini.readString("Preferences", "minWinkel", "2,5"), sep));
}

} // namespace kw
