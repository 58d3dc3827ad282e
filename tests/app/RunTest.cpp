// Choosing the output file and pressing "Go".
#include "tests/support/ScriptedPlatform.h"

#include "crossing/GenerationRun.h"

using namespace kwtest;

namespace {

// Drives the main window through its own click handlers, with scripted dialog answers, from the
// choice of an output file to a finished or failed run. Each test has a fresh folder and window: a
// file is chosen first, because Go stays disabled until then, and the Go click then usually runs
// inside `handle`, which returns false when an error stopped the run. Results are read from the
// status memo, the error and warning texts collected by the platform, and the files on disk.
class Run : public ::testing::Test {
  protected:
    // Must stay ahead of `w`: members are initialised in declaration order, and the window needs
    // the folder's path.
    TempFolder dir;
    Window w{dir.path()};
    kw::MainWindow &f = w.form;

    void choose(const std::string &path) {
        // The answer has to be queued before the click, since the handler asks for it while it
        // runs.
        w.platform.saveAnswers.push_back(path);
        f.bbnSaveClick();
    }
};

TEST_F(Run, GoIsDisabledUntilAFileIsConfirmed) {
    EXPECT_FALSE(f.bbnGo.usable());
    f.bbnGoClick(); // a click delivered anyway changes nothing
    // The memo still shows its layout text; a run that had started would have replaced it.
    EXPECT_EQ(f.mmoStatus.lines, std::vector<std::string>{"mmoStatus"});
    EXPECT_FALSE(std::filesystem::exists(dir.file("edtFileName")));

    // `std::nullopt` plays a cancelled dialog, so neither the button nor the name box may change.
    w.platform.saveAnswers = {std::nullopt};
    f.bbnSaveClick();
    EXPECT_FALSE(f.bbnGo.enabled());
    EXPECT_EQ(f.edtFileName.text, "edtFileName");

    choose(dir.file("a.i3d"));
    EXPECT_TRUE(f.bbnGo.usable());
    EXPECT_EQ(f.edtFileName.text, dir.file("a.i3d"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.i3d"))); // choosing touches no file

    // A later cancel keeps the choice and the enabled button.
    w.platform.saveAnswers = {std::nullopt};
    f.bbnSaveClick();
    EXPECT_TRUE(f.bbnGo.enabled());
    EXPECT_EQ(f.edtFileName.text, dir.file("a.i3d"));
}

TEST_F(Run, SaveDialogProposesTestI3dEveryTime) {
    choose(dir.file("erste.i3d"));
    choose(dir.file("zweite.i3d"));
    ASSERT_EQ(w.platform.saveAsked.size(), 2u);
    for (const kw::FileDialogOptions &o : w.platform.saveAsked) {
        // The second dialog must propose the fixed name again, not erste.i3d from the first
        // choice.
        EXPECT_EQ(o.fileName, "test.i3d");
        EXPECT_EQ(o.filter, "Giants-Editor|*.i3d|glTF binär|*.glb|Wavefront OBJ|*.obj|alle Dateien|*.*");
        EXPECT_EQ(o.defaultExt, "i3d");
        EXPECT_FALSE(o.mustExist);
    }
    EXPECT_EQ(f.edtFileName.text, dir.file("zweite.i3d"));
}

TEST_F(Run, CompletedRunFillsMemoWritesFileAndStoresMinWinkel) {
    choose(dir.file("k.i3d"));
    f.edtMinPhi.text = "7,5";
    ASSERT_TRUE(f.handle([&] { f.bbnGoClick(); }));
    kw::RunLog expected;
    kw::CrossingInputs in = f.runInputs();
    // The direct run gets the same inputs under another file name, so memo and bytes can be
    // compared without storing a copy of the expected output.
    in.i3dFileName = dir.file("direkt.i3d");
    ASSERT_EQ(kw::GenerationRun(in, expected), kw::RunEnd::Completed);
    EXPECT_EQ(f.mmoStatus.lines, expected.lines);
    EXPECT_EQ(f.mmoStatus.lines.front(), "Geometrie: Breite = 7.0000");
    EXPECT_EQ(readBytes(dir.file("k.i3d")), readBytes(dir.file("direkt.i3d")));
    EXPECT_EQ(f.minWinkel, 7.5);
    EXPECT_DOUBLE_EQ(f.minWinkelRad, 7.5 * 3.14159265358979323846 / 180);
    EXPECT_TRUE(w.platform.errors.empty());
    EXPECT_TRUE(w.platform.warnings.empty());

    // Again: the same memo and the same bytes.
    const auto lines = f.mmoStatus.lines;
    const std::string bytes = readBytes(dir.file("k.i3d"));
    f.bbnGoClick();
    EXPECT_EQ(f.mmoStatus.lines, lines);
    EXPECT_EQ(readBytes(dir.file("k.i3d")), bytes);
}

TEST_F(Run, AngleSumWarningLeavesWidthAndAngleLines) {
    choose(dir.file("k.i3d"));
    // Marks the file, so the check at the end proves that a run stopped by the warning does not
    // overwrite it.
    writeBytes(dir.file("k.i3d"), "alt");
    f.cboA4enable.setChecked(true);
    f.cboA5enable.setChecked(false);
    // 200 + 100 + 50,01 makes 350,01. The warning is expected although the 9,99 degrees left over
    // exceed the minimum of 9 typed below.
    f.edtAWinkel2.text = "200";
    f.edtAWinkel3.text = "100";
    f.edtAWinkel4.text = "50,01";
    f.edtMinPhi.text = "9";
    // Still true: a warning ends the run early but does not count as an error.
    EXPECT_TRUE(f.handle([&] { f.bbnGoClick(); }));
    EXPECT_EQ(w.platform.warnings, std::vector<std::string>{"Winkelsumme zu groß"});
    ASSERT_EQ(f.mmoStatus.lines.size(), 4u);
    EXPECT_EQ(f.mmoStatus.lines[0], "Geometrie: Breite = 7.0000");
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(f.mmoStatus.lines[i].rfind("Geometrie: Winkel ", 0), 0u) << f.mmoStatus.lines[i];
    EXPECT_EQ(readBytes(dir.file("k.i3d")), "alt");
    EXPECT_EQ(f.minWinkel, 9);
    EXPECT_TRUE(w.platform.errors.empty());
}

// An empty radius box of a switched-off branch still stops the run, after the width, angle
// and closing-angle lines; the stored minWinkel already has the new value.
TEST_F(Run, ErrorKeepsLinesAndTheMinWinkelRead) {
    choose(dir.file("k.i3d"));
    f.edtARadius6.text = "";
    f.edtMinPhi.text = "12";
    EXPECT_FALSE(f.handle([&] { f.bbnGoClick(); }));
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"'' ist kein gültiger Gleitkommawert."});
    EXPECT_EQ(f.mmoStatus.lines.size(), 4u); // width, two entered angles, closing angle
    EXPECT_EQ(f.mmoStatus.lines[0], "Geometrie: Breite = 7.0000");
    EXPECT_EQ(f.minWinkel, 12);
    EXPECT_FALSE(std::filesystem::exists(dir.file("k.i3d")));
}

TEST_F(Run, UnreadableMinPhiKeepsTheOldStoredValueAndAnEmptyMemo) {
    choose(dir.file("k.i3d"));
    // Differs from the start-up value, so the last check can tell a kept 4 from a reset.
    f.setMinWinkel(4);
    f.edtMinPhi.text = "flach";
    EXPECT_FALSE(f.handle([&] { f.bbnGoClick(); }));
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"'flach' ist kein gültiger Gleitkommawert."});
    // Even the layout text is gone, so the memo is cleared before the minimum angle is converted.
    EXPECT_TRUE(f.mmoStatus.lines.empty());
    EXPECT_EQ(f.minWinkel, 4);
}

TEST_F(Run, UnwritableOutputKeepsTheLayoutReport) {
    // The folder fehlt does not exist, so the run fails only on writing, after the report is
    // complete.
    choose(dir.file("fehlt/k.i3d"));
    EXPECT_FALSE(f.handle([&] { f.bbnGoClick(); }));
    ASSERT_EQ(w.platform.errors.size(), 1u);
    // The message with its full stop, then the file that could not be written.
    const std::string &message = w.platform.errors[0];
    EXPECT_EQ(message.substr(0, message.find('\n')).back(), '.');
    EXPECT_NE(message.find("\n" + dir.file("fehlt/k.i3d") + ": "), std::string::npos) << message;
    EXPECT_GT(f.mmoStatus.lines.size(), 5u);
    EXPECT_EQ(f.mmoStatus.lines.back().rfind("Textur:", 0), 0u) << f.mmoStatus.lines.back();
}

// The run's minWinkel is what the next close writes into the settings file.
TEST_F(Run, TypedMinWinkelReachesTheSettingsAfterARun) {
    writeBytes(dir.file("Knotenwerk.ini"),
               "[Preferences]\r\nminWinkel=3\r\nScreenPos_Top=10\r\nScreenPos_Left=20\r\n");
    // The fixture's window started before the settings file was written; only a new window reads
    // the 3.
    Window started(dir.path());
    ASSERT_EQ(started.form.minWinkel, 3);
    started.form.edtMinPhi.text = "7";
    started.platform.saveAnswers = {dir.file("k.i3d")};
    started.form.bbnSaveClick();
    ASSERT_TRUE(started.form.handle([&] { started.form.bbnGoClick(); }));
    EXPECT_TRUE(started.form.FormCloseQuery());
    EXPECT_EQ(readBytes(dir.file("Knotenwerk.ini")),
              "[Preferences]\r\nminWinkel=7\r\nScreenPos_Top=10\r\nScreenPos_Left=20\r\n");
}

} // namespace
