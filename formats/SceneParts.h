// What the glTF and OBJ writers share: the mesh's parts with their materials, and the
// rotation of a branch end as a quaternion.
#pragma once

#include "formats/I3dWriter.h"
#include "mesh/Mesh.h"

#include <array>
#include <string>
#include <vector>

namespace kw {

// One subset of the mesh and the material it is drawn with.
struct MeshPart {
    std::string material; // named after the texture file
    std::string texture;  // the texture file as the user typed it
    Subset subset;
};

// The road, and with the verge the verge; a subset without triangles is left out. Material
// names are unique within the file: two textures that give the same name (a blank and '_')
// stay two materials, the verge's name with "_2" appended; one texture for both is one name.
std::vector<MeshPart> meshParts(const I3dScene &scene, const Mesh &mesh);

// A material's name: the texture file's name, with white space and control characters
// replaced by '_' so that it stays one word in an OBJ file.
std::string materialName(const std::string &texture);

// Throws Error when a number that a format writes as a 32-bit float does not fit in one
// (beyond its range, or not finite): the positions, normals and texture coordinates of every
// vertex, and with `withEnds` the branch ends' translations. The message names the value,
// what it is and the format (`formatName`, "glTF" or "OBJ").
void requireFloatRange(const Mesh &mesh, bool withEnds, const char *formatName);

// Who wrote a glTF or OBJ file: the program and the program's version.
std::string generatorStamp(const I3dScene &scene);

// Whether a texture is a PNG or JPEG image by its extension (case-insensitive), the image
// kinds core glTF can refer to.
bool isGltfImage(const std::string &texture);

// The i3D rotation (degrees about x, y and z; applied z first, then x, then y, as the
// GIANTS exporter composes it) as a unit quaternion (x, y, z, w).
std::array<double, 4> rotationQuaternion(double rxDeg, double ryDeg, double rzDeg);

} // namespace kw
