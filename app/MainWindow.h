// MainWindow, the program's one window, without a toolkit: its controls as plain state, its
// private fields and every reaction. Handlers may throw kw::Error; whoever delivers a user
// event calls it through handle(), which shows such an error in the error box and lets the
// program go on with whatever the handler had already changed.
#pragma once

#include "app/Controls.h"
#include "app/Platform.h"
#include "crossing/CrossingParameters.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kw {

class IniFile;

class MainWindow {
  public:
    explicit MainWindow(Platform &platform);

    // The event boundary: runs `handler`, shows a kw::Error (or any other exception) in the
    // error box with a full stop; memory running out shows kMsgOutOfMemory. Returns false
    // when an error was shown.
    bool handle(const std::function<void()> &handler);

    // --- window -------------------------------------------------------------------------
    std::string Caption;
    int Top = 0;
    int Left = 0;
    // The window's size as the settings file keeps it beside its place; 0 while unknown (no
    // window, or a file without it), and then neither read back nor written.
    int Width = 0;
    int Height = 0;

    // --- top rows -----------------------------------------------------------------------
    Button bbnSave{"bbnSave"};
    Edit edtFileName{"edtFileName"};
    Button bbnGo{"bbnGo"};
    CheckBox cboRenable{"cboRenable"};

    // --- verge texture ------------------------------------------------------------------
    Container gborRgeo{"gborRgeo"};
    Edit edtRTexFile{"edtRTexFile", &gborRgeo};
    Button bbnLoadRTex{"bbnLoadRTex", &gborRgeo};
    Edit edtRTexLaenge{"edtRTexLaenge", &gborRgeo};
    Edit edtR1TexStart1{"edtR1TexStart1", &gborRgeo};

    // --- verge segment editor -----------------------------------------------------------
    Container gborRTex{"gborRTex"};
    SpinEdit sedRandNr{"sedRandNr", &gborRTex};
    Button spbRandAdd{"spbRandAdd", &gborRTex};
    Button spbRandDel{"spbRandDel", &gborRTex};
    Edit edtR1breite{"edtR1breite", &gborRTex};
    Edit edtR1Winkel{"edtR1Winkel", &gborRTex};
    Edit edtR1TexEnde1{"edtR1TexEnde1", &gborRTex};

    // --- road geometry ------------------------------------------------------------------
    Container gboFahrbahnGeo{"gboFahrbahnGeo"};
    Edit edtBreite{"edtBreite", &gboFahrbahnGeo};
    Edit edtMinPhi{"edtMinPhi", &gboFahrbahnGeo};
    CheckBox cboSubDiv{"cboSubDiv", &gboFahrbahnGeo};
    Label lblSubBreite{"lblSubBreite", &gboFahrbahnGeo};
    Edit edtSubBreite{"edtSubBreite", &gboFahrbahnGeo};
    Label lblSubBreiteEinheit{"lblSubBreiteEinheit", &gboFahrbahnGeo};

    // --- road texture -------------------------------------------------------------------
    Container gboFahrbahnTextur{"gboFahrbahnTextur"};
    Edit edtTextur1FileName{"edtTextur1FileName", &gboFahrbahnTextur};
    Button bbnLoadFahrbahnTex{"bbnLoadFahrbahnTex", &gboFahrbahnTextur};
    Edit edtTextur1Laenge{"edtTextur1Laenge", &gboFahrbahnTextur};
    Edit edtTexStart{"edtTexStart", &gboFahrbahnTextur};
    Edit EdtTexEnde{"EdtTexEnde", &gboFahrbahnTextur};
    Label lblSubTex{"lblSubTex", &gboFahrbahnTextur};
    Edit edtSubTex{"edtSubTex", &gboFahrbahnTextur};
    Label lblUnterteilungOpt{"lblUnterteilungOpt", &gboFahrbahnTextur};

    CheckBox cboTG{"cboTG"};

    // --- splines of the ways through the crossing ---------------------------------------
    // The group's values count only while cboSplines is checked: the panel is enabled then.
    Container gboSplines{"gboSplines"};
    CheckBox cboSplines{"cboSplines", &gboSplines};
    Container pnlSplines{"pnlSplines", &gboSplines};
    CheckBox cboLinksverkehr{"cboLinksverkehr", &pnlSplines};
    CheckBox cboSplinesKI{"cboSplinesKI", &pnlSplines};
    Edit edtSpurabstand{"edtSpurabstand", &pnlSplines};
    Edit edtSplineHoehe{"edtSplineHoehe", &pnlSplines};
    Edit edtPunktabstand{"edtPunktabstand", &pnlSplines};
    Edit edtTempo{"edtTempo", &pnlSplines};

    // --- branches -----------------------------------------------------------------------
    Container gbolRGeo{"gbolRGeo"};
    Label lblAWinkel1{"lblAWinkel1", &gbolRGeo};
    Edit edtARadius1{"edtARadius1", &gbolRGeo};
    Edit edtAWinkel2{"edtAWinkel2", &gbolRGeo};
    Edit edtARadius2{"edtARadius2", &gbolRGeo};
    Edit edtAWinkel3{"edtAWinkel3", &gbolRGeo};
    Edit edtARadius3{"edtARadius3", &gbolRGeo};
    CheckBox cboA4enable{"cboA4enable", &gbolRGeo};
    Container pnlAbzweig4{"pnlAbzweig4", &gbolRGeo};
    Edit edtAWinkel4{"edtAWinkel4", &pnlAbzweig4};
    Edit edtARadius4{"edtARadius4", &pnlAbzweig4};
    CheckBox cboA5enable{"cboA5enable", &pnlAbzweig4};
    Container pnlAbzweig5{"pnlAbzweig5", &pnlAbzweig4};
    Edit edtAWinkel5{"edtAWinkel5", &pnlAbzweig5};
    Edit edtARadius5{"edtARadius5", &pnlAbzweig5};
    CheckBox cboA6enable{"cboA6enable", &pnlAbzweig5};
    Container pnlAbzweig6{"pnlAbzweig6", &pnlAbzweig5};
    Edit edtAWinkel6{"edtAWinkel6", &pnlAbzweig6};
    Edit edtARadius6{"edtARadius6", &pnlAbzweig6};

    // --- bottom row ---------------------------------------------------------------------
    Button bbnLoadPara{"bbnLoadPara"};
    Label lblParameter1{"lblParameter1"};
    Label lblParameter{"lblParameter"};
    Button bbnSavePara{"bbnSavePara"};
    Button bbnCopyMemo{"bbnCopyMemo"};
    Button bbnInfo{"bbnInfo"};
    Memo mmoStatus{"mmoStatus"};

    // The control that should get the keyboard focus next (set by "Copy Memo"); the view
    // applies and clears it.
    Control *focusRequest = nullptr;

    // --- private state that is no control ----------------------------------------------
    std::array<Randsegment, MaxSegments + 1> segmente{}; // slots 1..12
    int nSegments = 1;
    int shownSegment = 1;
    double minWinkel = 0;    // the stored preference, degrees
    double minWinkelRad = 0; // its radian twin
    void setMinWinkel(double degrees);
    // Files a run writes besides the one chosen with "i3d-File" (the batch tool's further
    // -o options); the window itself never sets them.
    std::vector<std::string> furtherOutputFiles;
    // Where the splines go when they are on (the batch tool's --splines); empty: beside the
    // mesh file, named after it.
    std::string splinesFileName;
    // The notes of the last run that went through: connectors that could not be built (which
    // the report lists too), then what the preview remarks on the crossing (a road or verge
    // turned over, texture coordinates the engine does not map). The batch tool says them on
    // stderr.
    std::vector<std::string> runNotes;
    // Whether a run's notes take in the preview's remarks. A window shows those in its preview
    // already and would only pay for computing the picture once more on every Go (seconds on a
    // finely divided crossing); a front end without a preview turns it on.
    bool notesFromPreview = false;

    // Convenience lookups for the view and for tests.
    Edit *angleBox(int branch);  // 2..6
    Edit *radiusBox(int branch); // 1..6

    // --- start and close ----------------------------------------------------------------
    // Start-up. With withSettings false the settings file is neither looked for nor read
    // (the batch tool starts that way).
    void FormCreate(bool withSettings = true);
    // Writes the settings file; returns whether the window may close.
    bool FormCloseQuery();
    // Writes the settings file as FormCloseQuery does, but shows and asks nothing (a session
    // that ends without a user); returns whether the file was written.
    bool saveSettingsQuietly();

    // --- handlers -----------------------------------------------------------------------
    void bbnSaveClick();
    void bbnGoClick();
    void bbnSaveParaClick();
    void bbnLoadParaClick();
    void cboRenableClick(CheckBox &sender);
    void cboA4enableClick(CheckBox &sender);
    void cboA5enableClick(CheckBox &sender);
    void cboA6enableClick(CheckBox &sender);
    double CalcWinkel1();
    void edtAWinkelExit();
    void cboSubDivClick(CheckBox &sender);
    void edtSubBreiteExit();
    void sedRandNrChange();
    void spbRandAddClick();
    void spbRandDelClick();
    void bbnLoadFahrbahnTexClick(Button &sender);
    void bbnCopyMemoClick();
    void bbnInfoClick();
    void cboSplinesClick(CheckBox &sender);
    void cboSplinesKIClick(CheckBox &sender);

    // The focus left the segment group: its exit reaction.
    void gborRTexExit() { sedRandNrChange(); }

    // What runs when the keyboard focus moves from `left` to another control of the window
    // (`leftSegmentGroup`: and out of the segment group): the control's exit reaction, then
    // the group's; an error in the first ends the chain. Empty when nothing runs. Focus
    // that goes to or comes from another window is no exit.
    std::function<void()> focusExit(const Control *left, bool leftSegmentGroup);

    // The texts and switches a run reads, as they stand now.
    CrossingInputs runInputs();

  private:
    Platform &platform_;

    // Branch 4, 5 or 6 switched on or off: its panel and the closing angle follow.
    void branchSwitched(Control &panel, const CheckBox &sender);
    // "Knotenwerk.ini" in the working directory of this moment; nothing when the working
    // directory cannot be determined (it has been deleted).
    std::optional<std::string> settingsPath();
    // The spin edit's upper bound, its visibility and the group caption after nSegments
    // changed.
    void showSegmentCount();
    // Steps 2 to 7 of "Load Parameter" for the chosen file.
    void loadParameters(const std::string &path);
    // The splines group's keys of a parameter file: written with a save, read at the end of
    // a load (a file without them gives the start-up values).
    void saveSplineParameters(IniFile &ini);
    void loadSplineParameters(const IniFile &ini);
    // minWinkel and the window's place into the settings file; throws kw::Error.
    void saveSettings();
};

} // namespace kw
