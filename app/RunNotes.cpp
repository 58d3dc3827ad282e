/*
 * Computes a full preview and keeps only its notes.
 */
#include "app/RunNotes.h"

#include "app/MainWindow.h"
#include "app/PreviewModel.h"

namespace kw {

std::vector<std::string> crossingNotes(TForm1 &form) {
    return makePreview(form.runInputs()).notes;
}

} // namespace kw
