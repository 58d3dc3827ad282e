// A whole press of "Go": the report, the file, and what is left on disk when a run stops.
#include "crossing/GenerationRun.h"
#include "base/Errors.h"
#include "formats/I3dWriter.h"

#include "TestSupport.h"
#include "tests/support/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using kwtest::errorOf;
using kwtest::readBytes;
using kwtest::TempFolder;
using kwtest::writeBytes;
using Lines = std::vector<std::string>;

// The document a completed run of `in` must leave in its file.
std::string expectedDocument(const kw::CrossingInputs &in) {
    // Builds the model and text with the same library calls a run is expected to use, so the tests
    // compare the file with the writer's own output. Fixed texts are compared in the golden tests.
    kw::CrossingModel m;
    EXPECT_TRUE(kw::buildCrossingModel(in, m));
    const kw::I3dScene scene = kw::i3dScene(in);
    return kw::writeI3dDocument(scene, m.mesh);
}

// Returns the mode bits without the file type, so the result can be compared with an octal number
// such as 0640. A failed status call is reported as a test failure with the path.
unsigned modeOf(const fs::path &p) {
    std::error_code ec;
    const fs::perms perms = fs::status(p, ec).permissions();
    EXPECT_FALSE(ec) << p;
    return static_cast<unsigned>(perms & fs::perms::mask);
}

// The CR LF line ends and the lone byte E4, which is not valid UTF-8 in this place, make a text
// conversion or re-encoding of the file show up as a changed byte.
const std::string kOldContents = "altes Dokument\r\n\xE4\r\n";

TEST(GenerationRun, CompletedRunWritesTheDocumentAndTheWholeReport) {
    TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = (dir / "kreuzung.i3d").string();
    kw::RunLog log;
    EXPECT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
    EXPECT_EQ(log.lines, kwtest::startUpReportLines());
    EXPECT_TRUE(log.minWinkelRead);
    EXPECT_EQ(log.minWinkel, 15.0);
    EXPECT_EQ(readBytes(dir / "kreuzung.i3d"), expectedDocument(in));
    // The target must be the folder's sole entry, which also proves that no temporary file
    // outlives a completed run.
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"kreuzung.i3d"});
}

// The second run finds the file of the first one in its place, so this covers replacing a file as
// well as repeatable output. The second set of inputs reuses the name too.
TEST(GenerationRun, TwoRunsGiveTheSameReportAndTheSameBytes) {
    TempFolder dir;
    for (kw::CrossingInputs in : {kwtest::startUp(), kwtest::sixBranches60()}) {
        kwtest::withSubdivision(in);
        kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
        in.i3dFileName = (dir / "a.i3d").string();
        // Each run gets a log of its own, so that neither report can contain lines of the other.
        kw::RunLog first, second;
        ASSERT_EQ(kw::GenerationRun(in, first), kw::RunEnd::Completed);
        const std::string bytes = readBytes(dir / "a.i3d");
        ASSERT_EQ(kw::GenerationRun(in, second), kw::RunEnd::Completed);
        EXPECT_EQ(first.lines, second.lines);
        EXPECT_EQ(readBytes(dir / "a.i3d"), bytes);
        // Two empty files would pass the comparison above.
        EXPECT_FALSE(bytes.empty());
    }
}

// Without the groups the file loses its "XEnd" entries, but the report must stay line for line the
// one of the start-up state.
TEST(GenerationRun, TransformGroupsOffStillEndsWithTheEndCoordinateReport) {
    TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    in.TransformGroups = false;
    in.i3dFileName = (dir / "x.i3d").string();
    kw::RunLog log;
    ASSERT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
    EXPECT_EQ(log.lines, kwtest::startUpReportLines());
    const std::string doc = readBytes(dir / "x.i3d");
    EXPECT_EQ(doc.find("XEnd"), std::string::npos);
    EXPECT_EQ(doc, expectedDocument(in));
}

// --- Runs that stop -----------------------------------------------------------------------

enum class Target { ExistingFile, MissingFolder, ProtectedFolder, ProtectedFile, DevFull };

// One reason for a run to stop: a change to the start-up inputs, a state of the target on disk, or
// both. The changes are plain function pointers, so their lambdas cannot capture anything.
struct StopCase {
    const char *name;
    void (*change)(kw::CrossingInputs &);
    Target target;
    std::string message; // empty: the angle sum warning
    std::size_t linesKept;
};

void PrintTo(const StopCase &c, std::ostream *os) {
    *os << c.name;
}

class RunStops : public ::testing::TestWithParam<StopCase> {};

// Prepares the target, runs, then checks in turn the outcome, the report lines kept, and the
// folder. What counts is that a failed run leaves the disk as it found it.
TEST_P(RunStops, LeaveTheOldFileAsItWasAndNoTemporaryFiles) {
    const StopCase &c = GetParam();
    if (c.target == Target::ProtectedFolder)
        KW_POSIX_ONLY("a folder's write permission (Windows ignores a folder's read-only attribute)");
    if (c.target == Target::DevFull) KW_POSIX_ONLY("/dev/full (no full volume can be had under Wine)");
    TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    c.change(in);
    fs::path file = dir / "kreuzung.i3d";
    switch (c.target) {
    case Target::ExistingFile:
        writeBytes(file, kOldContents);
        break;
    case Target::MissingFolder:
        // The folder "fehlt" is never created, so the path has no parent, and the run must not
        // create one.
        file = dir / "fehlt" / "kreuzung.i3d";
        break;
    case Target::ProtectedFolder:
        writeBytes(file, kOldContents);
        // Mode 0555 forbids creating, renaming or deleting entries in the folder, while the old
        // file itself stays writable. It is set after the old file was written, because that needs
        // the permission.
        fs::permissions(dir.path(), fs::perms(0555));
        break;
    case Target::ProtectedFile:
        writeBytes(file, kOldContents);
        // On POSIX systems renaming another file over this one needs rights on the folder alone,
        // so the file's own protection has to be respected by the run itself.
        fs::permissions(file, fs::perms(0444));
        break;
    case Target::DevFull:
        // This device can be opened, but every write to it fails for lack of space. It lies
        // outside the test folder, hence the exception in the checks below.
        file = "/dev/full";
        break;
    }
    // Set after the case's change, so a case selects its file through the target and not through
    // the inputs.
    in.i3dFileName = file.string();

    kw::RunLog log;
    // Too large an angle sum ends the run with a return value; the other causes throw and are
    // compared by message.
    if (c.message.empty()) {
        EXPECT_EQ(kw::GenerationRun(in, log), kw::RunEnd::AngleSumTooLarge);
    } else {
        EXPECT_EQ(errorOf([&] { kw::GenerationRun(in, log); }), c.message);
    }
    // The log belongs to the test and is passed by reference, so lines written before an exception
    // are still there.
    ASSERT_EQ(log.lines.size(), c.linesKept);
    // The lines kept are the first lines of a run's report; the end report never appears.
    for (const std::string &line : log.lines)
        EXPECT_EQ(line.find("Endkoordinaten"), std::string::npos);

    // Gives the write permission back, without which the folder's entries could not be deleted
    // afterwards.
    fs::permissions(dir.path(), fs::perms(0755));
    if (c.target == Target::MissingFolder) {
        EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
    } else if (c.target != Target::DevFull) {
        EXPECT_EQ(readBytes(file), kOldContents);
        EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"kreuzung.i3d"});
    }
    // The old bytes alone do not show that the write protection was left in place.
    if (c.target == Target::ProtectedFile) {
        EXPECT_EQ(modeOf(file), 0444u);
    }
}

// For the cases where the target alone is the cause and the start-up inputs would complete.
void noChange(kw::CrossingInputs &) {}

// The line counts tell how far a run got. The start-up layout has 14 lines: the width, three
// angles, a radius and a distance line for each of three corners, three extra distance lines and
// one last line. So 14 means the layout was complete and the stop came later. The angle sum case
// is 120 + 230.01 = 350.01, just over 350. In "1,0," the commas become points before the number is
// parsed, which is why the message quotes '1.0.'.
INSTANTIATE_TEST_SUITE_P(
    Causes, RunStops,
    ::testing::Values(
        StopCase{"angle sum", [](kw::CrossingInputs &in) { in.Winkel[3] = "230.01"; }, Target::ExistingFile,
                 "", 3},
        StopCase{"unreadable width", [](kw::CrossingInputs &in) { in.Breite = "sieben"; },
                 Target::ExistingFile, "'sieben' ist kein gültiger Gleitkommawert", 0},
        StopCase{"unreadable radius of a branch that is off",
                 [](kw::CrossingInputs &in) { in.Radius[5] = "x"; }, Target::ExistingFile,
                 "'x' ist kein gültiger Gleitkommawert", 4},
        StopCase{"unreadable texture end", [](kw::CrossingInputs &in) { in.TexturEnde = "1,0,"; },
                 Target::ExistingFile, "'1.0.' ist kein gültiger Gleitkommawert", 13},
        StopCase{"step 0", [](kw::CrossingInputs &in) { in.minWinkel = "0"; }, Target::ExistingFile,
                 kw::kMsgDivByZero, 10},
        // Fails while the vertices are generated, after the file was opened.
        StopCase{"texture length 0", [](kw::CrossingInputs &in) { in.TexturLaenge = "0"; },
                 Target::ExistingFile, kw::kMsgDivByZero, 14},
        // The first arc point divides 0 by 0 there: an invalid operation rather than a
        // division by zero.
        StopCase{"verge texture length 0",
                 [](kw::CrossingInputs &in) {
                     // The one segment adds its own report line to the 14 of the layout, which
                     // gives 15.
                     kwtest::withVerge(in, {{1, -30, 0.2}});
                     in.RandTexLaenge = "0";
                 },
                 Target::ExistingFile, kw::kMsgInvalidOp, 15},
        StopCase{"folder missing", noChange, Target::MissingFolder, "Datei nicht gefunden", 14},
        StopCase{"write-protected folder", noChange, Target::ProtectedFolder, "Dateizugriff verweigert", 14},
        StopCase{"write-protected file", noChange, Target::ProtectedFile, "Dateizugriff verweigert", 14},
        StopCase{"disk full", noChange, Target::DevFull, "Zu wenig Speicherplatz", 14}));

// An empty name is refused as a name, an existing folder as a denied access. Neither attempt may
// leave anything in the folder.
TEST(GenerationRun, AnEmptyOrFolderPathCannotBeWritten) {
    TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    kw::RunLog log;
    in.i3dFileName = "";
    EXPECT_EQ(errorOf([&] { kw::GenerationRun(in, log); }), "Ungültiger Dateiname");
    in.i3dFileName = dir.path().string();
    EXPECT_EQ(errorOf([&] { kw::GenerationRun(in, log); }), "Dateizugriff verweigert");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
}

// --- How the file is replaced -------------------------------------------------------------

TEST(GenerationRun, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    KW_POSIX_ONLY("symbolic links (on Windows they need a privilege)");
    TempFolder dir;
    fs::create_directories(dir / "ziel");
    writeBytes(dir / "ziel" / "echt.i3d", kOldContents);
    // The link text is relative, so it has to be resolved from the link's folder and not from the
    // current directory.
    fs::create_symlink("ziel/echt.i3d", dir / "link.i3d");

    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = (dir / "link.i3d").string();
    kw::RunLog log;
    ASSERT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);

    // Renaming the new file onto the link's own name would turn the link into a regular file and
    // leave the old target unchanged.
    EXPECT_TRUE(fs::is_symlink(dir / "link.i3d"));
    EXPECT_EQ(fs::read_symlink(dir / "link.i3d"), fs::path("ziel/echt.i3d"));
    EXPECT_EQ(readBytes(dir / "ziel" / "echt.i3d"), expectedDocument(in));
    // Temporary files are looked for both beside the link and beside its target.
    EXPECT_EQ(kwtest::folderEntries(dir.path()), (Lines{"link.i3d", "ziel"}));
    EXPECT_EQ(kwtest::folderEntries(dir / "ziel"), Lines{"echt.i3d"});
}

// Windows: WindowsFiles.AReplacedFileKeepsItsAttributes.
TEST(GenerationRun, AReplacedFileKeepsItsPermissions) {
    KW_POSIX_ONLY("mode bits");
    TempFolder dir;
    // None of these is 0644, the mode a new file gets under the common umask 022, so a replacement
    // that fell back to such defaults would be noticed. All of them let the owner write, which the
    // next round needs to store the old contents again.
    for (unsigned mode : {0600u, 0640u, 0664u, 0755u}) {
        SCOPED_TRACE(mode);
        const fs::path file = dir / "k.i3d";
        writeBytes(file, kOldContents);
        fs::permissions(file, fs::perms(mode));
        kw::CrossingInputs in = kwtest::startUp();
        in.i3dFileName = file.string();
        kw::RunLog log;
        ASSERT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(readBytes(file), expectedDocument(in));
    }
}

TEST(GenerationRun, ANewFileGetsTheUsualPermissions) {
    KW_POSIX_ONLY("mode bits and the umask");
#ifndef _WIN32
    TempFolder dir;
    // The umask belongs to the whole process. With 027 a file requested as 0666 ends up as 0640,
    // the mode expected below.
    const mode_t old = ::umask(027);
    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = (dir / "neu.i3d").string();
    kw::RunLog log;
    // The result is kept and checked only after the old umask is back, since a failing ASSERT
    // returns at once and would leave 027 set for later tests.
    const kw::RunEnd end = kw::GenerationRun(in, log);
    ::umask(old);
    ASSERT_EQ(end, kw::RunEnd::Completed);
    EXPECT_EQ(modeOf(dir / "neu.i3d"), 0640u);
#endif
}

} // namespace
