// One press of "Go": read the inputs, compute and report the layout, build the mesh, write
// the output files and add the end coordinate report.
#pragma once

#include "crossing/Connectors.h"
#include "crossing/CrossingLayout.h"
#include "crossing/CrossingParameters.h"
#include "formats/I3dWriter.h"
#include "mesh/Mesh.h"

#include <stop_token>
#include <string>
#include <vector>

namespace kw {

enum class RunEnd { Completed, AngleSumTooLarge };

// Performs one run. Report lines go to `log` as they are formed; `log` also hands back the
// minWinkel read, which the window stores even when the run stops later. Errors (an
// unreadable number, an arithmetic fault, a file that cannot be written) are thrown as
// kw::Error with the lines so far left in `log`. The files at in.i3dFileName and
// in.furtherFileNames are written from the one mesh, each in the format its name's extension
// chooses (formats/FileFormat.h; an OBJ file with its material library beside it). They are
// replaced only by a completed run whose every file was written in full; a run that stops
// leaves all older files as they were.
RunEnd GenerationRun(const CrossingInputs &in, RunLog &log);

// The connectors' settings a run with splines reads from its inputs (after all of the
// mesh's numbers); an empty lane offset is a quarter of the road width.
ConnectorSettings connectorSettings(const CrossingInputs &in, const CrossingParameters &p);

// The path the splines of a run go to.
std::string splinesFileName(const CrossingInputs &in);

// What the i3D file says besides the mesh: names, textures, switches, who wrote it.
I3dScene i3dScene(const CrossingInputs &in);

// The same computation without a file or report: for a preview. Throws like a run; returns
// false (and leaves `mesh` empty) when the angle sum is too large, or when `stop` is
// requested before the mesh, its costly step, is built (the layout is there then).
struct CrossingModel {
    CrossingParameters params;
    CrossingLayout layout;
    Mesh mesh;
};
bool buildCrossingModel(const CrossingInputs &in, CrossingModel &model, const std::stop_token &stop = {});

// The end coordinate report that closes a run's report.
std::vector<std::string> endCoordinateReport(const std::vector<BranchEnd> &ends);

} // namespace kw
