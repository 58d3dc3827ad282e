// knotenwerk-cli's files as one set, seen from outside: a run killed at any flush or runs
// started at the same time never leave an OBJ file beside another run's material library; the
// preview's notes reach stderr; a reader of the report that stops early is no error.
#include "base/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kwtest::readBytes;
using kwtest::TempFolder;

const std::string kCli = std::string(KW_BUILD_DIR) + "/knotenwerk-cli";

std::string parametersWithTexture(const std::string &texture) {
    return "[Fahrbahn_Textur]\r\nFileName=" + texture + "\r\n[Rand]\r\nenabled=0\r\n";
}

// The material the OBJ file uses and the one its library defines.
void expectOneSet(const TempFolder &dir) {
    const std::string obj = readBytes(dir / "k.obj"), mtl = readBytes(dir / "k.mtl");
    const auto after = [](const std::string &text, const std::string &word) {
        const std::size_t at = text.find("\n" + word);
        return at == std::string::npos
                   ? std::string("<fehlt>")
                   : text.substr(at + word.size() + 1, text.find('\n', at + 1) - at - word.size() - 1);
    };
    EXPECT_EQ(after(obj, "usemtl "), after(mtl, "newmtl ")) << "k.obj and k.mtl come from different runs";
}

bool haveStrace() {
    return ::access("/usr/bin/strace", X_OK) == 0;
}

// Killed at its first, second, ... flush: the older set or the new one, never half of each.
TEST(CliRunFiles, AKilledRunLeavesOneWholeSet) {
    if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
    for (int when = 1; when <= 4; ++when) {
        SCOPED_TRACE("killed at flush " + std::to_string(when));
        TempFolder dir;
        kwtest::writeBytes(dir / "alt.ini", parametersWithTexture("alt.dds"));
        kwtest::writeBytes(dir / "neu.ini", parametersWithTexture("neu.dds"));
        ASSERT_EQ(kwtest::runProgram(kCli, {"alt.ini", "-o", "k.obj"}, dir.path()).status, 0);
        const kwtest::ProgramOutcome killed = kwtest::runProgram(
            "/usr/bin/strace",
            {"-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
             "inject=fsync:signal=TERM:when=" + std::to_string(when), kCli, "neu.ini", "-o", "k.obj"},
            dir.path());
        static_cast<void>(killed);
        expectOneSet(dir);
        EXPECT_EQ(kwtest::folderEntries(dir.path()),
                  (std::vector<std::string>{"alt.ini", "k.mtl", "k.obj", "neu.ini"}))
            << "no temporary or lock file is left";
    }
}

// The splines file is one of the set: a flush that fails for any of its four temporaries (the
// mesh file, the material library, the OBJ file, the splines) replaces none of the older files.
TEST(CliRunFiles, AFailedFlushWithTheSplinesOnReplacesNothing) {
    if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
    const std::vector<std::string> older{"alt.ini", "k.i3d", "k.mtl", "k.obj", "neu.ini", "s.i3d"};
    for (int when = 1; when <= 4; ++when) {
        SCOPED_TRACE("flush " + std::to_string(when) + " fails");
        TempFolder dir;
        kwtest::writeBytes(dir / "alt.ini", parametersWithTexture("alt.dds"));
        kwtest::writeBytes(dir / "neu.ini", parametersWithTexture("neu.dds"));
        ASSERT_EQ(kwtest::runProgram(kCli, {"alt.ini", "-o", "k.i3d", "-o", "k.obj", "--splines", "s.i3d"},
                                     dir.path())
                      .status,
                  0);
        std::vector<std::string> before;
        for (const std::string &n : older)
            before.push_back(readBytes(dir / n));
        const kwtest::ProgramOutcome failed =
            kwtest::runProgram("/usr/bin/strace",
                               {"-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                "inject=fsync:error=EIO:when=" + std::to_string(when), kCli, "neu.ini", "-o",
                                "k.i3d", "-o", "k.obj", "--splines", "s.i3d"},
                               dir.path());
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err.substr(0, failed.err.find('\n')), kw::ioErrorMessage(EIO) + ".") << failed.err;
        EXPECT_EQ(kwtest::folderEntries(dir.path()), older) << "no temporary or lock file is left";
        for (std::size_t i = 0; i < older.size(); ++i)
            EXPECT_EQ(readBytes(dir / older[i]), before[i]) << older[i];
    }
}

// Runs writing the same outputs at the same time take turns.
TEST(CliRunFiles, RunsAtTheSameTimeLeaveOneWholeSet) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder dir;
        std::vector<pid_t> runs;
        for (int i = 0; i < 12; ++i) {
            const std::string ini = "p" + std::to_string(i) + ".ini";
            kwtest::writeBytes(dir / ini, parametersWithTexture("t" + std::to_string(i) + ".dds"));
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::execl(kCli.c_str(), kCli.c_str(), ini.c_str(), "-o", "k.obj", "-o", "k.glb", nullptr);
                ::_exit(127);
            }
            runs.push_back(pid);
        }
        for (const pid_t pid : runs) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        expectOneSet(dir);
    }
}

// A crossing whose road turns over is written as always; stderr says what the preview says.
TEST(CliRunFiles, ThePreviewsNotesGoToStderr) {
    TempFolder dir;
    const kwtest::ProgramOutcome normal = kwtest::runProgram(kCli, {"-o", "k.i3d"}, dir.path());
    EXPECT_EQ(normal.err, "") << "nothing to remark on the start-up crossing";
    kwtest::writeBytes(dir / "negativ.ini", "[Fahrbahn_Geo]\r\nBreite=-7\r\n");
    const kwtest::ProgramOutcome o = kwtest::runProgram(kCli, {"negativ.ini", "-o", "n.i3d"}, dir.path());
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(o.out.empty());
    EXPECT_EQ(
        o.err,
        "Hinweis: Fahrbahn an Abzweig 1 zeigt nach unten (9 Dreiecke): die Fahrbahnbreite ist negativ\n"
        "Hinweis: Fahrbahn an Abzweig 2 zeigt nach unten (11 Dreiecke): die Fahrbahnbreite ist negativ\n"
        "Hinweis: Fahrbahn an Abzweig 3 zeigt nach unten (9 Dreiecke): die Fahrbahnbreite ist negativ\n");
}

// `knotenwerk-cli ... | head -c0`: the reader has gone before the report is written.
TEST(CliRunFiles, AReaderOfTheReportThatStopsEarlyIsNoError) {
    TempFolder dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::string err = dir.file("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        ::dup2(fds[1], 1);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(e, 2);
        ::execl(kCli.c_str(), kCli.c_str(), "-o", "k.i3d", nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(err), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "k.i3d"));
}

} // namespace
