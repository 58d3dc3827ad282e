// What the window's top view and 3D view are computed from: the form's inputs as typed, and
// the picture of them with every unreadable number named by its box.
#pragma once

#include "crossing/CrossingParameters.h"
#include "view/PreviewModel.h"

#include <stop_token>

namespace kw {

class MainWindow;
// The inputs a run would read from `form` now, except that the verge segment shown in the
// editor takes the boxes' values as typed (a run sees them only once the focus has left the
// segment group). Throws kw::Error when one of those boxes cannot be read while the verge
// uses that segment; its message names the box. Changes nothing.
CrossingInputs previewInputs(MainWindow &form);

// makePreview of `in`, a number that cannot be read named with the window's box
// ("Eingaben nicht lesbar: Radius von Abzweig 6: ...").
PreviewResult windowPreview(const CrossingInputs &in, const std::stop_token &stop = {});

} // namespace kw
