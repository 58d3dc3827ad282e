// Who made the program and which version it is: one place for the caption, the Info box and
// the i3D file's Export element. The program version and the Info box's version line come
// from project() (version/ProjectVersion.h).
#pragma once

#include "version/ProjectVersion.h"

namespace kw {

// The author credit. It follows "Knotenwerk by " in the window caption, in the Info box and in
// the program attribute of the i3D file's Export element, so its spelling is part of every
// file the program writes.
inline constexpr const char *kCredit = "das Knotenwerk-Team";

// The version attribute of the i3D file's Export element. The bytes of every i3D file depend
// on it; change it only together with the golden files. It stamps the file layout the writer
// produces, not the program version.
inline constexpr const char *kFileExportVersion = "1.0.1";

} // namespace kw
