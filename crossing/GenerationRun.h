// One press of "Go": read the inputs, compute and report the layout, build the mesh, write
// the i3D file and add the end coordinate report.
#pragma once

#include "CrossingLayout.h"
#include "CrossingParameters.h"
#include "i3d/I3dWriter.h"

namespace kw {

enum class RunEnd { Completed, AngleSumTooLarge };

// Performs one run. Report lines go to `log` as they are formed; `log` also hands back the
// minWinkel read, which the window stores even when the run stops later. Errors (an
// unreadable number, an arithmetic fault, a file that cannot be written) are thrown as
// kw::Error with the lines so far left in `log`. The file at in.i3dFileName is replaced only
// by a completed run; a run that stops leaves any older file as it was.
RunEnd GenerationRun(const CrossingInputs &in, RunLog &log);

// The same computation without a file or report: for a preview. Throws like a run; returns
// false (and leaves `mesh` empty) when the angle sum is too large.
struct CrossingModel {
    CrossingParameters params;
    CrossingLayout layout;
    Mesh mesh;
};
bool buildCrossingModel(const CrossingInputs &in, CrossingModel &model);

} // namespace kw
