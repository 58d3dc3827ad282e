// Replacing files on Windows: temporary files of runs that have ended are removed, those of
// living replacements stay; standard output gets the bytes as they are or a German error.
// (A read-only file, a file another program holds open and kept attributes are tested with
// the whole run in tests/crossing.)
#include "base/FileWrite.h"

#include "base/Errors.h"
#include "base/TemporaryNames.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using kwtest::TempFolder;

int ioErrorCode(const std::function<void()> &f) {
    try {
        f();
    } catch (const kw::IoError &e) {
        return e.code();
    }
    return -1;
}

std::vector<std::string> temporaries(const fs::path &folder) {
    std::vector<std::string> out;
    for (const std::string &name : kwtest::folderEntries(folder))
        if (name.size() > 7 && name[0] == '.') out.push_back(name);
    return out;
}

// When a process ends, however it ends, Windows closes its handles: a temporary file left by
// a dead run is one that nobody holds open.
TEST(FileReplacement, AbandonedTemporariesGoLiveOnesStay) {
    TempFolder dir;
    const std::string target = dir.file("ziel.i3d");
    kwtest::writeBytes(target, "old");
    kwtest::writeBytes(dir / kw::temporaryName(".ziel.i3d.", 4242, "aB3xYz"), "abandoned");
    // Not a temporary file by its name (the second has the shape of a temporary file without
    // the program's mark), and one of another target: all stay.
    kwtest::writeBytes(dir / ".ziel.i3d.toolong", "mine");
    kwtest::writeBytes(dir / ".ziel.i3d.aB3xYz", "mine");
    kwtest::writeBytes(dir / ".anders.i3d.abcdef", "other");

    kw::FileReplacement live(target);
    live.write("live");
    EXPECT_EQ(temporaries(dir.path()).size(), 4u) << "the abandoned file is gone, the live one is there";

    kw::replaceFileContents(target, "second");
    EXPECT_EQ(kwtest::readBytes(target), "second");
    EXPECT_EQ(temporaries(dir.path()).size(), 4u) << "a living replacement's file stays";
    live.commit();
    EXPECT_EQ(kwtest::readBytes(target), "live");
    EXPECT_EQ(temporaries(dir.path()),
              (std::vector<std::string>{".anders.i3d.abcdef", ".ziel.i3d.aB3xYz", ".ziel.i3d.toolong"}));
}

TEST(FileReplacement, UncommittedReplacementLeavesTheOldFile) {
    TempFolder dir;
    const std::string target = dir.file("ziel.i3d");
    kwtest::writeBytes(target, "old");
    {
        kw::FileReplacement out(target);
        out.write("new");
    }
    EXPECT_EQ(kwtest::readBytes(target), "old");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), std::vector<std::string>{"ziel.i3d"});
}

// A device name is no file to replace: the message names it with the system's words for why.
TEST(FileReplacement, ADeviceNameIsRefusedWithItsName) {
    TempFolder dir;
    const std::string target = dir.file("nul.glb");
    try {
        kw::FileReplacement out(target);
        out.write("x");
        out.commit();
        ADD_FAILURE() << "written to a device name";
    } catch (const kw::IoError &e) {
        EXPECT_EQ(e.detail().rfind(target + ": ", 0), 0u) << e.detail();
        EXPECT_FALSE(e.cause().empty());
    }
}

TEST(FileReplacement, UnflushedReplacementWritesTheSameBytes) {
    TempFolder dir;
    kw::replaceFileContents(dir.file("a"), "same\r\n\x1a", kw::Durability::ToDisk);
    kw::replaceFileContents(dir.file("b"), "same\r\n\x1a", kw::Durability::Unflushed);
    EXPECT_EQ(kwtest::readBytes(dir / "a"), "same\r\n\x1a");
    EXPECT_EQ(kwtest::readBytes(dir / "b"), "same\r\n\x1a");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), (std::vector<std::string>{"a", "b"}));
}

// Standard output pointed at a pipe for the time of one call.
class StandardOutputToPipe {
  public:
    StandardOutputToPipe() : old_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 1 << 16));
        SetStdHandle(STD_OUTPUT_HANDLE, write_);
    }
    ~StandardOutputToPipe() {
        SetStdHandle(STD_OUTPUT_HANDLE, old_);
        if (read_ != nullptr) CloseHandle(read_);
        CloseHandle(write_);
    }
    void closeReader() {
        CloseHandle(read_);
        read_ = nullptr;
    }
    std::string take(std::size_t size) {
        std::string bytes(size, '\0');
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(read_, bytes.data(), static_cast<DWORD>(size), &n, nullptr));
        bytes.resize(n);
        return bytes;
    }

  private:
    HANDLE old_;
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
};

TEST(StandardOutput, GetsTheBytesAsTheyAre) {
    StandardOutputToPipe out;
    const std::string report = "Zeile 1\nZeile \xc3\xa4\r\n\x1a";
    kw::writeStandardOutput(report);
    EXPECT_EQ(out.take(100), report);
}

TEST(StandardOutput, AReaderThatLeftGivesTheBrokenPipeError) {
    StandardOutputToPipe out;
    out.closeReader();
    const int code = ioErrorCode([] { kw::writeStandardOutput("Bericht\n"); });
    EXPECT_EQ(code, EPIPE);
    EXPECT_EQ(kw::ioErrorMessage(code), "E/A-Fehler 32");
}

} // namespace
