#include "crossing/MeshBuilder.h"

#include "base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kw {
namespace {

// A point of the branch (or corner) being generated, in the branch frame, with the cosine
// and sine of its direction where points are moved along it (edge row, verge rows).
struct Punkt {
    double x = 0, y = 0, z = 0;
    double kanteU = 0; // texture u of the road edge at this point
    double v = 0;
    double richtung = 0;
    Ext cosR = 0, sinR = 0;
};

// The arc of one corner: the angle theta[j] = sigma * j / (nBogen + 1) of point j, from the
// tangent point on the left edge of the corner's first branch (j = 0), with its cosine and
// sine. The road edges of both branches along the corner and the corner's verge use the same
// angles; extended-precision trigonometry is the costly part of the mesh, so each is taken
// once per run.
struct Bogen {
    std::vector<double> theta;
    std::vector<Ext> cosT, sinT;
};

// Arcs of corners 1..n (index 0 unused): the half that the road needs, or with `whole` the
// whole arc that the verge follows.
std::vector<Bogen> arcs(const CrossingLayout &lay, bool whole) {
    const int n = lay.nAbzweige;
    const Ext halfPi = static_cast<Ext>(lay.pi) / 2;
    std::vector<Bogen> all(static_cast<std::size_t>(n + 1));
    for (int c = 1; c <= n; ++c) {
        Bogen &arc = all[static_cast<std::size_t>(c)];
        const double sigma = store(halfPi - lay.halbWinkel[c]);
        const int half = lay.nBogen[c] + lay.e(c);
        for (int j = 0; j <= (whole ? 2 * half : half); ++j) {
            const double theta = store(static_cast<Ext>(sigma) * j / (lay.nBogen[c] + 1));
            arc.theta.push_back(theta);
            arc.cosT.push_back(std::cos(static_cast<Ext>(theta)));
            arc.sinT.push_back(std::sin(static_cast<Ext>(theta)));
        }
    }
    return all;
}

class Rotation {
  public:
    explicit Rotation(double drehWinkel)
        : c_(std::cos(static_cast<Ext>(drehWinkel))), s_(std::sin(static_cast<Ext>(drehWinkel))) {}
    double x(double x, double z) const { return store(c_ * x + s_ * z); }
    double z(double x, double z) const { return store(-s_ * x + c_ * z); }

  private:
    Ext c_, s_;
};

template <class M> void emit(M &mesh, const Rotation &rot, double x, double y, double z, double u, double v) {
    AddVertex(mesh, rot.x(x, z), y, rot.z(x, z), 0, 1, 0, u, v);
}

double textureV(double z, double laenge) {
    return store(checkedDiv(-static_cast<Ext>(z), laenge));
}

// An outline point whose direction is not an arc angle. Only the edge row moves points along
// their direction, so only then is its cosine and sine taken.
Punkt turned(const CrossingParameters &p, double x, double z, double kanteU, double v, double richtung) {
    Punkt q{x, 0, z, kanteU, v, richtung};
    if (p.SubDiv) {
        q.cosR = std::cos(static_cast<Ext>(richtung));
        q.sinR = std::sin(static_cast<Ext>(richtung));
    }
    return q;
}

// The right edge of branch i: along the corner before it, from the arc's far end to its
// tangent point, then the extension point where that corner is shorter than the other side.
template <class M>
void rightEdge(M &mesh, const CrossingParameters &p, const CrossingLayout &lay, const Bogen &arc, int i,
               const Rotation &rot, std::vector<Punkt> &puffer) {
    const int c = i - 1; // 0 stands for corner n
    const Ext B = p.Breite, S = p.SubBreite, t = p.SubTex;
    const double L = p.TexturLaenge, uS = p.TexturStart;
    for (int j = lay.nBogen[c] + lay.e(c); j >= 0; --j) {
        const auto jj = static_cast<std::size_t>(j);
        const Ext rr = static_cast<Ext>(lay.radius[c]) + S;
        const double x = store((1 - arc.cosT[jj]) * rr + B / 2 - S);
        const double z = store(arc.sinT[jj] * rr - lay.zAbstand[c]);
        const double v = textureV(z, L);
        emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uS) + t), v);
        puffer.push_back({x, 0, z, uS, v, arc.theta[jj], arc.cosT[jj], arc.sinT[jj]});
    }
    if (lay.extraAbstandL[i] > 0) {
        const double x = store(B / 2 - S);
        const double z = -lay.zAbstand[i];
        const double v = textureV(z, L);
        emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uS) + t), v);
        puffer.push_back(turned(p, x, z, uS, v, 0));
    }
}

// The left edge of branch i: the extension point where the corner after it is shorter than
// the other side, then along that corner from its tangent point outward.
template <class M>
void leftEdge(M &mesh, const CrossingParameters &p, const CrossingLayout &lay, const Bogen &arc, int i,
              const Rotation &rot, std::vector<Punkt> &puffer) {
    const Ext B = p.Breite, S = p.SubBreite, t = p.SubTex;
    const double L = p.TexturLaenge, uE = p.TexturEnde;
    if (lay.extraAbstandR[i] > 0) {
        const double x = store(-(B / 2 - S));
        const double z = store(-(static_cast<Ext>(lay.zAbstand[i]) + lay.extraAbstandR[i]));
        const double v = textureV(z, L);
        emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uE) - t), v);
        puffer.push_back(turned(p, x, z, uE, v, store(static_cast<Ext>(lay.pi))));
    }
    for (int j = 0; j <= lay.nBogen[i] + lay.e(i); ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const Ext rr = static_cast<Ext>(lay.radius[i]) + S;
        const double x = store(-(1 - arc.cosT[jj]) * rr - B / 2 + S);
        const double z = store(arc.sinT[jj] * rr - lay.zAbstand[i]);
        const double v = textureV(z, L);
        emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uE) - t), v);
        puffer.push_back(turned(p, x, z, uE, v, store(static_cast<Ext>(lay.pi) - arc.theta[jj])));
    }
}

// With width subdivision: every outline point moved outward along its direction by the
// strip width, keeping its texture u of the road edge.
template <class M>
void edgeRow(M &mesh, const CrossingParameters &p, const Rotation &rot, const std::vector<Punkt> &puffer) {
    const Ext S = p.SubBreite;
    for (const Punkt &q : puffer) {
        const double x = store(q.x + S * q.cosR);
        const double z = store(q.z - S * q.sinR);
        emit(mesh, rot, x, q.y, z, q.kanteU, q.v);
    }
}

// The road's vertices branch by branch, each in its own frame turned by drehWinkel, and the
// branch ends.
template <class M>
void roadVertices(M &mesh, const CrossingParameters &p, const CrossingLayout &lay,
                  const std::vector<Bogen> &arc) {
    const int n = lay.nAbzweige;
    std::vector<Punkt> puffer;
    for (int i = 1; i <= n; ++i) {
        const Rotation rot(lay.drehWinkel[i]);
        RoadPart part;
        part.branch = i;
        part.outline.first = static_cast<int>(mesh.vertices.size());
        puffer.clear();

        rightEdge(mesh, p, lay, arc[static_cast<std::size_t>(i == 1 ? n : i - 1)], i, rot, puffer);
        part.rightCount = static_cast<int>(puffer.size());
        const double d = lay.extraAbstandL[i] > 0 ? lay.zAbstand[i] : lay.zAbstand[i - 1];
        mesh.ends.push_back(computeBranchEnd(d, lay.drehWinkel[i]));
        leftEdge(mesh, p, lay, arc[static_cast<std::size_t>(i)], i, rot, puffer);
        part.outline.count = static_cast<int>(puffer.size());

        part.edgeRow.first = static_cast<int>(mesh.vertices.size());
        if (p.SubDiv) {
            edgeRow(mesh, p, rot, puffer);
            part.edgeRow.count = part.outline.count;
        }
        mesh.road.push_back(part);
    }
}

// The base points of corner i's verge on the road edge: the right extension of branch i, the
// whole arc, the left extension of branch i+1. Each carries the cosine and sine of its
// direction across the strip, which stays the same for every segment.
template <class M>
void vergeBase(M &mesh, const CrossingParameters &p, const CrossingLayout &lay, const Bogen &corner, int i,
               const Rotation &rot, std::vector<Punkt> &puffer) {
    const Ext B = p.Breite;
    const double RL = p.RandTexLaenge, RS = p.RandTexStart;
    auto base = [&](double x, double z, double v, double psi, Ext cosPsi, Ext sinPsi) {
        emit(mesh, rot, x, 0, z, RS, v);
        puffer.push_back({x, 0, z, 0, v, psi, cosPsi, sinPsi});
    };
    if (lay.extraAbstandR[i] > 0)
        base(store(-B / 2), store(-(static_cast<Ext>(lay.zAbstand[i]) + lay.extraAbstandR[i])), 0, 0, 1, 0);
    const Ext radius = lay.radius[i];
    for (std::size_t j = 0; j < corner.theta.size(); ++j) {
        const Ext th = corner.theta[j];
        const double x = store(-(1 - corner.cosT[j]) * radius - B / 2);
        const double z = store(corner.sinT[j] * radius - lay.zAbstand[i]);
        const double v = store(checkedDiv(radius * th + lay.extraAbstandR[i], RL));
        // The direction across the strip is -theta. The library's cosine is even and its
        // sine odd to the last bit, so the arc's own values serve; the golden files with
        // verges would show a library where that does not hold.
        base(x, z, v, -corner.theta[j], corner.cosT[j], -corner.sinT[j]);
    }
    if (lay.extraAbstandL[i + 1] > 0) {
        const Punkt last = puffer.back();
        const double a = store(static_cast<Ext>(lay.pi) - 2 * static_cast<Ext>(lay.halbWinkel[i]));
        const Ext eL = lay.extraAbstandL[i + 1];
        const double x = store(last.x - std::sin(static_cast<Ext>(a)) * eL);
        const double z = store(last.z + std::cos(static_cast<Ext>(a)) * eL);
        const double v = store(checkedDiv(static_cast<Ext>(a) * radius + lay.extraAbstandR[i] + eL, RL));
        base(x, z, v, last.richtung, last.cosR, last.sinR);
    }
}

// The verge's vertices corner by corner: the base row, then one row per segment, each moved
// outward by the segment's width and up by its height.
template <class M>
void vergeVertices(M &mesh, const CrossingParameters &p, const CrossingLayout &lay,
                   const std::vector<Bogen> &arc) {
    const int n = lay.nAbzweige;
    std::vector<Punkt> puffer;
    for (int i = 1; i <= n; ++i) {
        const Rotation rot(lay.drehWinkel[i]);
        VergePart part;
        part.corner = i;
        part.segments = p.nSegments;
        part.vertices.first = static_cast<int>(mesh.vertices.size());
        puffer.clear();
        vergeBase(mesh, p, lay, arc[static_cast<std::size_t>(i)], i, rot, puffer);
        part.rowLength = static_cast<int>(puffer.size());
        for (int s = 1; s <= p.nSegments; ++s) {
            const Ext rb = lay.randBreite[s];
            const double u = p.segmente[static_cast<std::size_t>(s)].Ende;
            for (Punkt &q : puffer) {
                q.x = store(q.x - q.cosR * rb);
                q.y = store(static_cast<Ext>(q.y) + lay.randHoehe[s]);
                q.z = store(q.z + q.sinR * rb);
                emit(mesh, rot, q.x, q.y, q.z, u, q.v);
            }
        }
        part.vertices.count = static_cast<int>(mesh.vertices.size()) - part.vertices.first;
        mesh.verge.push_back(part);
    }
}

// The edge strip along `count` outline segments from vertex from+1 on: each quad between two
// outline points and the two edge-row points k vertices further on, as two triangles.
void roadStrip(std::vector<std::array<int, 3>> &tri, int from, int count, int k) {
    for (int b = 1; b <= count; ++b) {
        tri.push_back({from + b + 1, from + b, from + b + k});
        tri.push_back({from + b + 1, from + b + k, from + b + k + 1});
    }
}

// Road: a fan per branch, then the strips between outline and edge row.
template <class M> void roadTriangles(M &mesh) {
    auto &tri = mesh.triangles;
    for (RoadPart &part : mesh.road) {
        const int base = part.outline.first - 1;
        const int k = part.outline.count;
        part.fan.first = static_cast<int>(tri.size());
        for (int b = 1; b <= k - 1; ++b)
            tri.push_back({0, base + b, base + b + 1});
        part.fan.count = static_cast<int>(tri.size()) - part.fan.first;
        part.strip.first = static_cast<int>(tri.size());
        if (part.edgeRow.count > 0) {
            const int r = part.rightCount;
            roadStrip(tri, base, r - 1, k);
            roadStrip(tri, base + r, k - r - 1, k);
        }
        part.strip.count = static_cast<int>(tri.size()) - part.strip.first;
    }
}

// Verge: per corner and segment a band of quads between the segment's inner and outer row.
template <class M> void vergeTriangles(M &mesh) {
    auto &tri = mesh.triangles;
    for (VergePart &part : mesh.verge) {
        const int m = part.rowLength;
        part.triangles.first = static_cast<int>(tri.size());
        for (int s = 1; s <= part.segments; ++s) {
            const int vb = part.rowStart(s - 1) - 1;
            for (int b = 1; b <= m - 1; ++b) {
                tri.push_back({vb + b + 1, vb + b, vb + b + m});
                tri.push_back({vb + b + m, vb + b + m + 1, vb + b + 1});
            }
        }
        part.triangles.count = static_cast<int>(tri.size()) - part.triangles.first;
    }
}

template <class M> M meshOf(const CrossingParameters &p, const CrossingLayout &lay) {
    M mesh;
    const int n = lay.nAbzweige;
    const int nFP = lay.nFahrbahnPunkte;
    const int nRoad = p.SubDiv ? 2 * (nFP + n) - 1 : nFP + n;
    mesh.vertexCount = nRoad + (p.RandEnabled ? (nFP - 1) * lay.nRandLinien : 0);
    mesh.vertices.reserve(static_cast<std::size_t>(mesh.vertexCount));
    mesh.centreU = store((static_cast<Ext>(p.TexturStart) + p.TexturEnde) / 2);
    AddCentreVertex(mesh);

    const std::vector<Bogen> arc = arcs(lay, p.RandEnabled);
    roadVertices(mesh, p, lay, arc);
    if (p.RandEnabled) vergeVertices(mesh, p, lay, arc);

    const int quads = nFP - 1 - n; // per verge row; also the road's strip quads
    mesh.triangles.reserve(static_cast<std::size_t>(
        std::max(0, (nFP - 1) + (p.SubDiv ? 2 * quads : 0) + (p.RandEnabled ? 2 * quads * p.nSegments : 0))));
    roadTriangles(mesh);
    const int roadIndices = 3 * static_cast<int>(mesh.triangles.size());
    mesh.subsets.push_back({0, nRoad, 0, roadIndices});
    if (p.RandEnabled) {
        vergeTriangles(mesh);
        mesh.subsets.push_back({nRoad, (nFP - 1) * lay.nRandLinien, roadIndices,
                                3 * static_cast<int>(mesh.triangles.size()) - roadIndices});
    }
    return mesh;
}

} // namespace

Mesh buildMesh(const CrossingParameters &p, const CrossingLayout &lay) {
    return meshOf<Mesh>(p, lay);
}

PlaceMesh buildPlaceMesh(const CrossingParameters &p, const CrossingLayout &lay) {
    return meshOf<PlaceMesh>(p, lay);
}

} // namespace kw
