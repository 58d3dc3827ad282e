#include "app/PreviewModel.h"

#include "app/MainWindow.h"
#include "base/Numbers.h"

#include "base/Errors.h"
#include "crossing/GenerationRun.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <string_view>

namespace kw {
namespace {

PreviewResult messageOnly(std::string text) {
    PreviewResult r;
    r.message = std::move(text);
    return r;
}

// Twice the signed area of the triangle projected onto the ground, in the x/z plane.
// Seen from above (+y, x to the right, -z up), a counter-clockwise triangle gives a
// negative value: (x, z) is a left-handed pair in that view.
double twiceSignedAreaXZ(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c) {
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// Faces down when clockwise seen from above. Triangles without area (the strips along a
// corner of radius 0, or rounding noise on them) count as neither way.
bool facesDown(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c) {
    const double e1 = std::hypot(b.x - a.x, b.z - a.z);
    const double e2 = std::hypot(c.x - a.x, c.z - a.z);
    return twiceSignedAreaXZ(a, b, c) > 1e-9 * e1 * e2;
}

bool isArithmeticMessage(std::string_view m) {
    return m == kMsgDivByZero || m == kMsgInvalidOp || m == kMsgOverflow;
}

std::string cornerName(int k, int n) {
    const int next = k == n ? 1 : k + 1;
    return "Ecke " + std::to_string(k) + " (zwischen Abzweig " + std::to_string(k) + " und " +
           std::to_string(next) + ")";
}

void derive(PreviewResult &r, const CrossingModel &model) {
    const CrossingLayout &lay = model.layout;
    const CrossingParameters &p = model.params;
    const Mesh &mesh = r.mesh;
    const int n = lay.nAbzweige;
    const auto nTri = mesh.triangles.size();
    const auto nVert = mesh.vertices.size();
    r.nAbzweige = n;
    r.nSegments = p.RandEnabled ? p.nSegments : 0;
    r.bounds = mesh.bounds;

    // Road vertices branch by branch: the outline run of k(i) points, then with width
    // subdivision the edge row of as many points on the road edge.
    std::vector<int> base(static_cast<std::size_t>(n + 2), 0), k(static_cast<std::size_t>(n + 1), 0);
    for (int i = 1; i <= n; ++i) {
        const int rCount = lay.nBogen[i - 1] + lay.e(i - 1) + 1 + (lay.extraAbstandL[i] > 0 ? 1 : 0);
        const int lCount = lay.nBogen[i] + lay.e(i) + 1 + (lay.extraAbstandR[i] > 0 ? 1 : 0);
        k[static_cast<std::size_t>(i)] = rCount + lCount;
        base[static_cast<std::size_t>(i + 1)] =
            base[static_cast<std::size_t>(i)] + (p.SubDiv ? 2 : 1) * (rCount + lCount);
    }
    const int nRoad = mesh.subsets.empty() ? static_cast<int>(nVert) : mesh.subsets[0].numVertices;
    const bool roadLayoutKnown = base[static_cast<std::size_t>(n + 1)] + 1 == nRoad;

    if (roadLayoutKnown) {
        for (int i = 1; i <= n; ++i) {
            const int b = base[static_cast<std::size_t>(i)];
            const int ki = k[static_cast<std::size_t>(i)];
            for (int j = 1; j <= ki; ++j) {
                const MeshVertex &fan = mesh.vertices[static_cast<std::size_t>(b + j)];
                if (p.SubDiv) {
                    const MeshVertex &edge = mesh.vertices[static_cast<std::size_t>(b + ki + j)];
                    r.outline.push_back({edge.x, edge.z});
                    r.subdivisionLine.push_back({fan.x, fan.z});
                } else {
                    r.outline.push_back({fan.x, fan.z});
                }
            }
        }
    }

    // Verge rows: corner by corner, m(k) points per row, rows 0..nSegments.
    r.vertexRow.assign(nVert, -1);
    if (r.nSegments > 0) {
        std::size_t v = static_cast<std::size_t>(nRoad);
        for (int c = 1; c <= n && v < nVert; ++c) {
            const int m = lay.eckPunkte[c];
            for (int row = 0; row <= r.nSegments; ++row)
                for (int j = 0; j < m && v < nVert; ++j)
                    r.vertexRow[v++] = row;
        }
    }

    // Triangles: road first (fan and strips, branch by branch), then the verge, corner by
    // corner, 2·(m−1) per segment.
    const std::size_t nRoadTri =
        mesh.subsets.empty() ? nTri : static_cast<std::size_t>(mesh.subsets[0].numIndices / 3);
    r.triangleIsVerge.assign(nTri, 0);
    r.triangleFacesDown.assign(nTri, 0);
    r.triangleCorner.assign(nTri, 0);
    r.triangleBranch.assign(nTri, 0);
    r.downFacingPerCorner.assign(static_cast<std::size_t>(n + 1), 0);
    r.downFacingPerBranch.assign(static_cast<std::size_t>(n + 1), 0);
    {
        // Corner c's verge: rows of m = eckPunkte[c] vertices after the road vertices, and
        // 2·(m−1) triangles per segment after the road triangles.
        int t = static_cast<int>(nRoadTri);
        int v = nRoad;
        for (int c = 1; c <= n && r.nSegments > 0; ++c) {
            const int m = lay.eckPunkte[c];
            const int perBand = 2 * std::max(m - 1, 0);
            for (int s = 1; s <= r.nSegments; ++s) {
                if (t + perBand > static_cast<int>(nTri) || v + (s + 1) * m > static_cast<int>(nVert))
                    break;
                r.vergeBands.push_back({c, s, t, perBand, v + (s - 1) * m, v + s * m, m});
                for (int j = 0; j < perBand; ++j)
                    r.triangleCorner[static_cast<std::size_t>(t++)] = c;
            }
            v += m * (r.nSegments + 1);
        }
    }
    for (std::size_t t = 0; t < nTri; ++t) {
        const auto &tri = mesh.triangles[t];
        const bool verge = t >= nRoadTri;
        r.triangleIsVerge[t] = verge ? 1 : 0;
        if (!verge && roadLayoutKnown) {
            const int top = std::max({tri[0], tri[1], tri[2]});
            // The branch whose vertex range holds the triangle's highest index.
            int i = 1;
            while (i < n && top > base[static_cast<std::size_t>(i + 1)])
                ++i;
            r.triangleBranch[t] = i;
        }
        const bool down = facesDown(mesh.vertices[static_cast<std::size_t>(tri[0])],
                                    mesh.vertices[static_cast<std::size_t>(tri[1])],
                                    mesh.vertices[static_cast<std::size_t>(tri[2])]);
        r.triangleFacesDown[t] = down ? 1 : 0;
        if (down) {
            if (verge)
                ++r.downFacingPerCorner[static_cast<std::size_t>(r.triangleCorner[t])];
            else
                ++r.downFacingPerBranch[static_cast<std::size_t>(r.triangleBranch[t])];
        }
    }
    if (r.downFacingPerBranch[0] > 0)
        r.notes.push_back("Fahrbahn: " + std::to_string(r.downFacingPerBranch[0]) +
                          " Dreiecke zeigen nach unten");
    for (int i = 1; i <= n; ++i)
        if (r.downFacingPerBranch[static_cast<std::size_t>(i)] > 0)
            r.notes.push_back("Fahrbahn an Abzweig " + std::to_string(i) + " zeigt nach unten (" +
                              std::to_string(r.downFacingPerBranch[static_cast<std::size_t>(i)]) +
                              " Dreiecke)");
    for (int c = 1; c <= n; ++c)
        if (r.downFacingPerCorner[static_cast<std::size_t>(c)] > 0)
            r.notes.push_back("Rand an " + cornerName(c, n) +
                              " klappt über den Bogen: der Rand ist breiter als der Eckradius");
    if (r.downFacingPerCorner[0] > 0)
        r.notes.push_back("Rand: " + std::to_string(r.downFacingPerCorner[0]) +
                          " Dreiecke zeigen nach unten");

    const bool texOutside = std::any_of(mesh.vertices.begin(), mesh.vertices.end(), [](const MeshVertex &v) {
        return std::fabs(v.u) > kPreviewTexLimit || std::fabs(v.v) > kPreviewTexLimit;
    });
    if (texOutside)
        r.notes.push_back("Texturkoordinaten außerhalb von -32 … 32: die GIANTS-Engine bildet sie nicht "
                          "richtig ab");

    // Arrows: the end's rotation about y turns the local +z onto the branch's outward
    // direction (sin ry, 0, cos ry).
    const double degToRad = lay.pi / 180.0;
    for (std::size_t i = 0; i < mesh.ends.size(); ++i) {
        const BranchEnd &e = mesh.ends[i];
        const double ry = e.ry * degToRad;
        r.ends.push_back({static_cast<int>(i) + 1, e.tx, e.tz, std::sin(ry), std::cos(ry)});
    }
}

} // namespace

PreviewResult makePreview(const CrossingInputs &in) {
    try {
        CrossingModel model;
        if (!buildCrossingModel(in, model))
            return messageOnly(std::string(kMsgAngleSum) +
                               ": die Winkel zwischen den Abzweigen ergeben zusammen mehr als 350°");
        PreviewResult r;
        r.hasPicture = true;
        r.mesh = std::move(model.mesh);
        derive(r, model);
        return r;
    } catch (const Error &e) {
        const std::string_view what = e.what();
        return messageOnly((isArithmeticMessage(what) ? "Eingaben nicht berechenbar: "
                                                      : "Eingaben nicht lesbar: ") +
                           std::string(what));
    } catch (const std::bad_alloc &) {
        return messageOnly("Keine Vorschau: die Kreuzung ist zu groß");
    } catch (const std::exception &) {
        return messageOnly("Keine Vorschau möglich");
    }
}

CrossingInputs previewInputs(TForm1 &form) {
    CrossingInputs in = form.runInputs();
    // Only a segment the run would use can make the picture unreadable.
    const int slot = form.shownSegment;
    if (in.RandEnabled && slot >= 1 && slot <= in.nSegments) {
        Randsegment &s = in.segmente[static_cast<std::size_t>(slot)];
        s.Breite = StrToFloatLocal(form.edtR1breite.text, in.decimalSeparator);
        s.Winkel = StrToFloatLocal(form.edtR1Winkel.text, in.decimalSeparator);
        s.Ende = StrToFloatLocal(form.edtR1TexEnde1.text, in.decimalSeparator);
    }
    return in;
}

} // namespace kw
