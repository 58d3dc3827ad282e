// The i3D 1.6 document of one crossing's mesh.
#pragma once

#include "mesh/Mesh.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

struct I3dScene {
    std::string shapeName;    // UTF-8; escaped when written
    std::string roadTexture;  // UTF-8
    std::string vergeTexture; // UTF-8, used when withVerge
    bool withVerge = false;
    bool transformGroups = true;
    std::string program;        // the Export element's program attribute, UTF-8
    std::string version;        // the Export element's version attribute
    std::string programVersion; // the program's version, which glTF and OBJ files name
};

// The whole document as ISO-8859-1 bytes with CRLF line ends.
std::string writeI3dDocument(const I3dScene &scene, const Mesh &mesh);

// The same bytes handed to `sink` in consecutive pieces of up to 64 KiB, so that a run can
// write the file as the document is formed instead of holding all of it first. An exception
// from the sink ends the writing.
using I3dSink = std::function<void(std::string_view)>;
void writeI3dDocument(const I3dScene &scene, const Mesh &mesh, const I3dSink &sink);

// The lines every i3D file of the program opens with: the XML declaration, the i3D element
// named `escapedName` (attribute text as it stands in the file) and the Asset element with
// the exporter. `line` takes an indent and a line's text.
void i3dOpeningLines(const std::function<void(int, std::string_view)> &line, const std::string &escapedName,
                     const std::string &program, const std::string &version);

// The vertex line, without indent and line end.
std::string vertexLine(const MeshVertex &v);

} // namespace kw
