// Which writer an output file gets: by the extension of its name, case-insensitive.
#pragma once

#include <string>
#include <string_view>

namespace kw {

enum class FileFormat { I3d, Glb, Obj };

// ".glb" binary glTF 2.0, ".obj" Wavefront OBJ, any other name the i3D document.
FileFormat fileFormatOf(std::string_view path);

// The material library beside an OBJ file: the same path with ".mtl" for its extension.
std::string mtlPathFor(const std::string &objPath);

// The splines file that goes with a mesh file: its name without the extension, then
// "_splines.i3d" ("kreuzung.glb" -> "kreuzung_splines.i3d").
std::string splinesPathFor(const std::string &meshPath);

// The name of a path's last component (after the last '/' or '\').
std::string_view bareName(std::string_view path);

} // namespace kw
