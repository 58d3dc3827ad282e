// The i3D 1.6 document of a crossing's splines: one open cubic NURBS curve per path under
// one transform group, with the user attributes that make them a map's traffic or the
// network of its AI workers.
#pragma once

#include "formats/DocumentOut.h"
#include "formats/SplinePoint.h"

#include <span>
#include <string>
#include <vector>

namespace kw {

// What a map does with the splines: its traffic drives along them, or its AI workers do.
// The two never go into one map for the same lanes, since traffic splines join the AI
// network anyway.
enum class SplineKind { Traffic, Ai };

// A curve refers to its points where they were computed: a document is formed just to be
// written, while the points it names are alive.
struct SplineCurve {
    std::string name;                     // UTF-8; escaped when written
    std::span<const SplinePoint> points; // in the crossing's frame, direction of travel
};

struct SplineDocument {
    std::string groupName; // UTF-8: the transform group that holds the curves
    SplineKind kind = SplineKind::Traffic;
    double speedLimit = 50;       // km/h, on every traffic spline
    double maxSpeedScale = 0.5;   // on every traffic spline: junction pieces are driven slower
    double maxWidth = 6;          // metres, on the AI group
    double maxTurningRadius = 20; // metres, on the AI group
    std::string program;          // the Export element's program attribute, UTF-8
    std::string version;          // the Export element's version attribute
    std::vector<SplineCurve> curves;
};

// The whole document as ISO-8859-1 bytes with CRLF line ends. Every number, points and
// attribute values alike, has four decimals and a point as its separator.
std::string writeSplinesDocument(const SplineDocument &doc);

// The same bytes handed to `sink` in consecutive pieces of up to 64 KiB, as they are formed.
// An exception from the sink ends the writing.
void writeSplinesDocument(const SplineDocument &doc, const DocumentSink &sink);

} // namespace kw
