// The window's reactions and the two commands of a run: choosing the output file and "Go".
#include "app/FileNames.h"
#include "app/MainWindow.h"
#include "app/ReadableNumber.h"

#include "app/Version.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "crossing/GenerationRun.h"
#include "view/PreviewModel.h"

#include <algorithm>
#include <filesystem>

namespace kw {

namespace {

void showPanel(Control &panel, bool on) {
    // Enabled before shown and disabled before hidden, so that a panel is never usable
    // while hidden nor seen greyed out for a moment when it comes back.
    panel.setEnabled(on);
    panel.setVisible(on);
}

} // namespace

// --- verge and branch switches ---------------------------------------------------------

void MainWindow::cboRenableClick(CheckBox &sender) {
    const bool on = sender.checked();
    gborRgeo.setEnabled(on);
    gborRTex.setEnabled(on);
    gborRgeo.setVisible(on);
    gborRTex.setVisible(on);
}

void MainWindow::branchSwitched(Control &panel, const CheckBox &sender) {
    showPanel(panel, sender.checked());
    lblAWinkel1.caption = FormatGeneral(CalcWinkel1(), platform_.decimalSeparator());
}

void MainWindow::cboA4enableClick(CheckBox &sender) {
    branchSwitched(pnlAbzweig4, sender);
}
void MainWindow::cboA5enableClick(CheckBox &sender) {
    branchSwitched(pnlAbzweig5, sender);
}
void MainWindow::cboA6enableClick(CheckBox &sender) {
    branchSwitched(pnlAbzweig6, sender);
}

// The closing angle follows the check boxes alone, not whether their panels are shown: a
// hidden panel 5 inside a hidden panel 4 still counts once panel 4 comes back.
double MainWindow::CalcWinkel1() {
    const char sep = platform_.decimalSeparator();
    Ext sum = StrToFloatLocal(edtAWinkel2.text, sep);
    sum += StrToFloatLocal(edtAWinkel3.text, sep);
    if (cboA4enable.checked()) {
        sum += StrToFloatLocal(edtAWinkel4.text, sep);
        if (cboA5enable.checked()) {
            sum += StrToFloatLocal(edtAWinkel5.text, sep);
            if (cboA6enable.checked()) sum += StrToFloatLocal(edtAWinkel6.text, sep);
        }
    }
    return store(360 - sum);
}

void MainWindow::edtAWinkelExit() {
    lblAWinkel1.caption = FormatGeneral(CalcWinkel1(), platform_.decimalSeparator());
}

// --- road subdivision -------------------------------------------------------------------

void MainWindow::cboSubDivClick(CheckBox &sender) {
    const bool on = sender.checked();
    Control *controls[] = {&lblSubBreite, &edtSubBreite, &lblSubBreiteEinheit,
                           &lblSubTex,    &edtSubTex,    &lblUnterteilungOpt};
    for (Control *c : controls)
        c->setVisible(on);
    if (on) edtSubBreiteExit();
}

// The hint is only computed when asked for; a later change of the road width alone does not
// update it, and a failed division leaves the previous text.
void MainWindow::edtSubBreiteExit() {
    const char sep = platform_.decimalSeparator();
    const double sub = StrToFloatLocal(edtSubBreite.text, sep);
    const double breite = StrToFloatLocal(edtBreite.text, sep);
    const double anteil = store(checkedDiv(sub, breite));
    lblUnterteilungOpt.caption = "Unterteilung opt.:" + FormatGeneral(anteil, sep);
}

// --- verge segment editor ---------------------------------------------------------------

// Each field is stored as soon as its box has been read, so a box that cannot be read
// leaves the fields before it committed and the boxes still belonging to shownSegment.
void MainWindow::sedRandNrChange() {
    const char sep = platform_.decimalSeparator();
    Randsegment &alt = segmente[static_cast<std::size_t>(shownSegment)];
    alt.Breite = StrToFloatLocal(edtR1breite.text, sep);
    alt.Winkel = StrToFloatLocal(edtR1Winkel.text, sep);
    alt.Ende = StrToFloatLocal(edtR1TexEnde1.text, sep);

    // The spin edit's text can hold anything the user typed; only a slot of the table may
    // ever be addressed.
    int v = sedRandNr.value();
    v = std::max(std::min(v, sedRandNr.maxValue), sedRandNr.minValue);
    v = std::clamp(v, 1, MaxSegments);

    const Randsegment &neu = segmente[static_cast<std::size_t>(v)];
    edtR1breite.text = readableGeneral(neu.Breite, sep);
    edtR1Winkel.text = readableGeneral(neu.Winkel, sep);
    edtR1TexEnde1.text = readableGeneral(neu.Ende, sep);
    shownSegment = v;
}

void MainWindow::spbRandAddClick() {
    nSegments = std::min(nSegments + 1, MaxSegments);
    showSegmentCount();
}

void MainWindow::spbRandDelClick() {
    nSegments = std::max(nSegments - 1, 1);
    if (sedRandNr.value() > nSegments) sedRandNr.setValue(nSegments);
    showSegmentCount();
}

void MainWindow::showSegmentCount() {
    sedRandNr.maxValue = nSegments;
    sedRandNr.setVisible(nSegments != 1);
    gborRTex.caption = "Randsegmente: " + std::to_string(nSegments);
}

// --- small commands ---------------------------------------------------------------------

void MainWindow::bbnLoadFahrbahnTexClick(Button &sender) {
    FileDialogOptions dlg;
    dlg.filter = "dds-Bilder|*.dds|Alle Dateien|*.*";
    dlg.fileName = "test.dds";
    dlg.mustExist = true;
    const std::optional<std::string> chosen = platform_.openDialog(dlg);
    if (!chosen) return;
    // The output file names the texture by its bare name; the modder places it beside the
    // i3D file.
    if (&sender == &bbnLoadFahrbahnTex)
        edtTextur1FileName.text = bareFileName(*chosen);
    else if (&sender == &bbnLoadRTex)
        edtRTexFile.text = bareFileName(*chosen);
}

void MainWindow::bbnCopyMemoClick() {
    std::string text;
    for (std::size_t i = 0; i < mmoStatus.lines.size(); ++i) {
        if (i) text += '\n';
        text += mmoStatus.lines[i];
    }
    platform_.setClipboardText(text);
    focusRequest = &mmoStatus;
    mmoStatus.selStart = 0;
    mmoStatus.selLength = 0;
}

void MainWindow::bbnInfoClick() {
    platform_.informationBox(std::string("Knotenwerk") + "\r" + kInfoVersion + " by " + kCredit);
}

// --- the run ----------------------------------------------------------------------------

void MainWindow::bbnSaveClick() {
    FileDialogOptions dlg;
    // The type chosen in the dialog gives a name typed without extension its extension; the
    // run writes the format of the name's extension.
    dlg.filter = "Giants-Editor|*.i3d|glTF binär|*.glb|Wavefront OBJ|*.obj|alle Dateien|*.*";
    dlg.defaultExt = "i3d";
    dlg.fileName = CrossingInputs{}.i3dFileName; // every time, so an earlier choice is never proposed again
    const std::optional<std::string> chosen = platform_.saveDialog(dlg);
    if (!chosen) return;
    edtFileName.text = *chosen;
    bbnGo.setEnabled(true);
}

void MainWindow::bbnGoClick() {
    // A view may still deliver a click on the greyed button; without a chosen file there is
    // nothing to run.
    if (!bbnGo.usable()) return;
    mmoStatus.lines.clear();
    runNotes.clear();
    RunLog log;
    const auto takeOver = [&] {
        mmoStatus.lines = log.lines;
        if (log.minWinkelRead) setMinWinkel(log.minWinkel);
    };
    const CrossingInputs in = runInputs();
    RunEnd end;
    try {
        end = GenerationRun(in, log);
    } catch (...) {
        // The lines so far and a minWinkel already read outlive the failed run.
        takeOver();
        throw;
    }
    takeOver();
    runNotes = log.notes;
    if (end == RunEnd::AngleSumTooLarge) {
        platform_.warningBox(kMsgAngleSum);
        return;
    }
    // A file written as asked may still be wrong in the engine (a road turned over, texture
    // coordinates it does not map): what the preview remarks goes with the run's own notes,
    // for a front end without a preview.
    if (!notesFromPreview) return;
    // The preview remarks on the connectors it could not build too: those the run has said.
    const std::size_t own = runNotes.size();
    for (std::string &note : makePreview(in).notes)
        if (std::find(runNotes.begin(), runNotes.begin() + static_cast<std::ptrdiff_t>(own), note) ==
            runNotes.begin() + static_cast<std::ptrdiff_t>(own))
            runNotes.push_back(std::move(note));
}

std::function<void()> MainWindow::focusExit(const Control *left, bool leftSegmentGroup) {
    bool angle = false;
    for (int j = 2; j <= 6; ++j)
        angle = angle || left == angleBox(j);
    const bool subBreite = left == &edtSubBreite;
    const bool spin = left == &sedRandNr;
    if (!angle && !subBreite && !spin && !leftSegmentGroup) return {};
    return [this, angle, subBreite, spin, leftSegmentGroup] {
        if (angle)
            edtAWinkelExit();
        else if (subBreite)
            edtSubBreiteExit();
        else if (spin)
            sedRandNr.clampToBounds();
        if (leftSegmentGroup) gborRTexExit();
    };
}

} // namespace kw
