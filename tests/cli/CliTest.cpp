// knotenwerk-cli as a user runs it: in a folder of its own, reading its stdout, stderr and
// exit status.
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/StartupReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kwtest::readBytes;
using kwtest::TempFolder;
using Outcome = kwtest::ProgramOutcome;

// Runs the tool with `args` in `folder`.
Outcome runCli(const TempFolder &folder, const std::vector<std::string> &args) {
    // The folder is the working directory of the run, so a relative name such as k.i3d in `args`
    // ends up there and the tests find it under `dir`.
    return kwtest::runProgram(KW_CLI, args, folder.path());
}

// Runs that stop early are compared with a slice of this text, cut where a marker begins. If the
// marker were no longer in the report, find would give npos, substr would return the whole text,
// and such a test would fail.
const std::string kStartUpReport = kwtest::startUpReportText();

TEST(Cli, DefaultRunReportsAndWritesTestI3d) {
    TempFolder dir;
    const Outcome o = runCli(dir, {});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kStartUpReport);
    EXPECT_EQ(o.err, "");
    const std::string doc = readBytes(dir / "test.i3d");
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n", 0), 0u);
    EXPECT_NE(doc.find("name=\"X_120_120\""), std::string::npos);
    // Comparing the whole listing also catches a stray file left beside the output.
    EXPECT_EQ(kwtest::folderEntries(dir.path()), std::vector<std::string>{"test.i3d"});
}

// The second run meets the file of the first and must replace it with equal bytes, so nothing that
// changes from run to run, such as a time, may go into it.
TEST(Cli, SecondRunGivesTheSameBytes) {
    TempFolder dir;
    ASSERT_EQ(runCli(dir, {"-o", "k.i3d"}).status, 0);
    const std::string first = readBytes(dir / "k.i3d");
    const Outcome again = runCli(dir, {"-o", "k.i3d"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, kStartUpReport);
    EXPECT_EQ(readBytes(dir / "k.i3d"), first);
}

// A step of 0 is readable as a number and fails only during the calculation: the report has begun
// by then, but no file is written.
TEST(Cli, StepZeroStopsWithTheDivisionMessage) {
    TempFolder dir;
    const Outcome o = runCli(dir, {"--min-winkel", "0"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Gleitkommadivision durch Null.\n");
    // The report up to the last zAbstand line.
    EXPECT_EQ(o.out, kStartUpReport.substr(0, kStartUpReport.find("Geometrie: extraAbstandR[1]")));
    EXPECT_FALSE(fs::exists(dir / "test.i3d"));
}

TEST(Cli, UnreadableStepNamesTheText) {
    TempFolder dir;
    const Outcome o = runCli(dir, {"--min-winkel", "1.000,5"});
    EXPECT_EQ(o.status, 1);
    // Both separators in the text become the one in effect, which depends on the environment. With
    // two of them, 1.000,5 is no number either way.
    EXPECT_TRUE(o.err == "'1.000.5' ist kein gültiger Gleitkommawert.\n" ||
                o.err == "'1,000,5' ist kein gültiger Gleitkommawert.\n")
        << o.err;
    // The step is read before the first report line, so unlike a step of 0 this leaves stdout
    // empty.
    EXPECT_EQ(o.out, "");
}

TEST(Cli, StepWithEitherSeparatorIsRead) {
    TempFolder dir;
    const Outcome comma = runCli(dir, {"--min-winkel", "7,5", "-o", "a.i3d"});
    const Outcome point = runCli(dir, {"--min-winkel", "7.5", "-o", "b.i3d"});
    EXPECT_EQ(comma.status, 0);
    EXPECT_EQ(point.status, 0);
    EXPECT_EQ(comma.out, point.out);
    EXPECT_EQ(readBytes(dir / "a.i3d"), readBytes(dir / "b.i3d"));
    // Two empty results would be equal as well; this makes the comparison above count.
    EXPECT_NE(readBytes(dir / "a.i3d"), "");
}

// Two options lack their value and two are unknown. The usage goes to stderr here, while --help
// prints it to stdout with status 0.
TEST(Cli, UsageErrorsExitWithTwo) {
    TempFolder dir;
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--unbekannt"}, {"-o"}, {"--min-winkel"}, {"-x", "1"}}) {
        const Outcome o = runCli(dir, args);
        EXPECT_EQ(o.status, 2) << args[0];
        EXPECT_NE(o.err.find("Aufruf: knotenwerk-cli"), std::string::npos) << args[0];
        EXPECT_EQ(o.out, "");
    }
    EXPECT_TRUE(kwtest::folderEntries(dir.path()).empty());
}

TEST(Cli, HelpPrintsTheUsage) {
    TempFolder dir;
    const Outcome o = runCli(dir, {"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("Aufruf: knotenwerk-cli", 0), 0u);
    EXPECT_NE(o.out.find("--no-transform-groups"), std::string::npos);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(kwtest::folderEntries(dir.path()).empty());
}

TEST(Cli, NoTransformGroupsStillReportsTheEnds) {
    TempFolder dir;
    const Outcome o = runCli(dir, {"--no-transform-groups", "-o", "ohne.i3d"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kStartUpReport);
    const std::string doc = readBytes(dir / "ohne.i3d");
    EXPECT_EQ(doc.find("XEnd"), std::string::npos);
    // The scene must close straight after the self-closed element, with no group in between.
    EXPECT_NE(doc.find("receiveShadows=\"true\"/>\r\n    </Scene>\r\n</i3D>\r\n"), std::string::npos);
}

TEST(Cli, MissingFolderIsReported) {
    TempFolder dir;
    const Outcome o = runCli(dir, {"-o", "fehlt/k.i3d"});
    EXPECT_EQ(o.status, 1);
    // The specified message, then the file and the system's words for the cause.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), "Datei nicht gefunden.\n");
    EXPECT_NE(o.err.find("k.i3d: "), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
    // The report ends before its first row of dashes, since the failed write stops the run there.
    EXPECT_EQ(o.out, kStartUpReport.substr(0, kStartUpReport.find("------")));
    EXPECT_TRUE(kwtest::folderEntries(dir.path()).empty());
}

// Repeated -o: one run, one report, a file per option in the format of its extension.
TEST(Cli, EveryOutputOptionGetsItsFileFromOneRun) {
    TempFolder dir;
    // A run with a single output supplies the reference for k.i3d.
    ASSERT_EQ(runCli(dir, {"-o", "heute.i3d"}).status, 0);
    const Outcome o = runCli(dir, {"-o", "k.i3d", "-o", "k.glb", "-o", "k.obj"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kStartUpReport);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(readBytes(dir / "k.i3d"), readBytes(dir / "heute.i3d"));
    EXPECT_EQ(readBytes(dir / "k.glb").substr(0, 4), "glTF");
    // The mtllib line has to be the second one: with the first newline at index 10 it must start
    // at 11. If both searches fail, npos + 1 wraps to 0 and the check still fails.
    EXPECT_EQ(readBytes(dir / "k.obj").find("mtllib k.mtl\n"), readBytes(dir / "k.obj").find('\n') + 1);
    EXPECT_NE(readBytes(dir / "k.mtl").find("map_Kd road_diffuse.dds\n"), std::string::npos);
    EXPECT_EQ(kwtest::folderEntries(dir.path()),
              (std::vector<std::string>{"heute.i3d", "k.glb", "k.i3d", "k.mtl", "k.obj"}));
}

TEST(Cli, AnOutputThatCannotBeWrittenFailsTheRunAndReplacesNothing) {
    TempFolder dir;
    kwtest::writeBytes(dir / "k.i3d", "alt");
    // The good output comes first on purpose: it must keep its old content although only the later
    // one fails.
    const Outcome o = runCli(dir, {"-o", "k.i3d", "-o", "fehlt/k.glb"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), "Datei nicht gefunden.\n");
    EXPECT_NE(o.err.find("k.glb: "), std::string::npos)
        << "the message names the file that failed: " << o.err;
    EXPECT_EQ(readBytes(dir / "k.i3d"), "alt");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), std::vector<std::string>{"k.i3d"});
}

} // namespace
