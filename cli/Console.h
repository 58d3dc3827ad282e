// The batch tool's command line and console, the same on every system: arguments as UTF-8
// text, and standard output and error taking the program's bytes unchanged.
#pragma once

#include <string>
#include <vector>

namespace kw {

// The arguments after the program's name as UTF-8. On Windows they are taken from the
// UTF-16 command line, so that any file name survives; elsewhere they are argv itself.
std::vector<std::string> commandLineArguments(int argc, char **argv);

// On Windows: standard output and error in binary mode (a line ends in LF, as on Linux, and
// a redirected report has the same bytes), and a console shows UTF-8 ("Länge") readably.
// Nothing to do elsewhere.
void prepareConsole();

} // namespace kw
