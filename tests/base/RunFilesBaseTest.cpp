// What every file of a run rests on, the same on every system: the names of temporary files,
// text files with a byte order mark, and messages that name the file and the cause.
#include "base/Errors.h"
#include "base/FileWrite.h"
#include "base/Numbers.h"
#include "base/TemporaryNames.h"
#include "base/Text.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;

TEST(TemporaryNames, CarryTheMarkAndTheProcessThatMadeThem) {
    const std::string stem = kw::temporaryStem("k.glb", 200);
    EXPECT_EQ(stem, ".k.glb.");
    const std::string name = kw::temporaryName(stem, 4711, kw::temporarySuffix(99));
    // rfind with position 0 tests the beginning only: a result of 0 means that the name starts
    // with this text.
    EXPECT_EQ(name.rfind(".k.glb.knotenwerk-4711-", 0), 0u) << name;
    EXPECT_EQ(kw::temporaryOwner(name, stem), 4711ul);
    // A name too long to repeat: the mark alone.
    EXPECT_EQ(kw::temporaryStem(std::string(201, 'n'), 200), ".");
}

// The entries break the pattern in different ways: no mark, a suffix of five or seven characters
// instead of six, an empty process id, one with leading zeros or a letter, a dot in the suffix,
// another target, no leading dot.
TEST(TemporaryNames, NamesShapedLikeTheOldTemporariesAreTheUsers) {
    const std::string stem = kw::temporaryStem("k.glb", 200);
    for (const std::string &entry :
         {".k.glb.backup"s, ".k.glb.aB3xYz"s, ".k.glb.knotenwerk-12-abcde"s, ".k.glb.knotenwerk-12-abcdefg"s,
          ".k.glb.knotenwerk--abcdef"s, ".k.glb.knotenwerk-0012-abcdef"s, ".k.glb.knotenwerk-1x2-abcdef"s,
          ".k.glb.knotenwerk-12-abc.ef"s, ".k.obj.knotenwerk-12-abcdef"s, "k.glb.knotenwerk-12-abcdef"s}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(kw::temporaryOwner(entry, stem));
    }
}

// The lock beside a set's files, held as another run holds it while it renames its set.
class HeldLock {
  public:
    explicit HeldLock(const std::filesystem::path &path) {
#ifdef _WIN32
        // All sharing is allowed, so that another opener gets its handle and then waits at the
        // lock instead of failing with a sharing violation. FILE_FLAG_DELETE_ON_CLOSE needs the
        // DELETE access.
        h_ = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Offset 0 together with the largest length covers the whole file, even while it is empty.
        OVERLAPPED whole{};
        held_ = h_ != INVALID_HANDLE_VALUE &&
                LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
#else
        path_ = path.string();
        // An flock belongs to the open file and not to the process. A second open of the same path
        // therefore waits even within this process, which lets a thread of the test stand for
        // another run.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT, 0666);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
#endif
    }
    // A constructor cannot use ASSERT, so the test asks here before it relies on the lock.
    bool held() const {
        return held_;
    }
    // As a run lets go: the name goes with the lock.
    void release() {
#ifdef _WIN32
        // Closing does both: the lock ends with the handle, and the delete-on-close flag removes
        // the name.
        CloseHandle(h_);
#else
        ::unlink(path_.c_str());
        ::close(fd_);
#endif
    }

  private:
#ifdef _WIN32
    HANDLE h_ = INVALID_HANDLE_VALUE;
#else
    std::string path_;
    int fd_ = -1;
#endif
    bool held_ = false;
};

// "new mtl" and "new obj" replaced as one set, on another thread.
std::future<void> commitInTheBackground(const std::string &mtl, const std::string &obj) {
    // launch::async forces a thread of its own. With the default policy the work could be deferred
    // until get(), and wait_for would report neither timeout nor ready. The names are copied into
    // the lambda, so the thread does not depend on the caller's strings.
    return std::async(std::launch::async, [mtl, obj] {
        kw::FileReplacement m(mtl), o(obj);
        m.write("new mtl");
        o.write("new obj");
        // Both files are completely written before the set is handed over. The set holds pointers
        // only; the two objects stay with the lambda and outlive the call.
        kw::FileReplacement *set[] = {&m, &o};
        kw::FileReplacement::commitTogether(set);
    });
}

// Two sets replaced at the same time never mix: a set's renames wait for the lock beside the
// outputs, and the lock file goes again.
TEST(FileReplacement, ASetWaitsForTheLockBesideItsFiles) {
    kwtest::TempFolder dir;
    const std::string obj = dir.file("k.obj"), mtl = dir.file("k.mtl");
    kwtest::writeBytes(obj, "old obj");
    kwtest::writeBytes(mtl, "old mtl");
    // Taken before the thread starts, or the set could be renamed before anything holds it back.
    HeldLock lock(dir / kw::kOutputLockName);
    ASSERT_TRUE(lock.held());

    auto committed = commitInTheBackground(mtl, obj);
    // Running into the timeout is the success here: the commit is still waiting, and the checks
    // after it show that neither file has been replaced yet.
    EXPECT_EQ(committed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(kwtest::readBytes(obj), "old obj");
    EXPECT_EQ(kwtest::readBytes(mtl), "old mtl");
    lock.release();
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Ready only says that the thread has finished; get() rethrows what it may have thrown.
    committed.get();
    EXPECT_EQ(kwtest::readBytes(obj), "new obj");
    EXPECT_EQ(kwtest::readBytes(mtl), "new mtl");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), (std::vector<std::string>{"k.mtl", "k.obj"}));
}

// A set whose files name their folder in two ways takes the folder's lock once: it does not
// wait for itself.
TEST(FileReplacement, ASetNamingItsFolderTwoWaysLocksItOnce) {
    kwtest::TempFolder dir;
    const std::string obj = dir.file("k.obj");
    // Spelled differently, but the same folder as that of k.obj. Locking once for each spelling
    // would open the lock file twice, and the second lock would wait for the first for ever.
    const std::string mtl = dir.file("./k.mtl");
    auto committed = commitInTheBackground(mtl, obj);
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    committed.get();
    EXPECT_EQ(kwtest::readBytes(obj), "new obj");
    EXPECT_EQ(kwtest::readBytes(dir.file("k.mtl")), "new mtl");
    EXPECT_EQ(kwtest::folderEntries(dir.path()), (std::vector<std::string>{"k.mtl", "k.obj"}));
}

TEST(FileText, ByteOrderMarksAreReadAsTheirText) {
    struct Case {
        const char *what;
        std::string bytes, latin1;
    };
    // Literals with a NUL inside need the s suffix, or the string would end at the first NUL.
    // "\xDF" is cut off from "e.dds" because a hex escape also swallows a following e.
    const Case cases[] = {
        {"no mark", "[Fahrbahn_Geo]\r\nBreite=12\r\n", "[Fahrbahn_Geo]\r\nBreite=12\r\n"},
        {"no mark, ISO-8859-1 stays",
         "FileName=Stra\xDF"
         "e.dds",
         "FileName=Stra\xDF"
         "e.dds"},
        {"UTF-8", "\xEF\xBB\xBF[Fahrbahn_Geo]\r\nBreite=12\r\n", "[Fahrbahn_Geo]\r\nBreite=12\r\n"},
        {"UTF-8 beyond ASCII",
         "\xEF\xBB\xBFStra\xC3\x9F"
         "e \xE2\x82\xAC",
         "Stra\xDF"
         "e ?"},
        {"UTF-16 LE", "\xFF\xFE[\0A\0]\0\r\0\n\0"s, "[A]\r\n"},
        {"UTF-16 BE", "\xFE\xFF\0[\0A\0]\0\r\0\n"s, "[A]\r\n"},
        {"UTF-16 LE beyond Latin-1", "\xFF\xFE\xDF\0\xAC\x20=\0"s, "\xDF?="},
        {"UTF-16 LE pair and lone surrogate", "\xFF\xFE\x3D\xD8\x00\xDE\x00\xDCx\0"s, "??x"},
        {"UTF-16 odd last byte", "\xFF\xFEx\0y"s, "x?"},
        {"only the mark", "\xFF\xFE", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kw::latin1FromFileBytes(c.bytes), c.latin1);
    }
}

TEST(ErrorMessages, AFileErrorKeepsItsMessageAndNamesFileAndCause) {
    kw::IoError e(ENXIO);
    EXPECT_STREQ(e.what(), "E/A-Fehler 6");
    // Naming the file fills detail() only; what() keeps its short message.
    e.nameFile("/tmp/x/out.glb");
    EXPECT_EQ(e.detail(), "/tmp/x/out.glb: " + kw::systemErrorWords(ENXIO));
    EXPECT_FALSE(kw::systemErrorWords(ENXIO).empty());
    // The innermost name stays.
    e.nameFile("other");
    EXPECT_EQ(kw::errorBoxText(e), "E/A-Fehler 6.\n/tmp/x/out.glb: " + kw::systemErrorWords(ENXIO));

    // Code 0 stands for a write that came up short. It has no system words, so the second line is
    // the bare name without a colon.
    kw::IoError shortWrite(0);
    shortWrite.nameFile("k.obj");
    EXPECT_EQ(kw::errorBoxText(shortWrite), "Zu wenig Speicherplatz.\nk.obj");
    EXPECT_EQ(kw::errorBoxText(kw::Error(kw::kMsgDivByZero)), "Gleitkommadivision durch Null.");
}

TEST(ErrorMessages, AWindowsCodeWithoutAMessageOfItsOwnIsStillNamed) {
    // The number 66 is kept in the message, and cause() must still find some words for it on every
    // system.
    kw::IoError e = kw::windowsIoError(66);
    EXPECT_STREQ(e.what(), "E/A-Fehler 66");
    EXPECT_FALSE(e.cause().empty());
    e.nameFile("nul.glb");
    EXPECT_EQ(e.detail().rfind("nul.glb: ", 0), 0u);
}

TEST(ErrorMessages, AReplacementThatCannotStartNamesTheFile) {
    kwtest::TempFolder dir;
    const std::string target = (dir / "fehlt" / "x.obj").string();
    try {
        // The folder "fehlt" is never created, so the constructor itself has to throw. The test
        // never calls nameFile, so the name in detail() was put there on the way.
        kw::FileReplacement file(target);
        FAIL() << "a missing folder was written to";
    } catch (const kw::IoError &e) {
        EXPECT_STREQ(e.what(), "Datei nicht gefunden");
        EXPECT_EQ(e.detail(), target + ": " + e.cause());
        EXPECT_FALSE(e.cause().empty());
    }
}

TEST(ErrorMessages, ANulInAnUnreadableNumberIsShownNotCutOff) {
    try {
        // The s suffix keeps all three characters. Shown as it is, the NUL would end the C string
        // of what() right after the 8.
        kw::StrToFloatLocal("8\0x"s, '.');
        FAIL() << "read as a number";
    } catch (const kw::Error &e) {
        EXPECT_STREQ(e.what(), "'8\u2400x' ist kein gültiger Gleitkommawert");
    }
    EXPECT_EQ(kw::visibleNuls("a\0b\0"s), "a\u2400b\u2400");
}

} // namespace
