/*
 * Turns the command line into a set of options or an early end, and writes the help text, both
 * from the same constant table. The parser looks each argument up there and lets the entry's
 * `apply` change the options collected so far; an argument that matches no entry can only be the
 * one parameter file. The help text walks the table twice, once for the synopsis and once for the
 * meanings, so a new entry appears in both without further changes.
 */
#include "cli/Options.h"

#include "version/ProjectVersion.h"

#include <algorithm>
#include <array>

namespace kw {

namespace {

constexpr std::string_view kParameterFileName = "PARAMETERDATEI";
constexpr std::string_view kParameterFileMeaning =
    "mit \"Save Parameter\" gespeicherte Parameter (sonst die Startwerte)";

// The defaults the help names are the start-up values a run begins with.
const std::string kOutputMeaning = "Ausgabedatei (Vorgabe: " + CrossingInputs{}.i3dFileName +
                                   "), auch mehrmals: ein Lauf, eine Datei je -o; .glb glTF 2.0, "
                                   ".obj Wavefront OBJ (mit .mtl), sonst i3D";
const std::string kMinWinkelMeaning =
    "Winkel für Unterteilung in Grad (Vorgabe: " + CrossingInputs{}.minWinkel + ")";

// The entries only view kOutputMeaning and kMinWinkelMeaning, so both strings must be defined
// above the table and live as long as it does. A repeated -o adds another output, while a repeated
// option that assigns its value keeps the last one: "--min-winkel 5 --min-winkel 3" leaves 3.
const std::array<CliOption, 7> kOptions = {{
    {"-o", "", "PFAD", kOutputMeaning, CliAction::Run,
     [](CliOptions &o, std::string_view v) { o.outputs.emplace_back(v); }},
    {"", "--min-winkel", "TEXT", kMinWinkelMeaning, CliAction::Run,
     [](CliOptions &o, std::string_view v) { o.minWinkel = v; }},
    {"", "--no-transform-groups", "", "keine TransformGroups an den Abzweigenden", CliAction::Run,
     [](CliOptions &o, std::string_view) { o.transformGroups = false; }},
    {"", "--splines", "PFAD",
     "Splines aller Wege durch die Kreuzung in diese i3D-Datei (sonst wie in der Parameterdatei: "
     "eingeschaltet neben der ersten Ausgabedatei, NAME_splines.i3d)",
     CliAction::Run, [](CliOptions &o, std::string_view v) { o.splinesFile = v; }},
    {"", "--left-hand-traffic", "", "Splines für Linksverkehr", CliAction::Run,
     [](CliOptions &o, std::string_view) { o.leftHandTraffic = true; }},
    {"-h", "--help", "", "diese Hilfe zeigen und beenden", CliAction::Help, nullptr},
    {"", "--version", "", "die Versionsnummer zeigen und beenden", CliAction::Version, nullptr},
}};

// Only a whole spelling matches, so "--min-winkel=5" finds nothing. The tests for empty names keep
// an empty argument from matching an entry that lacks one of its spellings.
const CliOption *findOption(std::string_view arg) {
    const auto it = std::find_if(kOptions.begin(), kOptions.end(), [arg](const CliOption &o) {
        return (!o.shortName.empty() && arg == o.shortName) || (!o.longName.empty() && arg == o.longName);
    });
    return it == kOptions.end() ? nullptr : &*it;
}

// "-h, --help" or "-o PFAD": how the option is written in the help text.
std::string spelling(const CliOption &o) {
    std::string s(o.shortName);
    if (!o.shortName.empty() && !o.longName.empty()) s += ", ";
    s += o.longName;
    if (!o.valueName.empty()) s += " " + std::string(o.valueName);
    return s;
}

std::string synopsisItem(const CliOption &o) {
    std::string s = "[" + std::string(o.shortName.empty() ? o.longName : o.shortName);
    if (!o.valueName.empty()) s += " " + std::string(o.valueName);
    return s + "]";
}

// Pads the left part to column 25, or by two blanks if it is longer. "--no-transform-groups" has
// 21 characters, which with the indent and two blanks makes exactly 25.
void appendLine(std::string &text, std::string_view left, std::string_view meaning) {
    constexpr std::size_t kMeaningColumn = 25;
    std::string line = "  " + std::string(left);
    line.resize(std::max(kMeaningColumn, line.size() + 2), ' ');
    text += line + std::string(meaning) + "\n";
}

} // namespace

std::span<const CliOption> cliOptionTable() {
    return kOptions;
}

CliCommandLine parseCliArguments(std::span<const std::string_view> args) {
    CliCommandLine r;
    const auto fail = [&r](std::string_view arg) {
        r.action = CliAction::UsageError;
        r.badArgument = arg;
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (const CliOption *o = findOption(a)) {
            // Help and Version win over whatever follows, even a wrong argument, but not over one
            // before them: "--help --x" shows the help, "--x --help" is a usage error.
            if (o->action != CliAction::Run) {
                r.action = o->action;
                return r;
            }
            if (o->valueName.empty()) {
                o->apply(r.options, {});
            } else if (i + 1 < args.size()) {
                // The next argument is the value whatever it looks like, so "-o -h" names an
                // output "-h". Advancing `i` keeps it from being read again as an option.
                o->apply(r.options, args[++i]);
            } else {
                return fail(a);
            }
        } else if (!a.empty() && a[0] != '-' && !r.options.haveParameterFile) {
            // Reached only by a non-empty argument without a leading dash, and only once; an empty
            // one, a lone "-" or a second name falls through to the usage error.
            r.options.parameterFile = a;
            r.options.haveParameterFile = true;
        } else {
            return fail(a);
        }
    }
    return r;
}

std::string cliUsage() {
    std::string text = "Aufruf: knotenwerk-cli [" + std::string(kParameterFileName) + "]";
    std::string ending;
    for (const CliOption &o : kOptions) {
        // Options of a run go into the first synopsis line; the others are gathered for the
        // second, as "--help | --version".
        if (o.action == CliAction::Run)
            text += " " + synopsisItem(o);
        else
            ending +=
                (ending.empty() ? "" : " | ") + std::string(o.longName.empty() ? o.shortName : o.longName);
    }
    text += "\n       knotenwerk-cli " + ending + "\n";
    text += "\nErzeugt eine Kreuzung als i3D-Datei, wie \"Go\" im Fenster.\n";
    appendLine(text, kParameterFileName, kParameterFileMeaning);
    for (const CliOption &o : kOptions)
        appendLine(text, spelling(o), o.meaning);
    text += "\nRückgabewert: 0 ohne Fehler, 1 nach einem Fehler oder einer Warnung, 2 bei falschem Aufruf.\n";
    return text;
}

std::string cliVersionText() {
    return std::string("knotenwerk-cli ") + kProjectVersion + "\n" + kLicenceNotice;
}

} // namespace kw
