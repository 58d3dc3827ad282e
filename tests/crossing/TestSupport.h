// Helpers shared by the crossing tests: the crossings the documented examples talk about,
// temporary folders and whole-file reads.
#pragma once

#include "app/Version.h"
#include "crossing/CrossingParameters.h"
#include "base/Errors.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kwtest {

namespace fs = std::filesystem;

// The window's start-up state: three branches of 120 degrees, radii 3, width 7, step 15,
// signed in the file as the window signs it.
inline kw::CrossingInputs startUp() {
    kw::CrossingInputs in;
    in.exportProgram = std::string("Knotenwerk by ") + kw::kCredit;
    in.exportVersion = kw::kFileExportVersion;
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

// The message of the kw::Error that `f` throws, or a marker when it throws none.
template <class F> std::string errorOf(F &&f) {
    try {
        f();
    } catch (const kw::Error &e) {
        return e.what();
    }
    return "<kein Fehler>";
}

// The layout report of the start-up state, up to the texture line.
inline const std::vector<std::string> kStartUpLayout = {
    "Geometrie: Breite = 7.0000",
    "Geometrie: Winkel 1-2 = 120.00",
    "Geometrie: Winkel 2-3 = 120.00",
    "Geometrie: Winkel 3-1 = 120.00",
    "Geometrie: Radius = 3.0000",
    "Geometrie: zAbstand[1] = 3.7528",
    "Geometrie: Radius = 3.0000",
    "Geometrie: zAbstand[2] = 3.7528",
    "Geometrie: Radius = 3.0000",
    "Geometrie: zAbstand[3] = 3.7528",
    "Geometrie: extraAbstandR[1] = 0.0000 - extraAbstandL[1] = 0.0000",
    "Geometrie: extraAbstandR[2] = 0.0000 - extraAbstandL[2] = 0.0000",
    "Geometrie: extraAbstandR[3] = 0.0000 - extraAbstandL[3] = 0.0000",
    "Textur: Länge = 20.0000 - Start = 0.0000 - Ende = 1.0000",
};

// Splits at CRLF; a missing final CRLF leaves the rest as the last entry.
inline std::vector<std::string> crlfLines(std::string_view doc) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < doc.size()) {
        const auto end = doc.find("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(doc.substr(pos));
            break;
        }
        lines.emplace_back(doc.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

} // namespace kwtest
