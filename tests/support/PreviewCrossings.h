// Crossings the preview tests talk about.
#pragma once

#include "crossing/CrossingParameters.h"
#include "tests/support/LargeCrossing.h"

#include <cmath>
#include <string>
#include <vector>

namespace pvtest {

using kwtest::fineCrossing;
using kwtest::largeCrossing;

// The window's start-up state: three branches of 120 degrees, radii 3, width 7, step 15.
inline kw::CrossingInputs startUp() {
    return kw::CrossingInputs{};
}

// Verge on with the segments given as (Breite, Winkel, Ende).
inline kw::CrossingInputs withVerge(kw::CrossingInputs in, std::vector<kw::Randsegment> segments) {
    in.RandEnabled = true;
    in.nSegments = static_cast<int>(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k)
        in.segmente[k + 1] = segments[k];
    return in;
}

// Start-up crossing with the corner radii of branches 1..3 and a flat verge of one segment
// `width` wide: a corner whose radius is below `width` folds its verge.
inline kw::CrossingInputs radiiWithFlatVerge(std::string r1, std::string r2, std::string r3, double width) {
    kw::CrossingInputs in;
    in.Radius[1] = std::move(r1);
    in.Radius[2] = std::move(r2);
    in.Radius[3] = std::move(r3);
    return withVerge(in, {{width, 0, 0.5}});
}

// Direction angle of a ground point in degrees, counter-clockwise seen from above and
// counted from -z (the direction of branch 1), in [0, 360).
inline double groundAngle(double x, double z) {
    double a = std::atan2(-x, -z) * 180.0 / std::acos(-1.0);
    return a < 0 ? a + 360 : a;
}

} // namespace pvtest
