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

} // namespace kw
