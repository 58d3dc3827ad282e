// Binary glTF 2.0 (.glb) of one crossing's mesh.
//
// The i3D file is already Y-up and right-handed like glTF, so positions and normals go over
// unchanged; the i3D texture coordinate measures v up from the bottom of the image, glTF down
// from the top, so v becomes 1 - v. One node named after the shape holds the mesh, one
// primitive per material (road, verge); each part's vertices are the subset's own range of
// the shared vertex arrays. With transform groups, the branch ends are the node's children
// "XEnd.1", "XEnd.2", ... with the end's translation and rotation.
//
// Materials are named after their texture files and carry the file name in their extras
// ("texture"); a PNG or JPEG texture is also referred to as an image by relative URI. Core
// glTF cannot carry a DDS image, so a DDS texture is only named.
#pragma once

#include "formats/I3dWriter.h"
#include "mesh/Mesh.h"

#include <string>

namespace kw {

// The whole file.
std::string writeGlb(const I3dScene &scene, const Mesh &mesh);

// The same bytes to `sink`, in a few pieces (header, JSON chunk, binary chunk).
void writeGlb(const I3dScene &scene, const Mesh &mesh, const I3dSink &sink);

// The JSON document alone, for tests and the validator's reports.
std::string gltfJson(const I3dScene &scene, const Mesh &mesh);

} // namespace kw
