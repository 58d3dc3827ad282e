/*
 * Picks a file format from the ending of a path and derives the paths of companion files, which
 * stay in the same folder because only the last extension is replaced.
 */
#include "formats/FileFormat.h"

namespace kw {

namespace {

// Only text is lowered, and only A to Z, so lowerSuffix must already be lower case.
bool endsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
    if (text.size() < lowerSuffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - lowerSuffix.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerSuffix[i]) return false;
    }
    return true;
}

} // namespace

FileFormat fileFormatOf(std::string_view path) {
    const std::string_view name = bareName(path);
    if (endsWithNoCase(name, ".glb")) return FileFormat::Glb;
    if (endsWithNoCase(name, ".obj")) return FileFormat::Obj;
    return FileFormat::I3d;
}

namespace {

// The path without the extension of its last component.
std::string withoutExtension(const std::string &path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "maps.v2/road" stays whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

} // namespace

std::string mtlPathFor(const std::string &objPath) { return withoutExtension(objPath) + ".mtl"; }

std::string splinesPathFor(const std::string &meshPath) { return withoutExtension(meshPath) + "_splines.i3d"; }

// The result points into path's characters and is empty when path ends in a slash.
std::string_view bareName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace kw
