/*
 * Turns a computed crossing into the coloured vertex lists of a 3D scene, with heights multiplied
 * by a scale. Both buildScene overloads end in sceneOf and differ only in the triangles they hand
 * it: the mesh's own, or a separate set that indexes the same vertices. The surface comes from
 * those triangles, and the vertices they use then decide where row lines run and which points the
 * view is fitted to. Arrows and connector lines come from the result itself and do not depend on
 * the triangles.
 */
#include "view/Scene3D.h"

#include <algorithm>
#include <cmath>

namespace kw {
namespace {

// Part of the brightness that every surface gets; the rest comes from the light.
constexpr double kAmbient = 0.45;
constexpr double kDiffuse = 0.55;

SceneColour mix(SceneColour a, SceneColour b, double t) {
    const auto f = static_cast<float>(t);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// The cap is needed because a slope turned to the light gets a shade above 1, up to about 1.19.
SceneColour lit(SceneColour c, double shade) {
    const auto s = static_cast<float>(shade);
    return {std::min(c.r * s, 1.0f), std::min(c.g * s, 1.0f), std::min(c.b * s, 1.0f)};
}

// The verge's height range, over the vertices of its rows.
struct HeightRange {
    double low = 0, span = 0;
    // With low -0.2 and span 0.5, a height of 0.05 gives 0.5. A level verge has no span to divide
    // by and gets the middle colour.
    double at(double y) const { return span > 1e-9 ? (y - low) / span : 0.5; }
};

HeightRange vergeHeights(const PreviewResult &r) {
    double low = 0, high = 0;
    // The first verge vertex sets both limits; starting from 0 would stretch the range of a verge
    // that lies wholly above or below 0.
    bool first = true;
    for (std::size_t i = 0; i < r.mesh.vertices.size(); ++i) {
        if (r.vertexRow[i] < 0) continue;
        const double y = r.mesh.vertices[i].y;
        low = first ? y : std::min(low, y);
        high = first ? y : std::max(high, y);
        first = false;
    }
    return {low, high - low};
}

Vec3 scaled(const VertexPlace &v, double heightScale) {
    return {v.x, v.y * heightScale, v.z};
}

// The unit normal of a triangle, turned to the sky; zero for a triangle without area.
Vec3 skyNormal(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = cross(b - a, c - a);
    const double len = length(n);
    // Written as a negation so that a NaN length also counts as no area.
    if (!(len > 1e-12)) return {};
    return n * ((n.y < 0 ? -1 : 1) / len);
}

void appendTriangle(std::vector<SceneVertex> &out, const Vec3 (&p)[3], const SceneColour (&c)[3]) {
    for (int k = 0; k < 3; ++k)
        out.push_back({static_cast<float>(p[k].x), static_cast<float>(p[k].y), static_cast<float>(p[k].z),
                       c[k].r, c[k].g, c[k].b});
}

// The triangles a scene draws: the mesh's own or a simplified copy, with part and facing.
struct TriangleSource {
    // Only references: the vectors must outlive the scene's making. Entry t of all three describes
    // the same triangle.
    const std::vector<std::array<int, 3>> &triangles;
    const std::vector<std::uint8_t> &isVerge, &facesDown;
};

void addSurface(Scene3D &s, const PreviewResult &r, const TriangleSource &drawn, double heightScale,
                const ScenePalette &palette) {
    const auto &verts = r.mesh.vertices;
    const auto &tris = drawn.triangles;
    // Taken from unscaled heights, as is the lookup below, so a spot keeps its place between the
    // two verge colours at every height scale.
    const HeightRange heights = vergeHeights(r);
    std::vector<SceneVertex> warnings;
    // Room for the warnings too, since each triangle ends up in at most one of the two lists.
    s.surface.reserve(3 * tris.size());
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const VertexPlace *v[3];
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = &verts[static_cast<std::size_t>(tris[t][static_cast<std::size_t>(k)])];
            p[k] = scaled(*v[k], heightScale);
        }
        // Computed from the scaled corners, so shading follows the exaggerated slope: a rise of
        // 0.1 drawn at scale 5 is lit as 0.5.
        const Vec3 n = skyNormal(p[0], p[1], p[2]);
        if (n.x == 0 && n.y == 0 && n.z == 0) continue;
        if (drawn.facesDown[t]) {
            appendTriangle(warnings, p, {palette.warning, palette.warning, palette.warning});
            continue;
        }
        const double shade = sceneShade(n);
        SceneColour c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = lit(drawn.isVerge[t] ? mix(palette.vergeLow, palette.vergeHigh, heights.at(v[k]->y))
                                        : palette.road,
                       shade);
        appendTriangle(s.surface, p, c);
    }
    // Down-facing triangles are gathered apart and appended last, so everything from this index on
    // is warning surface, in the plain warning colour without shading.
    s.firstWarningVertex = s.surface.size();
    s.surface.insert(s.surface.end(), warnings.begin(), warnings.end());
}

// Which vertices the drawn triangles use.
std::vector<std::uint8_t> usedVertices(const PreviewResult &r, const TriangleSource &drawn) {
    std::vector<std::uint8_t> used(r.mesh.vertices.size(), 0);
    for (const auto &tri : drawn.triangles)
        for (const int i : tri)
            used[static_cast<std::size_t>(i)] = 1;
    return used;
}

// Each row from used vertex to used vertex: where the surface was simplified, the rows
// follow what is drawn.
void addRowLines(Scene3D &s, const PreviewResult &r, const std::vector<std::uint8_t> &used,
                 double heightScale) {
    const auto &verts = r.mesh.vertices;
    auto put = [&](int i) {
        const Vec3 p = scaled(verts[static_cast<std::size_t>(i)], heightScale);
        s.rowLines.insert(s.rowLines.end(),
                          {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    };
    for (const VergePart &part : r.mesh.verge)
        for (int row = 0; row <= part.segments; ++row) {
            // Reset for every row, so that no line joins the end of one row to the start of the
            // next.
            int last = -1;
            for (int j = 0; j < part.rowLength; ++j) {
                const int i = part.rowStart(row) + j;
                if (!used[static_cast<std::size_t>(i)]) continue;
                // Lines are stored as separate point pairs, so inner points appear twice: used
                // vertices 0, 3 and 7 give 0-3 and 3-7, four points in all.
                if (last >= 0) {
                    put(last);
                    put(i);
                }
                last = i;
            }
        }
}

void addFitPoints(Scene3D &s, const PreviewResult &r, const std::vector<std::uint8_t> &used,
                  double heightScale) {
    for (std::size_t i = 0; i < used.size(); ++i)
        if (used[i]) s.fitPoints.push_back(scaled(r.mesh.vertices[i], heightScale));
}

void addArrows(Scene3D &s, const PreviewResult &r, double heightScale) {
    for (std::size_t i = 0; i < r.ends.size(); ++i) {
        const PreviewBranchEnd &e = r.ends[i];
        // Arrows take their height from the mesh end of the same index, or 0 where the mesh has
        // none.
        const double y = i < r.mesh.ends.size() ? r.mesh.ends[i].ty * heightScale : 0;
        s.arrows.push_back({e.branch, {e.x, y, e.z}, normalized(Vec3{e.dirX, 0, e.dirZ})});
    }
}

void addConnectors(Scene3D &s, const PreviewResult &r, double heightScale) {
    auto put = [&s, heightScale](const SplinePoint &p) {
        s.connectorLines.insert(
            s.connectorLines.end(),
            {static_cast<float>(p.x), static_cast<float>(p.y * heightScale), static_cast<float>(p.z)});
    };
    for (const Connector &c : r.connectors) {
        // Comparing i + 1 keeps an empty connector from wrapping the unsigned size; n points give
        // n - 1 separate lines.
        for (std::size_t i = 0; i + 1 < c.points.size(); ++i) {
            put(c.points[i]);
            put(c.points[i + 1]);
        }
        const ConnectorHeading h = connectorHeading(c);
        s.connectorHeadings.push_back({{h.at.x, h.at.y * heightScale, h.at.z}, {h.dirX, 0, h.dirZ}});
    }
}

Scene3D sceneOf(const PreviewResult &r, const TriangleSource &drawn, double heightScale,
                const ScenePalette &palette) {
    Scene3D s;
    if (!r.hasPicture) return s;
    addSurface(s, r, drawn, heightScale, palette);
    const std::vector<std::uint8_t> used = usedVertices(r, drawn);
    addRowLines(s, r, used, heightScale);
    addFitPoints(s, r, used, heightScale);
    addArrows(s, r, heightScale);
    addConnectors(s, r, heightScale);
    s.bounds = r.bounds;
    // Height 0 stays inside the bounds even if the whole mesh lies to one side of it. A minY of
    // -0.3 at scale 5 becomes -1.5; x and z are not scaled.
    s.bounds.minY = std::min(0.0, r.bounds.minY * heightScale);
    s.bounds.maxY = std::max(0.0, r.bounds.maxY * heightScale);
    return s;
}

} // namespace

SceneColour sceneColour(Rgb c) {
    return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
            static_cast<float>(c.b) / 255.0f};
}

ScenePalette scenePalette(const Palette &palette) {
    return {sceneColour(palette.road), sceneColour(palette.vergeLow), sceneColour(palette.vergeHigh),
            sceneColour(palette.warning)};
}

Vec3 sceneLightDirection() {
    const double c = std::sqrt(0.5);
    // North-west is (-x, -z); 45 degrees up.
    return normalized(Vec3{-c * c, c, -c * c});
}

// Brightness relative to level ground, which gets exactly 1 and so shows its palette colour
// unchanged. With light.y about 0.707 the divisor is about 0.839, so a surface turned away from
// the light falls to 0.45 / 0.839, about 0.54.
double sceneShade(Vec3 n) {
    const Vec3 light = sceneLightDirection();
    double facing = dot(n, light);
    // The side seen from above; of a wall, the side towards the light.
    if (n.y < 0 || (n.y == 0 && facing < 0)) facing = -facing;
    const double level = kAmbient + kDiffuse * light.y;
    return (kAmbient + kDiffuse * std::max(0.0, facing)) / level;
}

Scene3D buildScene(const PreviewResult &r, double heightScale, const ScenePalette &palette) {
    return sceneOf(r, {r.mesh.triangles, r.triangleIsVerge, r.triangleFacesDown}, heightScale, palette);
}

// Reads the triangles from `drawn` alone, so r.mesh.triangles may already be empty; the vertices,
// their rows and the verge parts of `r` must still be there.
Scene3D buildScene(const PreviewResult &r, const DrawnTriangles &drawn, double heightScale,
                   const ScenePalette &palette) {
    return sceneOf(r, TriangleSource{drawn.triangles, drawn.isVerge, drawn.facesDown}, heightScale, palette);
}

} // namespace kw
