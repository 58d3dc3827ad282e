// knotenwerk-cli with the connectors' splines: switched on by --splines or by the parameter
// file, written beside the mesh, and the connectors it could not build said on stderr.
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/StartupReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kwtest;

namespace {

ProgramOutcome runCli(const TempFolder &dir, const std::vector<std::string> &args) {
    return runProgram(KW_CLI, args, dir.path());
}

TEST(CliSplines, OptionNamesTheFile) {
    TempFolder dir;
    const ProgramOutcome o = runCli(dir, {"-o", "k.glb", "--splines", "wege.i3d"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind(startUpReportText(), 0), 0u) << o.out;
    EXPECT_NE(o.out.find("\n- Verbindungen 6 von 6 ----------------\n  1-2: Länge = "), std::string::npos)
        << o.out;
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"k.glb", "wege.i3d"}));
    EXPECT_NE(readBytes(dir.path() / "wege.i3d").find("<NurbsCurve name=\"1-2\""), std::string::npos);
}

// The parameter file's switch gives the file its name from the first output.
TEST(CliSplines, ParameterFileSwitchesThemOn) {
    TempFolder dir;
    writeBytes(dir.path() / "p.ini", "[Splines]\r\nErzeugen=1\r\nArt=KI\r\n");
    const ProgramOutcome o = runCli(dir, {"p.ini", "-o", "k.obj", "-o", "k.i3d"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folderEntries(dir.path()),
              (std::vector<std::string>{"k.i3d", "k.mtl", "k.obj", "k_splines.i3d", "p.ini"}));
    EXPECT_NE(readBytes(dir.path() / "k_splines.i3d").find("AISystem.onCreateAIRoadSpline"),
              std::string::npos);
}

// Left-hand traffic only says how the splines are built; alone it writes none.
TEST(CliSplines, LeftHandTrafficMovesTheLanes) {
    TempFolder dir;
    const ProgramOutcome alone = runCli(dir, {"--left-hand-traffic", "-o", "a.i3d"});
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.out, startUpReportText());
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"a.i3d"});
    ASSERT_EQ(runCli(dir, {"--splines", "rechts.i3d"}).status, 0);
    ASSERT_EQ(runCli(dir, {"--splines", "links.i3d", "--left-hand-traffic"}).status, 0);
    const std::string right = readBytes(dir.path() / "rechts.i3d"),
                      left = readBytes(dir.path() / "links.i3d");
    // Branch 1 points along -z: the way in is at x = -1.75 on the right, +1.75 on the left.
    EXPECT_NE(right.find("<NurbsCurve name=\"1-2\" shapeId=\"1\" degree=\"3\" form=\"open\">\r\n"
                         "      <cv c=\"-1.7500 0.1000 -3.7528\"/>"),
              std::string::npos)
        << right;
    EXPECT_NE(left.find("<NurbsCurve name=\"1-2\" shapeId=\"1\" degree=\"3\" form=\"open\">\r\n"
                        "      <cv c=\"1.7500 0.1000 -3.7528\"/>"),
              std::string::npos)
        << left;
}

// A connector that cannot be built is a note, not an error: the run goes through. This
// crossing's road also turns over at two branches, which the preview's notes say after it.
TEST(CliSplines, ConnectorNotBuiltIsAHint) {
    TempFolder dir;
    writeBytes(dir.path() / "p.ini", "[Fahrbahn_Geo]\r\nBreite=9\r\nRadius1=30\r\nRadius2=6\r\nRadius3=6\r\n"
                                     "[Abzweig]\r\nWinkel2=36,1\r\nWinkel3=15,6\r\n");
    const ProgramOutcome o = runCli(dir, {"p.ini", "--splines", "s.i3d"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err,
              "Hinweis: Verbindung von Abzweig 1 nach Abzweig 2 nicht gebaut: der Weg verließe die Fahrbahn\n"
              "Hinweis: Fahrbahn an Abzweig 1 zeigt nach unten (5 Dreiecke)\n"
              "Hinweis: Fahrbahn an Abzweig 3 zeigt nach unten (5 Dreiecke)\n");
    EXPECT_NE(o.out.find("\n  1-2: nicht gebaut, der Weg verließe die Fahrbahn\n"), std::string::npos);
}

} // namespace
