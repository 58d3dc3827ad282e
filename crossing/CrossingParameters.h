// The complete input of one crossing: the texts and switches of the window as a run
// reads them, and the values a run converts them into.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kw {

inline constexpr int MaxSegments = 12;

// One slope of the verge: width along the slope (m), slope angle (degrees), texture u at
// its outer line.
struct Randsegment {
    double Breite = 0;
    double Winkel = 0;
    double Ende = 0;
    bool operator==(const Randsegment &) const = default;
};

// What a run reads from the window, as the window holds it: numbers as the texts of the
// edit boxes, switches as check states, the verge segments as the segment table. Arrays are
// indexed by branch number 1..6 (Winkel from 2, enabled from 4) and slot number 1..12.
//
// The defaults are the window's start-up values: the window fills its boxes from them, the
// batch tool starts from them, and a test holds the window's state after start-up to them.
// What a parameter file or the settings file lacks falls back to other values, on purpose
// (see the window's ParameterFile.cpp).
struct CrossingInputs {
    std::string Breite = "7";
    bool SubDiv = false;
    std::string SubBreite = "1";
    std::string minWinkel = "15";
    std::array<std::string, 7> Winkel{"", "", "120", "120", "45", "45", "45"};
    std::array<std::string, 7> Radius{"", "3", "3", "3", "3", "3", "3"};
    std::array<bool, 7> enabled{true, true, true, true, false, true, true};
    std::string TexturFileName = "road_diffuse.dds";
    std::string TexturLaenge = "20";
    std::string TexturStart = "0";
    std::string TexturEnde = "1";
    std::string SubTex = "0,2";
    bool RandEnabled = false;
    int nSegments = 1;
    std::string RandTexFileName = "verge_diffuse.dds";
    std::string RandTexLaenge = "20";
    std::string RandTexStart = "0";
    std::array<Randsegment, MaxSegments + 1> segmente{Randsegment{}, Randsegment{1, -30, 0.2}};
    bool TransformGroups = true;
    std::string i3dFileName = "test.i3d";
    // More files of the same run (the batch tool's repeated -o); the format of each, as of
    // i3dFileName, follows its extension.
    std::vector<std::string> furtherFileNames;
    // The connectors' splines, written beside the mesh when SplinesErzeugen (crossing/Connectors.h).
    bool SplinesErzeugen = false;
    bool SplinesLinksverkehr = false;
    bool SplinesKI = false;               // for the AI workers instead of the traffic
    std::string SplineSpurabstand;        // metres from the centre line; empty: a quarter of Breite
    std::string SplineHoehe = "0,1";      // metres above the road
    std::string SplinePunktabstand = "1"; // metres between two points at most
    std::string SplineTempo = "50";       // km/h, traffic only
    // Where the splines go; empty: beside the mesh file (splinesPathFor).
    std::string splinesFileName;
    char decimalSeparator = '.';
    // Who wrote the file, for the i3D file's Export element; the window fills them in.
    std::string exportProgram;
    std::string exportVersion;
    // The program's version, which the glTF and OBJ files name.
    std::string programVersion;

    bool operator==(const CrossingInputs &) const = default;

    // Branches 4, 5 and 6 count only while every lower optional branch is on as well.
    bool branchOn(int j) const;
    int branchCount() const;
};

struct Abzweig {
    double Winkel = 0; // from branch j-1 to branch j; branch 1's is the closing angle
    double Radius = 0;
    bool enabled = false;
};

// The converted values of one run.
struct CrossingParameters {
    double Breite = 0;
    bool SubDiv = false;
    double SubBreite = 0; // 0 when SubDiv is off
    double SubTex = 0;    // 0 when SubDiv is off
    double minWinkel = 0; // degrees
    std::array<Abzweig, 7> abzweig{};
    double TexturLaenge = 0, TexturStart = 0, TexturEnde = 0;
    bool RandEnabled = false;
    int nSegments = 1;
    double RandTexLaenge = 0, RandTexStart = 0;
    std::array<Randsegment, MaxSegments + 1> segmente{};
};

// "X_" and the angle texts of the branches that are on, joined by "_".
std::string shapeName(const CrossingInputs &in);

} // namespace kw
