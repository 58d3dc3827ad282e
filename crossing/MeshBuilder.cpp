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

void emit(Mesh &mesh, const Rotation &rot, double x, double y, double z, double u, double v) {
    AddVertex(mesh, rot.x(x, z), y, rot.z(x, z), 0, 1, 0, u, v);
}

double textureV(double z, double laenge) { return store(checkedDiv(-static_cast<Ext>(z), laenge)); }

void roadVertices(Mesh &mesh, const CrossingParameters &p, const CrossingLayout &lay,
                  const std::vector<Bogen> &arc, std::vector<BranchCounts> &counts, int &nStreifen) {
    const int n = lay.nAbzweige;
    const Ext B = p.Breite, S = p.SubBreite, t = p.SubTex;
    const double L = p.TexturLaenge, uS = p.TexturStart, uE = p.TexturEnde;
    std::vector<Punkt> puffer;
    counts.assign(static_cast<std::size_t>(n + 1), {});
    nStreifen = 0;

    // The edge row moves every point along its direction; only then are the directions that
    // are not arc angles needed.
    auto turned = [&p](double x, double z, double kanteU, double v, double richtung) {
        Punkt q{x, 0, z, kanteU, v, richtung};
        if (p.SubDiv) {
            q.cosR = std::cos(static_cast<Ext>(richtung));
            q.sinR = std::sin(static_cast<Ext>(richtung));
        }
        return q;
    };

    for (int i = 1; i <= n; ++i) {
        const int c = i - 1; // right corner; 0 stands for n
        const Rotation rot(lay.drehWinkel[i]);
        puffer.clear();

        const Bogen &right = arc[static_cast<std::size_t>(c == 0 ? n : c)];
        for (int j = lay.nBogen[c] + lay.e(c); j >= 0; --j) {
            const auto jj = static_cast<std::size_t>(j);
            const Ext rr = static_cast<Ext>(lay.radius[c]) + S;
            const double x = store((1 - right.cosT[jj]) * rr + B / 2 - S);
            const double z = store(right.sinT[jj] * rr - lay.zAbstand[c]);
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uS) + t), v);
            puffer.push_back({x, 0, z, uS, v, right.theta[jj], right.cosT[jj], right.sinT[jj]});
        }
        if (lay.extraAbstandL[i] > 0) {
            const double x = store(B / 2 - S);
            const double z = -lay.zAbstand[i];
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uS) + t), v);
            puffer.push_back(turned(x, z, uS, v, 0));
        }
        const int r = static_cast<int>(puffer.size());
        const double d = lay.extraAbstandL[i] > 0 ? lay.zAbstand[i] : lay.zAbstand[i - 1];
        mesh.ends.push_back(computeBranchEnd(d, lay.drehWinkel[i]));

        if (lay.extraAbstandR[i] > 0) {
            const double x = store(-(B / 2 - S));
            const double z = store(-(static_cast<Ext>(lay.zAbstand[i]) + lay.extraAbstandR[i]));
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uE) - t), v);
            puffer.push_back(turned(x, z, uE, v, store(static_cast<Ext>(lay.pi))));
        }
        const Bogen &left = arc[static_cast<std::size_t>(i)];
        for (int j = 0; j <= lay.nBogen[i] + lay.e(i); ++j) {
            const auto jj = static_cast<std::size_t>(j);
            const Ext rr = static_cast<Ext>(lay.radius[i]) + S;
            const double x = store(-(1 - left.cosT[jj]) * rr - B / 2 + S);
            const double z = store(left.sinT[jj] * rr - lay.zAbstand[i]);
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uE) - t), v);
            puffer.push_back(turned(x, z, uE, v, store(static_cast<Ext>(lay.pi) - left.theta[jj])));
        }
        const int l = static_cast<int>(puffer.size()) - r;
        counts[static_cast<std::size_t>(i)] = {r, l};

        if (p.SubDiv) {
            nStreifen += (r - 1) + (l - 1);
            for (const Punkt &q : puffer) {
                const double x = store(q.x + S * q.cosR);
                const double z = store(q.z - S * q.sinR);
                emit(mesh, rot, x, q.y, z, q.kanteU, q.v);
            }
        }
    }
}

void vergeVertices(Mesh &mesh, const CrossingParameters &p, const CrossingLayout &lay,
                   const std::vector<Bogen> &arc) {
    const int n = lay.nAbzweige;
    const Ext B = p.Breite;
    const double RL = p.RandTexLaenge, RS = p.RandTexStart;
    std::vector<Punkt> puffer;

    for (int i = 1; i <= n; ++i) {
        const Rotation rot(lay.drehWinkel[i]);
        puffer.clear();
        // Each base point carries the cosine and sine of its direction across the strip, which
        // stays the same for every segment.
        auto base = [&](double x, double z, double v, double psi, Ext cosPsi, Ext sinPsi) {
            emit(mesh, rot, x, 0, z, RS, v);
            puffer.push_back({x, 0, z, 0, v, psi, cosPsi, sinPsi});
        };
        if (lay.extraAbstandR[i] > 0)
            base(store(-B / 2), store(-(static_cast<Ext>(lay.zAbstand[i]) + lay.extraAbstandR[i])), 0, 0, 1,
                 0);
        const Bogen &corner = arc[static_cast<std::size_t>(i)];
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
            const double v =
                store(checkedDiv(static_cast<Ext>(a) * radius + lay.extraAbstandR[i] + eL, RL));
            base(x, z, v, last.richtung, last.cosR, last.sinR);
        }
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
    }
}

} // namespace

Mesh buildMesh(const CrossingParameters &p, const CrossingLayout &lay) {
    Mesh mesh;
    const int n = lay.nAbzweige;
    const int nFP = lay.nFahrbahnPunkte;
    const int nRoad = p.SubDiv ? 2 * (nFP + n) - 1 : nFP + n;
    mesh.vertexCount = nRoad + (p.RandEnabled ? (nFP - 1) * lay.nRandLinien : 0);
    mesh.vertices.reserve(static_cast<std::size_t>(mesh.vertexCount));
    mesh.centreU = store((static_cast<Ext>(p.TexturStart) + p.TexturEnde) / 2);
    mesh.vertices.push_back({0, 0, 0, 0, 1, 0, mesh.centreU, 0});

    const std::vector<Bogen> arc = arcs(lay, p.RandEnabled);
    std::vector<BranchCounts> counts;
    int nStreifen = 0;
    roadVertices(mesh, p, lay, arc, counts, nStreifen);
    if (p.RandEnabled) vergeVertices(mesh, p, lay, arc);

    // Road: a fan per branch, then the strips between outline and edge row.
    auto &tri = mesh.triangles;
    const int quads = nFP - 1 - n; // per verge row; also the road's strip quads
    tri.reserve(static_cast<std::size_t>(
        std::max(0, (nFP - 1) + (p.SubDiv ? 2 * quads : 0) + (p.RandEnabled ? 2 * quads * p.nSegments : 0))));
    int base = 0;
    for (int i = 1; i <= n; ++i) {
        const auto [r, l] = counts[static_cast<std::size_t>(i)];
        const int k = r + l;
        for (int b = 1; b <= k - 1; ++b)
            tri.push_back({0, base + b, base + b + 1});
        if (p.SubDiv) {
            auto strip = [&](int from, int count) {
                for (int b = 1; b <= count; ++b) {
                    tri.push_back({from + b + 1, from + b, from + b + k});
                    tri.push_back({from + b + 1, from + b + k, from + b + k + 1});
                }
            };
            strip(base, r - 1);
            strip(base + r, l - 1);
        }
        base += p.SubDiv ? 2 * k : k;
    }
    const int roadIndices = 3 * static_cast<int>(tri.size());
    mesh.subsets.push_back({0, nRoad, 0, roadIndices});

    if (p.RandEnabled) {
        int vb = nRoad - 1;
        for (int i = 1; i <= n; ++i) {
            const int m = lay.eckPunkte[i];
            for (int s = 1; s <= p.nSegments; ++s) {
                for (int b = 1; b <= m - 1; ++b) {
                    tri.push_back({vb + b + 1, vb + b, vb + b + m});
                    tri.push_back({vb + b + m, vb + b + m + 1, vb + b + 1});
                }
                vb += m;
            }
            vb += m;
        }
        mesh.subsets.push_back({nRoad, (nFP - 1) * lay.nRandLinien, roadIndices,
                                3 * static_cast<int>(tri.size()) - roadIndices});
    }
    return mesh;
}

} // namespace kw
