// The vertices and triangles of a crossing: the road surface as one fan per branch around
// the centre (with an optional edge strip along the outline), and the verge strips, one per
// corner, built of rows that step outward and up segment by segment.
#pragma once

#include "crossing/CrossingLayout.h"
#include "crossing/CrossingParameters.h"
#include "mesh/Mesh.h"

namespace kw {

// Builds the complete mesh: vertex count, centre vertex, road and verge vertices through
// AddVertex, branch ends, triangles and subsets, and the road and verge parts that say which
// vertices and triangles belong to which branch and corner. Throws kw::Error on an arithmetic fault
// (a texture length of 0, for example).
Mesh buildMesh(const CrossingParameters &p, const CrossingLayout &lay);
// The same mesh as a picture reads it (the places of buildMesh's vertices, exactly), in a
// third of the memory.
PlaceMesh buildPlaceMesh(const CrossingParameters &p, const CrossingLayout &lay);

} // namespace kw
