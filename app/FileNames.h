// File names as the window shows and stores them.
#pragma once

#include "base/Paths.h"

#include <string>

namespace kw {

// The last component of `path`: what a label shows of a chosen file and what a texture box
// keeps (the modder places the texture beside the i3D file).
inline std::string bareFileName(const std::string &path) {
    return fileNameOf(path);
}

} // namespace kw
