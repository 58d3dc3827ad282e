// The window's command line: --help and --version (with the licence) answer without a display, a wrong call
// ends with status 2 and the help on stderr before any window opens.
#include "tests/support/Files.h"
#include "tests/support/VersionNotice.h"
#include "version/ProjectVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

using namespace kwtest;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the built window with `env` (assignments for env(1)) and `args` in a scratch folder.
Outcome runWindow(const std::string &env, const std::string &args) {
    TempFolder dir;
    const std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
    const std::string cmd = "cd '" + dir.path().string() + "' && env " + env + " '" + KW_BUILD_DIR +
                            "/knotenwerk' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readBytes(out);
    r.err = readBytes(err);
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"err", "out"})) << "no settings file";
    return r;
}

const std::string kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

// "-hv" is answered only once the application exists, which needs a platform.
TEST(WindowCommandLine, VersionWithTheLicenceWithoutADisplay) {
    struct Case {
        std::string env;
        const char *args;
    } const cases[] = {
        {kNoDisplay, "--version"},
        {kNoDisplay, "-v"},
        {"-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen", "-hv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = runWindow(c.env, c.args);
        EXPECT_EQ(o.status, 0);
        expectVersionWithLicence(o.out, std::string("knotenwerk ") + KW_PROJECT_VERSION);
        EXPECT_EQ(std::string(kw::kProjectVersion), KW_PROJECT_VERSION);
    }
}

TEST(WindowCommandLine, HelpWithoutADisplayInGerman) {
    for (const char *arg : {"--help", "-h"}) {
        SCOPED_TRACE(arg);
        const Outcome o = runWindow(kNoDisplay, arg);
        EXPECT_EQ(o.status, 0);
        EXPECT_NE(o.out.find("Aufruf: "), std::string::npos) << o.out;
        for (const char *line : {"-h, --help", "-v, --version", "--help-all", "Zeigt diese Hilfe."})
            EXPECT_NE(o.out.find(line), std::string::npos) << line;
        EXPECT_EQ(o.out.find("Usage"), std::string::npos);
    }
}

TEST(WindowCommandLine, WrongCallsExitTwoWithTheHelpOnStderr) {
    struct Case {
        const char *args, *message;
    } const cases[] = {
        {"--bogus", "Unbekannte Option 'bogus'."},
        {"datei.ini", "Unbekanntes Argument 'datei.ini'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = runWindow("QT_QPA_PLATFORM=offscreen", c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(std::string(c.message) + "\n\nAufruf: "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("-v, --version"), std::string::npos);
    }
}

} // namespace
