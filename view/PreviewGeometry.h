// The picture of a PreviewResult as polygons in ground coordinates (the mesh's x and z),
// ready to be painted under any view transform by any painter. Building it costs about
// as much as the result itself on a finely divided crossing, so it runs beside the result on
// the preview's worker thread; it touches no widget.
#pragma once

#include "view/PreviewModel.h"

#include <stop_token>
#include <string>
#include <vector>

namespace kw {

// A polygon or polyline of ground points; closed polygons do not repeat their first point.
using PreviewPolygon = std::vector<PreviewPoint>;

// The polygons of a picture thinned to one tolerance (metres): whole polygons where the
// triangles they stand for all face up (the road inside its outline, a verge band between
// two rows). Few large polygons paint far faster than thousands of triangles.
struct PreviewPolygons {
    double tolerance = 0;
    std::vector<PreviewPolygon> road;               // winding rule
    std::vector<std::vector<PreviewPolygon>> verge; // by shade, low to high
    PreviewPolygon outline;
    PreviewPolygon subdivisionLine;
};

// Where a connector shows its direction of travel: a ground point and the unit direction there.
struct PreviewHeading {
    PreviewPoint at;
    double dirX = 0, dirZ = 0;
};

struct PreviewGeometry {
    static constexpr int kVergeShades = 8;

    // The polygons at each of kPreviewTolerances, finest first.
    std::vector<PreviewPolygons> levels;
    // Triangles outside those polygons (three points each): road and verge where a part
    // folds, and the down-facing ones.
    PreviewPolygon roadTriangles;
    std::vector<PreviewPolygon> vergeTriangles; // by shade
    PreviewPolygon downTriangles;
    std::string notesText; // the result's notes, one a line (UTF-8)
    // With the splines on: each connector as a polyline in its direction of travel, and one
    // heading per connector, in the order of the result's connectors. Painted over the road.
    std::vector<PreviewPolygon> connectors;
    std::vector<PreviewHeading> connectorHeadings;

    // The coarsest polygons whose tolerance stays below a tenth of a pixel at `pixelsPerMetre`
    // (the finest when none does); none without a picture.
    const PreviewPolygons *levelFor(double pixelsPerMetre) const;
};

// Points of the polygons that lie closer than the tolerance (metres) to the line through
// their neighbours are left out. The finest keeps the shape to a tenth of a millimetre:
// every point at ordinary arc steps, a few percent of them at hundredths of a degree; the
// coarser ones serve the views where a pixel spans centimetres.
inline constexpr double kPreviewTolerances[] = {1e-4, 1e-3, 1e-2};

// The polygons of `r` (empty geometry when it has no picture). Stops early, with whatever it
// has built, once `stop` is requested.
PreviewGeometry buildPreviewGeometry(const PreviewResult &r, const std::stop_token &stop = {});

// `points` without the ones that lie within `tolerance` of the simplified line (the
// Douglas–Peucker rule; the first and last point always stay).
PreviewPolygon simplifiedPolyline(const PreviewPolygon &points, double tolerance);

} // namespace kw
