// The window's command line: --help and --version through QCommandLineParser, in German, plus
// the options Qt itself reads (-platform, -style, ...). The window takes no file or other
// argument; anything else is a wrong call: a message and the help on stderr, exit status 2.
#pragma once

#include <optional>

class QCoreApplication;

namespace kw {

// Name, version and desktop file name of the application, for Qt and its parser.
void identifyApplication();

// Answers a call with -h/--help or -v/--version before the window's application exists, so that
// it needs no display, and ends the program. Returns only when neither was asked for.
void answerHelpOrVersionWithoutScreen(int &argc, char **argv);

// Checks what is left of the command line once QApplication took its own options. Returns the
// exit status when the program must end (a wrong call: 2), nothing when the window may open.
std::optional<int> checkCommandLine(QCoreApplication &app);

} // namespace kw
