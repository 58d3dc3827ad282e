// A point of a spline, in the crossing's frame: x and z across the ground, y up.
#pragma once

namespace kw {

struct SplinePoint {
    double x = 0, y = 0, z = 0;
    bool operator==(const SplinePoint &) const = default;
};

} // namespace kw
