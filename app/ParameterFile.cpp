// Parameter sets: the window's inputs written to and read from an INI file of the user's choice.
#include "MainWindow.h"

#include "crossing/Errors.h"

namespace kw {

void TForm1::bbnSaveParaClick() { throw Error("bbnSaveParaClick fehlt noch"); }
void TForm1::bbnLoadParaClick() { throw Error("bbnLoadParaClick fehlt noch"); }

} // namespace kw
