// The splines group of the window: its reactions, its section of a parameter file, and what a
// press of "Go" writes with it.
#include "tests/support/ScriptedPlatform.h"

#include <gtest/gtest.h>

using namespace kwtest;

namespace {

class SplinesGroup : public ::testing::Test {
  protected:
    TempFolder dir;
    Window w{dir.path()};
    kw::MainWindow &f = w.form;

    bool save(const std::string &path) {
        w.platform.saveAnswers.push_back(path);
        return f.handle([&] { f.bbnSaveParaClick(); });
    }
    bool load(kw::MainWindow &form, ScriptedPlatform &p, const std::string &path) {
        p.openAnswers.push_back(path);
        return form.handle([&] { form.bbnLoadParaClick(); });
    }
    void go(const std::string &file) {
        w.platform.saveAnswers.push_back(file);
        f.handle([&] { f.bbnSaveClick(); });
        ASSERT_TRUE(f.handle([&] { f.bbnGoClick(); }));
    }
};

TEST_F(SplinesGroup, OffAtStartWithItsValuesGreyed) {
    EXPECT_FALSE(f.cboSplines.checked());
    EXPECT_FALSE(f.edtSpurabstand.usable());
    EXPECT_FALSE(f.cboLinksverkehr.usable());
    EXPECT_EQ(f.edtSplineHoehe.text, "0,1");
    EXPECT_EQ(f.edtPunktabstand.text, "1");
    EXPECT_EQ(f.edtTempo.text, "50");
    EXPECT_EQ(f.edtSpurabstand.text, "");
    f.cboSplines.setChecked(true);
    EXPECT_TRUE(f.edtSpurabstand.usable());
    EXPECT_TRUE(f.edtTempo.usable());
    f.cboSplinesKI.setChecked(true); // AI splines have no speed limit of their own
    EXPECT_FALSE(f.edtTempo.usable());
    EXPECT_TRUE(f.edtPunktabstand.usable());
}

// Off, a run writes what it always wrote: one file, no report block.
TEST_F(SplinesGroup, OffWritesNoSplines) {
    go(dir.file("k.i3d"));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"k.i3d"});
    EXPECT_EQ(f.mmoStatus.lines.back().rfind("  rotation=", 0), 0u);
}

TEST_F(SplinesGroup, OnWritesTheSplinesBesideTheMeshFile) {
    f.cboSplines.setChecked(true);
    go(dir.file("k.i3d"));
    const std::string splines = readBytes(dir.path() / "k_splines.i3d");
    EXPECT_NE(splines.find("<NurbsCurve name=\"3-2\""), std::string::npos);
    EXPECT_NE(splines.find("name=\"speedLimit\" type=\"float\" value=\"50.0000\""), std::string::npos);
    EXPECT_NE(std::find(f.mmoStatus.lines.begin(), f.mmoStatus.lines.end(),
                        "- Verbindungen 6 von 6 ----------------"),
              f.mmoStatus.lines.end());
    EXPECT_TRUE(f.runNotes.empty());
}

// A road turned over is remarked by the preview. The window shows that in its picture and does
// not compute the picture once more on Go; a front end without a preview asks for the remark
// with the run's own notes.
TEST_F(SplinesGroup, PreviewRemarksJoinTheRunNotesOnlyWhenAskedFor) {
    f.edtBreite.text = "9";
    f.edtARadius1.text = "30";
    f.edtARadius2.text = "6";
    f.edtARadius3.text = "6";
    f.edtAWinkel2.text = "36,1";
    f.edtAWinkel3.text = "15,6";
    f.cboSplines.setChecked(true);
    const std::vector<std::string> connectorNote{
        "Verbindung von Abzweig 1 nach Abzweig 2 nicht gebaut: der Weg verließe die Fahrbahn"};
    go(dir.file("k.i3d"));
    EXPECT_EQ(f.runNotes, connectorNote);
    f.notesFromPreview = true;
    go(dir.file("k.i3d"));
    std::vector<std::string> all = connectorNote;
    all.push_back("Fahrbahn an Abzweig 1 zeigt nach unten (5 Dreiecke)");
    all.push_back("Fahrbahn an Abzweig 3 zeigt nach unten (5 Dreiecke)");
    EXPECT_EQ(f.runNotes, all);
}

// An unreadable value of the group stops the run with the usual message, and only while the
// splines are on.
TEST_F(SplinesGroup, UnreadableValueStopsTheRunOnlyWhenOn) {
    f.edtPunktabstand.text = "x";
    go(dir.file("k.i3d"));
    f.cboSplines.setChecked(true);
    w.platform.saveAnswers.push_back(dir.file("k.i3d"));
    f.handle([&] { f.bbnSaveClick(); });
    EXPECT_FALSE(f.handle([&] { f.bbnGoClick(); }));
    ASSERT_FALSE(w.platform.errors.empty());
    EXPECT_EQ(w.platform.errors.back(), "'x' ist kein gültiger Gleitkommawert.");
}

// Never switched on, a parameter set is saved as it always was; switched on, the group gets
// a section of its own, which a later save with the splines off keeps up to date.
TEST_F(SplinesGroup, SectionOnlyOnceTheSplinesWereOn) {
    ASSERT_TRUE(save(dir.file("p.ini")));
    EXPECT_EQ(readBytes(dir.path() / "p.ini").find("[Splines]"), std::string::npos);
    f.cboSplines.setChecked(true);
    f.cboLinksverkehr.setChecked(true);
    f.cboSplinesKI.setChecked(true);
    f.edtSpurabstand.text = "2,5";
    f.edtPunktabstand.text = "0,5";
    ASSERT_TRUE(save(dir.file("p.ini")));
    EXPECT_NE(
        readBytes(dir.path() / "p.ini")
            .find("[Splines]\r\nErzeugen=1\r\nLinksverkehr=1\r\nArt=KI\r\nSpurabstand=2,5\r\nHoehe=0,1\r\n"
                  "Punktabstand=0,5\r\nTempo=50\r\n"),
        std::string::npos);

    Window fresh(dir.path());
    ASSERT_TRUE(load(fresh.form, fresh.platform, dir.file("p.ini")));
    EXPECT_TRUE(fresh.form.cboSplines.checked());
    EXPECT_TRUE(fresh.form.cboLinksverkehr.checked());
    EXPECT_TRUE(fresh.form.cboSplinesKI.checked());
    EXPECT_EQ(fresh.form.edtSpurabstand.text, "2,5");
    EXPECT_EQ(fresh.form.edtPunktabstand.text, "0,5");
    EXPECT_FALSE(fresh.form.edtTempo.usable());

    f.cboSplines.setChecked(false);
    ASSERT_TRUE(save(dir.file("p.ini")));
    EXPECT_NE(readBytes(dir.path() / "p.ini").find("[Splines]\r\nErzeugen=0\r\n"), std::string::npos);
}

// A file from before the splines loads the group's start-up values, whatever it was before.
TEST_F(SplinesGroup, OlderFileLoadsTheStartUpValues) {
    writeBytes(dir.path() / "old.ini", "[Fahrbahn_Geo]\r\nBreite=9\r\n");
    f.cboSplines.setChecked(true);
    f.cboLinksverkehr.setChecked(true);
    f.edtTempo.text = "30";
    ASSERT_TRUE(load(f, w.platform, dir.file("old.ini")));
    EXPECT_EQ(f.edtBreite.text, "9");
    EXPECT_FALSE(f.cboSplines.checked());
    EXPECT_FALSE(f.cboLinksverkehr.checked());
    EXPECT_EQ(f.edtTempo.text, "50");
    EXPECT_FALSE(f.edtSpurabstand.usable());
}

} // namespace
