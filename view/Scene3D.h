// What the 3D view draws, computed without any toolkit from the same PreviewResult the top
// view shows: every triangle of the mesh with its own three corners, coloured and lit (flat,
// one brightness per triangle, so that each slope reads as one tone), the verge's rows as
// lines, and where the branch end arrows stand. Heights may be exaggerated for flat verges.
#pragma once

#include "view/OrbitCamera.h"
#include "view/Palette.h"
#include "view/PreviewModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace kw {

// A colour with channels 0..1.
struct SceneColour {
    float r = 0, g = 0, b = 0;
};

struct ScenePalette {
    SceneColour road;
    SceneColour vergeLow, vergeHigh; // the verge's lowest and highest points; between them by height
    SceneColour warning;             // triangles that face down (folds), unlit
};

// A palette colour with channels 0..1, as OpenGL takes it.
SceneColour sceneColour(Rgb c);
// The 3D view's colours of `palette`: those of the top view.
ScenePalette scenePalette(const Palette &palette = kPalette);

// One corner of a drawn triangle, as the vertex buffer holds it.
struct SceneVertex {
    float x, y, z;
    float r, g, b;
};

struct SceneArrow {
    int branch = 0;   // 1..n
    Vec3 at{};        // middle of the branch end
    Vec3 direction{}; // unit, level, out of the crossing
};

// Where a connector shows its direction of travel.
struct SceneHeading {
    Vec3 at{};        // on the connector, halfway along it
    Vec3 direction{}; // unit, level
};

struct Scene3D {
    // Three vertices per triangle. The triangles that face up come first; the down-facing ones
    // from `firstWarningVertex` on, to be drawn over whatever lies in the same plane.
    std::vector<SceneVertex> surface;
    std::size_t firstWarningVertex = 0;
    // Pairs of points (x, y, z each): the verge's rows, vertex to vertex.
    std::vector<float> rowLines;
    std::vector<SceneArrow> arrows; // branch order
    MeshBounds bounds;              // of the drawn points (heights exaggerated), origin included
    // The drawn vertices, each once, as drawn: what a fit must bring into view.
    std::vector<Vec3> fitPoints;
    // With the splines on: pairs of points (x, y, z each), each connector point to point, and
    // one heading per connector, in the order of the connectors.
    std::vector<float> connectorLines;
    std::vector<SceneHeading> connectorHeadings;
};

// The heights the view offers: as built, doubled, five times.
inline constexpr double kHeightScales[] = {1, 2, 5};

// Light from the north-west, 45 degrees above the horizon (the map maker's hill shading);
// unit vector towards the light.
Vec3 sceneLightDirection();
// Brightness of a surface with unit normal `n` relative to level ground: exactly 1 for level
// ground, so that the road shows its top-view colour; above 1 turned towards the light, below
// turned away. Either side of a surface is lit alike.
double sceneShade(Vec3 n);

// Builds the scene of `r` (empty when r has no picture) with heights multiplied by
// `heightScale` (> 0; the road's level y = 0 stays).
Scene3D buildScene(const PreviewResult &r, double heightScale, const ScenePalette &palette);

// Triangles of a result's mesh to draw in place of its own, each with its part and facing.
struct DrawnTriangles {
    std::vector<std::array<int, 3>> triangles; // into r.mesh.vertices
    std::vector<std::uint8_t> isVerge, facesDown;
};

// The same scene drawn with `drawn` in place of the mesh's triangles; the verge's rows run
// through the vertices that `drawn` still uses.
Scene3D buildScene(const PreviewResult &r, const DrawnTriangles &drawn, double heightScale,
                   const ScenePalette &palette);

// Above this many triangles the 3D view draws a simplified copy: a software renderer draws
// this many in well under a frame at 60 Hz.
inline constexpr std::size_t kSceneTriangleBudget = 150000;
// How far a simplified surface may depart from the built one, as a part of the crossing's
// extent: a tenth of a pixel where the whole crossing fills a view 1000 pixels high (meshes
// written to files are never simplified).
inline constexpr double kSceneSimplifyError = 1.0 / 10000;

// The up-facing triangles of `r` merged where the surface departs by at most `relativeError`
// times the mesh's extent; the road's and the verge's vertices never mix, their borders and
// the seam between them keep their course within the same bound, and the folds (down-facing
// triangles) stay as built. Without a simplifier in the build, all triangles as built.
DrawnTriangles simplifiedTriangles(const PreviewResult &r, double relativeError);
// Whether this build has the simplifier (Debian packages meshoptimizer for Linux only).
bool sceneSimplifierBuiltIn();

// Up to this many triangles the scenes of a result are quick enough to make on the window's
// thread (a few milliseconds), for a result the worker made before the 3D view was shown.
inline constexpr std::size_t kSceneQuickTriangles = 40000;

// What the 3D view draws of one result, made where the result is made (the preview's
// worker): the scene at every offered height, from a simplified copy of the mesh above
// kSceneTriangleBudget triangles. Empty scenes once `stop` is requested.
struct SceneSet {
    std::vector<Scene3D> byHeight;                   // in the order of kHeightScales
    MeshBounds bounds;                               // of the result, heights as built
    std::size_t meshVertices = 0, meshTriangles = 0; // of the result
    std::size_t drawnTriangles = 0;
};
SceneSet buildSceneSet(const PreviewResult &r, const ScenePalette &palette, const std::stop_token &stop = {});
// The same scenes, of a result whose mesh is let go of once they are made (the worker's large
// results): where the mesh is simplified, its triangles and the data per triangle are freed
// as soon as the simplifier has read them, so that its last pass and the scenes run beside
// the vertices alone. Everything else of `r` stays.
SceneSet buildSceneSetFreeingTriangles(PreviewResult &r, const ScenePalette &palette,
                                       const std::stop_token &stop = {});

} // namespace kw
