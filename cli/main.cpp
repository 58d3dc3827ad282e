// knotenwerk-cli: the window driven without a screen. Start-up without the settings file,
// optionally "Load Parameter" with the file from the command line, the options, "i3d-File"
// and one press of "Go"; the memo goes to stdout, what a message box would show to stderr.
#include "cli/CliPlatform.h"
#include "cli/Console.h"

#include "app/MainWindow.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kUsage =
    "Aufruf: knotenwerk-cli [PARAMETERDATEI] [-o PFAD] [--min-winkel TEXT] [--no-transform-groups]\n"
    "\n"
    "Erzeugt eine Kreuzung als i3D-Datei, wie \"Go\" im Fenster.\n"
    "  PARAMETERDATEI         mit \"Save Parameter\" gespeicherte Parameter (sonst die Startwerte)\n"
    "  -o PFAD                Ausgabedatei (Vorgabe: test.i3d)\n"
    "  --min-winkel TEXT      Winkel für Unterteilung in Grad (Vorgabe: 15)\n"
    "  --no-transform-groups  keine TransformGroups an den Abzweigenden\n"
    "  --help                 diese Hilfe\n";

struct Options {
    std::string parameterFile;
    std::string output = "test.i3d";
    std::string minWinkel = "15";
    bool transformGroups = true;
};

void printErrors(const kw::CliPlatform &platform) {
    for (const std::string &e : platform.errors)
        std::cerr << e << '\n';
}

} // namespace

int main(int argc, char **argv) {
    kw::prepareConsole();
    const std::vector<std::string> args = kw::commandLineArguments(argc, argv);
    Options opt;
    bool haveParameterFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if ((a == "-o" || a == "--min-winkel") && i + 1 < args.size()) {
            (a == "-o" ? opt.output : opt.minWinkel) = args[++i];
        } else if (a == "--no-transform-groups") {
            opt.transformGroups = false;
        } else if (!a.empty() && a[0] != '-' && !haveParameterFile) {
            opt.parameterFile = a;
            haveParameterFile = true;
        } else {
            std::cerr << "Unbekanntes oder unvollständiges Argument: " << a << "\n\n" << kUsage;
            return 2;
        }
    }

    kw::CliPlatform platform(kw::userDecimalSeparator());
    kw::TForm1 form(platform);
    if (!form.handle([&] { form.FormCreate(false); })) {
        printErrors(platform);
        return 1;
    }

    if (haveParameterFile) {
        platform.openAnswer = opt.parameterFile;
        const bool loaded = form.handle([&] { form.bbnLoadParaClick(); });
        if (platform.refusedName) {
            std::cerr << "Die Parameterdatei " << *platform.refusedName << " gibt es nicht.\n";
            return 1;
        }
        if (!loaded) {
            printErrors(platform);
            return 1;
        }
    }

    form.edtMinPhi.text = opt.minWinkel;
    if (!opt.transformGroups)
        form.cboTG.setChecked(false);
    platform.saveAnswer = opt.output;
    form.handle([&] { form.bbnSaveClick(); });
    form.handle([&] { form.bbnGoClick(); });

    for (const std::string &line : form.mmoStatus.lines)
        std::cout << line << '\n';
    std::cout.flush();
    for (const std::string &w : platform.warnings)
        std::cerr << w << '\n';
    printErrors(platform);
    return platform.warnings.empty() && platform.errors.empty() ? 0 : 1;
}
