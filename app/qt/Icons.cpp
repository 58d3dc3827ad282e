/*
 * Paints the program's icons with vector calls instead of loading image files. Each public
 * function passes a paint lambda to drawn, which runs it once per resolution and collects the
 * pixmaps in one QIcon. Sheet, arrow and disk are shared building blocks that set their own pen
 * and brush, and later shapes cover earlier ones, so call order decides what is on top. QPixmap
 * needs a QGuiApplication, so call these functions only once that exists.
 */
#include "app/qt/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace kw::icons {
namespace {

const QColor kOutline(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kRed(204, 0, 0);

// Draws the picture on the 16 x 16 grid at two resolutions, so that it stays sharp on
// screens with a device pixel ratio of 2.
QIcon drawn(const std::function<void(QPainter &)> &paint) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Scales pen widths along with the shapes: at size 32 the factor is 2, so grid point (8,
        // 8) lands on pixel (16, 16) and a 0.8 pen becomes 1.6 pixels wide.
        p.scale(size / 16.0, size / 16.0);
        paint(p);
        // The painter has to let go of the pixmap before the icon takes its copy.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A sheet with a folded top right corner inside the rectangle (x, y, w, h).
void sheet(QPainter &p, qreal x, qreal y, qreal w, qreal h) {
    const qreal fold = w / 3;
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - fold, y);
    path.lineTo(x + w, y + fold);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.setBrush(QColor(200, 200, 200));
    QPainterPath corner;
    corner.moveTo(x + w - fold, y);
    corner.lineTo(x + w - fold, y + fold);
    corner.lineTo(x + w, y + fold);
    corner.closeSubpath();
    p.drawPath(corner);
    // a few lines of text
    p.setPen(QPen(QColor(120, 120, 120), 0.7));
    // The first line stays 1.5 below the fold and the last at least 1 above the bottom edge. For
    // the 7 x 9 sheet at (0.5, 0.5) that gives lines at about y = 4.33, 6.33 and 8.33.
    for (qreal ly = y + fold + 1.5; ly < y + h - 1; ly += 2)
        p.drawLine(QPointF(x + 1.5, ly), QPointF(x + w - 1.5, ly));
}

// A red arrow from `from` to `to` with a filled head.
void arrow(QPainter &p, QPointF from, QPointF to, qreal width = 2.0) {
    QLineF line(from, to);
    const qreal head = 3.8;
    // Runs from the tip backwards, so that once cut to the head's length its end point is the
    // middle of the head's base. The direction comes from the two points, so they must differ.
    QLineF back(to, from);
    back.setLength(head);
    p.setPen(QPen(kRed, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QLineF(from, back.p2()));
    // The normal starts at the tip too; subtracting its start leaves a pure offset of 3.04 to each
    // side. For an arrow from (0.5, 8) to (11, 8) the base corners are (7.2, 11.04) and (7.2,
    // 4.96).
    QLineF n = back.normalVector();
    n.setLength(head * 0.8);
    const QPointF side = n.p2() - n.p1();
    QPolygonF tip;
    tip << to << back.p2() + side << back.p2() - side;
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawPolygon(tip);
}

// A square disk of side s with its top left corner at (x, y). Shutter and label scale with s, but
// the cut corner stays at 1.5.
void disk(QPainter &p, qreal x, qreal y, qreal s) {
    p.setPen(QPen(QColor(10, 20, 60), 0.8));
    p.setBrush(QColor(40, 70, 150));
    QPainterPath body;
    body.moveTo(x, y);
    body.lineTo(x + s - 1.5, y);
    body.lineTo(x + s, y + 1.5);
    body.lineTo(x + s, y + s);
    body.lineTo(x, y + s);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(x + s * 0.25, y, s * 0.5, s * 0.32)); // shutter
    p.setBrush(kPaper);
    p.drawRect(QRectF(x + s * 0.15, y + s * 0.5, s * 0.7, s * 0.45)); // label
}

} // namespace

QIcon saveToDisk() {
    return drawn([](QPainter &p) {
        sheet(p, 0.5, 0.5, 7, 9);
        disk(p, 7.5, 7.5, 8);
        // Drawn last, so that it lies over both the sheet it leaves and the disk it enters.
        arrow(p, QPointF(4, 8), QPointF(10.5, 12.5), 1.8);
    });
}

QIcon runFilm() {
    return drawn([](QPainter &p) {
        // the strip with its perforation
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawRect(QRectF(0, 1, 16, 14));
        p.setBrush(kPaper);
        // Holes start at x = 1, 5, 9 and 13 and are 2 wide, which leaves a margin of 1 at both
        // ends.
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(1 + i * 4, 2, 2, 1.5));
            p.drawRect(QRectF(1 + i * 4, 12.5, 2, 1.5));
        }
        p.setBrush(QColor(250, 240, 200));
        p.drawRect(QRectF(1, 4.5, 14, 7));
        // the runner
        p.setPen(QPen(kRed, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(9.3, 5.9), 0.9, 0.9);
        p.setBrush(Qt::NoBrush);
        // The lower end (7.6, 9.0) is also where both legs start; move all three together.
        p.drawLine(QPointF(8.7, 7.1), QPointF(7.6, 9.0));                                     // body
        p.drawPolyline(QPolygonF{QPointF(6.0, 7.6), QPointF(7.6, 7.4), QPointF(9.8, 8.6)});   // arms
        p.drawPolyline(QPolygonF{QPointF(7.6, 9.0), QPointF(9.3, 9.6), QPointF(9.6, 11.0)});  // front leg
        p.drawPolyline(QPolygonF{QPointF(7.6, 9.0), QPointF(6.6, 10.4), QPointF(5.2, 10.6)}); // back leg
    });
}

QIcon openFolder() {
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(120, 90, 10), 0.8));
        p.setBrush(QColor(230, 190, 60));
        QPainterPath back;
        back.moveTo(0.5, 3);
        back.lineTo(5, 3);
        back.lineTo(6.5, 4.5);
        back.lineTo(13, 4.5);
        back.lineTo(13, 13.5);
        back.lineTo(0.5, 13.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(250, 220, 110));
        // The front flap shares the back's bottom edge and hides its lower part; the pen set for
        // the back still outlines it.
        QPainterPath front;
        front.moveTo(0.5, 13.5);
        front.lineTo(3.5, 7);
        front.lineTo(15.5, 7);
        front.lineTo(13, 13.5);
        front.closeSubpath();
        p.drawPath(front);
    });
}

QIcon plus() {
    return drawn([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 110, 0));
        // Both bars are centred on (8, 8). Without a pen their overlap shows no seam.
        p.drawRect(QRectF(2, 6.5, 12, 3));
        p.drawRect(QRectF(6.5, 2, 3, 12));
    });
}

QIcon minus() {
    return drawn([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        // Same rectangle as the horizontal bar in plus, so the two signs line up side by side.
        p.drawRect(QRectF(2, 6.5, 12, 3));
    });
}

QIcon loadDocument() {
    return drawn([](QPainter &p) {
        sheet(p, 5.5, 1.5, 10, 13);
        // The tip ends inside the sheet, which starts at x = 5.5; in saveDocument the arrow starts
        // inside and ends beyond the right edge.
        arrow(p, QPointF(0.5, 8), QPointF(11, 8));
    });
}

QIcon saveDocument() {
    return drawn([](QPainter &p) {
        sheet(p, 0.5, 1.5, 10, 13);
        arrow(p, QPointF(5, 8), QPointF(15.5, 8));
    });
}

QIcon document() {
    return drawn([](QPainter &p) { sheet(p, 2.5, 0.5, 11, 15); });
}

QIcon info() {
    return drawn([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 2.8), 1.9, 1.9);
        // One closed outline for serif, stem and foot; the stem spans 6.4 to 9.6, centred under
        // the dot at x = 8.
        QPainterPath stem;
        stem.moveTo(5.5, 6.2);
        stem.lineTo(9.6, 6.2);
        stem.lineTo(9.6, 13.4);
        stem.lineTo(11, 13.4);
        stem.lineTo(11, 15);
        stem.lineTo(5, 15);
        stem.lineTo(5, 13.4);
        stem.lineTo(6.4, 13.4);
        stem.lineTo(6.4, 7.6);
        stem.lineTo(5.5, 7.6);
        stem.closeSubpath();
        p.drawPath(stem);
    });
}

} // namespace kw::icons
