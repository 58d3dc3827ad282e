// Reading whole files: only regular files, never waiting on what stands behind a name.
#include "base/FileRead.h"

#include "tests/support/Bounded.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

using kwtest::TempFolder;

// Each case pairs a path and a size limit with the errno-style result and the bytes expected. The
// limit is inclusive: the ten-byte file passes with limit 10 and gives EFBIG with 9.
TEST(ReadWholeFile, ReadsRegularFilesAndNamesWhatItRefuses) {
    TempFolder dir;
    kwtest::writeBytes(dir / "f.ini", std::string("a\0b\r\n", 5));
    kwtest::writeBytes(dir / "empty.ini", "");
    kwtest::writeBytes(dir / "ten.ini", std::string(10, 'x'));
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::size_t limit;
        int error;
        std::string bytes;
    };
    const Case cases[] = {
        {dir.file("f.ini"), 100, 0, std::string("a\0b\r\n", 5)},
        {dir.file("empty.ini"), 100, 0, ""},
        {dir.file("ten.ini"), 10, 0, std::string(10, 'x')},
        {dir.file("ten.ini"), 9, EFBIG, ""},
        {dir.file("missing.ini"), 100, ENOENT, ""},
        {dir.file("f.ini/x"), 100, ENOTDIR, ""},
        {dir.file("folder"), 100, EISDIR, ""},
        {dir.file("fifo"), 100, EINVAL, ""},
        {"/dev/null", 100, EINVAL, ""},
        {"/dev/zero", 100, EINVAL, ""},
    };
    for (const Case &c : cases) {
        // Starting from "stale" shows that a refused read also clears the output: every failing
        // case expects an empty string, not the old text.
        std::string out = "stale";
        // A FIFO without a writer would block an ordinary open for ever.
        const kwtest::ChildEnd end = kwtest::runBounded([&] {
            // The comparison has to happen inside the bounded call, because only its return value
            // comes back, as end.exitCode: 0 when both error and bytes match.
            std::string inChild = "stale";
            const int err = kw::readWholeFile(c.path, inChild, c.limit);
            return err == c.error && inChild == c.bytes ? 0 : 1;
        });
        EXPECT_FALSE(end.timedOut) << c.path;
        EXPECT_EQ(end.exitCode, 0) << c.path;
        // The read is repeated in the test process only once the bounded run has ended by itself,
        // so a blocking read cannot hang the whole test program.
        if (!end.timedOut) {
            EXPECT_EQ(kw::readWholeFile(c.path, out, c.limit), c.error) << c.path;
            EXPECT_EQ(out, c.bytes) << c.path;
        }
    }
}

TEST(ReadWholeFile, PresenceIsAnythingButAFolder) {
    TempFolder dir;
    kwtest::writeBytes(dir / "f", "x");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(kw::isPresentAndNotAFolder(dir.file("f")));
    // A FIFO counts as present although readWholeFile refuses it with EINVAL.
    EXPECT_TRUE(kw::isPresentAndNotAFolder(dir.file("fifo")));
    EXPECT_FALSE(kw::isPresentAndNotAFolder(dir.file("folder")));
    EXPECT_FALSE(kw::isPresentAndNotAFolder(dir.file("missing")));
}

} // namespace
