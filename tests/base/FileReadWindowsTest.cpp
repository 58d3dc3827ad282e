// Reading whole files on Windows: bytes as they are on the disk, only disk files, never
// waiting on a pipe or a device behind the name.
#include "base/FileRead.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <windows.h>

namespace {

using kwtest::TempFolder;

TEST(ReadWholeFile, ReadsDiskFilesAsBytesAndNamesWhatItRefuses) {
    TempFolder dir;
    // Ctrl-Z ends a text-mode read, CR LF becomes LF there: neither may happen.
    const std::string bytes("a\0b\r\n\x1a"
                            "c\r\n",
                            9);
    kwtest::writeBytes(dir / "f.ini", bytes);
    kwtest::writeBytes(dir / "empty.ini", "");
    kwtest::writeBytes(dir / "ten.ini", std::string(10, 'x'));
    std::filesystem::create_directory(dir / "folder");
    // A pipe with nobody writing: reading it would wait for ever.
    const std::wstring pipeName = L"\\\\.\\pipe\\kw_read_test_" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                           1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Case {
        std::string path;
        std::size_t limit;
        int error;
        std::string bytes;
    };
    const Case cases[] = {
        {dir.file("f.ini"), 100, 0, bytes},
        {dir.file("empty.ini"), 100, 0, ""},
        {dir.file("ten.ini"), 10, 0, std::string(10, 'x')},
        {dir.file("ten.ini"), 9, EFBIG, ""},
        {dir.file("missing.ini"), 100, ENOENT, ""},
        {dir.file("nirgends/x.ini"), 100, ENOENT, ""},
        {dir.file("folder"), 100, EISDIR, ""},
        {"NUL", 100, EINVAL, ""},
        {kwtest::TextPath(std::filesystem::path(pipeName)), 100, EINVAL, ""},
    };
    for (const Case &c : cases) {
        std::string out = "stale";
        EXPECT_EQ(kw::readWholeFile(c.path, out, c.limit), c.error) << c.path;
        EXPECT_EQ(out, c.bytes) << c.path;
    }
    CloseHandle(server);
}

// The GIANTS Editor may hold a file open without letting others read it.
TEST(ReadWholeFile, AFileHeldWithoutSharingIsAccessDenied) {
    TempFolder dir;
    const std::filesystem::path file = dir / "k.ini";
    kwtest::writeBytes(file, "[S]\r\n");
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string out = "stale";
    EXPECT_EQ(kw::readWholeFile(kwtest::TextPath(file), out, 100), EACCES);
    EXPECT_EQ(out, "");
    CloseHandle(held);
    EXPECT_EQ(kw::readWholeFile(kwtest::TextPath(file), out, 100), 0);
    EXPECT_EQ(out, "[S]\r\n");
}

TEST(ReadWholeFile, PresenceIsAnythingButAFolder) {
    TempFolder dir;
    kwtest::writeBytes(dir / "f", "x");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_TRUE(kw::isPresentAndNotAFolder(dir.file("f")));
    EXPECT_FALSE(kw::isPresentAndNotAFolder(dir.file("folder")));
    EXPECT_FALSE(kw::isPresentAndNotAFolder(dir.file("missing")));
}

} // namespace
