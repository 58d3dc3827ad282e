// knotenwerk-cli: the window driven without a screen. Start-up without the settings file,
// optionally "Load Parameter" with the file from the command line, the options, "i3d-File"
// and one press of "Go"; the memo goes to stdout, what a message box would show to stderr,
// and after a completed run the notes the window's preview shows, as "Hinweis: " lines.
// Every failure ends with its message on stderr and exit status 1, also one of writing the
// report and running out of memory. A reader of the report that stops early (`| head`) is the
// ordinary end of a pipe: the rest of the report is dropped without a message.
#include "cli/CliPlatform.h"
#include "cli/Console.h"
#include "cli/Messages.h"
#include "cli/Options.h"

#include "app/MainWindow.h"
#include "base/Errors.h"
#include "base/FileWrite.h"

#include <cerrno>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

void printErrors(const kw::CliPlatform &platform) {
    for (const std::string &e : platform.errors)
        std::cerr << e << '\n';
}

int run(int argc, char **argv) {
    kw::prepareConsole();
    const std::vector<std::string> argStrings = kw::commandLineArguments(argc, argv);
    const std::vector<std::string_view> args(argStrings.begin(), argStrings.end());
    const kw::CliCommandLine commandLine = kw::parseCliArguments(args);
    switch (commandLine.action) {
    case kw::CliAction::Help:
        std::cout << kw::cliUsage();
        return 0;
    case kw::CliAction::Version:
        std::cout << kw::cliVersionText();
        return 0;
    case kw::CliAction::UsageError:
        std::cerr << kw::msgBadArgument(commandLine.badArgument) << "\n\n" << kw::cliUsage();
        return 2;
    case kw::CliAction::Run:
        break;
    }
    const kw::CliOptions &opt = commandLine.options;

    kw::CliPlatform platform(kw::userDecimalSeparator());
    kw::MainWindow form(platform);
    form.notesFromPreview = true;
    if (!form.handle([&] { form.FormCreate(false); })) {
        printErrors(platform);
        return 1;
    }

    if (opt.haveParameterFile) {
        platform.openAnswer = opt.parameterFile;
        const bool loaded = form.handle([&] { form.bbnLoadParaClick(); });
        if (platform.refusedName) {
            std::cerr << kw::msgNoParameterFile(*platform.refusedName) << '\n';
            return 1;
        }
        if (!loaded) {
            printErrors(platform);
            return 1;
        }
    }

    form.edtMinPhi.text = opt.minWinkel;
    if (!opt.transformGroups) form.cboTG.setChecked(false);
    if (!opt.splinesFile.empty()) {
        form.cboSplines.setChecked(true);
        form.splinesFileName = opt.splinesFile;
    }
    if (opt.leftHandTraffic) form.cboLinksverkehr.setChecked(true);
    const std::vector<std::string> outputs =
        opt.outputs.empty() ? std::vector<std::string>{kw::CrossingInputs{}.i3dFileName} : opt.outputs;
    platform.saveAnswer = outputs.front();
    form.furtherOutputFiles.assign(outputs.begin() + 1, outputs.end());
    form.handle([&] { form.bbnSaveClick(); });
    form.handle([&] { form.bbnGoClick(); });

    std::string report;
    for (const std::string &line : form.mmoStatus.lines)
        report.append(line).append("\n");
    bool reported = true;
    try {
        kw::writeStandardOutput(report);
    } catch (kw::IoError &e) {
        if (e.code() != EPIPE) {
            reported = false;
            e.nameFile("Standardausgabe");
            platform.errors.push_back(kw::errorBoxText(e));
        }
    }
    for (const std::string &note : form.runNotes)
        std::cerr << kw::msgHint(note) << '\n';
    for (const std::string &w : platform.warnings)
        std::cerr << w << '\n';
    printErrors(platform);
    return reported && platform.warnings.empty() && platform.errors.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    kw::prepareProcessForFileReplacement();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::cerr << kw::kMsgOutOfMemory << ".\n";
        return 1;
    }
}
