// The pictures of the window's buttons, drawn with QPainter on a 16 x 16 grid. QIcon derives
// the greyed picture of a disabled button from them.
#pragma once

#include <QIcon>

namespace kw::icons {

QIcon saveToDisk();   // "i3d-File": a document, a red arrow into a disk
QIcon runFilm();      // "Go": a running figure on a film strip
QIcon openFolder();   // the texture buttons
QIcon plus();         // add a verge segment
QIcon minus();        // delete the last verge segment
QIcon loadDocument(); // "Load Parameter": a red arrow into a document
QIcon saveDocument(); // "Save Parameter": a document with a red arrow out
QIcon document();     // "Copy Memo"
QIcon info();         // "Info": a red letter i

} // namespace kw::icons
