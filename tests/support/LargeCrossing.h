// The largest crossing a user is likely to build, as tests and benchmarks use it: six branches
// of 60 degrees, radii 10, an arc step of 1 degree, width subdivision and a verge of twelve
// segments; the same with a very fine arc step, and with wide corners at a finer one still.
#pragma once

#include "crossing/CrossingParameters.h"

#include <string>

namespace kwtest {

inline kw::CrossingInputs largeCrossing() {
    kw::CrossingInputs in;
    in.enabled[4] = in.enabled[5] = in.enabled[6] = true;
    for (int j = 2; j <= 6; ++j)
        in.Winkel[static_cast<std::size_t>(j)] = "60";
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = "10";
    in.minWinkel = std::string("1"); // a temporary: GCC 12 warns falsely (-Wrestrict) on a literal here
    in.SubDiv = true;
    in.RandEnabled = true;
    in.nSegments = kw::MaxSegments;
    for (int s = 1; s <= kw::MaxSegments; ++s)
        in.segmente[static_cast<std::size_t>(s)] = {0.5, s % 2 ? -15.0 : 10.0, s / 12.0};
    return in;
}

// The same crossing with an arc step of a hundredth of a degree: about a million vertices,
// the heaviest picture the window's preview is asked for.
inline kw::CrossingInputs fineCrossing() {
    kw::CrossingInputs in = largeCrossing();
    in.minWinkel = std::string("0.01");
    return in;
}

// Six branches with radii of 30 and an arc step of 0.006 degrees: the heaviest picture a map
// maker was seen to ask the 3D view for (a fine arc on wide corners).
inline kw::CrossingInputs heavyCrossing() {
    kw::CrossingInputs in = largeCrossing();
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = "30";
    in.minWinkel = std::string("0.006");
    return in;
}

} // namespace kwtest
