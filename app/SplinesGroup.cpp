// The splines group: its reactions and its keys in a parameter file.
#include "app/MainWindow.h"

#include "persist/IniStore.h"

namespace kw {

namespace {

// The section of a parameter file that holds the group; files from before it have none.
constexpr const char *kSection = "Splines";

} // namespace

void MainWindow::cboSplinesClick(CheckBox &sender) {
    pnlSplines.setEnabled(sender.checked());
}

// The speed limit is a traffic spline's: the AI workers' splines have none.
void MainWindow::cboSplinesKIClick(CheckBox &sender) {
    edtTempo.setEnabled(!sender.checked());
}

// A parameter set that never had the splines on is saved without the section, key for key as
// before there were splines; once written, the section is kept up to date, so that switching
// them off again is saved too.
void MainWindow::saveSplineParameters(IniFile &ini) {
    const bool fileHasSection = ini.readInteger(kSection, "Erzeugen", -1) != -1;
    if (!cboSplines.checked() && !fileHasSection) return;
    ini.writeBool(kSection, "Erzeugen", cboSplines.checked());
    ini.writeBool(kSection, "Linksverkehr", cboLinksverkehr.checked());
    ini.writeString(kSection, "Art", cboSplinesKI.checked() ? "KI" : "Verkehr");
    ini.writeString(kSection, "Spurabstand", edtSpurabstand.text);
    ini.writeString(kSection, "Hoehe", edtSplineHoehe.text);
    ini.writeString(kSection, "Punktabstand", edtPunktabstand.text);
    ini.writeString(kSection, "Tempo", edtTempo.text);
}

void MainWindow::loadSplineParameters(const IniFile &ini) {
    const CrossingInputs start;
    cboSplines.setChecked(ini.readBool(kSection, "Erzeugen", start.SplinesErzeugen));
    cboLinksverkehr.setChecked(ini.readBool(kSection, "Linksverkehr", start.SplinesLinksverkehr));
    cboSplinesKI.setChecked(ini.readString(kSection, "Art", start.SplinesKI ? "KI" : "Verkehr") == "KI");
    edtSpurabstand.text = ini.readString(kSection, "Spurabstand", start.SplineSpurabstand);
    edtSplineHoehe.text = ini.readString(kSection, "Hoehe", start.SplineHoehe);
    edtPunktabstand.text = ini.readString(kSection, "Punktabstand", start.SplinePunktabstand);
    edtTempo.text = ini.readString(kSection, "Tempo", start.SplineTempo);
}

} // namespace kw
