// One run, several files: each in the format of its name, all from the one mesh, and none
// replaced unless every one was written in full.
#include "base/Errors.h"
#include "crossing/GenerationRun.h"
#include "formats/GltfWriter.h"
#include "formats/I3dWriter.h"
#include "formats/ObjWriter.h"

#include "TestSupport.h"
#include "tests/support/Platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <vector>

namespace {

namespace fs = std::filesystem;
using kwtest::errorOf;
using kwtest::readBytes;
using kwtest::TempFolder;
using kwtest::writeBytes;
using Lines = std::vector<std::string>;

struct Expected {
    std::string i3d, glb, obj, mtl;
};

// Calls the writers directly on a model built here, which gives the bytes that a run has to put on
// disk. mtlName is passed in because the OBJ text is created together with its material file.
Expected expectedFiles(const kw::CrossingInputs &in, const std::string &mtlName) {
    kw::CrossingModel m;
    EXPECT_TRUE(kw::buildCrossingModel(in, m));
    const kw::I3dScene scene = kw::i3dScene(in);
    const kw::ObjDocuments obj = kw::writeObj(scene, m.mesh, mtlName);
    return {kw::writeI3dDocument(scene, m.mesh), kw::writeGlb(scene, m.mesh), obj.obj, obj.mtl};
}

TEST(OutputFiles, OneRunWritesEveryFormatFromTheSameMeshWithTheSameReport) {
    TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{1, -30, 0.2}});
    in.i3dFileName = dir.file("solo.i3d");
    kw::RunLog solo;
    // The run with a single output comes first and serves as the reference for both the file's
    // bytes and the log.
    ASSERT_EQ(kw::GenerationRun(in, solo), kw::RunEnd::Completed);

    in.i3dFileName = dir.file("k.i3d");
    // The mixed case shows that the extension is matched regardless of case. k.mtl is not
    // requested: it comes with the OBJ file and takes its name from it.
    in.furtherFileNames = {dir.file("k.GLB"), dir.file("k.Obj"), dir.file("k")};
    kw::RunLog all;
    ASSERT_EQ(kw::GenerationRun(in, all), kw::RunEnd::Completed);
    EXPECT_EQ(all.lines, solo.lines);

    const Expected e = expectedFiles(in, "k.mtl");
    EXPECT_EQ(readBytes(dir / "k.i3d"), readBytes(dir / "solo.i3d"));
    EXPECT_EQ(readBytes(dir / "k.i3d"), e.i3d);
    EXPECT_EQ(readBytes(dir / "k"), e.i3d); // no known extension: i3D
    EXPECT_EQ(readBytes(dir / "k.GLB"), e.glb);
    EXPECT_EQ(readBytes(dir / "k.Obj"), e.obj);
    EXPECT_EQ(readBytes(dir / "k.mtl"), e.mtl);
    // Comparing the whole folder also proves that no temporary file is left behind.
    EXPECT_EQ(kwtest::folderEntries(dir.path()),
              (Lines{"k", "k.GLB", "k.Obj", "k.i3d", "k.mtl", "solo.i3d"}));
}

// What each failing target does to a run of four outputs whose older files exist.
struct FailCase {
    const char *name;
    std::vector<std::string> order; // outputs in the run's order; "FULL" is /dev/full
    bool limitFirstToHalf;          // the first file fails half way on a size limit
    std::string message;
};

void PrintTo(const FailCase &c, std::ostream *os) {
    *os << c.name;
}

class FailingOutput : public ::testing::TestWithParam<FailCase> {};

#ifndef _WIN32
// The file size limit makes a write beyond it fail with EFBIG, as a full disk would stop
// the write of a regular file half way.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. It has to be ignored before the limit is lowered,
        // so that an oversized write returns an error instead.
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit r = old_;
        // Lowers only the soft limit. The hard limit stays, which allows the destructor to raise
        // the soft one again without special rights.
        r.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }

  private:
    rlimit old_{};
    void (*old_signal_)(int);
};
#endif

// Puts recognisable older files in place, makes one output fail and then expects the old bytes
// under each name, including outputs that were already written in full before the failure.
TEST_P(FailingOutput, LeavesTheOlderFileOfEveryFormat) {
    const FailCase &c = GetParam();
#ifdef _WIN32
    if (c.limitFirstToHalf || std::find(c.order.begin(), c.order.end(), "FULL") != c.order.end())
        KW_POSIX_ONLY("/dev/full and a file size limit");
#endif
    TempFolder dir;
    const Lines names{"k.i3d", "k.glb", "k.obj", "k.mtl"};
    for (const std::string &n : names)
        writeBytes(dir / n, "altes " + n + "\r\n");

    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    std::vector<std::string> paths;
    for (const std::string &o : c.order)
        paths.push_back(o == "FULL" ? "/dev/full" : dir.file(o));
    // The first output goes into i3dFileName whatever its format, since the format follows from
    // the extension. This allows each format to be the one that fails first.
    in.i3dFileName = paths.front();
    in.furtherFileNames.assign(paths.begin() + 1, paths.end());

    // Needed before the run, because half the size of the first document becomes the file size
    // limit.
    const Expected e = expectedFiles(in, "k.mtl");
    const std::string &first = c.order.front() == "k.glb"   ? e.glb
                               : c.order.front() == "k.obj" ? e.obj
                                                            : e.i3d;
    kw::RunLog log;
    std::string message;
    {
#ifdef _WIN32
        static_cast<void>(first);
#else
        // The limit applies to the whole process, so the surrounding block lifts it again before
        // the checks read files and report.
        FileSizeLimit limit(c.limitFirstToHalf ? first.size() / 2 : RLIM_INFINITY);
#endif
        message = errorOf([&] { kw::GenerationRun(in, log); });
    }
    EXPECT_EQ(message, c.message);
    // The end coordinates belong to a successful run, so a failed one must not have logged them.
    for (const std::string &line : log.lines)
        EXPECT_EQ(line.find("Endkoordinaten"), std::string::npos);
    for (const std::string &n : names)
        EXPECT_EQ(readBytes(dir / n), "altes " + n + "\r\n") << n;
    // Neither partly written files nor the missing folder may turn up here.
    EXPECT_EQ(kwtest::folderEntries(dir.path()), (Lines{"k.glb", "k.i3d", "k.mtl", "k.obj"}));
}

// The full disk is tried in last and in first place: last, three outputs are already complete when
// the error occurs; first, none is. The half-way cases go through the three formats in turn.
INSTANTIATE_TEST_SUITE_P(
    Targets, FailingOutput,
    ::testing::Values(
        FailCase{"disk_full_last", {"k.i3d", "k.glb", "k.obj", "FULL"}, false, "Zu wenig Speicherplatz"},
        FailCase{"disk_full_first", {"FULL", "k.obj", "k.glb", "k.i3d"}, false, "Zu wenig Speicherplatz"},
        FailCase{"glb_half_way", {"k.glb", "k.i3d", "k.obj"}, true, kw::ioErrorMessage(EFBIG)},
        FailCase{"obj_half_way", {"k.obj", "k.glb", "k.i3d"}, true, kw::ioErrorMessage(EFBIG)},
        FailCase{"i3d_half_way", {"k.i3d", "k.obj", "k.glb"}, true, kw::ioErrorMessage(EFBIG)},
        FailCase{"folder_missing", {"k.i3d", "k.glb", "fehlt/k.obj"}, false, "Datei nicht gefunden"}));

} // namespace
