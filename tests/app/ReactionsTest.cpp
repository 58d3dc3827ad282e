// The window's reactions: switches, closing angle, subdivision hint, segment editor and the
// small commands.
#include "tests/support/ScriptedPlatform.h"

#include "crossing/CrossingParameters.h"

using namespace kwtest;

namespace {

// Gives a test its own scratch folder, a scripted window on it and the window's form, so that
// reactions can be called as the user would trigger them and their effect read back from captions,
// boxes and segment slots. Members are built in the order declared and destroyed in reverse: the
// folder exists before the window that gets its path and outlives it, and the reference to the
// form is bound last. Tests that need another separator or a fresh window per table row build
// their own window instead.
class Reactions : public ::testing::Test {
  protected:
    TempFolder dir;
    Window w{dir.path()};
    kw::MainWindow &f = w.form;
};

// The numbers follow from the start texts: boxes 2 and 3 hold 120 each and box 4 holds 45, while 5
// and 6 add 90 together. With the whole cascade on, 360 - 375 gives -15; without 5 and 6, 360 -
// 285 gives 75.
TEST_F(Reactions, BranchCascade) {
    f.cboA4enable.setChecked(true);
    EXPECT_EQ(f.lblAWinkel1.caption, "-15");
    EXPECT_TRUE(f.pnlAbzweig4.showing());
    EXPECT_TRUE(f.pnlAbzweig5.showing());
    EXPECT_TRUE(f.edtAWinkel6.showing());
    EXPECT_TRUE(f.edtAWinkel6.usable());

    f.cboA5enable.setChecked(false);
    EXPECT_EQ(f.lblAWinkel1.caption, "75");
    EXPECT_FALSE(f.edtAWinkel5.showing());
    EXPECT_FALSE(f.cboA6enable.showing());
    EXPECT_FALSE(f.edtAWinkel6.showing());
    EXPECT_FALSE(f.pnlAbzweig5.enabled());
    EXPECT_TRUE(f.cboA5enable.showing());
    EXPECT_TRUE(f.edtAWinkel4.showing());
    // Switching branch 5 off hides the switch of branch 6 but leaves it checked, so the angle sum
    // has to stop at the first unchecked switch and may not ask branch 6 alone.
    EXPECT_TRUE(f.cboA6enable.checked());
}

TEST_F(Reactions, BriefUncheckOfBranch4KeepsBranches5And6) {
    f.cboA4enable.setChecked(true);
    f.cboA4enable.setChecked(false);
    EXPECT_FALSE(f.edtAWinkel5.showing());
    EXPECT_EQ(f.lblAWinkel1.caption, "120");
    f.cboA4enable.setChecked(true);
    EXPECT_TRUE(f.cboA5enable.checked());
    EXPECT_TRUE(f.cboA6enable.checked());
    EXPECT_TRUE(f.edtAWinkel5.showing());
    EXPECT_TRUE(f.edtAWinkel6.showing());
    EXPECT_EQ(f.lblAWinkel1.caption, "-15");
}

// The closing angle counts check boxes as a cascade, not panels.
struct AngleCase {
    // States of the switches for branches 4, 5 and 6; a later one counts only if those before it
    // are on.
    bool a4, a5, a6;
    std::vector<std::string> winkel; // boxes 2..6
    // Decimal separator for the caption. Input is read with comma or point whichever is set, as
    // the row mixing 100,5 and 100.25 shows.
    char sep;
    std::string expected;
};

// With branch 4 off, 200 + 120 leaves 40 although 5 and 6 are checked. The x texts show that boxes
// of switched-off branches are not converted. The result is not wrapped into a full circle: 200 +
// 300 gives -140. Captions carry 15 significant digits, so 1e-10 is still visible in
// 359.9999999999 while 1e-13 rounds away to 360.
TEST(ClosingAngle, FollowsTheCascadeOfCheckBoxes) {
    const AngleCase cases[] = {
        {false, true, true, {"200", "120", "1", "1", "1"}, ',', "40"},
        {true, false, true, {"90", "90", "90", "50", "50"}, ',', "90"},
        {true, true, false, {"90", "90", "90", "50", "50"}, ',', "40"},
        {true, true, true, {"60", "60", "60", "60", "60"}, ',', "60"},
        {false, false, false, {"100,5", "100.25", "x", "x", "x"}, ',', "159,25"},
        {false, false, false, {"100,5", "100.25", "x", "x", "x"}, '.', "159.25"},
        {false, false, false, {"200", "300", "", "", ""}, ',', "-140"},
        {false, false, false, {"1e-10", "0", "", "", ""}, '.', "359.9999999999"},
        {false, false, false, {"1e-13", "0", "", "", ""}, '.', "360"},
    };
    for (const AngleCase &c : cases) {
        TempFolder dir;
        Window w(dir.path(), c.sep);
        for (int j = 2; j <= 6; ++j)
            w.form.angleBox(j)->text = c.winkel[static_cast<std::size_t>(j - 2)];
        // Branch 4 starts unchecked and is set last, so boxes 5 and 6 stay out of the sum while
        // their own switches are being set.
        w.form.cboA6enable.setChecked(c.a6);
        w.form.cboA5enable.setChecked(c.a5);
        w.form.cboA4enable.setChecked(c.a4);
        // Called explicitly because in the first row the switches already have the wanted states,
        // so nothing about them changes.
        w.form.edtAWinkelExit();
        EXPECT_EQ(w.form.lblAWinkel1.caption, c.expected) << c.winkel[0] << " " << c.a4 << c.a5 << c.a6;
    }
}

TEST_F(Reactions, AngleExitShowsTheClosingAngle) {
    f.edtAWinkel2.text = "200";
    f.edtAWinkelExit();
    EXPECT_EQ(f.lblAWinkel1.caption, "40");
}

// Leaving a box for another control of the window runs that box's exit reaction, and leaving
// the segment group the group's, which every window asks the form for alike.
TEST_F(Reactions, FocusExitRunsTheReactionOfTheBoxLeft) {
    // No control, and a box without an exit reaction, both yield an empty result that tests as
    // false.
    EXPECT_FALSE(f.focusExit(nullptr, false));
    EXPECT_FALSE(f.focusExit(&f.edtBreite, false));
    f.edtAWinkel2.text = "200";
    const auto angle = f.focusExit(&f.edtAWinkel2, false);
    // Has to stop the test here, since calling an empty reaction in the next step would throw.
    ASSERT_TRUE(angle);
    angle();
    EXPECT_EQ(f.lblAWinkel1.caption, "40");
    // The road width is 7, so 1,75 / 7 gives 0,25.
    f.edtSubBreite.text = "1,75";
    f.focusExit(&f.edtSubBreite, false)();
    EXPECT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,25");
    // Out of the segment group: its editor boxes are stored in the segment shown.
    f.edtR1breite.text = "2,5";
    // The second argument says that the focus also leaves the segment group. That adds the group's
    // reaction, which stores the boxes in slot 1, the one shown at the start.
    f.focusExit(&f.edtR1breite, true)();
    EXPECT_EQ(f.segmente[1].Breite, 2.5);
}

// An error in the box's own exit ends the chain: the group's exit does not run.
TEST_F(Reactions, FocusExitStopsAtTheFirstError) {
    f.edtAWinkel3.text = "x";
    f.edtR1breite.text = "2,5";
    EXPECT_FALSE(f.handle(f.focusExit(&f.edtAWinkel3, true)));
    EXPECT_NE(f.segmente[1].Breite, 2.5);
}

TEST_F(Reactions, UnreadableAngleKeepsTheLabelAndShowsTheError) {
    // Points are turned into the decimal separator before converting, which is why the message
    // quotes two commas. A thousands separator is therefore not accepted.
    f.edtAWinkel3.text = "1.000,5";
    EXPECT_FALSE(f.handle([&] { f.edtAWinkelExit(); }));
    EXPECT_EQ(f.lblAWinkel1.caption, "120");
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"'1,000,5' ist kein gültiger Gleitkommawert."});
}

// A check box set by the program that fails in its reaction keeps its new state.
TEST_F(Reactions, BranchSwitchWithUnreadableAngleStillShowsThePanel) {
    // The reaction switches the panel before it computes the angle. The failing conversion of box
    // 4 thus leaves the panel showing and the caption at its former 120.
    f.edtAWinkel4.text = "abc";
    EXPECT_FALSE(f.handle([&] { f.cboA4enable.setChecked(true); }));
    EXPECT_TRUE(f.cboA4enable.checked());
    EXPECT_TRUE(f.pnlAbzweig4.showing());
    EXPECT_EQ(f.lblAWinkel1.caption, "120");
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"'abc' ist kein gültiger Gleitkommawert."});
}

TEST_F(Reactions, VergeSwitchKeepsValues) {
    f.cboRenable.setChecked(true);
    EXPECT_TRUE(f.gborRgeo.showing());
    EXPECT_TRUE(f.gborRTex.showing());
    EXPECT_TRUE(f.edtR1breite.usable());
    f.edtRTexFile.text = "gras.dds";
    // Slot 3 lies beyond the single segment in use, so this also covers slots that the editor does
    // not currently reach.
    f.segmente[3].Breite = 4;
    f.cboRenable.setChecked(false);
    EXPECT_FALSE(f.gborRgeo.showing());
    EXPECT_FALSE(f.gborRTex.usable());
    f.cboRenable.setChecked(true);
    EXPECT_TRUE(f.gborRTex.showing());
    EXPECT_EQ(f.edtRTexFile.text, "gras.dds");
    EXPECT_EQ(f.segmente[3].Breite, 4);
    EXPECT_EQ(f.edtR1breite.text, "1");
}

// One division of subdivision width by road width. The caption gets the quotient with 15
// significant digits, 1/7 for instance, and changes to exponent form for small values such as
// 1E-5. Dividing 1 by 0 and 0 by 0 are told apart by their messages.
struct HintCase {
    const char *sub, *breite;
    char sep;
    const char *hint;  // the label afterwards
    const char *error; // "" for none
};

TEST(SubdivisionHint, ValuesAndFailures) {
    const HintCase cases[] = {
        {"1", "7", ',', "Unterteilung opt.:0,142857142857143", ""},
        {"1", "7", '.', "Unterteilung opt.:0.142857142857143", ""},
        {"2", "8", ',', "Unterteilung opt.:0,25", ""},
        {"0,00001", "1", ',', "Unterteilung opt.:1E-5", ""},
        {"1", "0", ',', "Unterteilung", "Gleitkommadivision durch Null."},
        {"0", "0", ',', "Unterteilung", "Ungültige Gleitkommaoperation."},
        {"x", "7", ',', "Unterteilung", "'x' ist kein gültiger Gleitkommawert."},
    };
    for (const HintCase &c : cases) {
        TempFolder dir;
        Window w(dir.path(), ',');
        // Changed after the window was built with a comma: the hint must use the separator in
        // force when the reaction runs, not the one from construction.
        w.platform.separator = c.sep;
        // the hint keeps the layout's text "Unterteilung" when the division fails
        w.form.edtSubBreite.text = c.sub;
        w.form.edtBreite.text = c.breite;
        // The result is ignored because rows of both kinds pass here; the recorded errors are
        // compared below.
        w.form.handle([&] { w.form.edtSubBreiteExit(); });
        EXPECT_EQ(w.form.lblUnterteilungOpt.caption, c.hint) << c.sub << "/" << c.breite;
        if (*c.error)
            EXPECT_EQ(w.platform.errors, std::vector<std::string>{c.error});
        else
            EXPECT_TRUE(w.platform.errors.empty());
    }
}

TEST_F(Reactions, SubdivisionSwitchShowsControlsAndSetsHint) {
    f.edtSubBreite.text = "3,5";
    f.cboSubDiv.setChecked(true);
    // The casts give the list one element type, as the controls are of different classes.
    for (kw::Control *c :
         {static_cast<kw::Control *>(&f.lblSubBreite), static_cast<kw::Control *>(&f.edtSubBreite),
          static_cast<kw::Control *>(&f.lblSubBreiteEinheit), static_cast<kw::Control *>(&f.lblSubTex),
          static_cast<kw::Control *>(&f.edtSubTex), static_cast<kw::Control *>(&f.lblUnterteilungOpt)})
        EXPECT_TRUE(c->showing()) << c->name();
    // Switching on computes the hint at once: 3,5 / 7 gives 0,5.
    EXPECT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,5");
    f.edtBreite.text = "10";
    f.cboSubDiv.setChecked(false);
    EXPECT_FALSE(f.edtSubTex.showing());
    EXPECT_FALSE(f.lblSubBreite.showing());
    // Switching off does not recompute. With the new width of 10 the hint would read 0,35, which
    // appears only after the exit below.
    EXPECT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,5");
    // the exit updates the hint even while hidden
    f.edtSubBreiteExit();
    EXPECT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,35");
}

// --- segment editor ---------------------------------------------------------------------

TEST_F(Reactions, SegmentEditorSequence) {
    f.cboRenable.setChecked(true);
    f.spbRandAddClick();
    EXPECT_EQ(f.nSegments, 2);
    EXPECT_TRUE(f.sedRandNr.visible());
    EXPECT_EQ(f.sedRandNr.maxValue, 2);
    EXPECT_EQ(f.gborRTex.caption, "Randsegmente: 2");
    EXPECT_EQ(f.edtR1breite.text, "1"); // add leaves the editor alone

    // Changing the spin value first stores the boxes in the slot shown so far, then loads the new
    // slot. The added slot 2 still holds zeros.
    f.sedRandNr.setValue(2);
    EXPECT_EQ(f.shownSegment, 2);
    EXPECT_EQ(f.edtR1breite.text, "0");
    EXPECT_EQ(f.edtR1Winkel.text, "0");
    EXPECT_EQ(f.edtR1TexEnde1.text, "0");
    // Typed without leaving the group, so the value can reach slot 2 only through the store that
    // precedes the change to slot 1.
    f.edtR1breite.text = "2";
    f.sedRandNr.setValue(1);
    EXPECT_EQ(f.segmente[2].Breite, 2);
    EXPECT_EQ(f.shownSegment, 1);
    EXPECT_EQ(f.edtR1breite.text, "1");
    EXPECT_EQ(f.edtR1Winkel.text, "-30");
    EXPECT_EQ(f.edtR1TexEnde1.text, "0,2");

    f.spbRandDelClick();
    EXPECT_EQ(f.nSegments, 1);
    EXPECT_FALSE(f.sedRandNr.visible());
    EXPECT_EQ(f.gborRTex.caption, "Randsegmente: 1");
    // Deleting lowers the count but does not clear the slot, so adding again below brings back the
    // width of 2.
    EXPECT_EQ(f.segmente[2].Breite, 2);

    f.spbRandAddClick();
    f.sedRandNr.setValue(2);
    EXPECT_EQ(f.edtR1breite.text, "2");
}

// Three segments exist and the third is being edited. Deleting lowers the maximum to 2, which
// pulls the spin value from 3 to 2. The pending texts must go to slot 3, where they came from,
// although it is no longer counted; stored by the new spin value they would overwrite slot 2.
TEST_F(Reactions, DeleteWhileShowingTheLastCommitsIntoItsSlot) {
    f.spbRandAddClick();
    f.spbRandAddClick();
    f.sedRandNr.setValue(3);
    f.edtR1breite.text = "4.5";
    f.edtR1Winkel.text = "-10";
    f.edtR1TexEnde1.text = "0,9";
    f.spbRandDelClick();
    EXPECT_EQ(f.nSegments, 2);
    EXPECT_EQ(f.sedRandNr.text(), "2");
    EXPECT_EQ(f.shownSegment, 2);
    EXPECT_EQ(f.segmente[3].Breite, 4.5);
    EXPECT_EQ(f.segmente[3].Winkel, -10);
    EXPECT_EQ(f.segmente[3].Ende, 0.9);
    EXPECT_EQ(f.sedRandNr.maxValue, 2);
}

TEST_F(Reactions, TwelveAddsStopAtTwelve) {
    // The window starts with one segment, so the twelfth click would make thirteen and must have
    // no effect.
    for (int i = 0; i < 12; ++i)
        f.spbRandAddClick();
    EXPECT_EQ(f.nSegments, 12);
    EXPECT_EQ(f.sedRandNr.maxValue, 12);
    EXPECT_EQ(f.gborRTex.caption, "Randsegmente: 12");
    // More clicks than there are segments: the count stops at 1 and the spin edit is hidden again.
    for (int i = 0; i < 15; ++i)
        f.spbRandDelClick();
    EXPECT_EQ(f.nSegments, 1);
    EXPECT_EQ(f.gborRTex.caption, "Randsegmente: 1");
    EXPECT_FALSE(f.sedRandNr.visible());
}

// Leaving the group stores the boxes and then fills them from the slot, so the texts come back in
// the window's own number format: blanks trimmed, trailing zeros dropped, comma as separator.
TEST_F(Reactions, ExitNormalisesTheEditorBoxes) {
    f.edtR1breite.text = "1.50";
    f.edtR1Winkel.text = " -7 ";
    f.edtR1TexEnde1.text = "1e-1";
    f.gborRTexExit();
    EXPECT_EQ(f.edtR1breite.text, "1,5");
    EXPECT_EQ(f.edtR1Winkel.text, "-7");
    EXPECT_EQ(f.edtR1TexEnde1.text, "0,1");
    EXPECT_EQ(f.segmente[1].Breite, 1.5);
}

// The conversion fails at the second box: the first is committed, the boxes keep their
// texts and still belong to the old slot, even though the spin edit shows another number.
TEST_F(Reactions, ConversionErrorMidwayThroughCommit) {
    // A second segment is needed so that the spin edit can move to 2 at all.
    f.spbRandAddClick();
    f.edtR1breite.text = "3";
    f.edtR1Winkel.text = "steil";
    EXPECT_FALSE(f.handle([&] { f.sedRandNr.setValue(2); }));
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"'steil' ist kein gültiger Gleitkommawert."});
    EXPECT_EQ(f.sedRandNr.text(), "2");
    EXPECT_EQ(f.shownSegment, 1);
    EXPECT_EQ(f.segmente[1].Breite, 3);
    // The angle and the end value keep their start values: the store goes box by box and stops at
    // the unreadable one, with no rollback of the width already written.
    EXPECT_EQ(f.segmente[1].Winkel, -30);
    EXPECT_EQ(f.segmente[1].Ende, 0.2);
    EXPECT_EQ(f.edtR1breite.text, "3");
    EXPECT_EQ(f.edtR1Winkel.text, "steil");

    // Corrected, the next commit still goes to slot 1 and then shows slot 2.
    f.edtR1Winkel.text = "-20";
    // The exit stores into the slot recorded as shown, then shows the one named by the spin edit.
    // That finishes the change that failed above.
    f.gborRTexExit();
    EXPECT_EQ(f.segmente[1].Winkel, -20);
    EXPECT_EQ(f.segmente[2].Winkel, 0);
    EXPECT_EQ(f.shownSegment, 2);
    EXPECT_EQ(f.edtR1breite.text, "0");
}

// Whatever the spin edit's text, no slot outside 1..12 and outside the bounds is touched.
TEST(SegmentEditor, SpinValueIsClampedToBoundsAndTable) {
    // The upper bound follows the count once segments are added: 3 adds give 4 segments, so a
    // typed 4 is shown and 2147483647 is cut to 4. In an untouched window the bound is 2, hence a
    // typed 3 shows slot 2.
    struct Case {
        int adds;
        std::string typed;
        int shown;
    } cases[] = {
        {0, "0", 1},    {0, "-5", 1},   {0, "2", 2},   {0, "3", 2}, {11, "13", 12},
        {11, "99", 12}, {11, "12", 12}, {3, "abc", 1}, {3, "4", 4}, {3, "2147483647", 4},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        Window w(dir.path());
        for (int i = 0; i < c.adds; ++i)
            w.form.spbRandAddClick();
        // Gives the slots distinct widths, so the box reveals which one was loaded: slot 12 reads
        // 120.
        for (std::size_t k = 1; k <= kw::MaxSegments; ++k)
            w.form.segmente[k].Breite = static_cast<double>(k) * 10;
        // Writing to the table does not refresh the boxes, which still say 1. Changing the slot
        // stores that text into slot 1, so the table is set to agree with it.
        w.form.segmente[1].Breite = 1;
        w.form.sedRandNr.setText(c.typed);
        EXPECT_EQ(w.form.shownSegment, c.shown) << c.typed;
        EXPECT_EQ(w.form.edtR1breite.text, std::to_string(c.shown == 1 ? 1 : c.shown * 10)) << c.typed;
        EXPECT_TRUE(w.platform.errors.empty());
    }
}

// With the spin edit's bounds equal (one segment) a typed number is still only slot 1.
TEST(SegmentEditor, HiddenSpinEditStillClamps) {
    TempFolder dir;
    Window w(dir.path());
    w.form.spbRandAddClick();
    w.form.spbRandDelClick();
    // One add and one delete bring the maximum down to 1, the state this test depends on.
    ASSERT_EQ(w.form.sedRandNr.maxValue, 1);
    // A marker: the box would read 22 if slot 2 were loaded.
    w.form.segmente[2].Breite = 22;
    w.form.sedRandNr.setText("2");
    EXPECT_EQ(w.form.shownSegment, 1);
    EXPECT_EQ(w.form.edtR1breite.text, "1");
}

// --- small commands ---------------------------------------------------------------------

struct TexCase {
    const char *button;
    // The file picked in the dialog; no value means the dialog was cancelled, and both boxes then
    // keep their texts.
    std::optional<std::string> chosen;
    const char *road, *verge;
};

// Both buttons share one handler, and the button passed in decides which box is filled. The folder
// is cut off, the case of the extension is kept, and a bare name such as kies is taken as it is.
TEST(TextureButtons, PutTheBareNameIntoTheSendersBox) {
    const TexCase cases[] = {
        {"bbnLoadFahrbahnTex", "/home/modder/texturen/asphalt_neu.dds", "asphalt_neu.dds",
         "verge_diffuse.dds"},
        {"bbnLoadRTex", "/home/modder/texturen/gras.DDS", "road_diffuse.dds", "gras.DDS"},
        {"bbnLoadRTex", "kies", "road_diffuse.dds", "kies"},
        {"bbnLoadFahrbahnTex", std::nullopt, "road_diffuse.dds", "verge_diffuse.dds"},
        {"bbnLoadRTex", std::nullopt, "road_diffuse.dds", "verge_diffuse.dds"},
    };
    for (const TexCase &c : cases) {
        TempFolder dir;
        Window w(dir.path());
        w.platform.openAnswers = {c.chosen};
        kw::Button &b =
            std::string(c.button) == "bbnLoadRTex" ? w.form.bbnLoadRTex : w.form.bbnLoadFahrbahnTex;
        w.form.bbnLoadFahrbahnTexClick(b);
        // Stops the test before the element accesses below if the dialog was not opened exactly
        // once.
        ASSERT_EQ(w.platform.openAsked.size(), 1u);
        EXPECT_EQ(w.platform.openAsked[0].filter, "dds-Bilder|*.dds|Alle Dateien|*.*");
        EXPECT_EQ(w.platform.openAsked[0].fileName, "test.dds");
        EXPECT_EQ(w.platform.openAsked[0].defaultExt, "");
        EXPECT_TRUE(w.platform.openAsked[0].mustExist);
        EXPECT_EQ(w.form.edtTextur1FileName.text, c.road);
        EXPECT_EQ(w.form.edtRTexFile.text, c.verge);
    }
}

TEST_F(Reactions, CopyMemoCopiesEveryLineAndFocusesTheMemo) {
    f.mmoStatus.lines = {"Geometrie: Breite = 7.0000", "zweite", "", "letzte"};
    // A partial selection is set beforehand to show that the whole text is copied regardless of it
    // and that it is cleared afterwards.
    f.mmoStatus.selStart = 5;
    f.mmoStatus.selLength = 9;
    f.bbnCopyMemoClick();
    // Lines are joined with a line feed and none follows the last. The empty third line survives
    // as two in a row.
    EXPECT_EQ(w.platform.clipboard, std::vector<std::string>{"Geometrie: Breite = 7.0000\nzweite\n\nletzte"});
    EXPECT_EQ(f.focusRequest, &f.mmoStatus);
    EXPECT_EQ(f.mmoStatus.selStart, 0);
    EXPECT_EQ(f.mmoStatus.selLength, 0);
    EXPECT_EQ(f.mmoStatus.lines.size(), 4u);
}

// Name and version arrive as one message, parted by a carriage return.
TEST_F(Reactions, InfoShowsNameAndVersion) {
    f.bbnInfoClick();
    EXPECT_EQ(w.platform.informations,
              std::vector<std::string>{"Knotenwerk\rVersion 1.02 (2014-06-15) by das Knotenwerk-Team"});
}

} // namespace
