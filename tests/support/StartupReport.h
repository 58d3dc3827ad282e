// What a run of the start-up crossing reports: the layout up to the texture line, then the
// end coordinates of its three branches.
#pragma once

#include <string>
#include <vector>

namespace kwtest {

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

// The end coordinate report that closes the start-up run.
inline const std::vector<std::string> kStartUpEnds = {
    "--------------------------------------", "- Endkoordinaten 3 Abzweige ---------------------",
    "  translation= 0.0000 0.0000 -3.7528",   "  rotation=    0.0000 180.0000 0.0000",
    "  translation= -3.2500 0.0000 1.8764",   "  rotation=    0.0000 300.0000 0.0000",
    "  translation= 3.2500 0.0000 1.8764",    "  rotation=    0.0000 60.0000 0.0000",
};

// The whole report of the start-up run, line by line.
inline std::vector<std::string> startUpReportLines() {
    std::vector<std::string> all = kStartUpLayout;
    all.insert(all.end(), kStartUpEnds.begin(), kStartUpEnds.end());
    return all;
}

// The whole report as the batch tool prints it: every line followed by a line break.
inline std::string startUpReportText() {
    std::string text;
    for (const std::string &line : startUpReportLines())
        text += line + "\n";
    return text;
}

} // namespace kwtest
