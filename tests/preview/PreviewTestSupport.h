// Crossings the preview tests talk about.
#pragma once

#include "crossing/CrossingParameters.h"

#include <cmath>
#include <string>
#include <vector>

namespace pvtest {

// The window's start-up state: three branches of 120 degrees, radii 3, width 7, step 15.
inline kw::CrossingInputs startUp() { return kw::CrossingInputs{}; }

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

// The large crossing: six branches of 60 degrees, radii 10, step 1, width subdivision and a
// verge of twelve segments.
inline kw::CrossingInputs largeCrossing() {
    kw::CrossingInputs in;
    in.enabled[4] = in.enabled[5] = in.enabled[6] = true;
    for (int j = 2; j <= 6; ++j)
        in.Winkel[static_cast<std::size_t>(j)] = "60";
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = "10";
    in.minWinkel = "1";
    in.SubDiv = true;
    std::vector<kw::Randsegment> segs;
    for (int s = 1; s <= kw::MaxSegments; ++s)
        segs.push_back({0.5, (s % 2 ? -15.0 : 10.0), s / 12.0});
    return withVerge(in, segs);
}

// Direction angle of a ground point in degrees, counter-clockwise seen from above and
// counted from -z (the direction of branch 1), in [0, 360).
inline double groundAngle(double x, double z) {
    double a = std::atan2(-x, -z) * 180.0 / std::acos(-1.0);
    return a < 0 ? a + 360 : a;
}

} // namespace pvtest
