#include "app/qt/PreviewPane.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Room around the fitted crossing for the end arrows and their numbers.
constexpr double kFitMargin = 52;
constexpr double kArrowLength = 28;
constexpr double kLabelRadius = 9;

QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Appends the triangle; ones without area add nothing visible and are left out.
void addTriangle(QPolygonF &triangles, const kw::MeshVertex &a, const kw::MeshVertex &b,
                 const kw::MeshVertex &c) {
    if (kw::facingFromAbove(a, b, c) == kw::Facing::Flat) return;
    triangles << QPointF(a.x, a.z) << QPointF(b.x, b.z) << QPointF(c.x, c.z);
}

// A round scale length (1, 2 or 5 times a power of ten) with a decimal comma.
QString germanNumber(double x) {
    const int decimals = x >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(x) - 1e-9));
    QString s = QString::number(x, 'f', decimals);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    QObject::connect(&debounce_, &QTimer::timeout, this, [this] { runScheduled(); });
}

void PreviewPane::runScheduled() {
    auto snapshot = std::exchange(snapshot_, nullptr);
    if (!snapshot) return;
    kw::CrossingInputs in;
    try {
        in = snapshot();
    } catch (const std::exception &e) {
        kw::PreviewResult r;
        r.message = std::string("Eingaben nicht lesbar: ") + e.what();
        setResult(std::move(r));
        return;
    }
    setInputs(in);
}

void PreviewPane::setResult(kw::PreviewResult result) {
    result_ = std::move(result);
    rebuildGeometry();
    if (fitted_) applyFit();
    update();
    if (resultListener_) resultListener_(result_);
}

void PreviewPane::setInputs(const kw::CrossingInputs &in) {
    debounce_.stop();
    snapshot_ = nullptr;
    setResult(kw::makePreview(in));
}

void PreviewPane::scheduleInputs(std::function<kw::CrossingInputs()> snapshot) {
    snapshot_ = std::move(snapshot);
    debounce_.start();
    due_ = QDeadlineTimer(debounce_.interval());
}

void PreviewPane::updateNow() {
    if (!debounce_.isActive()) return;
    debounce_.stop();
    runScheduled();
}

void PreviewPane::fitToView() {
    fitted_ = true;
    applyFit();
    update();
}

QPointF PreviewPane::toWidget(double x, double z) const {
    return {x * scale_ + offset_.x(), z * scale_ + offset_.y()};
}

// The verge's height range: every band gets one of kVergeShades shades by its height.
struct PreviewPane::VergeShading {
    double low = 0;
    double span = 0;
    // Rows are level, so the middle between the two rows a triangle joins gives the same
    // shade to every triangle of a band.
    std::size_t shadeOf(double yInner, double yOuter) const {
        if (span <= 1e-9) return kVergeShades / 2;
        const double h = ((yInner + yOuter) / 2 - low) / span;
        return static_cast<std::size_t>(std::clamp(static_cast<int>(h * kVergeShades), 0, kVergeShades - 1));
    }
};

void PreviewPane::rebuildGeometry() {
    clearGeometry();
    if (!result_.hasPicture) return;
    takeLinesAndNotes();
    const VergeShading shading = vergeShading();
    std::vector<bool> done(result_.mesh.triangles.size(), false);
    fillRoad(done);
    fillVergeBands(shading, done);
    fillRemainingTriangles(shading, done);
}

void PreviewPane::clearGeometry() {
    road_ = FillGroup();
    down_ = FillGroup();
    verge_.assign(kVergeShades, FillGroup());
    outline_.clear();
    subdivisionLine_.clear();
    notesText_.clear();
}

void PreviewPane::takeLinesAndNotes() {
    for (const auto &p : result_.outline)
        outline_.append({p.x, p.z});
    for (const auto &p : result_.subdivisionLine)
        subdivisionLine_.append({p.x, p.z});
    for (const auto &n : result_.notes) {
        if (!notesText_.isEmpty()) notesText_ += QLatin1Char('\n');
        notesText_ += QString::fromStdString(n);
    }
}

PreviewPane::VergeShading PreviewPane::vergeShading() const {
    const auto &verts = result_.mesh.vertices;
    double lowY = 0, highY = 0;
    bool first = true;
    for (std::size_t i = 0; i < verts.size(); ++i) {
        if (result_.vertexRow[i] < 0) continue;
        lowY = first ? verts[i].y : std::min(lowY, verts[i].y);
        highY = first ? verts[i].y : std::max(highY, verts[i].y);
        first = false;
    }
    return {lowY, highY - lowY};
}

bool PreviewPane::anyFacesDown(std::size_t from, std::size_t count) const {
    for (std::size_t t = from; t < from + count; ++t)
        if (result_.triangleFacesDown[t]) return true;
    return false;
}

// When every road triangle faces up, the fan and the edge strips fill exactly the area
// inside the outline.
void PreviewPane::fillRoad(std::vector<bool> &done) {
    const auto nRoadTri = static_cast<std::size_t>(
        std::count(result_.triangleIsVerge.begin(), result_.triangleIsVerge.end(), 0));
    if (outline_.size() < 3 || anyFacesDown(0, nRoadTri)) return;
    road_.polygons.push_back(outline_);
    for (std::size_t t = 0; t < done.size(); ++t)
        if (!result_.triangleIsVerge[t]) done[t] = true;
}

// Verge bands that do not fold: one polygon along the inner row and back along the outer.
void PreviewPane::fillVergeBands(const VergeShading &shading, std::vector<bool> &done) {
    const auto &verts = result_.mesh.vertices;
    auto vertex = [&](int i) -> const kw::MeshVertex & { return verts[static_cast<std::size_t>(i)]; };
    for (const auto &b : result_.vergeBands) {
        const auto from = static_cast<std::size_t>(b.firstTriangle);
        const auto count = static_cast<std::size_t>(b.triangleCount);
        if (b.rowLength < 2 || anyFacesDown(from, count)) continue;
        QPolygonF band;
        band.reserve(2 * b.rowLength);
        for (int j = 0; j < b.rowLength; ++j)
            band.append({vertex(b.innerRow + j).x, vertex(b.innerRow + j).z});
        for (int j = b.rowLength - 1; j >= 0; --j)
            band.append({vertex(b.outerRow + j).x, vertex(b.outerRow + j).z});
        verge_[shading.shadeOf(vertex(b.innerRow).y, vertex(b.outerRow).y)].polygons.push_back(
            std::move(band));
        for (std::size_t t = from; t < from + count; ++t)
            done[t] = true;
    }
}

// Everything else triangle by triangle: down-facing ones in the warning colour.
void PreviewPane::fillRemainingTriangles(const VergeShading &shading, const std::vector<bool> &done) {
    const auto &verts = result_.mesh.vertices;
    const auto &tris = result_.mesh.triangles;
    auto vertex = [&](int i) -> const kw::MeshVertex & { return verts[static_cast<std::size_t>(i)]; };
    for (std::size_t t = 0; t < tris.size(); ++t) {
        if (done[t]) continue;
        const auto &a = vertex(tris[t][0]), &b = vertex(tris[t][1]), &c = vertex(tris[t][2]);
        if (result_.triangleFacesDown[t]) {
            addTriangle(down_.triangles, a, b, c);
        } else if (!result_.triangleIsVerge[t]) {
            addTriangle(road_.triangles, a, b, c);
        } else {
            const double yLow = std::min({a.y, b.y, c.y}), yHigh = std::max({a.y, b.y, c.y});
            addTriangle(verge_[shading.shadeOf(yLow, yHigh)].triangles, a, b, c);
        }
    }
}

void PreviewPane::applyFit() {
    if (!result_.hasPicture) return;
    const auto &b = result_.bounds;
    const double w = std::max(1, width()), h = std::max(1, height());
    const double margin = std::min({kFitMargin, w / 5, h / 5});
    // The notes stand above the picture, not on it.
    const double top = notesText_.isEmpty() ? margin : std::min(h / 2, notesRect().bottom() + 3 + margin);
    const double dx = std::max(b.maxX - b.minX, 1e-6), dz = std::max(b.maxZ - b.minZ, 1e-6);
    scale_ = std::max(1e-9, std::min((w - 2 * margin) / dx, (h - top - margin) / dz));
    offset_ = QPointF(w / 2 - (b.minX + b.maxX) / 2 * scale_,
                      (top + h - margin) / 2 - (b.minZ + b.maxZ) / 2 * scale_);
}

void PreviewPane::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (fitted_) applyFit();
}

void PreviewPane::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    if (!result_.hasPicture) {
        paintMessage(p);
        return;
    }
    paintPicture(p);
    paintEnds(p);
    paintScaleBar(p);
    paintNotes(p);
}

void PreviewPane::paintPicture(QPainter &p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(QTransform(scale_, 0, 0, scale_, offset_.x(), offset_.y()));
    p.setPen(Qt::NoPen);
    paintGroup(p, road_, roadColor());
    for (int s = 0; s < kVergeShades; ++s)
        paintGroup(p, verge_[static_cast<std::size_t>(s)],
                   mix(vergeLowColor(), vergeHighColor(), (s + 0.5) / kVergeShades));
    // Last, so that a fold shows even where it lies over the road or other bands.
    paintGroup(p, down_, warningColor());
    p.setBrush(Qt::NoBrush);
    if (!subdivisionLine_.isEmpty()) {
        QPen pen(subdivisionColor(), 1.0, Qt::DashLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolygon(subdivisionLine_);
    }
    if (!outline_.isEmpty()) {
        QPen pen(outlineColor(), 1.5);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolygon(outline_);
    }
    p.restore();
}

void PreviewPane::paintGroup(QPainter &p, const FillGroup &group, const QColor &colour) const {
    if (group.isEmpty()) return;
    p.setBrush(colour);
    for (const QPolygonF &poly : group.polygons)
        p.drawPolygon(poly, Qt::WindingFill);
    const QPointF *tri = group.triangles.constData();
    for (qsizetype i = 0; i + 2 < group.triangles.size(); i += 3)
        p.drawConvexPolygon(tri + i, 3);
}

void PreviewPane::paintEnds(QPainter &p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    for (const auto &e : result_.ends) {
        const QPointF from = toWidget(e.x, e.z);
        const QPointF dir(e.dirX, e.dirZ); // screen y grows with z
        const QPointF tip = from + dir * kArrowLength;
        const QPointF side(-dir.y(), dir.x());
        p.setPen(QPen(arrowColor(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, tip);
        p.setBrush(arrowColor());
        p.drawPolygon(QPolygonF{tip, tip - dir * 8 + side * 4.5, tip - dir * 8 - side * 4.5});
        const QPointF centre = tip + dir * (kLabelRadius + 3);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, kLabelRadius, kLabelRadius);
        p.setPen(Qt::white);
        const QRectF box(centre.x() - kLabelRadius, centre.y() - kLabelRadius, 2 * kLabelRadius,
                         2 * kLabelRadius);
        p.drawText(box, Qt::AlignCenter, QString::number(e.branch));
    }
    p.restore();
}

void PreviewPane::paintScaleBar(QPainter &p) const {
    if (scale_ <= 0) return;
    // The longest round length (1, 2 or 5 times a power of ten) that fits about 100 pixels.
    const double target = std::min(100.0, width() / 3.0) / scale_;
    if (!(target > 0) || !std::isfinite(target)) return;
    const double pow10 = std::pow(10.0, std::floor(std::log10(target)));
    double metres = pow10;
    for (double f : {2.0, 5.0})
        if (f * pow10 <= target) metres = f * pow10;
    const double len = metres * scale_;
    const double x0 = 12, y0 = height() - 12;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(textColor(), 2));
    p.drawLine(QPointF(x0, y0), QPointF(x0 + len, y0));
    p.drawLine(QPointF(x0, y0 - 5), QPointF(x0, y0 + 1));
    p.drawLine(QPointF(x0 + len, y0 - 5), QPointF(x0 + len, y0 + 1));
    p.drawText(QPointF(x0 + len + 6, y0 + 4), germanNumber(metres) + QStringLiteral(" m"));
    p.restore();
}

QRectF PreviewPane::notesRect() const {
    const QRectF area(12, 11, std::max(40, width() - 24), std::max(20, height() - 22));
    return QFontMetricsF(font()).boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                              notesText_);
}

void PreviewPane::paintNotes(QPainter &p) const {
    if (notesText_.isEmpty()) return;
    const QRectF used = notesRect();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRect(used.adjusted(-4, -3, 4, 3));
    p.setPen(noteColor());
    p.drawText(used, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notesText_);
    p.restore();
}

void PreviewPane::paintMessage(QPainter &p) const {
    if (result_.message.empty()) return;
    p.save();
    QFont font = p.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    p.setFont(font);
    p.setPen(textColor());
    p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
               QString::fromStdString(result_.message));
    p.restore();
}

void PreviewPane::wheelEvent(QWheelEvent *event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    const double factor = std::pow(1.2, steps);
    const double newScale = std::clamp(scale_ * factor, 1e-6, 1e7);
    const double applied = newScale / scale_;
    // The ground point under the cursor stays under the cursor.
    const QPointF at = event->position();
    offset_ = at - (at - offset_) * applied;
    scale_ = newScale;
    fitted_ = false;
    update();
    event->accept();
}

void PreviewPane::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging_ = true;
        dragLast_ = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PreviewPane::mouseMoveEvent(QMouseEvent *event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF pos = event->position();
    offset_ += pos - dragLast_;
    dragLast_ = pos;
    fitted_ = false;
    update();
    event->accept();
}

void PreviewPane::mouseReleaseEvent(QMouseEvent *event) {
    if (dragging_ && (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)) {
        dragging_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PreviewPane::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        fitToView();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
