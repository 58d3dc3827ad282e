/*
 * Fetches the command line as UTF-8 arguments and sets up the output streams, with one version of
 * each function for Windows and one for other systems.
 */
#include "cli/Console.h"

#ifdef _WIN32
#include "base/Paths.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace kw {

#ifdef _WIN32
std::vector<std::string> commandLineArguments(int, char **) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 1; i < count; ++i)
        args.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    return args;
}

void prepareConsole() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}
#else
std::vector<std::string> commandLineArguments(int argc, char **argv) {
    // With argc 0 both ends of the range are argv, which gives an empty list.
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

void prepareConsole() {}
#endif

} // namespace kw
