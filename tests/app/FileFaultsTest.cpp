// The window under file faults: FIFOs never freeze it, a save replaces the file once, a lost
// working folder and running out of memory are said in German.
#include "base/Errors.h"
#include "tests/support/Platform.h"
#include "tests/support/ScriptedPlatform.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>

#ifndef _WIN32
#include "tests/support/Bounded.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kwtest;

namespace {

// Drives the window through load, run, save and close while the file system or memory fails, and
// judges each by the platform's recorded messages, the handler's result or the folder's events.
// Dialog answers are queued on the scripted platform before the click that consumes them. The FIFO
// tests run the window inside runBounded, so a blocking open ends as a timeout instead of hanging
// the suite. The save tests hand their action to eventsDuring, which records how the target file
// changed, and the last test feeds the loader large generated files.
TEST(FileFaults, FifoAsParameterFileIsRefusedAtOnce) {
#ifdef _WIN32
    KW_POSIX_ONLY("FIFOs");
#else
    TempFolder dir;
    const std::string fifo = dir.file("para.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The lambda folds all its checks into 0 or 1, and the outer test reads that verdict as
    // exitCode. A timeout is checked separately because it means something else: the open blocked.
    const ChildEnd end = runBounded([&] {
        Window w(dir.path());
        // The 9 differs from what a load would put there, so finding it afterwards shows that the
        // refusal came before any value was applied.
        w.form.edtBreite.text = "9";
        w.platform.openAnswers.push_back(fifo);
        const bool loaded = w.form.handle([&] { w.form.bbnLoadParaClick(); });
        const bool ok =
            !loaded &&
            w.platform.errors == std::vector<std::string>{"Aus " + fifo + " kann nicht gelesen werden.\n" +
                                                          fifo + ": keine gewöhnliche Datei"} &&
            w.form.edtBreite.text == "9";
        return ok ? 0 : 1;
    });
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
    // none ever does.
    EXPECT_FALSE(end.timedOut) << "the load waited for a writer";
    EXPECT_EQ(end.exitCode, 0);
#endif
}

TEST(FileFaults, FifoAsOutputWithoutReaderIsAnErrorAtOnce) {
#ifdef _WIN32
    KW_POSIX_ONLY("FIFOs");
#else
    TempFolder dir;
    const std::string fifo = dir.file("out.i3d");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ChildEnd end = runBounded([&] {
        Window w(dir.path());
        // Choosing the output only names the file; the run opens it. The first handler's result is
        // not checked, but an error there would lengthen the message list and fail the comparison
        // below.
        w.platform.saveAnswers.push_back(fifo);
        w.form.handle([&] { w.form.bbnSaveClick(); });
        const bool ran = w.form.handle([&] { w.form.bbnGoClick(); });
        // A non-blocking open for writing fails with ENXIO when the FIFO has no reader, so the
        // expected text takes the system's words for that code.
        const std::vector<std::string> expected{"E/A-Fehler 6.\n" + fifo + ": " +
                                                kw::systemErrorWords(ENXIO)};
        return !ran && w.platform.errors == expected ? 0 : 1;
    });
    EXPECT_FALSE(end.timedOut) << "the run waited for a reader";
    EXPECT_EQ(end.exitCode, 0);
#endif
}

// The answer serves twice: as the scripted reply to the question and as the expected result of
// FormCloseQuery.
struct LostFolderCase {
    const char *name;
    bool answer;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const LostFolderCase &c, std::ostream *os) { *os << c.name; }
};
class LostWorkingFolder : public ::testing::TestWithParam<LostFolderCase> {};

// A deleted working folder leaves the platform without a current path: no settings file is
// read at start, and the close asks as for any settings file that cannot be written.
TEST_P(LostWorkingFolder, CloseSaysTheSettingsCannotBeWrittenAndAsks) {
    // A file of that name may already lie in the root, so its presence is compared before and
    // after rather than its absence demanded.
    const bool rootFileBefore = std::filesystem::exists("/Knotenwerk.ini");
    Window w("");
    EXPECT_EQ(w.form.minWinkel, 15);
    EXPECT_TRUE(w.platform.errors.empty());
    w.platform.questionAnswers = {GetParam().answer};
    // Yes closes although the settings are lost, No keeps the window open. The error message comes
    // in both cases.
    EXPECT_EQ(w.form.FormCloseQuery(), GetParam().answer);
    EXPECT_EQ(w.platform.errors,
              std::vector<std::string>{"In Knotenwerk.ini kann nicht geschrieben werden."});
    EXPECT_EQ(w.platform.questions,
              std::vector<std::string>{
                  "Die Einstellungen konnten nicht gespeichert werden. Knotenwerk trotzdem beenden?"});
    EXPECT_EQ(std::filesystem::exists("/Knotenwerk.ini"), rootFileBefore);
}

INSTANTIATE_TEST_SUITE_P(Answers, LostWorkingFolder,
                         ::testing::Values(LostFolderCase{"Yes", true}, LostFolderCase{"No", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FileFaults, OutOfMemoryIsSaidInGerman) {
    TempFolder dir;
    Window w(dir.path());
    // handle turns the exception into a message and returns false; nothing escapes to the test.
    EXPECT_FALSE(w.form.handle([] { throw std::bad_alloc(); }));
    EXPECT_EQ(w.platform.errors, std::vector<std::string>{"Zu wenig Arbeitsspeicher."});
}

#ifndef _WIN32
// What happens to `file` in `folder` while `action` runs: a save that gets its new contents
// by one rename shows exactly one "renamed" and nothing "written" in place.
std::vector<std::string> eventsDuring(const std::string &folder, const std::string &file,
                                      const std::function<void()> &action) {
    // Non-blocking, so that the reading loop ends when the queue is empty instead of waiting for
    // another event.
    const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(in, 0);
    ::inotify_add_watch(in, folder.c_str(), IN_MOVED_TO | IN_MODIFY | IN_CREATE);
    // The watch must exist before the action starts. The kernel queues the events meanwhile, so
    // reading them afterwards needs no second thread.
    action();
    std::vector<std::string> events;
    // The records are read in place through a cast, which needs the buffer aligned for
    // inotify_event.
    alignas(inotify_event) char buf[65536];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) {
        for (char *p = buf; p < buf + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            // The name is padded with null bytes, and building the string from a pointer stops at
            // the first. A length of 0 means the event carries no name.
            const std::string name = e->len ? e->name : "";
            // Events of other names are dropped, such as those of a temporary file that is later
            // renamed onto this one.
            if (name == file)
                events.push_back(e->mask & IN_MOVED_TO ? "renamed"
                                 : e->mask & IN_CREATE ? "created"
                                                       : "written");
            // Records vary in length: the fixed header plus the padded name, which len counts in
            // full.
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(in);
    return events;
}
#endif

TEST(FileFaults, ParameterSaveReplacesTheFileOnce) {
#ifdef _WIN32
    KW_POSIX_ONLY("inotify");
#else
    TempFolder dir;
    Window w(dir.path());
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        // Written before the watch begins, so this write is not among the events. It also replaces
        // the file left by the first pass.
        if (existing) writeBytes(dir.file("p.ini"), "; mine\r\n[Abzweig]\r\nWinkel2=1\r\n");
        const std::vector<std::string> events = eventsDuring(dir.path(), "p.ini", [&] {
            w.platform.saveAnswers.push_back(dir.file("p.ini"));
            // ASSERT_TRUE leaves only this lambda; the comparison of the events still runs after a
            // failed save.
            ASSERT_TRUE(w.form.handle([&] { w.form.bbnSaveParaClick(); }));
        });
        EXPECT_EQ(events, std::vector<std::string>{"renamed"});
    }
    // Only the start is compared: the comment line stays in front and Winkel2 changes from 1 to
    // 120 in its old place, while further keys may follow.
    EXPECT_EQ(readBytes(dir.file("p.ini")).rfind("; mine\r\n[Abzweig]\r\nWinkel2=120\r\n", 0), 0u);
#endif
}

TEST(FileFaults, SettingsCloseReplacesTheFileOnce) {
#ifdef _WIN32
    KW_POSIX_ONLY("inotify");
#else
    TempFolder dir;
    Window w(dir.path());
    // The first close creates the settings file, the second replaces an existing one; both must
    // show the same single rename.
    for (int close = 0; close < 2; ++close) {
        const std::vector<std::string> events =
            eventsDuring(dir.path(), "Knotenwerk.ini", [&] { EXPECT_TRUE(w.form.FormCloseQuery()); });
        EXPECT_EQ(events, std::vector<std::string>{"renamed"}) << "close " << close;
    }
#endif
}

} // namespace

namespace {

// Ten megabytes of junk of several kinds: each loads or ends with one message, quickly.
TEST(FileFaults, TenMegabytesOfJunkLoadOrGiveAMessage) {
    TempFolder dir;
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::uint32_t state = 2024;
    // A linear congruential generator that wraps at 32 bits. Its low bits repeat quickly, so the
    // random byte and the choice of piece are taken from the high ones.
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    const std::vector<std::function<std::string()>> pieces = {
        [&] { return std::string(1, static_cast<char>(next() >> 24)); },
        [&] { return std::string("\n"); },
        [&] { return std::string("[a]\r\n"); },
        [&] { return "Breite" + std::to_string(next() % 13) + "=" + std::to_string(next() % 1000) + "\n"; },
        [&] { return std::string("[Rand_Geo]\nWinkel1=x\n"); },
    };
    for (std::size_t kind = 0; kind < pieces.size(); ++kind) {
        SCOPED_TRACE(kind);
        std::string junk;
        // The top four bits are zero in about one draw of sixteen, and then a piece of any kind is
        // mixed in. The size is tested before each append, so the text ends at or just above
        // 10485760 bytes.
        while (junk.size() < (10u << 20))
            junk += (next() >> 28) == 0 ? pieces[(next() >> 20) % pieces.size()]() : pieces[kind]();
        const std::string path = dir.file("junk" + std::to_string(kind) + ".ini");
        writeBytes(path, junk);
        Window w(dir.path());
        w.platform.openAnswers.push_back(path);
        const bool loaded = w.form.handle([&] { w.form.bbnLoadParaClick(); });
        // Either outcome is accepted, but not a load with a message or a failure without one.
        if (loaded) {
            EXPECT_TRUE(w.platform.errors.empty());
            EXPECT_EQ(w.form.lblParameter.caption, "junk" + std::to_string(kind) + ".ini");
        } else {
            ASSERT_EQ(w.platform.errors.size(), 1u);
            // The final full stop tells a complaint about the contents from a refusal such as the
            // FIFO's, whose last line names the cause without one.
            EXPECT_EQ(w.platform.errors[0].back(), '.');
        }
    }
}

} // namespace
