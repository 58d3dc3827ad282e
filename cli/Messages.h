// The German messages of knotenwerk-cli, in one place (its help text is made from the option
// table, cli/Options.cpp).
#pragma once

#include <string>

namespace kw {

// Followed by a blank line and the help text.
inline std::string msgBadArgument(const std::string &argument) {
    return "Unbekanntes oder unvollständiges Argument: " + argument;
}
inline std::string msgNoParameterFile(const std::string &name) {
    return "Die Parameterdatei " + name + " gibt es nicht.";
}

// A note of a run that went through (a connector that could not be built).
inline std::string msgHint(const std::string &note) {
    return "Hinweis: " + note;
}

} // namespace kw
