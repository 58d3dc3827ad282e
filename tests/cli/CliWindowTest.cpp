// knotenwerk-cli as the window without a screen: with a parameter file it must give the same
// report, the same file and the same messages as the window driven directly.
#include "tests/support/TypedCrossings.h"

#include "app/PreviewInputs.h"
#include "base/Errors.h"
#include "view/PreviewModel.h"

#include "tests/support/Mutations.h"
#include "tests/support/ScriptedPlatform.h"

#include "tests/support/Platform.h"
#include "tests/support/RunProgram.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

using namespace kwtest;

namespace {

using Outcome = ProgramOutcome;

// Runs the tool in `dir` with `args`; `env` entries (NAME=value) are added to the environment.
Outcome runCli(const std::string &dir, const std::vector<std::string> &args,
               const std::vector<std::string> &env = {}) {
    return runProgram(KW_CLI, args, dir, env);
}

// What a user gets at the window for the same job: start-up without settings, "Load
// Parameter" with the file, the step typed and the transform groups switched as the options
// say, the output chosen with "i3d-File", then "Go". The report is the memo, the messages
// are the boxes the window showed, followed after a completed run by the notes its preview
// shows.
Outcome windowRun(const std::string &dir, const std::string &parameterFile, const std::string &output,
                  const std::vector<std::string> &options) {
    ScriptedPlatform p;
    p.separator = '.';
    p.directory = dir;
    kw::MainWindow f(p);
    f.handle([&] { f.FormCreate(false); });
    p.openAnswers = {parameterFile};
    f.handle([&] { f.bbnLoadParaClick(); });
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--min-winkel")
            f.edtMinPhi.text = options[++i];
        else if (options[i] == "--no-transform-groups")
            f.cboTG.setChecked(false);
    }
    Outcome r;
    if (p.errors.empty()) {
        p.saveAnswers = {output};
        f.bbnSaveClick();
        f.handle([&] { f.bbnGoClick(); });
        for (const std::string &l : f.mmoStatus.lines)
            r.out += l + "\n";
    }
    for (const std::string &w : p.warnings)
        r.err += w + "\n";
    for (const std::string &e : p.errors)
        r.err += e + "\n";
    r.status = r.err.empty() ? 0 : 1;
    if (r.status == 0)
        for (const std::string &note : kw::makePreview(kw::previewInputs(f)).notes)
            r.err += "Hinweis: " + note + "\n";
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

void expectSame(const Outcome &cli, const Outcome &want, const std::string &cliFile,
                const std::string &wantFile) {
    EXPECT_EQ(cli.status, want.status);
    EXPECT_EQ(cli.out, want.out);
    EXPECT_EQ(cli.err, want.err);
    EXPECT_EQ(std::filesystem::exists(cliFile), std::filesystem::exists(wantFile));
    EXPECT_EQ(readBytes(cliFile), readBytes(wantFile));
}

// One job for the tool and the window: a parameter file (typed into a window and saved, one
// of the examples, or a damaged one) and the tool's options.
struct DiffCase {
    std::string name;
    std::string parameterBytes; // the file as it lies on disk
    std::vector<std::string> options{};
    friend void PrintTo(const DiffCase &c, std::ostream *os) { *os << c.name; }
};

std::string savedBytes(const Crossing &c) {
    TempFolder dir;
    return readBytes(saveParameters(dir.file("p.ini"), c));
}

std::vector<DiffCase> diffCases() {
    std::vector<DiffCase> v;
    const auto seg = [](int n) {
        std::vector<Segment> s;
        for (int k = 1; k <= n; ++k)
            s.push_back({std::to_string(k) + ",25", std::to_string(-5 * k), "0," + std::to_string(k)});
        return s;
    };
    v.push_back({"drei", savedBytes({.name = "drei", .winkel = {"100", "140"}})});
    v.push_back({"vier_unterteilt_rand1", savedBytes({.name = "vier_unterteilt_rand1",
                                                      .winkel = {"90", "90", "90"},
                                                      .subDiv = true,
                                                      .subBreite = "1,5",
                                                      .subTex = "0,25",
                                                      .verge = seg(1)})});
    v.push_back({"fuenf_rand2_schritt_7_5",
                 savedBytes({.name = "fuenf_rand2",
                             .winkel = {"70", "70", "70", "70"},
                             .radius = {"5", "6", "7", "8", "9", "10"},
                             .breite = "6",
                             .verge = seg(2)}),
                 {"--min-winkel", "7,5"}});
    v.push_back({"sechs_unterteilt_rand12_ohne_tg",
                 savedBytes({.name = "sechs",
                             .winkel = {"60", "60", "60", "60", "60"},
                             .breite = "8",
                             .subDiv = true,
                             .verge = seg(12)}),
                 {"--no-transform-groups"}});
    v.push_back({"drei_rand12_schritt_5_ohne_tg",
                 savedBytes({.name = "drei_rand12", .winkel = {"90", "180"}, .verge = seg(12)}),
                 {"--min-winkel", "5", "--no-transform-groups"}});
    for (const Crossing &c : exampleCrossings())
        v.push_back(
            {"beispiel_" + c.name, readBytes(std::string(KW_SOURCE_DIR) + "/examples/" + c.name + ".ini")});
    Mutator mutator(goodParameterFile(), 1402u);
    for (int i = 0; i < 50; ++i) {
        const Mutant m = mutator.next();
        v.push_back({"beschaedigt_" + std::to_string(i) + "_" + m.kind, m.bytes});
    }
    return v;
}

class CliAgainstWindow : public ::testing::TestWithParam<DiffCase> {};

// The tool is the window without a screen: the same report, the same file, the same messages
// and an exit status that says whether the window showed a box.
TEST_P(CliAgainstWindow, SameReportFileAndMessages) {
    const DiffCase &c = GetParam();
    TempFolder dir;
    writeBytes(dir.file("p.ini"), c.parameterBytes);
    std::vector<std::string> args = {dir.file("p.ini"), "-o", "cli.i3d"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome cli = runCli(dir.path(), args);
    const Outcome want = windowRun(dir.path(), dir.file("p.ini"), dir.file("fenster.i3d"), c.options);
    expectSame(cli, want, dir.file("cli.i3d"), dir.file("fenster.i3d"));
    ASSERT_TRUE(cli.status == 0 || cli.status == 1) << cli.status;
    if (cli.status == 0) {
        for (std::size_t at = 0; at < cli.err.size(); at = cli.err.find('\n', at) + 1)
            EXPECT_EQ(cli.err.compare(at, 9, "Hinweis: "), 0) << cli.err;
        EXPECT_TRUE(std::filesystem::exists(dir.file("cli.i3d")));
        EXPECT_NE(cli.out.find("- Endkoordinaten "), std::string::npos);
    } else {
        // one message line, as the window's box would show it
        ASSERT_FALSE(cli.err.empty());
        EXPECT_EQ(cli.err.find('\n'), cli.err.size() - 1) << cli.err.substr(0, 200);
        EXPECT_TRUE(cli.err == "Winkelsumme zu groß\n" || cli.err[cli.err.size() - 2] == '.')
            << cli.err.substr(0, 200);
    }
    // The tool never writes a settings file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Knotenwerk.ini")));
}

INSTANTIATE_TEST_SUITE_P(Jobs, CliAgainstWindow, ::testing::ValuesIn(diffCases()),
                         [](const ::testing::TestParamInfo<DiffCase> &i) {
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The typed crossings and the damaged files must both finish and stop runs, or the
// comparison above proves less than it claims.
TEST(CliAgainstWindowCases, CoverCompletedAndStoppedRuns) {
    int completed = 0, stopped = 0;
    for (const DiffCase &c : diffCases()) {
        TempFolder dir;
        writeBytes(dir.file("p.ini"), c.parameterBytes);
        const Outcome want = windowRun(dir.path(), dir.file("p.ini"), dir.file("k.i3d"), c.options);
        ++(want.status == 0 ? completed : stopped);
    }
    EXPECT_GT(completed, 15);
    EXPECT_GT(stopped, 5);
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
    EXPECT_EQ(o.err, "Aus " + dir.file("ordner.ini") + " kann nicht gelesen werden.\n" +
                         dir.file("ordner.ini") + ": " + kw::systemErrorWords(EISDIR) + "\n");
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
    EXPECT_EQ(o.out,
              "Geometrie: Breite = 6.0000\nGeometrie: Winkel 1-2 = 200.00\nGeometrie: Winkel 2-3 = 150.50\n");
    EXPECT_EQ(readBytes(dir.file("test.i3d")), "alt");
}

TEST(CliWindow, RunErrorKeepsTheReportSoFar) {
    TempFolder dir;
    writeBytes(dir.file("p.ini"), "[Fahrbahn_Geo]\r\nRadius6=\r\n");
    const Outcome o = runCli(dir.path(), {"p.ini", "-o", "k.i3d"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "'' ist kein gültiger Gleitkommawert.\n");
    EXPECT_EQ(o.out,
              "Geometrie: Breite = 6.0000\nGeometrie: Winkel 1-2 = 60.00\nGeometrie: Winkel 2-3 = 60.00\n"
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
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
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
        had_ =
            RegQueryValueExW(key_, L"sDecimal", nullptr, nullptr, reinterpret_cast<BYTE *>(old_), &size) == 0;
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
    }
}

} // namespace
