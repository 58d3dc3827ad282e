// Replacing files under faults and odd targets: owners, hard links, FIFOs, pipes, the names
// /proc hands out for open files, signals, abandoned temporary files, full disks.
#include "base/FileWrite.h"

#include "base/Errors.h"
#include "base/TemporaryNames.h"
#include "tests/support/Bounded.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kwtest::TempFolder;

// Gives the code of the kw::IoError that f throws, or -1 when f returns normally. Errno codes are
// positive, so a test that expects ENXIO also fails when nothing was thrown. Exceptions of other
// types pass through.
int ioErrorCode(const std::function<void()> &f) {
    try {
        f();
    } catch (const kw::IoError &e) {
        return e.code();
    }
    return -1;
}

// Follows symbolic links. When stat fails, the test is marked as failed but goes on with a zeroed
// struct.
struct stat statOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Everything in the folder that looks like a temporary file of a replacement.
std::vector<std::string> temporaries(const fs::path &folder) {
    // Wider than the real naming rule: a leading dot and at least eight characters are enough. So
    // ".ziel.i3d.toolong", which a test below plants as a user's file, is counted too.
    std::vector<std::string> out;
    for (const std::string &name : kwtest::folderEntries(folder))
        if (name.size() > 7 && name[0] == '.') out.push_back(name);
    return out;
}

TEST(FileReplacement, KeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs the superuser";
    TempFolder dir;
    const std::string path = dir.file("fremd.i3d");
    kwtest::writeBytes(path, "old");
    // Ids other than the superuser's, so that a new file which merely took its creator's ids would
    // fail the checks below.
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    kw::replaceFileContents(path, "new");
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(kwtest::readBytes(path), "new");
}

// The owner's own file: its group and mode are kept whether or not a new file would get them.
TEST(FileReplacement, AnOwnFileKeepsItsModeWhereANewOneWouldGetAnother) {
    TempFolder dir;
    // Under umask 022 a file created with 0666 gets 0644. Of the three modes, 0600 shows that
    // nothing is opened wider and 0660 that the group's write bit comes back although the umask
    // removes it.
    const mode_t old = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}, mode_t{0660}}) {
        const std::string path = dir.file("eigen.i3d");
        kwtest::writeBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const struct stat before = statOf(path);
        kw::replaceFileContents(path, "new");
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(kwtest::readBytes(path), "new");
    }
    ::umask(old);
}

TEST(FileReplacement, NewFileGetsTheUmaskMode) {
    TempFolder dir;
    // The mode expected below is 0666 without the bits of 027, which is 0640.
    const mode_t old = ::umask(027);
    kw::replaceFileContents(dir.file("neu.i3d"), "x");
    ::umask(old);
    EXPECT_EQ(statOf(dir.file("neu.i3d")).st_mode & 07777, 0640u);
}

TEST(FileReplacement, HardLinkedFileIsReplacedLikeAnyOther) {
    TempFolder dir;
    kwtest::writeBytes(dir / "a.i3d", "old");
    fs::create_hard_link(dir / "a.i3d", dir / "b.i3d");
    // Only the name a.i3d moves to a new inode. b.i3d keeps the old one with the old bytes, so the
    // link count of 2 falls to 1 on both sides.
    kw::replaceFileContents(dir.file("a.i3d"), "new");
    EXPECT_EQ(kwtest::readBytes(dir / "a.i3d"), "new");
    EXPECT_EQ(kwtest::readBytes(dir / "b.i3d"), "old");
    EXPECT_EQ(fs::hard_link_count(dir / "b.i3d"), 1u);
    EXPECT_EQ(fs::hard_link_count(dir / "a.i3d"), 1u);
}

TEST(FileReplacement, FifoWithoutReaderFailsAtOnce) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader unless O_NONBLOCK is set, in which case it
    // fails with ENXIO. The call runs in a bounded child so that a wait cannot hang the whole test
    // program, and the exit code carries the verdict back.
    const kwtest::ChildEnd end = kwtest::runBounded([&] {
        return ioErrorCode([&] { kw::replaceFileContents(dir.file("fifo"), "bytes"); }) == ENXIO ? 0 : 1;
    });
    EXPECT_FALSE(end.timedOut) << "opening a FIFO without a reader must not wait";
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(kw::ioErrorMessage(ENXIO), "E/A-Fehler 6");
}

TEST(FileReplacement, FifoWithReaderGetsEveryByte) {
    TempFolder dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // More than a pipe holds, so that the writer has to wait for the reader.
    std::string bytes;
    // The alphabet repeats every 26 bytes, so pieces that arrive in the wrong order can show as
    // well, where one repeated letter would reveal only a wrong length.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    // Opened before the fork, so the writer is sure to find a reader. O_NONBLOCK lets this open
    // return although nobody has the FIFO open for writing yet.
    const int reader2 = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader2, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            kw::replaceFileContents(fifo, bytes);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    std::string got;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // read gives 0 while no writer has the FIFO open and -1 while the pipe is empty. Both mean
    // "not yet" here, so the loop ends by the byte count or the deadline and not at an end of
    // file, which could be seen before the child has even started.
    while (got.size() < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::read(reader2, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const kwtest::ChildEnd writer = kwtest::waitBounded(pid, std::chrono::milliseconds(10000));
    ::close(reader2);
    EXPECT_EQ(writer.exitCode, 0);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings of 300000 bytes on a
    // failure.
    EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes arrived";
}

TEST(FileReplacement, ReaderThatLeavesGivesBrokenPipeNotDeath) {
    TempFolder dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const kwtest::ChildEnd end = kwtest::runBounded([&] {
        // By default SIGPIPE ends a process that writes to a pipe without readers, and then no
        // EPIPE could be reported. Done in the child, this leaves the signal handling of the test
        // program as it was.
        kw::prepareProcessForFileReplacement();
        // The reader has to be there while the replacement is set up, since a FIFO without one
        // gives ENXIO. It is closed before the first byte is written.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        kw::FileReplacement out(fifo);
        ::close(reader);
        // Only write() runs inside ioErrorCode, so the error has to come from it and not from a
        // later commit.
        const int code = ioErrorCode([&] { out.write(std::string(1 << 20, 'x')); });
        return code == EPIPE ? 0 : 1;
    });
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.signal, 0) << "killed by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(kw::ioErrorMessage(EPIPE), "E/A-Fehler 32");
}

// A name for one of the process's own descriptors is written through that descriptor: what
// was written before stays, what is written after follows, and no file is renamed.
TEST(FileReplacement, OwnDescriptorNamesAreWrittenInPlace) {
    TempFolder dir;
    const std::string file = dir.file("out.txt");
    // "link" is no prefix but a marker: for it the name becomes a symbolic link that points to the
    // /proc name of the descriptor.
    for (const std::string form : {"/proc/self/fd/", "/dev/fd/", "link"}) {
        SCOPED_TRACE(form);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Noted before the replacement, because a rename over the name would bring in another
        // inode.
        const ino_t inode = statOf(file).st_ino;
        ASSERT_EQ(::write(fd, "head|", 5), 5);
        std::string name = form + std::to_string(fd);
        if (form == "link") {
            name = dir.file("link");
            fs::remove(name);
            fs::create_symlink("/proc/self/fd/" + std::to_string(fd), name);
        }
        // The offset of fd stands at 5 after "head|". A fresh open of the file would start at 0,
        // overwrite "head|" with "body|", and leave "body|tail" in the end.
        kw::replaceFileContents(name, "body|");
        ASSERT_EQ(::write(fd, "tail", 4), 4);
        ::close(fd);
        EXPECT_EQ(kwtest::readBytes(file), "head|body|tail");
        EXPECT_EQ(statOf(file).st_ino, inode);
        EXPECT_TRUE(temporaries(dir.path()).empty());
    }
}

TEST(FileReplacement, PipeBehindAProcNameIsWrittenDirectly) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    for (const std::string form : {"/proc/self/fd/", "/dev/fd/"}) {
        // Seven bytes fit into an empty pipe, so one thread can write first and read afterwards.
        kw::replaceFileContents(form + std::to_string(fds[1]), "through");
        char buf[16] = {};
        ASSERT_EQ(::read(fds[0], buf, sizeof buf), 7) << form;
        EXPECT_EQ(std::string(buf, 7), "through") << form;
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

// The parameter is the number of the signal that ends the child.
class KilledReplacement : public ::testing::TestWithParam<int> {};

TEST_P(KilledReplacement, SignalRemovesTheTemporaryFile) {
    const int sig = GetParam();
    TempFolder dir;
    const std::string target = dir.file("ziel.i3d");
    kwtest::writeBytes(target, "old");
    // The child sends one byte through this pipe once its temporary file is there and written to.
    // Without it the signal could arrive before there is anything to remove.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        kw::prepareProcessForFileReplacement();
        // Never committed: the child then sleeps until the signal comes, so the target must still
        // hold "old" at the end.
        kw::FileReplacement out(target);
        out.write(std::string(100000, 'x'));
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own write end, so if the child dies early, read returns 0 and the
    // test fails here instead of waiting for ever.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Shows that there is a file to remove; otherwise the check for an empty list below would
    // prove nothing.
    ASSERT_EQ(temporaries(dir.path()).size(), 1u);
    ::kill(pid, sig);
    const kwtest::ChildEnd end = kwtest::waitBounded(pid, std::chrono::milliseconds(10000));
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.signal, sig) << "the process ends as the signal would end it";
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(kwtest::readBytes(target), "old");
}

// sigabbrev_np gives "TERM" for SIGTERM, so each test's name ends in its signal.
INSTANTIATE_TEST_SUITE_P(Signals, KilledReplacement, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

TEST(FileReplacement, AbandonedTemporariesGoLiveOnesStay) {
    TempFolder dir;
    const std::string target = dir.file("ziel.i3d");
    kwtest::writeBytes(target, "old");
    // A process that dies in the middle of a write, without any chance to clean up.
    const kwtest::ChildEnd dead = kwtest::runBounded([&] {
        // Left on the heap, so that no destructor runs when the lambda returns. A local object
        // would be destroyed there and could tidy up after itself.
        auto *out = new kw::FileReplacement(target);
        out->write("abandoned");
        return 0;
    });
    ASSERT_EQ(dead.exitCode, 0);
    ASSERT_EQ(temporaries(dir.path()).size(), 1u);
    // Not a temporary file by its name, and one of another target: both stay.
    kwtest::writeBytes(dir / ".ziel.i3d.toolong", "mine");
    kwtest::writeBytes(dir / ".anders.i3d.abcdef", "other");

    kw::FileReplacement live(target);
    live.write("live");
    std::vector<std::string> left = temporaries(dir.path());
    // Three files lie there before live is made: the abandoned one and the two planted ones.
    // Without the removal there would now be four.
    EXPECT_EQ(left.size(), 3u) << "the abandoned file is gone, the live one is there";

    // A second replacement of the same target, made while live is still open. Its own temporary
    // file has become the target, so the count stays at three.
    kw::replaceFileContents(target, "second");
    EXPECT_EQ(temporaries(dir.path()).size(), 3u) << "a living replacement's file stays";
    live.commit();
    EXPECT_EQ(kwtest::readBytes(target), "live");
    left = temporaries(dir.path());
    EXPECT_EQ(left, (std::vector<std::string>{".anders.i3d.abcdef", ".ziel.i3d.toolong"}));
}

// A file of the user whose name looks like a temporary file, and a temporary file of a process
// that still lives, stay; only a temporary file of an ended process goes.
TEST(FileReplacement, OnlyTemporariesOfEndedProcessesAreRemoved) {
    TempFolder dir;
    const std::string target = dir.file("k.glb");
    const std::string stem = kw::temporaryStem("k.glb", 200);
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    // Waiting also reaps the child. Until then its id would still belong to a zombie process.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // The first two lack the program's mark. The third has it, with the id of this test's parent,
    // a process that still runs.
    const std::string mine[] = {".k.glb.backup", ".k.glb.aB3xYz",
                                kw::temporaryName(stem, static_cast<unsigned long>(::getppid()), "abcdef")};
    for (const std::string &name : mine)
        kwtest::writeBytes(dir / name, "mine");
    // Stem and suffix are those of the third name above, so the process id alone decides between
    // staying and going.
    const std::string stale = kw::temporaryName(stem, static_cast<unsigned long>(ended), "abcdef");
    kwtest::writeBytes(dir / stale, "stale");

    kw::replaceFileContents(target, "new");
    for (const std::string &name : mine)
        EXPECT_EQ(kwtest::readBytes(dir / name), "mine") << name;
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_EQ(kwtest::readBytes(target), "new");
}

// A full disk: the old file stays, no temporary file is left.
TEST(FileReplacement, FullDiskKeepsTheOldFile) {
    TempFolder dir;
    const std::string mountPoint = dir.file("klein");
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); /dev/full is tested instead";
    // From here on only EXPECT is used, since an ASSERT that failed would return before the umount
    // at the end.
    const std::string target = mountPoint + "/ziel.i3d";
    kwtest::writeBytes(target, "old");
    // 1048576 bytes are sixteen times what the 64k file system holds, so the write fails whatever
    // else lies there.
    const int code = ioErrorCode([&] { kw::replaceFileContents(target, std::string(1 << 20, 'x')); });
    EXPECT_EQ(code, ENOSPC);
    EXPECT_EQ(kwtest::readBytes(target), "old");
    EXPECT_EQ(kwtest::folderEntries(mountPoint), std::vector<std::string>{"ziel.i3d"});
    ::umount(mountPoint.c_str());
}

TEST(FileReplacement, DevFullReportsNoSpace) {
    // /dev/full answers every write with ENOSPC, which needs neither a mount nor special rights.
    const int code = ioErrorCode([] { kw::replaceFileContents("/dev/full", "x"); });
    EXPECT_EQ(code, ENOSPC);
    // This code has words of its own, while ENXIO and EPIPE above are shown by their numbers.
    EXPECT_EQ(kw::ioErrorMessage(code), "Zu wenig Speicherplatz");
}

TEST(FileReplacement, UnflushedReplacementWritesTheSameBytes) {
    TempFolder dir;
    kw::replaceFileContents(dir.file("a"), "same", kw::Durability::ToDisk);
    // Whether bytes have reached the disk cannot be seen from here. What is checked is that both
    // ways give the same content and leave no further file.
    kw::replaceFileContents(dir.file("b"), "same", kw::Durability::Unflushed);
    EXPECT_EQ(kwtest::readBytes(dir / "a"), kwtest::readBytes(dir / "b"));
    EXPECT_EQ(kwtest::folderEntries(dir.path()), (std::vector<std::string>{"a", "b"}));
}

} // namespace
