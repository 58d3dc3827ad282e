// The layout of a crossing: branch directions, corner arcs, how far each arc reaches, how
// finely it is divided and how many outline points it gives, and the verge profile.
//
// Corner k lies between branch k and branch k+1. Per-corner and per-branch arrays run from
// 1 to n with wrap copies: index 0 holds the value of n, index n+1 that of 1.
#pragma once

#include "crossing/CrossingParameters.h"

#include <string>
#include <vector>

namespace kw {

struct CrossingLayout {
    static constexpr int Size = 8; // 0, 1..6, 7

    int nAbzweige = 3;
    double pi = 0;
    double winkel[Size] = {};     // degrees
    double radius[Size] = {};     // signed; negative for a reflex corner
    double halbWinkel[Size] = {}; // radians; exactly pi/2 for the straight corner
    double zAbstand[Size] = {};
    int nBogen[Size] = {};
    int eckPunkte[Size] = {};
    double drehWinkel[Size] = {};
    double extraAbstandR[Size] = {};
    double extraAbstandL[Size] = {};
    int idxGerade = -100;
    int nFahrbahnPunkte = 0;
    int nRandLinien = 0;
    double randBreite[MaxSegments + 1] = {};
    double randHoehe[MaxSegments + 1] = {};

    // 0 for the straight corner (corner 0 counting as corner n), else 1.
    int e(int corner) const;
};

// Corner k lies between branch k and branch k+1 and is rounded by the radius entered at
// branch k+1; the last corner by the one entered at branch 1.
inline int radiusBranchOf(int corner, int nAbzweige) {
    return corner == nAbzweige ? 1 : corner + 1;
}

// What a run reports and hands back while it goes, also when it stops with an error.
struct RunLog {
    std::vector<std::string> lines;
    bool minWinkelRead = false;
    double minWinkel = 0; // degrees, valid when minWinkelRead
    // What the user should know although the run went through (a connector that could not be
    // built): German, one note a line, not part of the report's own lines.
    std::vector<std::string> notes;
};

enum class LayoutEnd { Complete, AngleSumTooLarge };

// Reads the inputs in the run's order, converting every number, and computes and reports
// the layout. Stops with kw::Error where a number cannot be read or the arithmetic fails;
// the lines reported so far stay in `log`.
LayoutEnd readAndLayout(const CrossingInputs &in, RunLog &log, CrossingParameters &p, CrossingLayout &lay);

inline constexpr int MaxBogen = 10000;

// A run stops when the entered angles add up to more than this (degrees).
inline constexpr double kMaxAngleSum = 350;

// The German messages of the crossing layer (the layout and the connectors' splines), in one
// place.
inline constexpr const char *kMsgAngleSum = "Winkelsumme zu groß";
inline constexpr const char *kMsgStepNotPositive = "Winkel für Unterteilung muss größer als 0 sein";
inline constexpr const char *kMsgStepTooSmall = "Winkel für Unterteilung zu klein";
// kMsgAngleSum with its reason and limit, for where there is room to explain it.
std::string msgAngleSumExplained();
// The splines' point spacing below its least (kMinPointSpacing, crossing/Connectors.h).
std::string msgSplineSpacing();
inline constexpr const char *kMsgSplineLaneOffset = "Spurabstand darf nicht negativ sein";
// Why a connector was not built:
inline constexpr const char *kMsgSplineLaneOffRoad =
    "die Spur liegt bei diesem Spurabstand nicht auf der Fahrbahn";
inline constexpr const char *kMsgSplineOffRoad = "der Weg verließe die Fahrbahn";
inline constexpr const char *kMsgSplineTooLong = "zu viele Punkte für diesen Punktabstand";
// A corner strictly between these angles (degrees) counts as straight: it has no arc.
inline constexpr double kStraightCornerBelow = 179;
inline constexpr double kStraightCornerAbove = 181;
// One side of a branch running longer than the other by less than this (metres) is
// treated as running equally long.
inline constexpr double kMinExtension = 0.05;

} // namespace kw
