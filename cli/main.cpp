// knotenwerk-cli: the window's start-up state, the options, one press of "Go".
#include "crossing/Errors.h"
#include "crossing/GenerationRun.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char *kUsage =
    "Aufruf: knotenwerk-cli [PARAMETERDATEI] [-o PFAD] [--min-winkel TEXT] [--no-transform-groups]\n"
    "\n"
    "Erzeugt eine Kreuzung als i3D-Datei, wie \"Go\" im Fenster.\n"
    "  -o PFAD                Ausgabedatei (Vorgabe: test.i3d)\n"
    "  --min-winkel TEXT      Winkel für Unterteilung in Grad (Vorgabe: 15)\n"
    "  --no-transform-groups  keine TransformGroups an den Abzweigenden\n"
    "  --help                 diese Hilfe\n";

char userDecimalSeparator() {
    std::setlocale(LC_ALL, "");
    const std::lconv *lc = std::localeconv();
    const char d = lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
    std::setlocale(LC_ALL, "C");
    return d == ',' ? ',' : '.';
}

} // namespace

int main(int argc, char **argv) {
    kw::CrossingInputs in;
    std::string parameterFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if ((a == "-o" || a == "--min-winkel") && i + 1 < argc) {
            (a == "-o" ? in.i3dFileName : in.minWinkel) = argv[++i];
        } else if (a == "--no-transform-groups") {
            in.TransformGroups = false;
        } else if (!a.empty() && a[0] != '-' && parameterFile.empty()) {
            parameterFile = a;
        } else {
            std::cerr << "Unbekanntes oder unvollständiges Argument: " << a << "\n\n" << kUsage;
            return 2;
        }
    }
    if (!parameterFile.empty()) {
        std::cerr << "Parameterdateien werden noch nicht unterstützt.\n\n" << kUsage;
        return 2;
    }
    in.decimalSeparator = userDecimalSeparator();

    kw::RunLog log;
    int status = 0;
    std::string problem;
    try {
        if (kw::GenerationRun(in, log) == kw::RunEnd::AngleSumTooLarge) {
            problem = kw::kMsgAngleSum;
            status = 1;
        }
    } catch (const kw::Error &e) {
        problem = std::string(e.what()) + ".";
        status = 1;
    }
    for (const std::string &line : log.lines)
        std::cout << line << '\n';
    std::cout.flush();
    if (!problem.empty())
        std::cerr << problem << '\n';
    return status;
}
