/*
 * Puts the window into its state before start-up and later gathers its controls into one
 * CrossingInputs for a run. The constructor fills the boxes from a default CrossingInputs, and
 * runInputs carries the same fields back, so a new input needs a line in both. angleBox and
 * radiusBox turn branch numbers into boxes for either direction. handle runs a handler and turns
 * its exceptions into error boxes.
 */
#include "app/MainWindow.h"

#include "app/Version.h"
#include "base/Errors.h"
#include "base/Numbers.h"

#include <new>

namespace kw {

MainWindow::MainWindow(Platform &platform) : platform_(platform) {
    // The layout, as the window is defined before its start-up runs. The boxes hold the
    // start-up values; the check boxes are set as laid out and FormCreate sets them.
    const CrossingInputs start;
    Caption = std::string("Knotenwerk by ") + kCredit;
    bbnSave.caption = "i3d-File";
    edtFileName.text = "edtFileName";
    bbnGo.caption = "Go";
    bbnGo.setEnabled(false);
    cboRenable.caption = "Rand erzeugen";

    gborRgeo.caption = "Rand ";
    edtRTexFile.text = start.RandTexFileName;
    edtRTexLaenge.text = start.RandTexLaenge;
    edtR1TexStart1.text = start.RandTexStart;

    gborRTex.caption = "Randsegmente: 1";
    sedRandNr.minValue = 1;
    sedRandNr.maxValue = 2;
    spbRandAdd.takesFocus = false;
    spbRandDel.takesFocus = false;
    // The segment editor shows slot 1 of the segment table, written as the layout spells it.
    const Randsegment &first = start.segmente[1];
    edtR1breite.text = FormatGeneral(first.Breite, ',');
    edtR1Winkel.text = FormatGeneral(first.Winkel, ',');
    edtR1TexEnde1.text = FormatGeneral(first.Ende, ',');

    gboFahrbahnGeo.caption = "Fahrbahn - Geometrie";
    edtBreite.text = start.Breite;
    edtMinPhi.text = start.minWinkel;
    cboSubDiv.caption = "Breite unterteilen";
    cboSubDiv.setChecked(true);
    lblSubBreite.caption = "Breite";
    edtSubBreite.text = start.SubBreite;
    lblSubBreiteEinheit.caption = "m";

    gboFahrbahnTextur.caption = "Fahrbahn - Textur";
    edtTextur1FileName.text = start.TexturFileName;
    edtTextur1Laenge.text = start.TexturLaenge;
    edtTexStart.text = start.TexturStart;
    EdtTexEnde.text = start.TexturEnde;
    lblSubTex.caption = "Unterteilung";
    edtSubTex.text = start.SubTex;
    lblUnterteilungOpt.caption = "Unterteilung";

    cboTG.caption = "TransformGroups erzeugen";
    cboTG.setChecked(true);

    gboSplines.caption = "Splines";
    cboSplines.caption = "Splines erzeugen";
    cboLinksverkehr.caption = "Linksverkehr";
    cboSplinesKI.caption = "für KI-Helfer statt Verkehr";
    edtSpurabstand.text = start.SplineSpurabstand;
    edtSplineHoehe.text = start.SplineHoehe;
    edtPunktabstand.text = start.SplinePunktabstand;
    edtTempo.text = start.SplineTempo;
    // No reaction is wired yet, so the panel's state is set directly instead of following from the
    // check box.
    pnlSplines.setEnabled(start.SplinesErzeugen);

    gbolRGeo.caption = "Abzweigungen - Geometrie";
    lblAWinkel1.caption = "45";
    // Array slots equal branch numbers. The bounds must stay within what angleBox knows, since its
    // result is dereferenced unchecked.
    for (int j = 2; j <= 6; ++j)
        angleBox(j)->text = start.Winkel[static_cast<std::size_t>(j)];
    for (int j = 1; j <= 6; ++j)
        radiusBox(j)->text = start.Radius[static_cast<std::size_t>(j)];
    cboA4enable.caption = "Vierter Abzweig";
    cboA5enable.caption = "Fünfter Abzweig";
    cboA6enable.caption = "Sechster Abzweig";
    cboA4enable.setChecked(true);
    cboA5enable.setChecked(true);
    cboA6enable.setChecked(true);

    bbnLoadPara.caption = "Load Parameter";
    lblParameter1.caption = "";
    lblParameter.caption = "frei eingegeben";
    bbnSavePara.caption = "Save Parameter";
    bbnCopyMemo.caption = "Copy Memo";
    bbnInfo.caption = "Info";
    mmoStatus.lines = {"mmoStatus"};

    // Reactions are wired only now, so that the layout's own states set none of them off.
    cboRenable.onClick = [this] { cboRenableClick(cboRenable); };
    // The reactions capture this window's address, so it must stay where it was built for as long
    // as they can run.
    cboSubDiv.onClick = [this] { cboSubDivClick(cboSubDiv); };
    cboA4enable.onClick = [this] { cboA4enableClick(cboA4enable); };
    cboA5enable.onClick = [this] { cboA5enableClick(cboA5enable); };
    cboA6enable.onClick = [this] { cboA6enableClick(cboA6enable); };
    cboSplines.onClick = [this] { cboSplinesClick(cboSplines); };
    cboSplinesKI.onClick = [this] { cboSplinesKIClick(cboSplinesKI); };
    // This runs on every change of the text, by typing as well as by setValue, so it can meet
    // half-typed or empty text, which value() reads as the lower bound.
    sedRandNr.onChange = [this] { sedRandNrChange(); };
}

// True means the handler ran to its end; false means it threw and the user has been told. An
// exception not derived from std::exception passes through.
bool MainWindow::handle(const std::function<void()> &handler) {
    try {
        handler();
        // std::bad_alloc has to be caught first: it derives from std::exception, and the general
        // handler would otherwise take it and show a different text.
        return true;
    } catch (const std::bad_alloc &) {
        platform_.errorBox(std::string(kMsgOutOfMemory) + ".");
    } catch (const std::exception &e) {
        platform_.errorBox(errorBoxText(e));
    }
    return false;
}

// Degrees and radians are set together so that the two members agree; setting one alone would
// leave the other stale. 45 degrees gives about 0.785.
void MainWindow::setMinWinkel(double degrees) {
    minWinkel = degrees;
    minWinkelRad = store(static_cast<Ext>(degrees) * piValue() / 180);
}

// The array starts at branch 2, so branch 4 takes boxes[2], which is edtAWinkel4. Any other number
// gives null, branch 1 included, as its angle is shown in a label.
Edit *MainWindow::angleBox(int branch) {
    Edit *boxes[] = {&edtAWinkel2, &edtAWinkel3, &edtAWinkel4, &edtAWinkel5, &edtAWinkel6};
    return branch >= 2 && branch <= 6 ? boxes[branch - 2] : nullptr;
}

// Here the array starts at branch 1, so the offset is one less than for the angles: branch 4 takes
// boxes[3].
Edit *MainWindow::radiusBox(int branch) {
    Edit *boxes[] = {&edtARadius1, &edtARadius2, &edtARadius3, &edtARadius4, &edtARadius5, &edtARadius6};
    return branch >= 1 && branch <= 6 ? boxes[branch - 1] : nullptr;
}

// Number boxes are copied as text and not parsed, so unreadable input does not fail here.
// unreadableBoxes relies on that when it checks a window with bad entries.
CrossingInputs MainWindow::runInputs() {
    CrossingInputs in;
    in.Breite = edtBreite.text;
    in.SubDiv = cboSubDiv.checked();
    in.SubBreite = edtSubBreite.text;
    in.minWinkel = edtMinPhi.text;
    for (int j = 2; j <= 6; ++j)
        in.Winkel[static_cast<std::size_t>(j)] = angleBox(j)->text;
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = radiusBox(j)->text;
    // Only branches 4 to 6 have a switch; the other slots keep what a default CrossingInputs
    // holds.
    in.enabled[4] = cboA4enable.checked();
    in.enabled[5] = cboA5enable.checked();
    in.enabled[6] = cboA6enable.checked();
    in.TexturFileName = edtTextur1FileName.text;
    in.TexturLaenge = edtTextur1Laenge.text;
    in.TexturStart = edtTexStart.text;
    in.TexturEnde = EdtTexEnde.text;
    in.SubTex = edtSubTex.text;
    in.RandEnabled = cboRenable.checked();
    // The count and the table of segments come from the window's members, not from the segment
    // editor's boxes. Text in the editor therefore counts for a run only once it has been stored
    // in the table.
    in.nSegments = nSegments;
    in.RandTexFileName = edtRTexFile.text;
    in.RandTexLaenge = edtRTexLaenge.text;
    in.RandTexStart = edtR1TexStart1.text;
    in.segmente = segmente;
    in.TransformGroups = cboTG.checked();
    in.i3dFileName = edtFileName.text;
    in.furtherFileNames = furtherOutputFiles;
    in.SplinesErzeugen = cboSplines.checked();
    in.SplinesLinksverkehr = cboLinksverkehr.checked();
    in.SplinesKI = cboSplinesKI.checked();
    in.SplineSpurabstand = edtSpurabstand.text;
    in.SplineHoehe = edtSplineHoehe.text;
    in.SplinePunktabstand = edtPunktabstand.text;
    in.SplineTempo = edtTempo.text;
    in.splinesFileName = splinesFileName;
    // The separator is asked for on each call and travels with the texts, so one set of inputs is
    // read with a single separator throughout.
    in.decimalSeparator = platform_.decimalSeparator();
    in.exportProgram = std::string("Knotenwerk by ") + kCredit;
    in.exportVersion = kFileExportVersion;
    in.programVersion = kProjectVersion;
    return in;
}

// Reactions and commands follow in MainWindowHandlers.cpp and the persistence files.

} // namespace kw
