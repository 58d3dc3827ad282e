// What the preview says about a crossing, for a front end without a preview: the batch tool
// prints it after a run.
#pragma once

#include <string>
#include <vector>

namespace kw {

class TForm1;

// The preview's German notes on the crossing of the window's inputs as a run reads them now
// (road or verge turned over, texture coordinates the engine does not map); empty when there
// is nothing to remark or no crossing to show.
std::vector<std::string> crossingNotes(TForm1 &form);

} // namespace kw
