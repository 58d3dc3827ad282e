// The window right after its start-up, the settings file read there and written at close.
#include "tests/support/ScriptedPlatform.h"

#include "app/Version.h"
#include "persist/IniStore.h"

using namespace kwtest;

namespace {

// Checks the window as it stands after start-up, then the settings file that it reads there and
// writes again at close. Tables of expected flags, texts and inputs are compared with the form,
// and parameterised cases pair the contents of a settings file with the values the window must
// take from it. The files are real ones in a temporary folder, so a test has to write them before
// the window starts. The close tests change the form, call `FormCloseQuery` and look at the file
// left behind, while the platform records the error boxes and questions.
struct Flags {
    std::string name;
    bool visible, showing, enabled, usable;
};

// The table is rebuilt on each call, but the reference returned points into the form and stays
// valid as long as the form does.
const kw::Control &byName(kw::MainWindow &f, const std::string &n) {
    const std::vector<std::pair<std::string, const kw::Control *>> all = {
        {"gborRgeo", &f.gborRgeo},
        {"gborRTex", &f.gborRTex},
        {"edtRTexFile", &f.edtRTexFile},
        {"edtR1breite", &f.edtR1breite},
        {"sedRandNr", &f.sedRandNr},
        {"lblSubBreite", &f.lblSubBreite},
        {"edtSubBreite", &f.edtSubBreite},
        {"lblSubBreiteEinheit", &f.lblSubBreiteEinheit},
        {"lblSubTex", &f.lblSubTex},
        {"edtSubTex", &f.edtSubTex},
        {"lblUnterteilungOpt", &f.lblUnterteilungOpt},
        {"pnlAbzweig4", &f.pnlAbzweig4},
        {"pnlAbzweig5", &f.pnlAbzweig5},
        {"pnlAbzweig6", &f.pnlAbzweig6},
        {"cboA5enable", &f.cboA5enable},
        {"edtAWinkel6", &f.edtAWinkel6},
        {"cboA4enable", &f.cboA4enable},
        {"edtAWinkel3", &f.edtAWinkel3},
        {"bbnGo", &f.bbnGo},
        {"bbnSave", &f.bbnSave},
        {"edtBreite", &f.edtBreite},
        {"cboTG", &f.cboTG},
    };
    for (const auto &[name, c] : all)
        if (name == n) return *c;
    // A misspelt name in an expectation table ends the test with that name in the message instead
    // of going on with a null pointer.
    throw std::runtime_error("no control " + n);
}

TEST(Startup, VisibilityAndEnabledStates) {
    TempFolder dir;
    Window w(dir.path());
    // The own flags `visible` and `enabled` are listed beside their effective counterparts, which
    // can be false while the own flag is true: pnlAbzweig5 is visible and enabled, yet neither
    // showing nor usable. Being hidden does not make a control unusable, as edtSubBreite shows.
    const Flags expected[] = {
        // name, visible, showing, enabled, usable
        {"gborRgeo", false, false, false, false},
        {"gborRTex", false, false, false, false},
        {"edtRTexFile", true, false, true, false},
        {"edtR1breite", true, false, true, false},
        {"sedRandNr", true, false, true, false},
        {"lblSubBreite", false, false, true, true},
        {"edtSubBreite", false, false, true, true},
        {"lblSubBreiteEinheit", false, false, true, true},
        {"lblSubTex", false, false, true, true},
        {"edtSubTex", false, false, true, true},
        {"lblUnterteilungOpt", false, false, true, true},
        {"pnlAbzweig4", false, false, false, false},
        {"pnlAbzweig5", true, false, true, false},
        {"pnlAbzweig6", true, false, true, false},
        {"cboA5enable", true, false, true, false},
        {"edtAWinkel6", true, false, true, false},
        {"cboA4enable", true, true, true, true},
        {"edtAWinkel3", true, true, true, true},
        {"bbnGo", true, true, false, false},
        {"bbnSave", true, true, true, true},
        {"edtBreite", true, true, true, true},
        {"cboTG", true, true, true, true},
    };
    for (const Flags &e : expected) {
        // Adds the control's name to a failure, which would otherwise look the same for each row
        // of the loop.
        SCOPED_TRACE(e.name);
        const kw::Control &c = byName(w.form, e.name);
        EXPECT_EQ(c.visible(), e.visible);
        EXPECT_EQ(c.showing(), e.showing);
        EXPECT_EQ(c.enabled(), e.enabled);
        EXPECT_EQ(c.usable(), e.usable);
    }
    EXPECT_TRUE(w.platform.errors.empty());
}

TEST(Startup, TextsChecksAndPrivateState) {
    TempFolder dir;
    Window w(dir.path());
    kw::MainWindow &f = w.form;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {f.Caption, "Knotenwerk by das Knotenwerk-Team"},
        {f.lblAWinkel1.caption, "120"},
        {f.edtR1breite.text, "1"},
        {f.edtR1Winkel.text, "-30"},
        {f.edtR1TexEnde1.text, "0,2"},
        {f.edtFileName.text, "edtFileName"},
        {f.gborRTex.caption, "Randsegmente: 1"},
        {f.lblParameter1.caption, ""},
        {f.lblParameter.caption, "frei eingegeben"},
        {f.edtMinPhi.text, "15"},
        {f.lblUnterteilungOpt.caption, "Unterteilung"},
        {f.sedRandNr.text(), "1"},
    };
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].first, texts[i].second) << "row " << i;
    EXPECT_EQ(f.mmoStatus.lines, std::vector<std::string>{"mmoStatus"});
    EXPECT_FALSE(f.cboRenable.checked());
    EXPECT_FALSE(f.cboSubDiv.checked());
    EXPECT_FALSE(f.cboA4enable.checked());
    // Branches 5 and 6 start checked although branch 4 is off; the flags test above shows that
    // cboA5enable cannot be used in that state.
    EXPECT_TRUE(f.cboA5enable.checked());
    EXPECT_TRUE(f.cboA6enable.checked());
    EXPECT_TRUE(f.cboTG.checked());
    EXPECT_EQ(f.nSegments, 1);
    EXPECT_EQ(f.shownSegment, 1);
    EXPECT_EQ(f.sedRandNr.minValue, 1);
    EXPECT_EQ(f.sedRandNr.maxValue, 2);
    // Segments count from 1, so the first one is at index 1 and `MaxSegments` is itself a valid
    // index. The numbers are those of the text boxes, with "0,2" read as 0.2.
    EXPECT_DOUBLE_EQ(f.segmente[1].Breite, 1);
    EXPECT_DOUBLE_EQ(f.segmente[1].Winkel, -30);
    EXPECT_DOUBLE_EQ(f.segmente[1].Ende, 0.2);
    // The segments not yet in use must be zero, not copies of the first one's start-up values.
    for (int k = 2; k <= kw::MaxSegments; ++k) {
        EXPECT_EQ(f.segmente[static_cast<std::size_t>(k)].Breite, 0) << k;
        EXPECT_EQ(f.segmente[static_cast<std::size_t>(k)].Winkel, 0) << k;
        EXPECT_EQ(f.segmente[static_cast<std::size_t>(k)].Ende, 0) << k;
    }
    EXPECT_EQ(f.minWinkel, 15);
    // The radian value has to follow the degrees: 15 degrees are about 0.2618.
    EXPECT_DOUBLE_EQ(f.minWinkelRad, 15 * 3.14159265358979323846 / 180);
    EXPECT_EQ(f.Top, 1);
    EXPECT_EQ(f.Left, 1);
}

// The start-up values exist once, as the defaults of the run's inputs: after start-up the
// window hands a run exactly those, but for what is not an input box (the file name still
// shows its layout text, the separator and the signature come from the platform and the
// program).
TEST(Startup, RunInputsAreTheDefinedStartUpValues) {
    TempFolder dir;
    // The point as separator must turn up in the inputs below; the `false` starts the window
    // without its settings file.
    Window w(dir.path(), '.', false);
    kw::CrossingInputs expected;
    expected.i3dFileName = "edtFileName";
    expected.decimalSeparator = '.';
    const kw::CrossingInputs actual = w.form.runInputs();
    // Taken over from the window so that these three cannot spoil the comparison of the whole;
    // program name and program version get checks of their own at the end.
    expected.exportProgram = actual.exportProgram;
    expected.exportVersion = actual.exportVersion;
    expected.programVersion = actual.programVersion;
    EXPECT_TRUE(actual == expected);
    // Repeats parts of the comparison above, so that a failure shows which member differs.
    EXPECT_EQ(actual.Winkel, expected.Winkel);
    EXPECT_EQ(actual.Radius, expected.Radius);
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_TRUE(actual.segmente == expected.segmente);
    EXPECT_EQ(actual.SubTex, expected.SubTex);
    EXPECT_EQ(actual.exportProgram, "Knotenwerk by das Knotenwerk-Team");
    EXPECT_EQ(actual.programVersion, kw::kProjectVersion);
}

// The settings file: which keys it holds decides the stored minWinkel and the position.
struct SettingsCase {
    // GoogleTest finds this overload by the argument's type and prints the case's name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const SettingsCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    std::optional<std::string> file; // nothing: no file at all
    double minWinkel;
    int top, left;
    const char *error; // the error box, or "" for none
    const char *lblAWinkel1;
};

class SettingsAtStart : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsAtStart, ReadsWhatTheFileHolds) {
    const SettingsCase &c = GetParam();
    TempFolder dir;
    // A missing file and an empty one are different cases: without a file minWinkel stays at 15,
    // while a file that lacks the key gives 5.
    if (c.file) writeBytes(dir.file("Knotenwerk.ini"), *c.file);
    ScriptedPlatform platform;
    platform.directory = dir.path();
    // Built by hand instead of through `Window`, because the angle box has to be changed between
    // construction and `FormCreate`.
    kw::MainWindow form(platform);
    // The angle box holds a value different from the layout's to see whether the closing
    // angle is recomputed at the end of start-up.
    form.edtAWinkel2.text = "100";
    // The closing angle is what the other two leave of the circle: 360 - 100 - 120 = 140, where
    // the layout's 120 would show that nothing was recomputed. The result of `handle` is not
    // checked, since one case expects an error and reads it from the platform.
    form.handle([&] { form.FormCreate(); });
    EXPECT_EQ(form.minWinkel, c.minWinkel);
    EXPECT_EQ(form.Top, c.top);
    EXPECT_EQ(form.Left, c.left);
    // Tests the first character, so the empty string stands for no error box.
    if (*c.error)
        EXPECT_EQ(platform.errors, std::vector<std::string>{c.error});
    else
        EXPECT_TRUE(platform.errors.empty());
    EXPECT_EQ(form.lblAWinkel1.caption, c.lblAWinkel1);
    // The box keeps its start-up text in each case, even where the file sets the stored minWinkel
    // to 7.5.
    EXPECT_EQ(form.edtMinPhi.text, "15");
}

// The cases cover each key present, missing or unreadable. A value may use comma or point, both
// giving 7.5. A position that is no integer, such as 1,5 or abc, falls back to 1 without an error
// box, whereas an unreadable minWinkel reports one. The byte 0xFC in that case is the ü of a
// single-byte Windows text, and the message must show it as a proper ü.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsAtStart,
    ::testing::Values(
        SettingsCase{"NoFile", std::nullopt, 15, 1, 1, "", "140"},
        SettingsCase{"AllKeys",
                     "[Preferences]\r\nminWinkel=7,5\r\nScreenPos_Top=200\r\nScreenPos_Left=300\r\n", 7.5,
                     200, 300, "", "140"},
        SettingsCase{"PointInValue", "[Preferences]\nminWinkel=7.5\n", 7.5, 1, 1, "", "140"},
        SettingsCase{"OnlyPosition", "[Preferences]\r\nScreenPos_Top=20\r\nScreenPos_Left=30\r\n", 5, 20, 30,
                     "", "140"},
        SettingsCase{"EmptyFile", "", 5, 1, 1, "", "140"},
        SettingsCase{"PositionNotInteger", "[Preferences]\nScreenPos_Top=1,5\nScreenPos_Left=abc\n", 5, 1, 1,
                     "", "140"},
        // The conversion error skips the rest of the settings; the window still opens.
        SettingsCase{"UnreadableMinWinkel",
                     "[Preferences]\nminWinkel=f\xfcnf\nScreenPos_Top=50\nScreenPos_Left=60\n", 15, 1, 1,
                     "'fünf' ist kein gültiger Gleitkommawert.", "140"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Startup, WithoutSettingsTheFileIsIgnored) {
    TempFolder dir;
    // 3 and 9 differ from the start-up values 15 and 1, and from the 5 of a file without the key,
    // so reading any part of the file would show.
    writeBytes(dir.file("Knotenwerk.ini"), "[Preferences]\nminWinkel=3\nScreenPos_Top=9\n");
    Window w(dir.path(), ',', false);
    EXPECT_EQ(w.form.minWinkel, 15);
    EXPECT_EQ(w.form.Top, 1);
}

TEST(Close, FirstCloseCreatesTheFileWithItsKeysInOrder) {
    TempFolder dir;
    Window w(dir.path());
    w.form.Top = 40;
    w.form.Left = 50;
    // Set directly in the form, not in the box; the file must hold it with a decimal comma, 12,5.
    // No size lines are expected, since this window was never given a size.
    w.form.minWinkel = 12.5;
    EXPECT_TRUE(w.form.FormCloseQuery());
    EXPECT_EQ(readBytes(dir.file("Knotenwerk.ini")),
              "[Preferences]\r\nminWinkel=12,5\r\nScreenPos_Top=40\r\nScreenPos_Left=50\r\n");
    EXPECT_TRUE(w.platform.errors.empty());
    EXPECT_TRUE(w.platform.questions.empty());
}

// The window's size stands after its place: read back when both values are sizes, written
// after the place only when the window has one, so that the keys before it never move.
struct SizeCase {
    const char *name;
    const char *stored; // the lines after the place
    int width, height;  // as read
    // What the first close leaves after the place. It equals `stored` in each case below, because
    // a close without a valid size neither adds lines nor removes those already there.
    const char *written;
};
class WindowSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WindowSize, IsReadAfterThePlaceAndWrittenBackThere) {
    const SizeCase &c = GetParam();
    // Already in the form the window writes, so an unchanged close must reproduce these lines byte
    // for byte.
    const std::string before = "[Preferences]\r\nminWinkel=3\r\nScreenPos_Top=10\r\nScreenPos_Left=20\r\n";
    TempFolder dir;
    writeBytes(dir.file("Knotenwerk.ini"), before + c.stored);
    Window w(dir.path());
    // Width and height count only as a pair: a single valid width still reads as 0 and 0.
    EXPECT_EQ(w.form.Width, c.width);
    EXPECT_EQ(w.form.Height, c.height);
    EXPECT_TRUE(w.form.FormCloseQuery());
    EXPECT_EQ(readBytes(dir.file("Knotenwerk.ini")), before + c.written);
    // Once the window has a size of its own, the close writes it in the same place.
    w.form.Width = 1200;
    w.form.Height = 700;
    EXPECT_TRUE(w.form.FormCloseQuery());
    // Whatever stood there before, both keys now follow the place once each: missing ones are
    // added and invalid ones such as -5 and abc replaced.
    EXPECT_EQ(readBytes(dir.file("Knotenwerk.ini")),
              before + "ScreenSize_Width=1200\r\nScreenSize_Height=700\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowSize,
    ::testing::Values(SizeCase{"Stored", "ScreenSize_Width=1400\r\nScreenSize_Height=900\r\n", 1400, 900,
                               "ScreenSize_Width=1400\r\nScreenSize_Height=900\r\n"},
                      SizeCase{"None", "", 0, 0, ""},
                      // Half a size is none: the file keeps what it had, nothing is added.
                      SizeCase{"OnlyWidth", "ScreenSize_Width=1400\r\n", 0, 0, "ScreenSize_Width=1400\r\n"},
                      SizeCase{"NotASize", "ScreenSize_Width=-5\r\nScreenSize_Height=abc\r\n", 0, 0,
                               "ScreenSize_Width=-5\r\nScreenSize_Height=abc\r\n"}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

TEST(Close, WritesTheStoredValueNotTheBox) {
    TempFolder dir;
    writeBytes(dir.file("Knotenwerk.ini"), "[Preferences]\r\nScreenPos_Top=5\r\nScreenPos_Left=6\r\n");
    Window w(dir.path(), '.');
    // The box alone changes nothing in the file; its value reaches the stored minWinkel through a
    // run, and none takes place here.
    w.form.edtMinPhi.text = "30";
    EXPECT_TRUE(w.form.FormCloseQuery());
    // Opened only after the close, so it sees what was written. The "?" would reveal a missing
    // key. The 5 of minWinkel is the default for a file without that key, while the 5 of
    // ScreenPos_Top comes from the file.
    const kw::IniStore ini(dir.file("Knotenwerk.ini"));
    EXPECT_EQ(ini.readString("Preferences", "minWinkel", "?"), "5");
    EXPECT_EQ(ini.readString("Preferences", "ScreenPos_Top", "?"), "5");
}

// The path is formed anew at each close: a changed working directory gets the file.
TEST(Close, UsesTheWorkingDirectoryOfThatMoment) {
    TempFolder first, second;
    Window w(first.path());
    // Changed after the start, so a path remembered from then would put the file into the first
    // folder.
    w.platform.directory = second.path();
    EXPECT_TRUE(w.form.FormCloseQuery());
    EXPECT_FALSE(std::filesystem::exists(first.file("Knotenwerk.ini")));
    EXPECT_TRUE(std::filesystem::exists(second.file("Knotenwerk.ini")));
}

struct CloseFailCase {
    friend void PrintTo(const CloseFailCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // Serves twice: as the scripted reply to the question and as the result expected from the
    // close request.
    bool answer;
};
class CloseWhenUnwritable : public ::testing::TestWithParam<CloseFailCase> {};

TEST_P(CloseWhenUnwritable, NamesTheFileAndAsks) {
    TempFolder dir;
    const std::string path = dir.file("Knotenwerk.ini");
    writeBytes(path, "[Preferences]\r\nminWinkel=8\r\n");
    // Replaces all permission bits, leaving the file readable but not writable: the start can
    // still load it and only the write at close fails.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Window w(dir.path());
    // Gives the close something new to write, so the unchanged bytes at the end prove that the old
    // file survived the failed attempt.
    w.form.Top = 77;
    w.platform.questionAnswers = {GetParam().answer};
    // The user's reply decides: yes closes the window and loses the settings, no keeps it open.
    EXPECT_EQ(w.form.FormCloseQuery(), GetParam().answer);
    ASSERT_EQ(w.platform.errors.size(), 1u);
    // `rfind` with position 0 tests only the beginning, since the reason that follows the path
    // comes from the system and may differ.
    EXPECT_EQ(w.platform.errors[0].rfind("In " + path + " kann nicht geschrieben werden.\n" + path + ": ", 0),
              0u)
        << w.platform.errors[0];
    EXPECT_EQ(w.platform.questions,
              std::vector<std::string>{
                  "Die Einstellungen konnten nicht gespeichert werden. Knotenwerk trotzdem beenden?"});
    EXPECT_EQ(readBytes(path), "[Preferences]\r\nminWinkel=8\r\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseWhenUnwritable,
                         ::testing::Values(CloseFailCase{"Yes", true}, CloseFailCase{"No", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Asking again after a refused close tries the write again.
TEST(Close, NextRequestTriesAgain) {
    TempFolder dir;
    const std::string path = dir.file("Knotenwerk.ini");
    writeBytes(path, "");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    Window w(dir.path());
    // One answer for one question: the second request below is expected to succeed without asking.
    w.platform.questionAnswers = {false};
    EXPECT_FALSE(w.form.FormCloseQuery());
    // The obstacle is removed while the window stays open, so the second request must write afresh
    // and not repeat the earlier refusal.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(w.form.FormCloseQuery());
    // the file existed at start without the key, so the stored value was its default 5
    EXPECT_EQ(kw::IniStore(path).readString("Preferences", "minWinkel", "?"), "5");
}

} // namespace
