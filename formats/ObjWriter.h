// Wavefront OBJ of one crossing's mesh, with its material library (MTL).
//
// Coordinates are the i3D file's (Y up, right-handed; an importer turns them into its own
// axes), the texture coordinate goes over unchanged: OBJ's vt measures v up from the bottom
// of the image like the i3D file. One object named after the shape, one group per material
// (road, verge), every vertex with its own position, texture coordinate and normal. OBJ has
// no empty nodes, so the branch ends are not part of the file.
#pragma once

#include "formats/I3dWriter.h"
#include "mesh/Mesh.h"

#include <string>

namespace kw {

struct ObjDocuments {
    std::string obj; // refers to the material library by `mtlName`
    std::string mtl;
};

// `mtlName`: the material library's file name as the OBJ file names it (beside it).
ObjDocuments writeObj(const I3dScene &scene, const Mesh &mesh, const std::string &mtlName);

} // namespace kw
