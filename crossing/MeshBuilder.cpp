#include "MeshBuilder.h"

#include "Numbers.h"

#include <cmath>
#include <vector>

namespace kw {
namespace {

// A point of the branch (or corner) being generated, in the branch frame.
struct Punkt {
    double x = 0, y = 0, z = 0;
    double kanteU = 0; // texture u of the road edge at this point
    double v = 0;
    double richtung = 0;
};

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
                  std::vector<BranchCounts> &counts, int &nStreifen) {
    const int n = lay.nAbzweige;
    const Ext B = p.Breite, S = p.SubBreite, t = p.SubTex;
    const double L = p.TexturLaenge, uS = p.TexturStart, uE = p.TexturEnde;
    const Ext halfPi = static_cast<Ext>(lay.pi) / 2;
    std::vector<Punkt> puffer;
    counts.assign(static_cast<std::size_t>(n + 1), {});
    nStreifen = 0;

    for (int i = 1; i <= n; ++i) {
        const int c = i - 1; // right corner; 0 stands for n
        const Rotation rot(lay.drehWinkel[i]);
        puffer.clear();

        const double sigmaR = store(halfPi - lay.halbWinkel[c]);
        for (int j = lay.nBogen[c] + lay.e(c); j >= 0; --j) {
            const double theta = store(static_cast<Ext>(sigmaR) * j / (lay.nBogen[c] + 1));
            const Ext rr = static_cast<Ext>(lay.radius[c]) + S;
            const double x = store((1 - std::cos(static_cast<Ext>(theta))) * rr + B / 2 - S);
            const double z = store(std::sin(static_cast<Ext>(theta)) * rr - lay.zAbstand[c]);
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uS) + t), v);
            puffer.push_back({x, 0, z, uS, v, theta});
        }
        if (lay.extraAbstandL[i] > 0) {
            const double x = store(B / 2 - S);
            const double z = -lay.zAbstand[i];
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uS) + t), v);
            puffer.push_back({x, 0, z, uS, v, 0});
        }
        const int r = static_cast<int>(puffer.size());
        const double d = lay.extraAbstandL[i] > 0 ? lay.zAbstand[i] : lay.zAbstand[i - 1];
        mesh.ends.push_back(computeBranchEnd(d, lay.drehWinkel[i]));

        if (lay.extraAbstandR[i] > 0) {
            const double x = store(-(B / 2 - S));
            const double z = store(-(static_cast<Ext>(lay.zAbstand[i]) + lay.extraAbstandR[i]));
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uE) - t), v);
            puffer.push_back({x, 0, z, uE, v, store(static_cast<Ext>(lay.pi))});
        }
        const double sigmaL = store(halfPi - lay.halbWinkel[i]);
        for (int j = 0; j <= lay.nBogen[i] + lay.e(i); ++j) {
            const double theta = store(static_cast<Ext>(sigmaL) * j / (lay.nBogen[i] + 1));
            const Ext rr = static_cast<Ext>(lay.radius[i]) + S;
            const double x = store(-(1 - std::cos(static_cast<Ext>(theta))) * rr - B / 2 + S);
            const double z = store(std::sin(static_cast<Ext>(theta)) * rr - lay.zAbstand[i]);
            const double v = textureV(z, L);
            emit(mesh, rot, x, 0, z, store(static_cast<Ext>(uE) - t), v);
            puffer.push_back({x, 0, z, uE, v, store(static_cast<Ext>(lay.pi) - theta)});
        }
        const int l = static_cast<int>(puffer.size()) - r;
        counts[static_cast<std::size_t>(i)] = {r, l};

        if (p.SubDiv) {
            nStreifen += (r - 1) + (l - 1);
            for (const Punkt &q : puffer) {
                const Ext rich = q.richtung;
                const double x = store(q.x + S * std::cos(rich));
                const double z = store(q.z - S * std::sin(rich));
                emit(mesh, rot, x, q.y, z, q.kanteU, q.v);
            }
        }
    }
}

void vergeVertices(Mesh &mesh, const CrossingParameters &p, const CrossingLayout &lay) {
    const int n = lay.nAbzweige;
    const Ext B = p.Breite;
    const double RL = p.RandTexLaenge, RS = p.RandTexStart;
    const Ext halfPi = static_cast<Ext>(lay.pi) / 2;
    std::vector<Punkt> puffer;

    for (int i = 1; i <= n; ++i) {
        const Rotation rot(lay.drehWinkel[i]);
        puffer.clear();
        auto base = [&](double x, double z, double v, double psi) {
            emit(mesh, rot, x, 0, z, RS, v);
            puffer.push_back({x, 0, z, 0, v, psi});
        };
        if (lay.extraAbstandR[i] > 0)
            base(store(-B / 2), store(-(static_cast<Ext>(lay.zAbstand[i]) + lay.extraAbstandR[i])), 0, 0);
        const double sigma = store(halfPi - lay.halbWinkel[i]);
        const Ext radius = lay.radius[i];
        for (int j = 0; j <= 2 * lay.nBogen[i] + 2 * lay.e(i); ++j) {
            const double theta = store(static_cast<Ext>(sigma) * j / (lay.nBogen[i] + 1));
            const Ext th = theta;
            const double x = store(-(1 - std::cos(th)) * radius - B / 2);
            const double z = store(std::sin(th) * radius - lay.zAbstand[i]);
            const double v = store(checkedDiv(radius * th + lay.extraAbstandR[i], RL));
            base(x, z, v, -theta);
        }
        if (lay.extraAbstandL[i + 1] > 0) {
            const Punkt last = puffer.back();
            const double a = store(static_cast<Ext>(lay.pi) - 2 * static_cast<Ext>(lay.halbWinkel[i]));
            const Ext eL = lay.extraAbstandL[i + 1];
            const double x = store(last.x - std::sin(static_cast<Ext>(a)) * eL);
            const double z = store(last.z + std::cos(static_cast<Ext>(a)) * eL);
            const double v =
                store(checkedDiv(static_cast<Ext>(a) * radius + lay.extraAbstandR[i] + eL, RL));
            base(x, z, v, last.richtung);
        }
        for (int s = 1; s <= p.nSegments; ++s) {
            const Ext rb = lay.randBreite[s];
            const double u = p.segmente[static_cast<std::size_t>(s)].Ende;
            for (Punkt &q : puffer) {
                const Ext psi = q.richtung;
                q.x = store(q.x - std::cos(psi) * rb);
                q.y = store(static_cast<Ext>(q.y) + lay.randHoehe[s]);
                q.z = store(q.z + std::sin(psi) * rb);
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

    std::vector<BranchCounts> counts;
    int nStreifen = 0;
    roadVertices(mesh, p, lay, counts, nStreifen);
    if (p.RandEnabled)
        vergeVertices(mesh, p, lay);

    // Road: a fan per branch, then the strips between outline and edge row.
    auto &tri = mesh.triangles;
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
