/*
 * Counts the branches in use as one unbroken run from 1; that count decides which angle texts form
 * the shape name.
 */
#include "crossing/CrossingParameters.h"

namespace kw {

bool CrossingInputs::branchOn(int j) const {
    if (j <= 3) return true;
    // With 4 off, an enabled 5 still yields false, so branchCount stays 3.
    for (int k = 4; k <= j; ++k)
        if (!enabled[static_cast<std::size_t>(k)]) return false;
    return j <= 6;
}

int CrossingInputs::branchCount() const {
    int n = 3;
    while (n < 6 && branchOn(n + 1))
        ++n;
    return n;
}

std::string shapeName(const CrossingInputs &in) {
    // The texts go in unconverted: "120" and "120" give X_120_120.
    std::string name = "X_" + in.Winkel[2] + "_" + in.Winkel[3];
    const int n = in.branchCount();
    for (int j = 4; j <= n; ++j)
        name += "_" + in.Winkel[static_cast<std::size_t>(j)];
    return name;
}

} // namespace kw
