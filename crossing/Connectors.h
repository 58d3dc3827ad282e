// The connectors of a crossing: for every branch and every other branch one one-way path
// from the branch's incoming lane to the other branch's outgoing lane, laid on the road
// surface of the mesh, as the traffic and the AI workers of a map drive along them.
//
// A lane is the road's centre line moved sideways by the lane offset: to the right of the
// direction of travel in right-hand traffic, to the left in left-hand traffic. A connector
// starts at the end of its incoming lane, where the branch's outline ends (the branch end of
// the mesh), and ends at the start of the outgoing lane of the other branch's end, tangent to
// both. In between it keeps straight as long as it can and turns on one arc as wide as the
// two lanes allow; where the lanes give no such arc (they cross behind the start or ahead of
// the end), it follows a cubic curve whose handles are chosen for the widest turn that stays
// on the road. Every point lies over a road triangle of the mesh, at the height of the road
// there plus the height offset.
#pragma once

#include "crossing/CrossingLayout.h"
#include "formats/SplinePoint.h"
#include "mesh/Mesh.h"

#include <string>
#include <vector>

namespace kw {

struct ConnectorSettings {
    bool leftHandTraffic = false;
    double laneOffset = 0;     // metres from the centre line; must be positive
    double heightOffset = 0.1; // metres above the road surface
    double pointSpacing = 1;   // metres, the longest step between two points; positive
};

struct Connector {
    int from = 0, to = 0; // branches, 1..n: from the incoming lane of `from` to the outgoing lane of `to`
    std::vector<SplinePoint> points; // direction of travel, at least four
    double length = 0;               // metres along the path
    double smallestRadius = 0;       // metres; kStraight for a straight path
};

// A connector that could not be laid on the road, with the German reason.
struct RefusedConnector {
    int from = 0, to = 0;
    std::string reason;
};

struct Connectors {
    std::vector<Connector> built; // in the order from = 1..n, to = 1..n (to != from)
    std::vector<RefusedConnector> refused;
};

inline constexpr double kStraight = 1e300;

// The shortest spacing of the points: below it a connector would carry needless thousands.
inline constexpr double kMinPointSpacing = 0.01;
// More points than this on one connector are refused rather than written.
inline constexpr int kMaxConnectorPoints = 100000;

// n·(n−1) connectors for the n branches of `layout`, laid on `mesh` (built from that
// layout). Throws kw::Error when the settings cannot describe a lane at all (spacing or lane
// offset not positive).
Connectors buildConnectors(const CrossingLayout &layout, const Mesh &mesh, const ConnectorSettings &settings);

// The German note on a connector that was not built, naming its two branches.
std::string refusedNote(const RefusedConnector &r);

// The report block of the connectors, to follow the end coordinate report.
std::vector<std::string> connectorReport(const Connectors &connectors);

} // namespace kw
