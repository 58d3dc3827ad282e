// The command line of knotenwerk-cli. One table lists every option; the parser accepts exactly
// the options in it and the help text names exactly those, so the two cannot drift apart.
#pragma once

#include "crossing/CrossingParameters.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// What a run of the tool uses from its command line.
struct CliOptions {
    std::string parameterFile;
    bool haveParameterFile = false;
    std::vector<std::string> outputs; // one file per -o; none: the start-up file name
    std::string minWinkel = CrossingInputs{}.minWinkel;
    bool transformGroups = true;
    std::string splinesFile; // --splines: the splines on, into this file
    bool leftHandTraffic = false;
};

enum class CliAction { Run, Help, Version, UsageError };

// One option: its spellings (either may be empty), the name of its value (empty for a switch),
// its meaning for the help text, and what it does. An option with action Run changes the
// options through `apply`; Help and Version end the parsing.
struct CliOption {
    std::string_view shortName;
    std::string_view longName;
    std::string_view valueName;
    std::string_view meaning;
    CliAction action = CliAction::Run;
    void (*apply)(CliOptions &, std::string_view value) = nullptr;
};

// Every option the tool accepts, in the order the help text lists them.
std::span<const CliOption> cliOptionTable();

struct CliCommandLine {
    CliAction action = CliAction::Run;
    CliOptions options;
    std::string badArgument; // the argument that made a UsageError
};

// Reads the arguments after the program name, left to right. An argument that is no option of
// the table, an option without its value, or a second parameter file is a usage error.
CliCommandLine parseCliArguments(std::span<const std::string_view> args);

// The help text: the synopsis, then every option of the table with its meaning.
std::string cliUsage();

// What --version prints: "knotenwerk-cli <project version>", then the copyright and licence notice.
std::string cliVersionText();

} // namespace kw
