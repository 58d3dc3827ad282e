// knotenwerk-cli against odd outputs and faults: FIFOs, pipes whose reader leaves, the names
// /proc hands out for its own standard output, a full standard output, memory running out.
#include "base/Errors.h"
#include "tests/support/Bounded.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kwtest::ChildEnd;
using kwtest::TempFolder;

// The path has to be absolute, because the child changes into the test's folder before it starts
// the tool.
const std::string kCli = std::string(KW_BUILD_DIR) + "/knotenwerk-cli";

// A crossing whose i3D file is far larger than a pipe holds.
const char *kLargeParameters =
    "[Fahrbahn_Geo]\r\nRadius1=10\r\nRadius2=10\r\nRadius3=10\r\nRadius4=10\r\n"
    "Radius5=10\r\nRadius6=10\r\nBreite=7\r\nSubDiv=1\r\nSubBreite=1\r\n"
    "[Abzweig]\r\nWinkel2=60\r\nWinkel3=60\r\nWinkel4=60\r\nWinkel5=60\r\nWinkel6=60\r\n"
    "Nr4=1\r\nNr5=1\r\nNr6=1\r\n";

// Callers fill this by position: arguments, descriptor, memory limit. The descriptor stays the
// caller's to close, since the child works on its own copy.
struct Spawn {
    std::vector<std::string> args;
    int stdoutFd = -1;    // else stdout goes to <folder>/out
    long memoryLimit = 0; // bytes of address space, 0 for none
};

// Starts the tool in `folder` with stderr in <folder>/err; returns its process id.
pid_t spawnCli(const TempFolder &folder, const Spawn &s) {
    const pid_t pid = ::fork();
    // Only the child goes on from here. It must leave through execv or _exit and never return, or
    // a second copy of the test program would run on.
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    // 126 marks a folder that could not be entered and 127 a tool that could not be started, so
    // neither looks like the tool's own exit code 1.
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    // Opened after the change of folder, so the relative names land in the test's folder.
    const int out = s.stdoutFd >= 0 ? s.stdoutFd : ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Set in the child just before execv, which keeps the limit; the test program itself stays
    // unlimited.
    if (s.memoryLimit > 0) {
        const rlimit lim{static_cast<rlim_t>(s.memoryLimit), static_cast<rlim_t>(s.memoryLimit)};
        ::setrlimit(RLIMIT_AS, &lim);
    }
    // The pointers refer to strings owned by kCli and s.args and stay valid up to execv, which
    // does not alter them despite the casts.
    std::vector<char *> argv{const_cast<char *>(kCli.c_str())};
    for (const std::string &a : s.args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kCli.c_str(), argv.data());
    ::_exit(127);
}

// The bound turns a tool that hangs into a failed test instead of a stalled test run.
ChildEnd runCli(const TempFolder &folder, const Spawn &s) {
    return kwtest::waitBounded(spawnCli(folder, s), std::chrono::seconds(60));
}

std::string errOf(const TempFolder &folder) {
    return kwtest::readBytes(folder / "err");
}

TEST(CliFaults, FifoWithoutReaderAsOutputIsAnErrorAtOnce) {
    TempFolder dir;
    // An ordinary open for writing would block until someone reads. Opened without blocking, a
    // FIFO that has no reader fails with ENXIO, which is 6 on Linux.
    ASSERT_EQ(::mkfifo(dir.file("out.i3d").c_str(), 0600), 0);
    const ChildEnd end = runCli(dir, {{"-o", "out.i3d"}});
    ASSERT_FALSE(end.timedOut) << "the tool waited for a reader";
    EXPECT_EQ(end.exitCode, 1);
    // The tool was given a relative name, yet the message has to show the full path.
    EXPECT_EQ(errOf(dir),
              "E/A-Fehler 6.\n" + dir.file("out.i3d") + ": " + kw::systemErrorWords(ENXIO) + "\n");
}

TEST(CliFaults, FifoAsParameterFileIsRefusedAtOnce) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo(dir.file("para.ini").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    const ChildEnd end = runCli(dir, {{"para.ini", "-o", "x.i3d"}});
    ASSERT_FALSE(end.timedOut) << "the tool waited for a writer";
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(errOf(dir), "Aus " + dir.file("para.ini") + " kann nicht gelesen werden.\n" +
                              dir.file("para.ini") + ": keine gewöhnliche Datei\n");
    EXPECT_FALSE(fs::exists(dir / "x.i3d"));
}

TEST(CliFaults, ReaderThatLeavesGivesBrokenPipeAndExitOne) {
    TempFolder dir;
    kwtest::writeBytes(dir / "gross.ini", kLargeParameters);
    ASSERT_EQ(::mkfifo(dir.file("out.i3d").c_str(), 0600), 0);
    // Not inherited: the tool itself must not hold the reading end.
    const int reader = ::open(dir.file("out.i3d").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The reading end must be open before the tool starts, or the tool would meet a FIFO without a
    // reader. Without O_NONBLOCK this open would itself wait for a writer.
    ASSERT_GE(reader, 0);
    const pid_t pid = spawnCli(dir, {{"gross.ini", "-o", "out.i3d", "--min-winkel", "1"}});
    // Read the first 100 bytes, as `head -c100` would, and leave.
    std::string got;
    char buf[100];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < 100 && std::chrono::steady_clock::now() < deadline) {
        // The size shrinks with what has arrived, so exactly 100 bytes at most are taken. A result
        // of 0 means no writer yet and -1 usually an empty pipe; both are tried again until the
        // deadline.
        const ssize_t n = ::read(reader, buf, 100 - got.size());
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(reader);
    const ChildEnd end = kwtest::waitBounded(pid, std::chrono::seconds(60));
    ASSERT_FALSE(end.timedOut);
    EXPECT_EQ(got.rfind("<?xml", 0), 0u);
    // By default SIGPIPE would end the process silently. A signal of 0 shows that the tool
    // received the failed write as an error and could report it.
    EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(errOf(dir),
              "E/A-Fehler 32.\n" + dir.file("out.i3d") + ": " + kw::systemErrorWords(EPIPE) + "\n");
}

// The i3D file and the report that a run to an ordinary file named `name` gives.
std::string referenceOutput(const std::string &name) {
    // Callers pass the last part of the special path, such as "stdout" or "1", so that outputs
    // depending on the name can match byte for byte.
    TempFolder ref;
    const ChildEnd end = runCli(ref, {{"-o", name}});
    EXPECT_EQ(end.exitCode, 0);
    // The file comes first and the report second, in the order they have when both go to the same
    // standard output.
    return kwtest::readBytes(ref / name) + kwtest::readBytes(ref / "out");
}

TEST(CliFaults, DevStdoutThroughAPipeCarriesTheFileAndTheReport) {
    TempFolder dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = spawnCli(dir, {{"-o", "/dev/stdout"}, fds[1]});
    ::close(fds[1]);
    std::string got;
    char buf[65536];
    ssize_t n;
    // Drained before waiting for the tool, which would otherwise block on a full pipe. The loop
    // ends only because the parent has closed its own writing end; with that open, read would
    // never return 0.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    const ChildEnd end = kwtest::waitBounded(pid, std::chrono::seconds(60));
    EXPECT_EQ(end.exitCode, 0) << errOf(dir);
    EXPECT_EQ(errOf(dir), "");
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not two whole files.
    EXPECT_TRUE(got == referenceOutput("stdout")) << got.size() << " bytes";
}

// Standard output redirected to a file, the file named through /proc: written in place, after
// what was there, followed by the report; nothing renamed over it.
TEST(CliFaults, ProcSelfFdOneWithStdoutInAFileKeepsEverything) {
    const std::string reference = referenceOutput("1");
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? ">>" : ">");
        TempFolder dir;
        const std::string file = dir.file("alles.txt");
        kwtest::writeBytes(file, "vorher\n");
        // O_TRUNC empties the file as > does, so the earlier line is expected back only in the
        // appending round.
        const int fd = ::open(file.c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
        ASSERT_GE(fd, 0);
        struct stat before {};
        ::fstat(fd, &before);
        const ChildEnd end = runCli(dir, {{"-o", "/proc/self/fd/1"}, fd});
        ::close(fd);
        EXPECT_EQ(end.exitCode, 0) << errOf(dir);
        EXPECT_TRUE(kwtest::readBytes(file) == (append ? "vorher\n" : "") + reference);
        struct stat after {};
        ::stat(file.c_str(), &after);
        // A rename would put another inode under the same name.
        EXPECT_EQ(after.st_ino, before.st_ino) << "no file may be renamed over it";
    }
}

TEST(CliFaults, ReportThatCannotBeWrittenIsAnError) {
    TempFolder dir;
    // Writing to this device fails with ENOSPC while opening it succeeds.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const ChildEnd end = runCli(dir, {{"-o", "x.i3d"}, full});
    ::close(full);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(errOf(dir), "Zu wenig Speicherplatz.\nStandardausgabe: " + kw::systemErrorWords(ENOSPC) + "\n");
    // The reference is the file followed by the report, so cutting it at the file's size leaves
    // the file's part to compare. The output must be complete although the report failed.
    EXPECT_TRUE(kwtest::readBytes(dir / "x.i3d") ==
                referenceOutput("x.i3d").substr(0, fs::file_size(dir / "x.i3d")));
}

TEST(CliFaults, OutOfMemoryIsSaidInGermanAndLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer a failed allocation is reported and aborts instead of throwing "
                    "std::bad_alloc, and an address space limit cannot hold its shadow memory";
#endif
    TempFolder dir;
    kwtest::writeBytes(dir / "x.i3d", "older file");
    // A parameter file larger than the memory the tool may use.
    {
        // The inner block closes the stream, so the whole file is on disk before the tool reads
        // it.
        std::ofstream big(dir / "gross.ini", std::ios::binary);
        const std::string line(1023, 'j');
        // 48 * 1024 lines of 1024 bytes make 48 MiB, more than the 40 MiB of address space (40L <<
        // 20) allowed below.
        for (int i = 0; i < 48 * 1024; ++i)
            big << line << '\n';
    }
    const ChildEnd end = runCli(dir, {{"gross.ini", "-o", "x.i3d"}, -1, 40L << 20});
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(errOf(dir), "Zu wenig Arbeitsspeicher.\n");
    // The failure comes before the output is replaced, so the older content has to survive.
    EXPECT_EQ(kwtest::readBytes(dir / "x.i3d"), "older file");
}

} // namespace
