// Crossings as a run's inputs, the ones the tests of several folders talk about.
#pragma once

#include "app/Version.h"
#include "crossing/CrossingParameters.h"
#include "tests/support/LargeCrossing.h"

#include <string>
#include <utility>
#include <vector>

namespace kwtest {

// The window's start-up state: three branches of 120 degrees, radii 3, width 7, step 15,
// signed in the file as the window signs it.
inline kw::CrossingInputs startUp() {
    kw::CrossingInputs in;
    in.exportProgram = std::string("Knotenwerk by ") + kw::kCredit;
    in.exportVersion = kw::kFileExportVersion;
    in.programVersion = kw::kProjectVersion;
    return in;
}

// Three branches with the two entered angles; the closing angle is the remainder.
inline kw::CrossingInputs threeBranches(std::string w2, std::string w3) {
    kw::CrossingInputs in = startUp();
    in.Winkel[2] = std::move(w2);
    in.Winkel[3] = std::move(w3);
    return in;
}

// Four branches of 90 degrees, radii 3, width 7, step 15.
inline kw::CrossingInputs fourBranches90() {
    kw::CrossingInputs in = startUp();
    in.enabled[4] = true;
    in.enabled[5] = false;
    in.Winkel[2] = in.Winkel[3] = in.Winkel[4] = "90";
    return in;
}

// Six branches of 60 degrees.
inline kw::CrossingInputs sixBranches60() {
    kw::CrossingInputs in = startUp();
    in.enabled[4] = in.enabled[5] = in.enabled[6] = true;
    for (int j = 2; j <= 6; ++j)
        in.Winkel[static_cast<std::size_t>(j)] = "60";
    return in;
}

// Verge on with the segments given as (Breite, Winkel, Ende).
inline void withVerge(kw::CrossingInputs &in, std::vector<kw::Randsegment> segments) {
    in.RandEnabled = true;
    in.nSegments = static_cast<int>(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k)
        in.segmente[k + 1] = segments[k];
}

inline void withSubdivision(kw::CrossingInputs &in) {
    in.SubDiv = true;
    in.SubBreite = "1";
    in.SubTex = "0,2";
}

} // namespace kwtest
