// "Save Parameter" and "Load Parameter".
#include "tests/support/ScriptedPlatform.h"

#include "base/Errors.h"
#include "persist/IniStore.h"

#include <cerrno>
#include <limits>

using namespace kwtest;

namespace {

// Checks how the form's state goes into a parameter file and comes back. A test queues a dialog
// answer, clicks save or load through handle, and then compares either the file's bytes, with the
// help of crlfLines and sectionLines, or the boxes, check boxes and segment slots. Round trips
// load into a second window in its own folder, so that nothing can leak over from the first window
// or its settings file. Many tests depend on the order in which the load reads the keys, because
// check box reactions run in the middle of it and an error leaves the load half done.
std::string crlfLines(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l + "\r\n";
    return s;
}

// The key lines of one section, as they stand in the file.
std::vector<std::string> sectionLines(const std::string &bytes, const std::string &section) {
    // Lines are collected while the most recent header is the wanted one. Blank lines are left
    // out, and a section that occurs twice yields the lines of both.
    std::vector<std::string> out;
    std::istringstream in(bytes);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // getline splits at the line feed only, so a file with CRLF endings still has the carriage
        // return here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[')
            inside = line == "[" + section + "]";
        else if (inside && !line.empty())
            out.push_back(line);
    }
    return out;
}

// The folder is declared before the window that works in it, so it is created first and destroyed
// last. f is only a short name for the window's form.
class Params : public ::testing::Test {
  protected:
    TempFolder dir;
    Window w{dir.path()};
    kw::MainWindow &f = w.form;

    // Queues the dialog's answer, then clicks. False means that the handler ended in an error,
    // whose text is then in the platform's errors. Form and platform are parameters so that a
    // second window can be used, and they must belong together.
    bool save(kw::MainWindow &form, ScriptedPlatform &p, const std::string &path) {
        p.saveAnswers.push_back(path);
        return form.handle([&] { form.bbnSaveParaClick(); });
    }
    bool save(const std::string &path) { return save(f, w.platform, path); }
    // The counterpart for loading, with the answer queued for the open dialog instead.
    bool load(kw::MainWindow &form, ScriptedPlatform &p, const std::string &path) {
        p.openAnswers.push_back(path);
        return form.handle([&] { form.bbnLoadParaClick(); });
    }
    bool load(const std::string &path) { return load(f, w.platform, path); }
};

// Pins the whole file byte by byte: sections, key order, one blank line between sections and CRLF
// endings. A new or moved key has to be entered here.
TEST_F(Params, SaveOfTheStartupStateWritesEveryKeyInOrder) {
    ASSERT_TRUE(save(dir.file("p.ini")));
    std::vector<std::string> expected = {"[Fahrbahn_Geo]",
                                         "Radius1=3",
                                         "Radius2=3",
                                         "Radius3=3",
                                         "Radius4=3",
                                         "Radius5=3",
                                         "Radius6=3",
                                         "Breite=7",
                                         "SubDiv=0",
                                         "SubBreite=1",
                                         "",
                                         "[Abzweig]",
                                         "Winkel2=120",
                                         "Winkel3=120",
                                         "Nr4=0",
                                         "",
                                         "[Fahrbahn_Textur]",
                                         "FileName=road_diffuse.dds",
                                         "Laenge=20",
                                         "Start=0",
                                         "Ende=1",
                                         "SubTex=0,2",
                                         "",
                                         "[Rand]",
                                         "enabled=0",
                                         "nSegments=1",
                                         "",
                                         "[Rand_Textur]",
                                         "FileName=verge_diffuse.dds",
                                         "Laenge=20",
                                         "Start=0",
                                         "Ende1=0,2"};
    // All twelve slots are written although nSegments is 1, so values of unused slots are kept
    // too.
    for (int n = 2; n <= 12; ++n)
        expected.push_back("Ende" + std::to_string(n) + "=0");
    expected.insert(expected.end(), {"", "[Rand_Geo]", "Breite1=1", "Winkel1=-30"});
    for (int n = 2; n <= 12; ++n) {
        expected.push_back("Breite" + std::to_string(n) + "=0");
        expected.push_back("Winkel" + std::to_string(n) + "=0");
    }
    expected.insert(expected.end(), {"", "[Preferences]", "minWinkel=15"});
    EXPECT_EQ(readBytes(dir.file("p.ini")), crlfLines(expected));
    EXPECT_EQ(f.lblParameter1.caption, "Parameter gespeichert in");
    EXPECT_EQ(f.lblParameter.caption, "p.ini");
    // The save dialog was asked exactly once, with its filter, extension and suggested name.
    ASSERT_EQ(w.platform.saveAsked.size(), 1u);
    EXPECT_EQ(w.platform.saveAsked[0].filter, "Parameter|*.ini|alle Dateien|*.*");
    EXPECT_EQ(w.platform.saveAsked[0].defaultExt, "ini");
    EXPECT_EQ(w.platform.saveAsked[0].fileName, "Parameter.ini");
}

// The states of the three branch check boxes and the lines that the section must then hold.
struct BranchSaveCase {
    bool a4, a5, a6;
    std::vector<std::string> abzweig;
};

// Each Nr key decides whether the section goes on: with branch 4 off it ends at Nr4=0, even though
// the boxes of 5 and 6 are checked.
TEST(ParamsSave, BranchKeysFollowTheCascade) {
    const BranchSaveCase cases[] = {
        {false, true, true, {"Winkel2=120", "Winkel3=120", "Nr4=0"}},
        {true, false, true, {"Winkel2=120", "Winkel3=120", "Nr4=1", "Winkel4=44", "Nr5=0"}},
        {true,
         true,
         false,
         {"Winkel2=120", "Winkel3=120", "Nr4=1", "Winkel4=44", "Nr5=1", "Winkel5=55", "Nr6=0"}},
        {true,
         true,
         true,
         {"Winkel2=120", "Winkel3=120", "Nr4=1", "Winkel4=44", "Nr5=1", "Winkel5=55", "Nr6=1", "Winkel6=66"}},
    };
    for (const BranchSaveCase &c : cases) {
        TempFolder dir;
        Window w(dir.path());
        // Each angle gets its own text, also for branches that are off, so a line written wrongly
        // would show which box it came from.
        w.form.edtAWinkel4.text = "44";
        w.form.edtAWinkel5.text = "55";
        w.form.edtAWinkel6.text = "66";
        w.form.cboA4enable.setChecked(c.a4);
        w.form.cboA5enable.setChecked(c.a5);
        w.form.cboA6enable.setChecked(c.a6);
        w.platform.saveAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(w.form.handle([&] { w.form.bbnSaveParaClick(); }));
        const std::string bytes = readBytes(dir.file("p.ini"));
        EXPECT_EQ(sectionLines(bytes, "Abzweig"), c.abzweig) << c.a4 << c.a5 << c.a6;
        // The branch switches leave other sections alone: six radii and three further keys make 9,
        // twelve slots with two keys each make 24.
        EXPECT_EQ(sectionLines(bytes, "Fahrbahn_Geo").size(), 9u);
        EXPECT_EQ(sectionLines(bytes, "Rand_Geo").size(), 24u);
    }
}

TEST_F(Params, CancelledSaveWritesNothing) {
    // An empty optional is the dialog's answer for Cancel. The click runs without handle, so an
    // exception would fail the test directly.
    w.platform.saveAnswers = {std::nullopt};
    f.bbnSaveParaClick();
    // An empty folder also rules out a leftover temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(f.lblParameter1.caption, "");
    EXPECT_EQ(f.lblParameter.caption, "frei eingegeben");
}

TEST_F(Params, CancelledLoadReadsNothingButShowsTheClosingAngle) {
    f.edtAWinkel2.text = "100"; // typed, focus never left the box
    f.edtBreite.text = "9";
    w.platform.openAnswers = {std::nullopt};
    f.bbnLoadParaClick();
    // The closing angle is recomputed before the dialog's answer matters: 360 - 100 - 120 = 140.
    EXPECT_EQ(f.lblAWinkel1.caption, "140");
    EXPECT_EQ(f.edtBreite.text, "9");
    EXPECT_EQ(f.lblParameter.caption, "frei eingegeben");
    ASSERT_EQ(w.platform.openAsked.size(), 1u);
    EXPECT_EQ(w.platform.openAsked[0].filter, "Parameter|*.ini|Alle Dateien|*.*");
    EXPECT_EQ(w.platform.openAsked[0].defaultExt, "ini");
    EXPECT_EQ(w.platform.openAsked[0].fileName, "Parameter.ini");
    EXPECT_TRUE(w.platform.openAsked[0].mustExist);
}

// The load has defaults of its own, which differ from the start state: radii and width become 6
// instead of 3 and 7, the angles 60 instead of 120, and the verge is switched on.
TEST_F(Params, EmptyFileYieldsTheDefaults) {
    writeBytes(dir.file("leer.ini"), "");
    // Three segments with the third selected, so that the return to a single segment and to slot 1
    // can be seen.
    f.spbRandAddClick();
    f.spbRandAddClick();
    f.sedRandNr.setValue(3);
    ASSERT_TRUE(load(dir.file("leer.ini")));
    for (int j = 1; j <= 6; ++j)
        EXPECT_EQ(f.radiusBox(j)->text, "6") << j;
    for (int j = 2; j <= 6; ++j)
        EXPECT_EQ(f.angleBox(j)->text, "60") << j;
    EXPECT_EQ(f.edtBreite.text, "6");
    EXPECT_EQ(f.edtSubBreite.text, "1");
    EXPECT_FALSE(f.cboSubDiv.checked());
    EXPECT_FALSE(f.cboA4enable.checked());
    EXPECT_EQ(f.edtTextur1FileName.text, "road_diffuse.dds");
    // This default carries a leading blank, unlike the verge's length below, and the text is
    // compared exactly.
    EXPECT_EQ(f.edtTextur1Laenge.text, " 20");
    EXPECT_EQ(f.edtTexStart.text, "0");
    EXPECT_EQ(f.EdtTexEnde.text, "1");
    EXPECT_EQ(f.edtSubTex.text, "0,2");
    EXPECT_TRUE(f.cboRenable.checked());
    EXPECT_TRUE(f.gborRTex.showing());
    EXPECT_EQ(f.edtRTexFile.text, "verge_diffuse.dds");
    EXPECT_EQ(f.edtRTexLaenge.text, "20");
    EXPECT_EQ(f.edtR1TexStart1.text, "0");
    EXPECT_EQ(f.nSegments, 1);
    EXPECT_EQ(f.sedRandNr.text(), "1");
    EXPECT_FALSE(f.sedRandNr.visible());
    EXPECT_EQ(f.sedRandNr.maxValue, 1);
    EXPECT_EQ(f.gborRTex.caption, "Randsegmente: 1");
    EXPECT_EQ(f.shownSegment, 1);
    EXPECT_EQ(f.edtR1breite.text, "1");
    EXPECT_EQ(f.edtR1Winkel.text, "0");
    EXPECT_EQ(f.edtR1TexEnde1.text, "0,5");
    // Every slot gets the defaults, not only those that the segment count covers.
    for (std::size_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(f.segmente[k].Breite, 1) << k;
        EXPECT_EQ(f.segmente[k].Winkel, 0) << k;
        EXPECT_EQ(f.segmente[k].Ende, 0.5) << k;
    }
    EXPECT_EQ(f.minWinkel, 2.5);
    EXPECT_EQ(f.edtMinPhi.text, "15");
    // Only branches 2 and 3 count while branch 4 is off: 360 - 60 - 60 = 240.
    EXPECT_EQ(f.lblAWinkel1.caption, "240");
    EXPECT_EQ(f.lblParameter1.caption, "Parameter geladen aus");
    EXPECT_EQ(f.lblParameter.caption, "leer.ini");
    EXPECT_TRUE(w.platform.errors.empty());
}

// With Nr4=0 the flags of branches 5 and 6 are not read: their boxes keep their states.
TEST(ParamsLoad, BranchFlagsAreReadAlongTheCascade) {
    // The before fields are the box states ahead of the load, the a fields those expected after
    // it. Each counted branch has the default angle 60, so the label falls from 240 to 180, 120
    // and 60 as the cascade gets longer.
    struct Case {
        std::string abzweig;
        bool before5, before6;
        bool a4, a5, a6;
        const char *lblAWinkel1;
    } cases[] = {
        {"Nr4=0\nNr5=1\nNr6=1\n", false, false, false, false, false, "240"},
        {"Nr4=0\nNr5=0\nNr6=0\n", true, true, false, true, true, "240"},
        {"Nr4=1\nNr5=0\nNr6=1\n", true, false, true, false, false, "180"},
        {"Nr4=1\nNr5=1\n", true, true, true, true, false, "120"},
        {"Nr4=1\nNr5=1\nNr6=7\n", false, false, true, true, true, "60"},
        {"Nr4=ja\nNr5=1\n", true, true, false, true, true, "240"},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        Window w(dir.path());
        // Set before the load, because a flag that is not read must leave exactly this state
        // behind. A flag that is read but absent, like Nr6 in the fourth case, switches its box
        // off.
        w.form.cboA5enable.setChecked(c.before5);
        w.form.cboA6enable.setChecked(c.before6);
        writeBytes(dir.file("p.ini"), "[Abzweig]\n" + c.abzweig);
        w.platform.openAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(w.form.handle([&] { w.form.bbnLoadParaClick(); }));
        // Any non-zero number switches a branch on, as Nr6=7 shows, while a word such as ja counts
        // as off and ends the cascade there.
        EXPECT_EQ(w.form.cboA4enable.checked(), c.a4) << c.abzweig;
        EXPECT_EQ(w.form.cboA5enable.checked(), c.a5) << c.abzweig;
        EXPECT_EQ(w.form.cboA6enable.checked(), c.a6) << c.abzweig;
        EXPECT_EQ(w.form.pnlAbzweig4.visible(), c.a4) << c.abzweig;
        EXPECT_EQ(w.form.pnlAbzweig5.visible(), c.a5) << c.abzweig;
        EXPECT_EQ(w.form.pnlAbzweig6.visible(), c.a6) << c.abzweig;
        // A box left checked behind a branch that is off does not count: in the second case 5 and
        // 6 stay on, yet the label says 240.
        EXPECT_EQ(w.form.lblAWinkel1.caption, c.lblAWinkel1) << c.abzweig;
    }
}

// A save updates the keys it writes and leaves the others in the file. The second save stops at
// Nr5=0, so Winkel5 keeps the 77 of the first save and the 12 in the box is written nowhere.
TEST_F(Params, StaleAngleKeySurvivesASaveAndLoadsBack) {
    f.cboA4enable.setChecked(true);
    f.cboA6enable.setChecked(false);
    f.edtAWinkel5.text = "77";
    ASSERT_TRUE(save(dir.file("p.ini")));
    f.cboA5enable.setChecked(false);
    f.edtAWinkel5.text = "12";
    ASSERT_TRUE(save(dir.file("p.ini")));
    const std::string bytes = readBytes(dir.file("p.ini"));
    EXPECT_EQ(sectionLines(bytes, "Abzweig"),
              (std::vector<std::string>{"Winkel2=120", "Winkel3=120", "Nr4=1", "Winkel4=45", "Nr5=0",
                                        "Winkel5=77", "Nr6=0"}));
    TempFolder other;
    Window fresh(other.path());
    ASSERT_TRUE(load(fresh.form, fresh.platform, dir.file("p.ini")));
    // The load reads the angle even though its branch is off, so the old 77 comes back into the
    // box.
    EXPECT_EQ(fresh.form.edtAWinkel5.text, "77");
    EXPECT_FALSE(fresh.form.cboA5enable.checked());
}

// The load falls back to the older section names key by key where the current ones are missing. A
// save writes only the current sections and appends them, leaving the older text in front.
TEST_F(Params, OlderSectionsLoadAndLaterSavesAddTheCurrentOnes) {
    const std::string older =
        "[Rand_rechts_Geo]\r\nenable1=1\r\nnSegments=3\r\nBreite1=2,5\r\nWinkel1=-20\r\n"
        "Breite2=3\r\nWinkel2=-40\r\nBreite3=4\r\nWinkel3=-60\r\n\r\n"
        "[Rand_rechts_Textur]\r\nFileName=alt.dds\r\nLaenge=15\r\nStart=0,1\r\nEnde1=0,3\r\n"
        "Ende2=0,6\r\nEnde3=0,9\r\n";
    writeBytes(dir.file("alt.ini"), older);
    ASSERT_TRUE(load(dir.file("alt.ini")));
    EXPECT_TRUE(f.cboRenable.checked());
    EXPECT_EQ(f.nSegments, 3);
    EXPECT_EQ(f.gborRTex.caption, "Randsegmente: 3");
    // The selector for segments is shown because there is more than one.
    EXPECT_TRUE(f.sedRandNr.visible());
    EXPECT_EQ(f.edtRTexFile.text, "alt.dds");
    EXPECT_EQ(f.edtRTexLaenge.text, "15");
    EXPECT_EQ(f.edtR1TexStart1.text, "0,1");
    EXPECT_EQ(f.edtR1breite.text, "2,5");
    EXPECT_EQ(f.edtR1Winkel.text, "-20");
    EXPECT_EQ(f.edtR1TexEnde1.text, "0,3");
    EXPECT_EQ(f.segmente[2].Winkel, -40);
    EXPECT_EQ(f.segmente[3].Breite, 4);
    EXPECT_EQ(f.segmente[3].Ende, 0.9);
    EXPECT_EQ(f.segmente[4].Breite, 1); // neither section has slot 4
    EXPECT_EQ(f.segmente[4].Ende, 0.5);

    ASSERT_TRUE(save(dir.file("alt.ini")));
    const std::string saved = readBytes(dir.file("alt.ini"));
    EXPECT_EQ(saved.substr(0, older.size()), older); // older sections untouched, in front
    // The new section holds just the switch and the segment count.
    EXPECT_EQ(sectionLines(saved, "Rand").size(), 2u);

    // From now on the current keys win over the older ones.
    f.edtRTexFile.text = "neu.dds";
    // Changed in the slot itself, since the editor shows slot 1 and has no box for slot 2.
    f.segmente[2].Winkel = -5;
    ASSERT_TRUE(save(dir.file("alt.ini")));
    TempFolder other;
    Window fresh(other.path());
    ASSERT_TRUE(load(fresh.form, fresh.platform, dir.file("alt.ini")));
    // The file now holds alt.dds under the older name and neu.dds under the current one, and the
    // current one wins. The same goes for Winkel2 with -40 and -5.
    EXPECT_EQ(fresh.form.edtRTexFile.text, "neu.dds");
    EXPECT_EQ(fresh.form.segmente[2].Winkel, -5);
    EXPECT_EQ(fresh.form.nSegments, 3);
}

TEST(ParamsLoad, VergeSwitchFromCurrentAndOlderKeys) {
    // The current key wins over the older one, but only if it holds an integer: nein is passed
    // over and the older 0 applies. With neither key the verge is on, and any non-zero number,
    // even -3, also means on.
    struct Case {
        std::string file;
        bool expected;
    } cases[] = {
        {"[Rand_rechts_Geo]\nenable1=0\n", false},
        {"", true},
        {"[Rand_rechts_Geo]\nenable1=0\n[Rand]\nenabled=1\n", true},
        {"[Rand_rechts_Geo]\nenable1=1\n[Rand]\nenabled=0\n", false},
        {"[Rand_rechts_Geo]\nenable1=0\n[Rand]\nenabled=nein\n", false},
        {"[Rand]\nenabled=-3\n", true},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        Window w(dir.path());
        writeBytes(dir.file("p.ini"), c.file);
        w.platform.openAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(w.form.handle([&] { w.form.bbnLoadParaClick(); }));
        EXPECT_EQ(w.form.cboRenable.checked(), c.expected) << c.file;
        // The groups must follow the switch as well, one by being shown and the other by being
        // usable.
        EXPECT_EQ(w.form.gborRgeo.showing(), c.expected) << c.file;
        EXPECT_EQ(w.form.gborRTex.usable(), c.expected) << c.file;
    }
}

// Counts outside the twelve slots are brought into range; non-integers count as absent.
TEST(ParamsLoad, SegmentCount) {
    // A count is clamped to 1 to 12, so -5 gives 1 and 99 gives 12. 99999999999 does not fit a
    // 32-bit integer and counts as absent, which gives the default 1 and not 12. The word zwei
    // likewise falls back to the older key's 4.
    struct Case {
        std::string file;
        int n;
        bool spinVisible;
    } cases[] = {
        {"[Rand]\nnSegments=1\n", 1, false},
        {"[Rand]\nnSegments=5\n", 5, true},
        {"[Rand]\nnSegments=12\n", 12, true},
        {"[Rand]\nnSegments=-5\n", 1, false},
        {"[Rand]\nnSegments=0\n", 1, false},
        {"[Rand]\nnSegments=99\n", 12, true},
        {"[Rand]\nnSegments=99999999999\n", 1, false},
        {"[Rand_rechts_Geo]\nnSegments=4\n[Rand]\nnSegments=zwei\n", 4, true},
        {"[Rand_rechts_Geo]\nnSegments=4\n[Rand]\nnSegments=2\n", 2, true},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        Window w(dir.path());
        writeBytes(dir.file("p.ini"), c.file);
        w.platform.openAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(w.form.handle([&] { w.form.bbnLoadParaClick(); }));
        EXPECT_EQ(w.form.nSegments, c.n) << c.file;
        // The selector's upper limit has to move with the count, or a segment that is not in use
        // could be chosen.
        EXPECT_EQ(w.form.sedRandNr.maxValue, c.n) << c.file;
        EXPECT_EQ(w.form.sedRandNr.visible(), c.spinVisible) << c.file;
        EXPECT_EQ(w.form.gborRTex.caption, "Randsegmente: " + std::to_string(c.n)) << c.file;
    }
}

// Slot texts go into the editor as they stand; the slot holds their value.
TEST_F(Params, SlotOneTextsAreNotReformatted) {
    // The three values mix point, comma, trailing zeros and an exponent, all of which formatting
    // the number anew would change.
    writeBytes(dir.file("p.ini"), "[Rand_Geo]\nBreite1=1.50\nWinkel1=-3e1\n[Rand_Textur]\nEnde1=0,250\n");
    ASSERT_TRUE(load(dir.file("p.ini")));
    EXPECT_EQ(f.edtR1breite.text, "1.50");
    EXPECT_EQ(f.edtR1Winkel.text, "-3e1");
    EXPECT_EQ(f.edtR1TexEnde1.text, "0,250");
    EXPECT_EQ(f.segmente[1].Breite, 1.5);
    // The text -3e1 is read as -30, while the box keeps the exponent form.
    EXPECT_EQ(f.segmente[1].Winkel, -30);
    EXPECT_EQ(f.segmente[1].Ende, 0.25);
}

// The separators of the saving and the loading window, and the line that the first must write.
struct SeparatorCase {
    char saveSep, loadSep;
    const char *breite2;
};

// Slot numbers are written with the window's own separator, but either one is accepted when
// loading, so files can pass between differently set systems.
TEST(ParamsRoundTrip, SlotNumbersWithEitherSeparator) {
    const SeparatorCase cases[] = {{',', '.', "Breite2=0,2"},
                                   {'.', ',', "Breite2=0.2"},
                                   {',', ',', "Breite2=0,2"},
                                   {'.', '.', "Breite2=0.2"}};
    for (const SeparatorCase &c : cases) {
        TempFolder dir;
        Window w(dir.path(), c.saveSep);
        // The values cover a fraction, a negative number, a small and a very large exponent and a
        // number with many digits. The sum 0.1 + 0.2 needs more than 15 digits and so shows the
        // rounding.
        w.form.segmente[2] = {0.2, -12.25, 1e-5};
        w.form.segmente[12] = {1234567.125, 1e20, 0.1 + 0.2};
        w.form.setMinWinkel(7.5);
        w.platform.saveAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(w.form.handle([&] { w.form.bbnSaveParaClick(); }));
        const std::string bytes = readBytes(dir.file("p.ini"));
        const auto geo = sectionLines(bytes, "Rand_Geo");
        EXPECT_NE(std::find(geo.begin(), geo.end(), c.breite2), geo.end()) << c.saveSep;

        TempFolder other;
        Window fresh(other.path(), c.loadSep);
        fresh.platform.openAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(fresh.form.handle([&] { fresh.form.bbnLoadParaClick(); }));
        // Exact comparison is right here, because a decimal number of up to 15 digits within the
        // normal range of a double survives being written and read.
        EXPECT_EQ(fresh.form.segmente[2].Breite, 0.2);
        EXPECT_EQ(fresh.form.segmente[2].Winkel, -12.25);
        EXPECT_EQ(fresh.form.segmente[2].Ende, 1e-5);
        EXPECT_EQ(fresh.form.segmente[12].Breite, 1234567.125);
        EXPECT_EQ(fresh.form.segmente[12].Winkel, 1e20);
        EXPECT_EQ(fresh.form.segmente[12].Ende, 0.3); // 15 digits: 0.30000000000000004 comes back as 0.3
        EXPECT_EQ(fresh.form.minWinkel, 7.5);
    }
}

// Rounded to 15 digits the largest doubles would exceed the range and never load again.
TEST(ParamsRoundTrip, LargestNumbersStayLoadable) {
    // The largest double is about 1.7976931348623157e308. Rounded to 15 digits it would end in 232
    // and exceed the range, so the text expected below ends in 231.
    const double largest = std::numeric_limits<double>::max();
    for (char sep : {',', '.'}) {
        TempFolder dir;
        Window w(dir.path(), sep);
        // Only the slot is set and the boxes keep their old texts; the save takes its numbers from
        // the slots.
        w.form.segmente[1] = {largest, -largest, 1.5e308};
        w.form.setMinWinkel(largest);
        w.platform.saveAnswers = {dir.file("p.ini")};
        ASSERT_TRUE(w.form.handle([&] { w.form.bbnSaveParaClick(); }));
        const auto geo = sectionLines(readBytes(dir.file("p.ini")), "Rand_Geo");
        EXPECT_EQ(geo[0], std::string("Breite1=1") + sep + "79769313486231E308");
        EXPECT_EQ(geo[1], std::string("Winkel1=-1") + sep + "79769313486231E308");

        TempFolder other;
        Window fresh(other.path(), sep);
        fresh.platform.openAnswers = {dir.file("p.ini")};
        EXPECT_TRUE(fresh.form.handle([&] { fresh.form.bbnLoadParaClick(); }));
        EXPECT_EQ(fresh.form.segmente[1].Breite, 1.79769313486231e308);
        EXPECT_EQ(fresh.form.segmente[1].Winkel, -1.79769313486231e308);
        // This value needs few digits, so it comes back unchanged next to the shortened ones.
        EXPECT_EQ(fresh.form.segmente[1].Ende, 1.5e308);
        EXPECT_EQ(fresh.form.minWinkel, 1.79769313486231e308);
        EXPECT_EQ(fresh.form.edtR1breite.text, std::string("1") + sep + "79769313486231E308");

        // The settings file and the segment editor's boxes get the same readable text.
        EXPECT_TRUE(w.form.FormCloseQuery());
        // A new window in the same folder reads the settings file that the close has just written,
        // and an unreadable number there would show as an error at start.
        Window again(dir.path(), sep);
        EXPECT_TRUE(again.platform.errors.empty());
        EXPECT_EQ(again.form.minWinkel, 1.79769313486231e308);
        // Slot 2 is filled first. Adding a segment brings it into the count, and selecting it
        // formats its number into the box.
        w.form.segmente[2].Winkel = -largest;
        w.form.spbRandAddClick();
        w.form.sedRandNr.setValue(2);
        EXPECT_EQ(w.form.edtR1Winkel.text, std::string("-1") + sep + "79769313486231E308");
        // Leaving the group reads the boxes back into the slot, which therefore holds the
        // shortened value afterwards. Without the cut-off the box's own text would be refused
        // here.
        EXPECT_TRUE(w.form.handle([&] { w.form.gborRTexExit(); }));
        EXPECT_EQ(w.form.segmente[2].Winkel, -1.79769313486231e308);
        EXPECT_TRUE(w.platform.errors.empty());
    }
}

// Every input set to a value other than its default, saved and loaded into a new window.
TEST_F(Params, SaveThenLoadRestoresEverything) {
    for (int j = 1; j <= 6; ++j)
        f.radiusBox(j)->text = std::to_string(j) + ",5";
    // Points and commas are mixed on purpose: box texts are stored as typed and not converted to
    // one separator.
    f.edtBreite.text = "8.25";
    f.cboSubDiv.setChecked(true);
    f.edtSubBreite.text = "1,25";
    // Branches 5 and 6 are not set here; the checks on the second window show that they are on as
    // well. All five angles therefore count towards the closing angle.
    f.cboA4enable.setChecked(true);
    f.edtAWinkel2.text = "60";
    f.edtAWinkel3.text = "70";
    f.edtAWinkel4.text = "50";
    f.edtAWinkel5.text = "40";
    f.edtAWinkel6.text = "30";
    f.edtTextur1FileName.text = "straße.dds"; // ISO-8859-1 holds ß
    f.edtTextur1Laenge.text = " 25 ";
    f.edtTexStart.text = "0,1";
    f.EdtTexEnde.text = "0.9";
    f.edtSubTex.text = "0,15";
    f.cboRenable.setChecked(true);
    f.edtRTexFile.text = "böschung.dds";
    f.edtRTexLaenge.text = "12";
    f.edtR1TexStart1.text = "0,05";
    // The form starts with one segment, so four additions give the 5 expected below.
    for (int i = 0; i < 4; ++i)
        f.spbRandAddClick();
    // Slot k gets k/4, -3k and k/10, so no two slots are alike. The slots above the segment count
    // are filled too, since the file holds all twelve.
    for (std::size_t k = 1; k <= 12; ++k)
        f.segmente[k] = {static_cast<double>(k) / 4, -static_cast<double>(k) * 3,
                         static_cast<double>(k) / 10};
    // The same numbers as in slot 1, namely 0.25, -3 and 0.1, so the editor and its slot agree
    // when the save runs.
    f.edtR1breite.text = "0,25";
    f.edtR1Winkel.text = "-3";
    f.edtR1TexEnde1.text = "0,1";
    f.setMinWinkel(11);
    ASSERT_TRUE(save(dir.file("alles.ini")));

    TempFolder other;
    Window fresh(other.path());
    kw::MainWindow &g = fresh.form;
    ASSERT_TRUE(load(g, fresh.platform, dir.file("alles.ini")));
    // edtTextur1Laenge loses its blanks: the INI format trims values.
    const std::vector<std::pair<kw::Edit *, std::string>> texts = {
        {&g.edtBreite, "8.25"},      {&g.edtSubBreite, "1,25"},        {&g.edtTextur1FileName, "straße.dds"},
        {&g.edtTextur1Laenge, "25"}, {&g.edtTexStart, "0,1"},          {&g.EdtTexEnde, "0.9"},
        {&g.edtSubTex, "0,15"},      {&g.edtRTexFile, "böschung.dds"}, {&g.edtRTexLaenge, "12"},
        {&g.edtR1TexStart1, "0,05"}, {&g.edtR1breite, "0,25"},         {&g.edtR1Winkel, "-3"},
        {&g.edtR1TexEnde1, "0,1"},   {&g.edtAWinkel2, "60"},           {&g.edtAWinkel3, "70"},
        {&g.edtAWinkel4, "50"},      {&g.edtAWinkel5, "40"},           {&g.edtAWinkel6, "30"}};
    for (const auto &[box, text] : texts)
        EXPECT_EQ(box->text, text) << box->name();
    for (int j = 1; j <= 6; ++j)
        EXPECT_EQ(g.radiusBox(j)->text, std::to_string(j) + ",5");
    EXPECT_TRUE(g.cboSubDiv.checked());
    // Shows that the reaction of the check box ran during the load and not just that its state was
    // set.
    EXPECT_TRUE(g.edtSubTex.showing());
    EXPECT_TRUE(g.cboA4enable.checked());
    EXPECT_TRUE(g.cboA5enable.checked());
    EXPECT_TRUE(g.cboA6enable.checked());
    EXPECT_TRUE(g.cboRenable.checked());
    EXPECT_EQ(g.nSegments, 5);
    EXPECT_EQ(g.gborRTex.caption, "Randsegmente: 5");
    for (std::size_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(g.segmente[k].Breite, f.segmente[k].Breite) << k;
        EXPECT_EQ(g.segmente[k].Winkel, f.segmente[k].Winkel) << k;
        EXPECT_EQ(g.segmente[k].Ende, f.segmente[k].Ende) << k;
    }
    EXPECT_EQ(g.minWinkel, 11);
    // 360 - 60 - 70 - 50 - 40 - 30 = 110.
    EXPECT_EQ(g.lblAWinkel1.caption, "110");
    EXPECT_EQ(g.lblUnterteilungOpt.caption.rfind("Unterteilung opt.:", 0), 0u);
    EXPECT_TRUE(fresh.platform.errors.empty());
    // ß and ö went to the file as single ISO-8859-1 bytes.
    const std::string bytes = readBytes(dir.file("alles.ini"));
    // The literal is split after the escape, because a hexadecimal escape takes every hex digit
    // that follows and would swallow the e.
    EXPECT_NE(bytes.find("FileName=stra\xdf"
                         "e.dds"),
              std::string::npos);
    EXPECT_NE(bytes.find("FileName=b\xf6schung.dds"), std::string::npos);
}

// A number that cannot be read stops the load where it stands; what was set stays, the
// rest keeps its old value, and the closing angle is not recomputed.
TEST_F(Params, LoadStopsAtAnUnreadableSlotValue) {
    // Both values differ from those in the file, so it can be told which keys the load reached.
    f.segmente[4].Breite = 44;
    f.setMinWinkel(9);
    writeBytes(dir.file("p.ini"),
               "[Fahrbahn_Geo]\nBreite=10\n[Abzweig]\nWinkel2=100\n"
               "[Rand_Geo]\nBreite2=2\nBreite3=x\nBreite4=4\n[Preferences]\nminWinkel=3\n");
    EXPECT_FALSE(load(dir.file("p.ini")));
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"'x' ist kein gültiger Gleitkommawert."});
    // The captions name the file before the values are read, so they stay even though the load
    // fails.
    EXPECT_EQ(f.lblParameter1.caption, "Parameter geladen aus");
    EXPECT_EQ(f.lblParameter.caption, "p.ini");
    EXPECT_EQ(f.edtBreite.text, "10");
    EXPECT_EQ(f.edtAWinkel2.text, "100");
    // Slot 2 was set before the x in slot 3 was met, slot 4 was no longer reached and keeps its
    // 44.
    EXPECT_EQ(f.segmente[2].Breite, 2);
    EXPECT_EQ(f.segmente[4].Breite, 44);
    EXPECT_EQ(f.minWinkel, 9);
    // The start value 360 - 120 - 120, although the box for branch 2 already says 100.
    EXPECT_EQ(f.lblAWinkel1.caption, "120");
}

// A check box reaction set off by the load reads a box: its failure stops the load too.
TEST_F(Params, LoadStopsInASubdivisionReaction) {
    // The width is read before the switch, so the reaction to SubDiv=1 divides by the new width 0.
    // SubBreite and the branches come later in the reading order.
    writeBytes(dir.file("p.ini"), "[Fahrbahn_Geo]\nBreite=0\nSubDiv=1\nSubBreite=2\n[Abzweig]\nNr4=1\n");
    EXPECT_FALSE(load(dir.file("p.ini")));
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"Gleitkommadivision durch Null."});
    // The box was switched and its fields shown before the division failed, and nothing is taken
    // back.
    EXPECT_TRUE(f.cboSubDiv.checked());
    EXPECT_TRUE(f.edtSubBreite.showing());
    EXPECT_EQ(f.edtSubBreite.text, "1"); // read after the failing reaction
    EXPECT_FALSE(f.cboA4enable.checked());
}

// A check box that the load sets to the state it already has runs nothing: the hint keeps
// its text although the file's widths would give another.
TEST_F(Params, UnchangedCheckBoxRunsNoReaction) {
    f.cboSubDiv.setChecked(true);
    // One divided by the width 7, with 15 significant digits.
    ASSERT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,142857142857143");
    writeBytes(dir.file("p.ini"), "[Fahrbahn_Geo]\nBreite=8\nSubDiv=1\nSubBreite=4\n");
    // Had the reaction run, the hint would have changed: the width 8 with the old subdivision 1
    // gives 0,125.
    ASSERT_TRUE(load(dir.file("p.ini")));
    EXPECT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,142857142857143");
    // Now the file's state differs from the box's, so the reaction does run and hides the field.
    writeBytes(dir.file("p.ini"), "[Fahrbahn_Geo]\nBreite=8\nSubDiv=0\n");
    ASSERT_TRUE(load(dir.file("p.ini")));
    EXPECT_FALSE(f.edtSubTex.showing());
}

// The hint uses the new road width but the subdivision width from before the load.
TEST_F(Params, SubdivisionHintUsesTheBoxesAsTheyStandDuringTheLoad) {
    f.edtSubBreite.text = "2";
    writeBytes(dir.file("p.ini"), "[Fahrbahn_Geo]\nBreite=8\nSubDiv=1\nSubBreite=4\n");
    ASSERT_TRUE(load(dir.file("p.ini")));
    // The reaction runs between the two keys: 2 / 8 = 0,25, whereas the file's own pair would give
    // 4 / 8 = 0,5.
    EXPECT_EQ(f.lblUnterteilungOpt.caption, "Unterteilung opt.:0,25");
    EXPECT_EQ(f.edtSubBreite.text, "4");
}

TEST_F(Params, WriteProtectedFileIsNamedAndStaysUnchanged) {
    const std::string path = dir.file("fest.ini");
    writeBytes(path, "[Fahrbahn_Geo]\r\nBreite=5\r\n");
    // Replacing a file by a rename needs write access to its folder only, so the read-only mode
    // would not stop the save by itself. The save has to respect it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    EXPECT_FALSE(save(path));
    // The message, then the file with the system's words for the cause.
    ASSERT_EQ(w.platform.errors.size(), 1u);
    // Only the beginning is compared, because the system's words for the cause differ between
    // platforms.
    EXPECT_EQ(w.platform.errors[0].rfind("In " + path + " kann nicht geschrieben werden.\n" + path + ": ", 0),
              0u)
        << w.platform.errors[0];
    EXPECT_EQ(readBytes(path), "[Fahrbahn_Geo]\r\nBreite=5\r\n");
    EXPECT_EQ(f.lblParameter1.caption, "");
    EXPECT_EQ(f.lblParameter.caption, "frei eingegeben");
}

// A character that ISO-8859-1 cannot hold is refused where its key comes, and the save is all
// or nothing: a new file is not created, an existing one keeps every byte.
TEST_F(Params, CharacterOutsideLatin1StopsTheWholeSave) {
    const std::string older = "[Fahrbahn_Geo]\r\nBreite=5\r\n";
    writeBytes(dir.file("alt.ini"), older);
    // The euro sign has no place in ISO-8859-1, unlike the ß and ö used above. Its key comes after
    // the road and branch sections, so the save is already under way when it fails.
    f.edtTextur1FileName.text = "asphalt€.dds";
    for (const std::string name : {"p.ini", "alt.ini"}) {
        SCOPED_TRACE(name);
        // Both passes use the same window, and the message of the first would otherwise still be
        // in the list.
        w.platform.errors.clear();
        EXPECT_FALSE(save(dir.file(name)));
        EXPECT_EQ(w.platform.errors,
                  std::vector<std::string>{
                      "'asphalt€.dds' enthält Zeichen, die in ISO-8859-1 nicht darstellbar sind."});
        EXPECT_EQ(f.lblParameter.caption, "frei eingegeben");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.ini")));
    EXPECT_EQ(readBytes(dir.file("alt.ini")), older);
    // The folder holds nothing but the old file, so no half-written temporary file stays behind
    // either.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"alt.ini"}));
}

TEST_F(Params, FileThatCannotBeReadIsReportedNotLoadedAsDefaults) {
    // A folder in place of the file makes reading fail for every user, which a file without read
    // permission would not do for root.
    std::filesystem::create_directory(dir.file("ordner.ini"));
    f.edtBreite.text = "9";
    EXPECT_FALSE(load(dir.file("ordner.ini")));
    EXPECT_EQ(w.platform.errors,
              std::vector<std::string>{"Aus " + dir.file("ordner.ini") + " kann nicht gelesen werden.\n" +
                                       dir.file("ordner.ini") + ": " + kw::systemErrorWords(EISDIR)});
    // An unreadable file must not pass for an empty one, which would load and set the width to 6.
    EXPECT_EQ(f.edtBreite.text, "9");
    EXPECT_EQ(f.lblParameter.caption, "frei eingegeben");
}

// After a failed commit the spin edit may show 1 while the boxes still belong to another
// slot. A load puts slot 1's texts into the boxes, so from then on they belong to slot 1.
TEST_F(Params, LoadMakesTheEditorBelongToSlotOne) {
    f.spbRandAddClick();
    f.sedRandNr.setValue(2);
    // This text is no number, so moving to segment 1 fails while the boxes are being committed to
    // slot 2. The selector already shows 1 by then, but shownSegment stays 2.
    f.edtR1Winkel.text = "??";
    EXPECT_FALSE(f.handle([&] { f.sedRandNr.setValue(1); }));
    ASSERT_EQ(f.shownSegment, 2);
    ASSERT_EQ(f.sedRandNr.text(), "1");
    // The selector already stands at 1, so setting it to 1 again is no change that could move the
    // editor. The load has to set shownSegment itself.
    writeBytes(dir.file("p.ini"), "[Rand]\nnSegments=2\n[Rand_Geo]\nBreite1=5\nBreite2=6\n");
    ASSERT_TRUE(load(dir.file("p.ini")));
    EXPECT_EQ(f.shownSegment, 1);
    // If the boxes still belonged to slot 2, leaving the group would write the 9 over the 6 just
    // loaded there.
    f.edtR1breite.text = "9";
    f.gborRTexExit();
    EXPECT_EQ(f.segmente[1].Breite, 9);
    EXPECT_EQ(f.segmente[2].Breite, 6);
}

// Here the selector really moves, from 3 to 1. The boxes hold the old texts of slot 3 at that
// moment, and committing them after the slots are loaded would overwrite the 7.
TEST_F(Params, LoadSwitchesTheEditorToSegmentOne) {
    for (int i = 0; i < 3; ++i)
        f.spbRandAddClick();
    f.sedRandNr.setValue(3);
    // The file gives two segments but also a value for slot 3, which must arrive although the slot
    // lies beyond the count.
    writeBytes(dir.file("p.ini"), "[Rand]\nnSegments=2\n[Rand_Geo]\nBreite1=5\nBreite3=7\n");
    ASSERT_TRUE(load(dir.file("p.ini")));
    EXPECT_EQ(f.sedRandNr.text(), "1");
    EXPECT_EQ(f.shownSegment, 1);
    EXPECT_EQ(f.edtR1breite.text, "5");
    EXPECT_EQ(f.segmente[3].Breite, 7); // the file's value, not the editor's commit
}

// The dialogs do not move the working directory: after a load from elsewhere the settings
// still go to the working directory.
TEST_F(Params, LoadFromAnotherFolderKeepsTheSettingsInTheWorkingDirectory) {
    // The window works in dir, while the parameter file lies in a second folder.
    TempFolder elsewhere;
    writeBytes(elsewhere.file("p.ini"), "[Preferences]\nminWinkel=4\n");
    ASSERT_TRUE(load(elsewhere.file("p.ini")));
    EXPECT_TRUE(f.FormCloseQuery());
    EXPECT_TRUE(std::filesystem::exists(dir.file("Knotenwerk.ini")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("Knotenwerk.ini")));
    // The 4 from the parameter file has become the window's setting and was written at the close.
    // The fallback ? would show a missing key.
    EXPECT_EQ(kw::IniStore(dir.file("Knotenwerk.ini")).readString("Preferences", "minWinkel", "?"), "4");
}

} // namespace
