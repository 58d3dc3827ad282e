#include "view/PreviewModel.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "crossing/CrossingLayout.h"
#include "crossing/GenerationRun.h"
#include "crossing/MeshBuilder.h"
#include "view/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

namespace kw {
namespace {

PreviewResult messageOnly(std::string text) {
    PreviewResult r;
    r.message = std::move(text);
    return r;
}

bool isArithmeticMessage(std::string_view m) {
    return m == kMsgDivByZero || m == kMsgInvalidOp || m == kMsgOverflow;
}

std::string cornerName(int k, int n) {
    const int next = k == n ? 1 : k + 1;
    return "Ecke " + std::to_string(k) + " (zwischen Abzweig " + std::to_string(k) + " und " +
           std::to_string(next) + ")";
}

// The road's outer edge, and with width subdivision the inner line where the edge strip
// begins, as closed polylines in branch order.
void outlines(PreviewResult &r) {
    const PlaceMesh &mesh = r.mesh;
    auto at = [&mesh](int i) {
        const VertexPlace &v = mesh.vertices[static_cast<std::size_t>(i)];
        return PreviewPoint{v.x, v.z};
    };
    for (const RoadPart &part : mesh.road) {
        const bool subdivided = part.edgeRow.count > 0;
        for (int j = 0; j < part.outline.count; ++j) {
            if (subdivided) {
                r.outline.push_back(at(part.edgeRow.first + j));
                r.subdivisionLine.push_back(at(part.outline.first + j));
            } else {
                r.outline.push_back(at(part.outline.first + j));
            }
        }
    }
}

static_assert(MaxSegments <= INT8_MAX, "a verge row is held in a byte");

// Which verge row each vertex lies on, which corner each verge triangle belongs to, and the
// verge's bands in triangle order.
void vergeRows(PreviewResult &r) {
    const PlaceMesh &mesh = r.mesh;
    r.vertexRow.assign(mesh.vertices.size(), -1);
    r.triangleCorner.assign(mesh.triangles.size(), 0);
    for (const VergePart &part : mesh.verge) {
        for (int row = 0; row <= part.segments; ++row)
            for (int j = 0; j < part.rowLength; ++j)
                r.vertexRow[static_cast<std::size_t>(part.rowStart(row) + j)] = static_cast<std::int8_t>(row);
        for (int s = 1; s <= part.segments; ++s) {
            const IndexRange band = part.band(s);
            r.vergeBands.push_back({part.corner, s, band.first, band.count, part.rowStart(s - 1),
                                    part.rowStart(s), part.rowLength});
        }
        for (int t = part.triangles.first; t < part.triangles.end(); ++t)
            r.triangleCorner[static_cast<std::size_t>(t)] = part.corner;
    }
}

// Down-facing triangles, counted per branch (road) and per corner (verge).
void facing(PreviewResult &r) {
    const PlaceMesh &mesh = r.mesh;
    const auto nTri = mesh.triangles.size();
    const auto n = static_cast<std::size_t>(r.nAbzweige);
    r.triangleIsVerge.assign(nTri, 0);
    r.triangleFacesDown.assign(nTri, 0);
    r.downFacingPerCorner.assign(n + 1, 0);
    r.downFacingPerBranch.assign(n + 1, 0);
    auto down = [&mesh](int t) {
        const auto &tri = mesh.triangles[static_cast<std::size_t>(t)];
        return facingFromAbove(mesh.vertices[static_cast<std::size_t>(tri[0])],
                               mesh.vertices[static_cast<std::size_t>(tri[1])],
                               mesh.vertices[static_cast<std::size_t>(tri[2])]) == Facing::Down;
    };
    for (const RoadPart &part : mesh.road)
        for (const IndexRange range : {part.fan, part.strip})
            for (int t = range.first; t < range.end(); ++t)
                if (down(t)) {
                    r.triangleFacesDown[static_cast<std::size_t>(t)] = 1;
                    ++r.downFacingPerBranch[static_cast<std::size_t>(part.branch)];
                }
    for (const VergePart &part : mesh.verge)
        for (int t = part.triangles.first; t < part.triangles.end(); ++t) {
            r.triangleIsVerge[static_cast<std::size_t>(t)] = 1;
            if (down(t)) {
                r.triangleFacesDown[static_cast<std::size_t>(t)] = 1;
                ++r.downFacingPerCorner[static_cast<std::size_t>(part.corner)];
            }
        }
}

// Why the road of a branch can face down: the edge strip reaches past the middle of the
// road, a corner next to the branch has a negative angle or radius, or the road a negative
// width. Said in the words of the verge's note ("...: der Rand ist breiter als der
// Eckradius"); empty when none of these holds.
std::string roadCause(const CrossingModel &model, int branch) {
    const CrossingParameters &p = model.params;
    const CrossingLayout &lay = model.layout;
    const int n = lay.nAbzweige;
    std::string cause;
    auto add = [&cause](const std::string &part) { cause += (cause.empty() ? ": " : "; ") + part; };
    if (p.Breite < 0) add("die Fahrbahnbreite ist negativ");
    if (p.SubDiv && p.SubBreite > p.Breite / 2) add("der Randstreifen ist breiter als die halbe Fahrbahn");
    const int before = branch == 1 ? n : branch - 1;
    for (int c : {before, branch}) {
        const double radius = p.abzweig[static_cast<std::size_t>(radiusBranchOf(c, n))].Radius;
        if (lay.winkel[c] < 0) add("der Winkel an " + cornerName(c, n) + " ist negativ");
        if (radius < 0) add("der Radius an " + cornerName(c, n) + " ist negativ");
    }
    return cause;
}

std::string triangles(int count) {
    return std::to_string(count) + (count == 1 ? " Dreieck" : " Dreiecke");
}

// German remarks on what the engine will show wrongly.
void notes(PreviewResult &r, const CrossingModel &model) {
    const int n = r.nAbzweige;
    for (int i = 1; i <= n; ++i)
        if (r.downFacingPerBranch[static_cast<std::size_t>(i)] > 0)
            r.notes.push_back("Fahrbahn an Abzweig " + std::to_string(i) + " zeigt nach unten (" +
                              triangles(r.downFacingPerBranch[static_cast<std::size_t>(i)]) + ")" +
                              roadCause(model, i));
    for (int c = 1; c <= n; ++c)
        if (r.downFacingPerCorner[static_cast<std::size_t>(c)] > 0)
            r.notes.push_back("Rand an " + cornerName(c, n) +
                              " klappt über den Bogen: der Rand ist breiter als der Eckradius");
    // A segment of width 0 adds a row on top of the one before it: triangles without area.
    for (int s = 1; s <= r.nSegments; ++s)
        if (model.params.segmente[static_cast<std::size_t>(s)].Breite == 0)
            r.notes.push_back("Randsegment " + std::to_string(s) + " hat die Breite 0");
    if (r.mesh.texReach > kPreviewTexLimit)
        r.notes.push_back("Texturkoordinaten außerhalb von " + FormatGeneral(-kPreviewTexLimit, '.') + " … " +
                          FormatGeneral(kPreviewTexLimit, '.') +
                          ": die GIANTS-Engine bildet sie nicht richtig ab");
}

// Arrows: the end's rotation about y turns the local +z onto the branch's outward direction
// (sin ry, 0, cos ry).
void arrows(PreviewResult &r, double pi) {
    const double degToRad = pi / 180.0;
    for (std::size_t i = 0; i < r.mesh.ends.size(); ++i) {
        const BranchEnd &e = r.mesh.ends[i];
        const double ry = e.ry * degToRad;
        r.ends.push_back({static_cast<int>(i) + 1, e.tx, e.tz, std::sin(ry), std::cos(ry)});
    }
}

// The connectors a run of `in` would write, laid on the mesh as the run builds it, and the
// notes on them. Numbers of the splines that cannot be read take the connectors out of the
// picture, not the crossing.
struct PreviewConnectors {
    std::vector<Connector> built;
    std::vector<std::string> notes;
};
PreviewConnectors connectors(const CrossingInputs &in, const CrossingModel &model, const Mesh &mesh) {
    PreviewConnectors out;
    Connectors built;
    try {
        built = buildConnectors(model.layout, mesh, connectorSettings(in, model.params));
    } catch (const Error &e) {
        out.notes.push_back(std::string("Keine Splines in der Vorschau: ") + e.what());
        return out;
    }
    for (const RefusedConnector &refused : built.refused)
        out.notes.push_back(refusedNote(refused));
    out.built = std::move(built.built);
    return out;
}

// The mesh of the picture. The connectors need the mesh as a run builds it; without them the
// vertices' places alone are built, a third of the memory.
PlaceMesh pictureMesh(const CrossingInputs &in, const CrossingModel &model, PreviewConnectors &laid) {
    if (!in.SplinesErzeugen) return buildPlaceMesh(model.params, model.layout);
    Mesh mesh = buildMesh(model.params, model.layout);
    laid = connectors(in, model, mesh);
    return placeMeshOf(std::move(mesh));
}

// The drawing data, step by step; false when `stop` ended it early.
bool derive(PreviewResult &r, const CrossingModel &model, const std::stop_token &stop) {
    r.nAbzweige = model.layout.nAbzweige;
    r.nSegments = model.params.RandEnabled ? model.params.nSegments : 0;
    r.closingAngle = model.layout.winkel[model.layout.nAbzweige];
    r.bounds = r.mesh.bounds;
    outlines(r);
    vergeRows(r);
    if (stop.stop_requested()) return false;
    facing(r);
    notes(r, model);
    arrows(r, model.layout.pi);
    return !stop.stop_requested();
}

// A text that cannot be read is named with its box; any other fault says the inputs cannot
// be computed.
std::string inputErrorMessage(const CrossingInputs &in, std::string_view what,
                              const ReadErrorNamer &nameBox) {
    if (std::optional<std::string> named = nameBox ? nameBox(in, what) : std::nullopt)
        return msgInputsUnreadable(*named);
    return isArithmeticMessage(what) ? msgInputsNotComputable(what) : msgInputsUnreadable(what);
}

} // namespace

ConnectorHeading connectorHeading(const Connector &c) {
    const std::vector<SplinePoint> &p = c.points;
    ConnectorHeading h;
    if (p.empty()) return h;
    h.at = p.front();
    double total = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        total += std::hypot(p[i].x - p[i - 1].x, p[i].z - p[i - 1].z);
    double walked = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double dx = p[i].x - p[i - 1].x, dz = p[i].z - p[i - 1].z;
        const double step = std::hypot(dx, dz);
        if (step == 0) continue;
        h.dirX = dx / step;
        h.dirZ = dz / step;
        if (walked + step >= total / 2) {
            const double f = (total / 2 - walked) / step;
            h.at = {p[i - 1].x + f * dx, p[i - 1].y + f * (p[i].y - p[i - 1].y), p[i - 1].z + f * dz};
            return h;
        }
        walked += step;
    }
    return h;
}

PreviewResult makePreview(const CrossingInputs &in, const std::stop_token &stop,
                          const ReadErrorNamer &nameBox) {
    try {
        CrossingModel model; // its mesh stays empty: the picture's own is built below
        RunLog log;
        if (readAndLayout(in, log, model.params, model.layout) == LayoutEnd::AngleSumTooLarge) {
            if (stop.stop_requested()) return {};
            PreviewResult r = messageOnly(msgAngleSumExplained());
            r.closingAngle = model.layout.winkel[model.layout.nAbzweige];
            return r;
        }
        if (stop.stop_requested()) return {};
        PreviewResult r;
        r.hasPicture = true;
        PreviewConnectors laid;
        r.mesh = pictureMesh(in, model, laid);
        if (!derive(r, model, stop)) return {};
        // The notes on the connectors follow those on the crossing.
        r.notes.insert(r.notes.end(), laid.notes.begin(), laid.notes.end());
        r.connectors = std::move(laid.built);
        if (stop.stop_requested()) return {};
        return r;
    } catch (const Error &e) {
        return messageOnly(inputErrorMessage(in, e.what(), nameBox));
    } catch (const std::bad_alloc &) {
        return messageOnly("Keine Vorschau: die Kreuzung ist zu groß");
    } catch (const std::exception &) {
        return messageOnly("Keine Vorschau möglich");
    }
}

} // namespace kw
