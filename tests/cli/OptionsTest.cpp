// The command line of knotenwerk-cli: --help names every option the parser accepts, --version
// names the project version and the licence, and a wrong call still ends with the usage on stderr and
// status 2.
#include "cli/Options.h"

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/VersionNotice.h"
#include "version/ProjectVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kwtest;

namespace {

using Outcome = ProgramOutcome;

// Runs the built tool with `args` (words separated by single blanks) in a scratch folder.
Outcome runCli(const std::string &args) {
    TempFolder dir;
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;)
        words.push_back(w);
    return runProgram(KW_CLI, words, dir.path());
}

kw::CliCommandLine parse(const std::vector<std::string_view> &args) {
    return kw::parseCliArguments(args);
}

// Every word of the help text that starts with a dash, as written in its option lines.
std::set<std::string> dashWordsOfHelp(const std::string &help) {
    std::set<std::string> words;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("  -")) continue;
        std::istringstream ws(line.substr(0, 25));
        std::string w;
        while (ws >> w) {
            if (w.ends_with(",")) w.pop_back();
            if (w.starts_with("-")) words.insert(w);
        }
    }
    return words;
}

// Whether the parser takes `option` as an option (with a value after it, if it wants one).
bool parserAccepts(std::string_view option) {
    const kw::CliCommandLine alone = parse({option});
    const kw::CliCommandLine withValue = parse({option, "wert"});
    return alone.action != kw::CliAction::UsageError || withValue.action != kw::CliAction::UsageError;
}

TEST(CliOptions, HelpOnStdoutNamesEveryOptionOfTheTableAndNothingElse) {
    const Outcome help = runCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, kw::cliUsage());
    std::set<std::string> fromTable;
    for (const kw::CliOption &o : kw::cliOptionTable()) {
        for (std::string_view name : {o.shortName, o.longName})
            if (!name.empty()) {
                fromTable.insert(std::string(name));
                EXPECT_TRUE(parserAccepts(name)) << name;
            }
        EXPECT_NE(help.out.find(std::string(o.meaning)), std::string::npos) << o.meaning;
    }
    EXPECT_EQ(dashWordsOfHelp(help.out), fromTable);
    EXPECT_NE(help.out.find("PARAMETERDATEI"), std::string::npos);
}

// The parser is tried with every short option and with near misses of the long ones; what it
// accepts, the help names.
TEST(CliOptions, EveryOptionTheParserAcceptsIsInTheHelp) {
    const std::set<std::string> inHelp = dashWordsOfHelp(kw::cliUsage());
    std::vector<std::string> candidates = {"-",        "--",     "--hilfe",        "--output",
                                           "--min",    "--Help", "--help=1",       "--versions",
                                           "-version", "-help",  "--min-winkel=5", "--transform-groups"};
    for (char c = 33; c < 127; ++c)
        candidates.push_back(std::string("-") + c);
    for (const kw::CliOption &o : kw::cliOptionTable())
        for (std::string_view name : {o.shortName, o.longName})
            if (!name.empty()) candidates.push_back(std::string(name));
    std::set<std::string> accepted;
    for (const std::string &c : candidates)
        if (parserAccepts(c)) accepted.insert(c);
    EXPECT_EQ(accepted, inHelp);
}

TEST(CliOptions, VersionNamesTheProjectVersionAndTheLicence) {
    for (const char *arg : {"--version", "datei.ini --version"}) {
        SCOPED_TRACE(arg);
        const Outcome v = runCli(arg);
        EXPECT_EQ(v.status, 0);
        expectVersionWithLicence(v.out, std::string("knotenwerk-cli ") + KW_PROJECT_VERSION);
        EXPECT_EQ(v.err, "");
    }
    EXPECT_EQ(std::string(kw::kProjectVersion), KW_PROJECT_VERSION);
}

TEST(CliOptions, WrongCallsExitTwoWithTheUsageOnStderr) {
    struct Case {
        const char *args, *named;
    } const cases[] = {
        {"--hilfe", "--hilfe"},
        {"-x", "-x"},
        {"-o", "-o"},
        {"--min-winkel", "--min-winkel"},
        {"a.ini b.ini", "b.ini"},
        {"--version=1", "--version=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = runCli(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "Unbekanntes oder unvollständiges Argument: " + std::string(c.named) + "\n\n" +
                             kw::cliUsage());
    }
}

TEST(CliOptions, OptionsReachTheRun) {
    const kw::CliCommandLine c =
        parse({"--no-transform-groups", "p.ini", "--min-winkel", "7,5", "-o", "k.glb", "-o", "--help"});
    ASSERT_EQ(c.action, kw::CliAction::Run);
    EXPECT_EQ(c.options.parameterFile, "p.ini");
    EXPECT_TRUE(c.options.haveParameterFile);
    EXPECT_EQ(c.options.minWinkel, "7,5");
    // every -o adds a file; a value is taken as it stands
    EXPECT_EQ(c.options.outputs, (std::vector<std::string>{"k.glb", "--help"}));
    EXPECT_FALSE(c.options.transformGroups);

    const kw::CliCommandLine none = parse({});
    EXPECT_EQ(none.action, kw::CliAction::Run);
    EXPECT_FALSE(none.options.haveParameterFile);
    EXPECT_TRUE(none.options.outputs.empty()); // the run writes the start-up file name
    EXPECT_EQ(none.options.minWinkel, "15");
    EXPECT_TRUE(none.options.transformGroups);
}

TEST(CliOptions, HelpShowsTheDefaults) {
    const kw::CliOptions defaults;
    const std::string help = kw::cliUsage();
    EXPECT_NE(help.find("(Vorgabe: " + kw::CrossingInputs{}.i3dFileName + ")"), std::string::npos);
    EXPECT_NE(help.find("(Vorgabe: " + defaults.minWinkel + ")"), std::string::npos);
}

} // namespace

namespace {

// The manual page is written by hand; it must name every option too (groff spells "-" as "\-").
TEST(CliOptions, ManualPageNamesEveryOption) {
    const std::string page = readBytes(std::string(KW_SOURCE_DIR) + "/packaging/knotenwerk-cli.1.in");
    ASSERT_FALSE(page.empty());
    for (const kw::CliOption &o : kw::cliOptionTable())
        for (std::string_view name : {o.shortName, o.longName}) {
            if (name.empty()) continue;
            std::string groff;
            for (char c : name)
                groff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(page.find(groff), std::string::npos) << name;
        }
}

} // namespace
