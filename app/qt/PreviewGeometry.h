// The picture of a PreviewResult as polygons in ground coordinates (point x = mesh x,
// point y = mesh z), ready to be painted under any view transform. Building it costs about
// as much as the result itself on a finely divided crossing, so it runs beside the result on
// the preview's worker thread; it touches no widget.
#pragma once

#include "app/PreviewModel.h"

#include <QPolygonF>
#include <QString>

#include <stop_token>
#include <vector>

namespace kw {

// Areas of one colour: whole polygons where the triangles they stand for all face up (the
// road inside its outline, a verge band between two rows), single triangles elsewhere. Few
// large polygons paint far faster than thousands of triangles.
struct PreviewFillGroup {
    std::vector<QPolygonF> polygons; // winding rule
    QPolygonF triangles;             // three points each
    bool isEmpty() const { return polygons.empty() && triangles.isEmpty(); }
};

struct PreviewGeometry {
    static constexpr int kVergeShades = 8;

    PreviewFillGroup road;
    std::vector<PreviewFillGroup> verge; // kVergeShades groups by height, low to high
    PreviewFillGroup down;               // down-facing triangles
    QPolygonF outline;
    QPolygonF subdivisionLine;
    QString notesText; // the result's notes, one a line
};

// Points of the polygons that lie closer than this (metres) to the line through their
// neighbours are left out: a crossing divided in hundredths of a degree keeps the shape to a
// tenth of a millimetre with a few percent of its points. Coarser steps lose no point.
inline constexpr double kPreviewPolygonTolerance = 1e-4;

// The polygons of `r` (empty geometry when it has no picture). Stops early, with whatever it
// has built, once `stop` is requested.
PreviewGeometry buildPreviewGeometry(const PreviewResult &r, const std::stop_token &stop = {});

// `points` without the ones that lie within `tolerance` of the simplified line (the
// Douglas–Peucker rule; the first and last point always stay).
QPolygonF simplifiedPolyline(const QPolygonF &points, double tolerance);

} // namespace kw
