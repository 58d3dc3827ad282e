// knotenwerk-cli as the window without a screen: with a parameter file it must give the same
// report, the same file and the same messages as the window driven directly.
#include "Crossings.h"

#include "../app/Mutations.h"
#include "../app/TestPlatform.h"

#include "tests/support/Platform.h"
#include "tests/support/RunProgram.h"

#include <cstdlib>

using namespace kwtest;

namespace {

using Outcome = ProgramOutcome;

// Runs the tool in `dir` with `args`; `env` entries (NAME=value) are added to the environment.
Outcome runCli(const std::string &dir, const std::vector<std::string> &args,
               const std::vector<std::string> &env = {}) {
    return runProgram(KW_CLI, args, dir, env);
}

// The same steps as the tool, on a window in this process: start-up without settings, load,
// the options, "i3d-File", "Go". Gives what the tool should print and return.
Outcome direct(const std::string &dir, const std::string &parameterFile, const std::string &output,
               const std::string &minWinkel = "15", bool transformGroups = true) {
    ScriptedPlatform p;
    p.separator = '.';
    p.directory = dir;
    kw::TForm1 f(p);
    f.handle([&] { f.FormCreate(false); });
    Outcome r;
    p.openAnswers = {parameterFile};
    if (!f.handle([&] { f.bbnLoadParaClick(); })) {
        r.status = 1;
        r.err = p.errors[0] + "\n";
        return r;
    }
    f.edtMinPhi.text = minWinkel;
    f.cboTG.setChecked(transformGroups);
    p.saveAnswers = {output};
    f.bbnSaveClick();
    f.handle([&] { f.bbnGoClick(); });
    for (const std::string &l : f.mmoStatus.lines)
        r.out += l + "\n";
    for (const std::string &w : p.warnings)
        r.err += w + "\n";
    for (const std::string &e : p.errors)
        r.err += e + "\n";
    r.status = r.err.empty() ? 0 : 1;
    return r;
}

std::string saveParameters(const std::string &path, const Crossing &c, char sep = ',') {
    TempFolder dir;
    Window w(dir.path(), sep, false);
    w.platform.saveAnswers = {path};
    EXPECT_TRUE(w.form.handle([&] {
        typeInto(w.form, c);
        w.form.bbnSaveParaClick();
    })) << c.name;
    return path;
}

void expectSame(const Outcome &cli, const Outcome &want, const std::string &cliFile, const std::string &wantFile) {
    EXPECT_EQ(cli.status, want.status);
    EXPECT_EQ(cli.out, want.out);
    EXPECT_EQ(cli.err, want.err);
    EXPECT_EQ(std::filesystem::exists(cliFile), std::filesystem::exists(wantFile));
    EXPECT_EQ(readBytes(cliFile), readBytes(wantFile));
}

struct Case {
    Crossing crossing{};
    std::vector<std::string> options{};
    std::string minWinkel = "15";
    bool transformGroups = true;
};

std::vector<Case> cases() {
    std::vector<Case> v;
    const auto seg = [](int n) {
        std::vector<Segment> s;
        for (int k = 1; k <= n; ++k)
            s.push_back({std::to_string(k) + ",25", std::to_string(-5 * k), "0," + std::to_string(k)});
        return s;
    };
    v.push_back({.crossing = {.name = "drei", .winkel = {"100", "140"}}});
    v.push_back({.crossing = {.name = "vier_unterteilt_rand1",
                              .winkel = {"90", "90", "90"},
                              .subDiv = true,
                              .subBreite = "1,5",
                              .subTex = "0,25",
                              .verge = seg(1)}});
    v.push_back({.crossing = {.name = "fuenf_rand2",
                              .winkel = {"70", "70", "70", "70"},
                              .radius = {"5", "6", "7", "8", "9", "10"},
                              .breite = "6",
                              .verge = seg(2)},
                 .options = {"--min-winkel", "7,5"},
                 .minWinkel = "7,5"});
    v.push_back({.crossing = {.name = "sechs_unterteilt_rand12",
                              .winkel = {"60", "60", "60", "60", "60"},
                              .breite = "8",
                              .subDiv = true,
                              .verge = seg(12)},
                 .options = {"--no-transform-groups"},
                 .transformGroups = false});
    v.push_back({.crossing = {.name = "drei_rand12", .winkel = {"90", "180"}, .verge = seg(12)},
                 .options = {"--min-winkel", "5", "--no-transform-groups"},
                 .minWinkel = "5",
                 .transformGroups = false});
    return v;
}

TEST(CliWindow, ParameterFileGivesTheSameRunAsTheWindow) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.crossing.name);
        TempFolder dir;
        const std::string ini = saveParameters(dir.file(c.crossing.name + ".ini"), c.crossing);
        std::vector<std::string> args = {ini, "-o", "cli.i3d"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome cli = runCli(dir.path(), args);
        const Outcome want = direct(dir.path(), ini, dir.file("fenster.i3d"), c.minWinkel, c.transformGroups);
        EXPECT_EQ(cli.status, 0) << cli.err;
        expectSame(cli, want, dir.file("cli.i3d"), dir.file("fenster.i3d"));
        EXPECT_NE(cli.out.find("- Endkoordinaten " + std::to_string(c.crossing.winkel.size() + 1) + " Abzweige"),
                  std::string::npos);
        // The tool never writes a settings file.
        EXPECT_FALSE(std::filesystem::exists(dir.file("Knotenwerk.ini")));
    }
}

// The parameter file decides the run: a different file, a different result.
TEST(CliWindow, ParameterFileIsReallyUsed) {
    TempFolder dir;
    const Outcome plain = runCli(dir.path(), {"-o", "a.i3d"});
    const std::string ini = saveParameters(dir.file("p.ini"), {.name = "vier", .winkel = {"90", "90", "90"}});
    const Outcome loaded = runCli(dir.path(), {"p.ini", "-o", "b.i3d"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(loaded.status, 0);
    EXPECT_NE(plain.out, loaded.out);
    EXPECT_NE(loaded.out.find("Geometrie: Winkel 4-1 = 90.00"), std::string::npos) << loaded.out;
}

TEST(CliWindow, MissingParameterFileIsNamedAndNothingRuns) {
    TempFolder dir;
    const Outcome o = runCli(dir.path(), {"fehlt.ini", "-o", "k.i3d"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Die Parameterdatei fehlt.ini gibt es nicht.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CliWindow, ParameterFileThatCannotBeReadIsNamed) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("ordner.ini"));
    const Outcome o = runCli(dir.path(), {"ordner.ini"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Aus " + dir.file("ordner.ini") + " kann nicht gelesen werden.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("test.i3d")));
}

TEST(CliWindow, LoadThatStopsEndsWithItsMessageAndNoRun) {
    TempFolder dir;
    writeBytes(dir.file("p.ini"), "[Rand_Geo]\r\nBreite3=schmal\r\n");
    const Outcome o = runCli(dir.path(), {"p.ini"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "'schmal' ist kein gültiger Gleitkommawert.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("test.i3d")));
}

TEST(CliWindow, AngleSumWarningFromAParameterFile) {
    TempFolder dir;
    writeBytes(dir.file("test.i3d"), "alt");
    writeBytes(dir.file("p.ini"), "[Abzweig]\r\nWinkel2=200\r\nWinkel3=150,5\r\n");
    const Outcome o = runCli(dir.path(), {"p.ini"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Winkelsumme zu groß\n");
    EXPECT_EQ(o.out, "Geometrie: Breite = 6.0000\nGeometrie: Winkel 1-2 = 200.00\nGeometrie: Winkel 2-3 = 150.50\n");
    EXPECT_EQ(readBytes(dir.file("test.i3d")), "alt");
}

TEST(CliWindow, RunErrorKeepsTheReportSoFar) {
    TempFolder dir;
    writeBytes(dir.file("p.ini"), "[Fahrbahn_Geo]\r\nRadius6=\r\n");
    const Outcome o = runCli(dir.path(), {"p.ini", "-o", "k.i3d"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "'' ist kein gültiger Gleitkommawert.\n");
    EXPECT_EQ(o.out, "Geometrie: Breite = 6.0000\nGeometrie: Winkel 1-2 = 60.00\nGeometrie: Winkel 2-3 = 60.00\n"
                     "Geometrie: Winkel 3-1 = 240.00\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("k.i3d")));
}

TEST(CliWindow, SecondParameterFileIsAUsageError) {
    TempFolder dir;
    writeBytes(dir.file("a.ini"), "");
    const Outcome o = runCli(dir.path(), {"a.ini", "a.ini"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.find("Unbekanntes oder unvollständiges Argument: a.ini"), 0u);
    EXPECT_NE(o.err.find("Aufruf: knotenwerk-cli [PARAMETERDATEI]"), std::string::npos);
    EXPECT_EQ(o.out, "");
}

// The decimal separator comes from the locale: it decides how a text with both separators
// is read, and so the text the message names. A German locale is compiled for the test.
TEST(CliWindow, DecimalSeparatorFromTheLocale) {
    KW_POSIX_ONLY("locales of the C library (Windows: DecimalSeparatorFromTheRegionalSettings)");
    TempFolder dir;
    const std::string locales = dir.file("locales");
    std::filesystem::create_directory(locales);
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    const std::vector<std::string> german = {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"};
    const Outcome de = runCli(dir.path(), {"--min-winkel", "1.000,5"}, german);
    EXPECT_EQ(de.status, 1);
    EXPECT_EQ(de.err, "'1,000,5' ist kein gültiger Gleitkommawert.\n");
    const Outcome c = runCli(dir.path(), {"--min-winkel", "1.000,5"}, {"LC_ALL=C"});
    EXPECT_EQ(c.err, "'1.000.5' ist kein gültiger Gleitkommawert.\n");
    // Everything else is the same under either locale: the report uses points.
    const Outcome deRun = runCli(dir.path(), {"-o", "de.i3d", "--min-winkel", "7,5"}, german);
    const Outcome cRun = runCli(dir.path(), {"-o", "c.i3d", "--min-winkel", "7.5"}, {"LC_ALL=C"});
    EXPECT_EQ(deRun.status, 0);
    EXPECT_EQ(deRun.out, cRun.out);
    EXPECT_EQ(readBytes(dir.file("de.i3d")), readBytes(dir.file("c.i3d")));
}

#ifdef _WIN32
// On Windows the separator is the user's regional setting, which the registry holds as the
// override of the locale's own ("sDecimal"); the test sets it and puts the old one back.
class DecimalSetting {
  public:
    explicit DecimalSetting(const wchar_t *value) {
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, KEY_READ | KEY_WRITE, &key_);
        DWORD size = sizeof old_;
        had_ = RegQueryValueExW(key_, L"sDecimal", nullptr, nullptr, reinterpret_cast<BYTE *>(old_), &size) == 0;
        set(value);
    }
    ~DecimalSetting() {
        if (had_)
            set(old_);
        else
            RegDeleteValueW(key_, L"sDecimal");
        RegCloseKey(key_);
    }

  private:
    void set(const wchar_t *v) {
        RegSetValueExW(key_, L"sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE *>(v),
                       static_cast<DWORD>((wcslen(v) + 1) * sizeof(wchar_t)));
    }
    HKEY key_ = nullptr;
    wchar_t old_[16] = {};
    bool had_ = false;
};

TEST(CliWindow, DecimalSeparatorFromTheRegionalSettings) {
    TempFolder dir;
    {
        DecimalSetting comma(L",");
        const Outcome de = runCli(dir.path(), {"--min-winkel", "1.000,5"});
        EXPECT_EQ(de.status, 1);
        EXPECT_EQ(de.err, "'1,000,5' ist kein gültiger Gleitkommawert.\n");
    }
    {
        DecimalSetting point(L".");
        const Outcome en = runCli(dir.path(), {"--min-winkel", "1.000,5"});
        EXPECT_EQ(en.err, "'1.000.5' ist kein gültiger Gleitkommawert.\n");
    }
}
#endif

// Damaged parameter files through the tool: each ends exactly as in the window.
TEST(CliWindow, DamagedParameterFilesEndAsInTheWindow) {
    Mutator mutator(goodParameterFile(), 1402u);
    int completed = 0, stopped = 0;
    for (int i = 0; i < 50; ++i) {
        const Mutant m = mutator.next();
        SCOPED_TRACE("mutant " + std::to_string(i) + " (" + m.kind + ")");
        TempFolder dir;
        writeBytes(dir.file("p.ini"), m.bytes);
        const Outcome cli = runCli(dir.path(), {dir.file("p.ini"), "-o", "cli.i3d"});
        const Outcome want = direct(dir.path(), dir.file("p.ini"), dir.file("fenster.i3d"));
        ASSERT_TRUE(cli.status == 0 || cli.status == 1) << cli.status;
        expectSame(cli, want, dir.file("cli.i3d"), dir.file("fenster.i3d"));
        if (cli.status == 0) {
            EXPECT_EQ(cli.err, "");
            EXPECT_TRUE(std::filesystem::exists(dir.file("cli.i3d")));
            ++completed;
        } else {
            // one message line, as the window's box would show it
            ASSERT_FALSE(cli.err.empty());
            EXPECT_EQ(cli.err.find('\n'), cli.err.size() - 1) << cli.err.substr(0, 200);
            EXPECT_TRUE(cli.err == "Winkelsumme zu groß\n" || cli.err[cli.err.size() - 2] == '.')
                << cli.err.substr(0, 200);
            ++stopped;
        }
    }
    EXPECT_GT(completed, 10);
    EXPECT_GT(stopped, 5);
}

// The examples are what the program's own save writes for them, and each one runs.
TEST(Examples, AreTheProgramsOwnFilesAndRun) {
    const std::string folder = std::string(KW_SOURCE_DIR) + "/examples";
    for (const Crossing &c : exampleCrossings()) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string example = folder + "/" + c.name + ".ini";
        ASSERT_TRUE(std::filesystem::exists(example));
        EXPECT_EQ(readBytes(saveParameters(dir.file("neu.ini"), c)), readBytes(example));

        const Outcome cli = runCli(dir.path(), {example, "-o", "beispiel.i3d"});
        EXPECT_EQ(cli.status, 0) << cli.err;
        EXPECT_EQ(cli.err, "");
        EXPECT_NE(cli.out.find("- Endkoordinaten " + std::to_string(c.winkel.size() + 1) + " Abzweige"),
                  std::string::npos);
        const Outcome want = direct(dir.path(), example, dir.file("fenster.i3d"));
        expectSame(cli, want, dir.file("beispiel.i3d"), dir.file("fenster.i3d"));
    }
}

} // namespace
