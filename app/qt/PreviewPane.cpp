/*
 * Paints a crossing's plan view in a Qt widget while the computing of changed inputs runs on a
 * worker. Inputs come directly through setInputs or delayed through scheduleInputs; the worker's
 * finished frame comes back by a queued call to takeFinished, and show swaps it in and then tells
 * the listeners. A ready-made result given to setResult skips the worker and goes straight to
 * show. scale_ and offset_ map ground coordinates to widget coordinates for painting, labels and
 * mouse handling alike, and fitted_ decides whether new results and resizes may recompute them.
 * Painting keeps the picture in an image and draws the labels over it afresh.
 */
#include "app/qt/PreviewPane.h"

#include "app/PreviewInputs.h"
#include "view/Arrows.h"
#include "view/Labels.h"
#include "view/PreviewLabels.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QResizeEvent>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Room around the fitted crossing for the end arrows and their numbers.
constexpr double kFitMargin = 52;
constexpr double kLabelRadius = kw::kArrowLabelRadius;
constexpr double kBadgeRadius = kw::kBranchBadgeRadius;
constexpr double kHalo = kw::kScaleBarHalo;

// Blends linearly and per channel: t = 0 gives `a`, t = 1 gives `b`. Alpha is not carried over;
// the result is opaque.
QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The points of a view-layer polygon as Qt's painter takes them, without a copy: both are
// two doubles, x then y (the ground's z).
static_assert(sizeof(kw::PreviewPoint) == sizeof(QPointF) && alignof(kw::PreviewPoint) == alignof(QPointF));
// The pointer looks into the polygon's own storage, so it holds only until the polygon is changed
// or destroyed. The assertion above checks size and alignment, not the order of the two members.
const QPointF *qtPoints(const kw::PreviewPolygon &polygon) {
    return reinterpret_cast<const QPointF *>(polygon.data());
}
int qtCount(const kw::PreviewPolygon &polygon) {
    return static_cast<int>(polygon.size());
}

} // namespace

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent) {
    // Qt no longer clears the widget before a paint, so paintEvent has to cover the whole area
    // itself; it does so with the picture, which is filled with the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QString::fromUtf8(kw::kPreviewToolTip));
    frame_.geometry = kw::buildPreviewGeometry(frame_.result);
    // Starting a running QTimer begins its interval anew, so a burst of changes ends in one shot
    // after the last of them.
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    QObject::connect(&debounce_, &QTimer::timeout, this, [this] { runScheduled(); });
    // The worker only posts: the frame is taken and shown here, on the GUI thread. A post
    // still queued when the pane goes is dropped with the pane.
    worker_ = std::make_unique<kw::PreviewWorker>(
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { takeFinished(); }, Qt::QueuedConnection);
        },
        [](const kw::CrossingInputs &in, const std::stop_token &stop) {
            return kw::windowPreview(in, stop);
        });
}

PreviewPane::~PreviewPane() {
    // The worker goes first, while everything it may post to still exists.
    worker_.reset();
}

// Taking the snapshot out of snapshot_ before calling it makes it run once, and leaves the member
// free for a new one. A std::exception from reading the inputs becomes a result with a message,
// shown in place of the previous result.
void PreviewPane::runScheduled() {
    auto snapshot = std::exchange(snapshot_, nullptr);
    if (!snapshot) return;
    kw::CrossingInputs in;
    try {
        in = snapshot();
    } catch (const std::exception &e) {
        kw::PreviewResult r;
        r.message = kw::msgInputsUnreadable(e.what());
        setResult(std::move(r));
        return;
    }
    setInputs(in);
}

// Shows a result that did not come from the worker. lastInputs_ is forgotten because it does not
// belong to this result: ensureScenes would otherwise compute the old inputs again and replace
// what is shown. A snapshot still waiting for the timer stays scheduled.
void PreviewPane::setResult(kw::PreviewResult result) {
    worker_->cancel();
    lastInputs_.reset();
    show(kw::frameOf(std::move(result), worker_->scenesWanted()));
}

void PreviewPane::setScenesWanted(bool wanted) {
    worker_->setScenesWanted(wanted);
}

void PreviewPane::ensureScenes() {
    // Nothing to do if the scenes are there or the request under way was made with scenes wanted;
    // they then arrive with its frame.
    if (frame_.scenes || (computing_ && requestHasScenes_)) return;
    // A large picture goes back to the worker (a request still running without scenes is
    // overtaken); a small one, or one shown at once, gets its scenes here.
    if (lastInputs_ && kw::scenesNeedWorker(frame_)) {
        // The argument refers to the value inside lastInputs_, which setInputs assigns to itself.
        // setInputs must therefore not reset lastInputs_ before it has used `in`.
        setInputs(*lastInputs_);
        return;
    }
    kw::addScenes(frame_);
}

// The single place where a frame becomes the shown one. The order matters: applyFit reads the new
// bounds and notes_, and the listeners come last so that they find the frame, the view and
// computing_ already settled.
void PreviewPane::show(kw::PreviewFrame frame) {
    worker_->dispose(std::exchange(frame_, std::move(frame)));
    notes_ = QString::fromStdString(frame_.geometry.notesText);
    // Part of the picture's key: a new count makes paintEvent redraw even when scale, offset and
    // size are the same as before.
    ++shown_;
    // Read from the worker instead of set to false, since a newer request may already be running
    // when this frame is shown.
    const bool wasComputing = std::exchange(computing_, worker_->busy());
    if (fitted_) applyFit();
    update();
    // A listener may call back into the pane: PreviewArea asks for missing scenes here, which can
    // start a new request through setInputs. The last line compares the current computing_ for
    // that reason. If it was true, fell to false and was raised again by the listener, no false
    // end of computing is announced.
    if (resultListener_) resultListener_(frame_.result);
    if (onShown) onShown(frame_.result);
    if (computingListener_ && computing_ != wasComputing) computingListener_(computing_);
}

void PreviewPane::takeFinished() {
    // There may be nothing to take, for example when waitForIdle has already taken the frame and
    // the worker's queued call arrives afterwards.
    if (auto frame = worker_->take()) show(std::move(*frame));
}

void PreviewPane::setInputs(const kw::CrossingInputs &in) {
    // Direct inputs replace scheduled ones. Without stopping the timer and dropping the snapshot,
    // the scheduled inputs would be requested later and overtake these.
    debounce_.stop();
    snapshot_ = nullptr;
    lastInputs_ = in;
    // Noted at the time of the request, because the wish for scenes can change while it runs;
    // ensureScenes needs to know what this request was made with.
    requestHasScenes_ = worker_->scenesWanted();
    worker_->request(in);
    // Requests that follow while one is running do not notify again. The previous picture stays,
    // with the busy note over it.
    if (!computing_) {
        computing_ = true;
        update();
        if (computingListener_) computingListener_(true);
    }
}

// Takes the frame itself instead of waiting for the queued call, so it works without the event
// loop turning. Gives false on a timeout, and also when computing goes on after the frame was
// shown. A snapshot waiting for the timer is not run; updateNow does that.
bool PreviewPane::waitForIdle(int ms) {
    if (!computing_) return true;
    if (!worker_->waitUntilFinished(ms)) return false;
    takeFinished();
    return !computing_;
}

void PreviewPane::setComputation(kw::PreviewComputation computation) {
    worker_->setComputation(std::move(computation));
}

// The function is called when the timer fires, so it reads the inputs as they are then. With an
// interval of 100 ms, calls at 0 and 40 ms run only the second function, at about 140 ms.
void PreviewPane::scheduleInputs(std::function<kw::CrossingInputs()> snapshot) {
    snapshot_ = std::move(snapshot);
    debounce_.start();
    due_ = QDeadlineTimer(debounce_.interval());
}

// Runs a waiting snapshot at once; without one it does nothing. The computation itself still goes
// to the worker.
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

// With a scale of 10 and an offset of (100, 50), the ground point (2, 3) lands on (120, 80).
// paintPicture and paintConnectors set the same mapping as a transform, so a change here has to be
// made there too, or arrows and labels part from the road.
QPointF PreviewPane::toWidget(double x, double z) const {
    return {x * scale_ + offset_.x(), z * scale_ + offset_.y()};
}

void PreviewPane::applyFit() {
    if (!frame_.result.hasPicture) return;
    const auto &b = frame_.result.bounds;
    const double w = std::max(1, width()), h = std::max(1, height());
    // Small widgets get a smaller margin: 200 by 150 gives min(52, 40, 30) = 30.
    const double margin = std::min({kFitMargin, w / 5, h / 5});
    // The notes stand above the picture, not on it.
    double top = margin;
    if (!notes_.isEmpty()) {
        const kw::WidgetRect notes = kw::previewNotesRect(
            frame_.geometry.notesText, {0, 0, static_cast<double>(width()), static_cast<double>(height())}, h,
            textMeasure());
        // Long notes may push the picture down to the middle at most. With the margin limited to a
        // fifth, at least 0.3 of the height is left for it.
        top = std::min(h / 2, notes.bottom() + 3 + margin);
    }
    // The lower limits keep a crossing without extent from dividing by zero. Example: 500 by 400
    // without notes has margins of 52; bounds of 20 by 10 give min(396 / 20, 296 / 10) = 19.8. The
    // offset then puts the middle of the bounds at (250, 200), the middle of the free area.
    const double dx = std::max(b.maxX - b.minX, 1e-6), dz = std::max(b.maxZ - b.minZ, 1e-6);
    scale_ = std::max(1e-9, std::min((w - 2 * margin) / dx, (h - top - margin) / dz));
    offset_ = QPointF(w / 2 - (b.minX + b.maxX) / 2 * scale_,
                      (top + h - margin) / 2 - (b.minZ + b.maxZ) / 2 * scale_);
}

void PreviewPane::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // After the user has zoomed or dragged, a resize leaves scale and offset alone.
    if (fitted_) applyFit();
}

// The picture under the labels is drawn once per result and view and kept: the labels
// alone change more often (the busy note comes and goes with every computation), and a
// fine crossing's picture costs several milliseconds to draw.
void PreviewPane::paintEvent(QPaintEvent *) {
    const qreal ratio = devicePixelRatioF();
    // Holds what the kept picture depends on. Anything further that comes to influence the drawing
    // below has to join the key, or an outdated picture stays on screen.
    const PictureKey key{shown_, scale_, offset_, size(), ratio};
    if (!(key == pictureKey_) || picture_.isNull()) {
        // The image has device pixels, 900 by 600 for a widget of 600 by 400 at a ratio of 1.5.
        // With the ratio set on it, the painter still works in widget coordinates.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
        QPainter p(&picture_);
        p.fillRect(rect(), backgroundColor());
        if (frame_.result.hasPicture) {
            paintPicture(p);
            paintConnectors(p);
            paintArrows(p);
        }
        pictureKey_ = key;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), picture_);
    for (const Label &label : labels())
        paintLabel(p, label);
}

void PreviewPane::paintPicture(QPainter &p) const {
    const kw::PreviewGeometry &g = frame_.geometry;
    // The scale selects which version of the polygons is drawn; the triangles are the same at
    // every scale.
    const kw::PreviewPolygons *level = g.levelFor(scale_);
    if (!level) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(QTransform(scale_, 0, 0, scale_, offset_.x(), offset_.y()));
    p.setPen(Qt::NoPen);
    paintFill(p, level->road, g.roadTriangles, roadColor());
    // Each shade takes the colour at the middle of its step: with 8 shades, t runs from 0.0625 to
    // 0.9375.
    for (std::size_t s = 0; s < kw::PreviewGeometry::kVergeShades; ++s)
        paintFill(p, level->verge[s], g.vergeTriangles[s],
                  mix(vergeLowColor(), vergeHighColor(),
                      (static_cast<double>(s) + 0.5) / kw::PreviewGeometry::kVergeShades));
    // Last, so that a fold shows even where it lies over the road or other bands.
    paintFill(p, {}, g.downTriangles, warningColor());
    // paintFill leaves its brush set; without this line the closed outlines would be filled with
    // it.
    p.setBrush(Qt::NoBrush);
    if (!level->subdivisionLine.empty()) {
        QPen pen(subdivisionColor(), 1.0, Qt::DashLine);
        // A cosmetic pen keeps its width in pixels; otherwise the transform would scale it as if
        // it were a ground length.
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolygon(qtPoints(level->subdivisionLine), qtCount(level->subdivisionLine));
    }
    if (!level->outline.empty()) {
        QPen pen(outlineColor(), 1.5);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolygon(qtPoints(level->outline), qtCount(level->outline));
    }
    p.restore();
}

// Areas of one colour: whole polygons (winding rule) and single triangles.
void PreviewPane::paintFill(QPainter &p, const std::vector<kw::PreviewPolygon> &polygons,
                            const kw::PreviewPolygon &triangles, const QColor &colour) const {
    if (polygons.empty() && triangles.empty()) return;
    p.setBrush(colour);
    for (const kw::PreviewPolygon &poly : polygons)
        p.drawPolygon(qtPoints(poly), qtCount(poly), Qt::WindingFill);
    const QPointF *tri = qtPoints(triangles);
    // Written as i + 2 < size, so an empty list does not underflow and one or two left-over points
    // are skipped.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        p.drawConvexPolygon(tri + i, 3);
}

// The ground direction can be passed on unchanged because the view scales both axes alike and does
// not turn or mirror. paintArrows and labels both use this, so numbers and arrows start from the
// same marks.
kw::ArrowMark PreviewPane::arrowOf(const kw::PreviewBranchEnd &end) const {
    const QPointF from = toWidget(end.x, end.z);
    return kw::topViewArrow(end.branch, {from.x(), from.y()}, end.dirX, end.dirZ); // screen y grows with z
}

// The arrows out of the branch ends; their numbers are labels of their own.
void PreviewPane::paintArrows(QPainter &p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto &e : frame_.result.ends) {
        const kw::ArrowMark a = arrowOf(e);
        const QPointF tip(a.tip.x, a.tip.y);
        p.setPen(QPen(arrowColor(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(a.from.x, a.from.y), tip);
        p.setBrush(arrowColor());
        p.drawPolygon(
            QPolygonF{tip, QPointF(a.headLeft.x, a.headLeft.y), QPointF(a.headRight.x, a.headRight.y)});
    }
    p.restore();
}

// The connectors over the road, each with a head halfway along that points the way its
// traffic goes.
void PreviewPane::paintConnectors(QPainter &p) const {
    const kw::PreviewGeometry &g = frame_.geometry;
    if (g.connectors.empty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(QTransform(scale_, 0, 0, scale_, offset_.x(), offset_.y()));
    QPen pen(connectorColor(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const kw::PreviewPolygon &line : g.connectors)
        p.drawPolyline(qtPoints(line), qtCount(line));
    // The heads are placed in widget coordinates through toWidget, so the ground transform must be
    // off or it would apply twice.
    p.resetTransform();
    for (const kw::PreviewHeading &h : g.connectorHeadings) {
        const QPointF at = toWidget(h.at.x, h.at.z);
        paintConnectorHead(p,
                           kw::centredArrowHead({at.x(), at.y()}, h.dirX, h.dirZ)); // screen y grows with z
    }
    p.restore();
}

void PreviewPane::paintConnectorHead(QPainter &p, const kw::ArrowHead &head) {
    p.save();
    QPen edge(outlineColor(), 1.0);
    edge.setJoinStyle(Qt::MiterJoin);
    p.setPen(edge);
    p.setBrush(connectorColor());
    p.drawPolygon(QPolygonF{QPointF(head.tip.x, head.tip.y), QPointF(head.left.x, head.left.y),
                            QPointF(head.right.x, head.right.y)});
    p.restore();
}

// --- labels ----------------------------------------------------------------------------

kw::TextMeasure PreviewPane::textMeasure() const {
    return textMeasureFor(font());
}

// Builds the measuring functions the label placement needs. They hold copies of the font, so they
// stay usable after the argument is gone; no pane is needed, which busyLabel relies on.
kw::TextMeasure PreviewPane::textMeasureFor(const QFont &font) {
    auto fontOf = [font](kw::LabelFont f) {
        return f == kw::LabelFont::Message ? messageFontOf(font) : font;
    };
    auto widget = [](const QRectF &r) { return kw::WidgetRect{r.x(), r.y(), r.width(), r.height()}; };
    kw::TextMeasure m;
    // This rectangle is relative to the text's baseline origin, so its x and y are not a place in
    // the widget.
    m.lineSize = [fontOf, widget](const std::string &text, kw::LabelFont f) {
        return widget(QFontMetricsF(fontOf(f)).boundingRect(QString::fromStdString(text)));
    };
    m.wrapped = [fontOf, widget](const kw::WidgetRect &area, const std::string &text, kw::LabelFont f,
                                 bool centred) {
        // Alignment and word wrap must match the flags in paintLabel and paintBoxedLabel;
        // otherwise lines break differently when drawn and no longer fit the measured rectangle.
        const int flags = (centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap;
        return widget(QFontMetricsF(fontOf(f)).boundingRect(QRectF(area.x, area.y, area.w, area.h), flags,
                                                            QString::fromStdString(text)));
    };
    m.lineSpacing = [fontOf](kw::LabelFont f) { return QFontMetricsF(fontOf(f)).lineSpacing(); };
    return m;
}

QFont PreviewPane::messageFont() const {
    return messageFontOf(font());
}

// Serves both measuring and drawing, so the message is drawn at the size it was measured with: 10
// points become 12.
QFont PreviewPane::messageFontOf(QFont f) {
    f.setPointSizeF(f.pointSizeF() * 1.2);
    return f;
}

// Gathers the present state and lets the view layer place the labels. It runs at every paint, so
// the labels follow computing_ and the view without being part of the kept picture.
std::vector<PreviewPane::Label> PreviewPane::labels() const {
    kw::PreviewLabelScene scene;
    scene.width = width();
    scene.height = height();
    scene.scale = scale_;
    scene.hasPicture = frame_.result.hasPicture;
    scene.computing = computing_;
    scene.message = frame_.result.message;
    scene.notes = frame_.geometry.notesText;
    if (scene.hasPicture)
        for (const auto &e : frame_.result.ends)
            scene.arrows.push_back(arrowOf(e));
    std::vector<Label> out;
    for (const kw::PreviewLabel &l : kw::placePreviewLabels(scene, textMeasure()))
        out.push_back(
            {l.kind, QString::fromStdString(l.text), QRectF(l.rect.x, l.rect.y, l.rect.w, l.rect.h)});
    return out;
}

void PreviewPane::paintLabel(QPainter &p, const Label &label) const {
    switch (label.kind) {
    case Label::Kind::Branch:
        paintBranchLabel(p, label);
        return;
    case Label::Kind::ScaleBar:
        paintScaleBar(p, label);
        return;
    case Label::Kind::Message:
        p.save();
        p.setFont(messageFont());
        p.setPen(textColor());
        p.drawText(label.rect, Qt::AlignCenter | Qt::TextWordWrap, label.text);
        p.restore();
        return;
    case Label::Kind::Notes:
    case Label::Kind::Busy:
        paintBoxedLabel(p, label);
        return;
    }
}

void PreviewPane::paintBoxedLabel(QPainter &p, const Label &label) {
    p.save();
    // Text that does not fit is cut off at the box instead of running over the picture.
    p.setClipRect(label.rect);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRect(label.rect);
    const bool notes = label.kind == Label::Kind::Notes;
    p.setPen(notes ? noteColor() : textColor());
    const Qt::Alignment align = notes ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter;
    // Notes are inset by 4 pixels at the sides and 3 above and below: a box of 200 by 40 leaves
    // 192 by 34 for the text.
    p.drawText(notes ? label.rect.adjusted(4, 3, -4, -3) : label.rect,
               static_cast<int>(align | Qt::TextWordWrap), label.text);
    p.restore();
}

// Finds the place of the busy note for a given font and size without a pane, by running the usual
// placement on a scene that holds nothing but the size and the computing state. Empty if the
// placement yields no such label.
std::optional<PreviewPane::Label> PreviewPane::busyLabel(const QFont &font, QSize size) {
    kw::PreviewLabelScene scene;
    scene.width = size.width();
    scene.height = size.height();
    scene.computing = true;
    for (const kw::PreviewLabel &l : kw::placePreviewLabels(scene, textMeasureFor(font)))
        if (l.kind == Label::Kind::Busy)
            return Label{l.kind, QString::fromStdString(l.text),
                         QRectF(l.rect.x, l.rect.y, l.rect.w, l.rect.h)};
    return std::nullopt;
}

// A blue disc with a light ring, so that it stands out on the road, the verge and the
// background alike.
void PreviewPane::paintBranchLabel(QPainter &p, const Label &label) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c = label.rect.center();
    // The larger light disc goes first; the blue one over it leaves a ring as wide as the
    // difference of the two radii.
    p.setPen(Qt::NoPen);
    p.setBrush(haloColor());
    p.drawEllipse(c, kBadgeRadius, kBadgeRadius);
    p.setBrush(arrowColor());
    p.drawEllipse(c, kLabelRadius, kLabelRadius);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - kLabelRadius, c.y() - kLabelRadius, 2 * kLabelRadius, 2 * kLabelRadius),
               Qt::AlignCenter, label.text);
    p.restore();
}

// Dark bar and text inside a light outline: readable on the dark road as on the light
// background.
void PreviewPane::paintScaleBar(QPainter &p, const Label &label) const {
    // Uses the same scale and width that labels() gives to the placement, so that bar and text are
    // derived from the same view.
    const kw::ScaleBarLength bar = kw::scaleBarLength(scale_, width());
    const QRectF &r = label.rect;
    const double x0 = r.left() + kHalo, y0 = r.bottom() - kHalo - 1;
    // Shortens the bar if need be, so that it and its halo stay within the label's rectangle.
    const double len = std::min(bar.pixels, r.width() - 2 * kHalo);
    QPainterPath lines;
    lines.moveTo(x0, y0);
    lines.lineTo(x0 + len, y0);
    lines.moveTo(x0, y0 - 5);
    lines.lineTo(x0, y0 + 1);
    lines.moveTo(x0 + len, y0 - 5);
    lines.lineTo(x0 + len, y0 + 1);
    const QFontMetricsF fm(font());
    QPainterPath text;
    text.addText(QPointF(x0 + len + 6, r.bottom() - kHalo - fm.descent()), font(), label.text);
    p.save();
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // The halo pen is wider than the dark 2 pixel pen by kHalo on either side. Both light strokes
    // must come before their dark counterparts, which would be covered otherwise.
    p.setPen(QPen(haloColor(), 2 + 2 * kHalo, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(lines);
    p.setPen(QPen(haloColor(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(text);
    p.setPen(QPen(textColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(lines);
    p.setPen(Qt::NoPen);
    p.setBrush(textColor());
    p.drawPath(text);
    p.restore();
}

void PreviewPane::wheelEvent(QWheelEvent *event) {
    // Qt reports 120 units for a usual wheel notch. Finer devices send less: 60 units are half a
    // step, a factor of about 1.095.
    const double steps = event->angleDelta().y() / 120.0;
    // A purely horizontal turn is passed on to the parent.
    if (steps == 0) {
        event->ignore();
        return;
    }
    const double factor = std::pow(1.2, steps);
    const double newScale = std::clamp(scale_ * factor, 1e-6, 1e7);
    // The ratio after clamping, not `factor`: at the limits of the scale the offset would
    // otherwise keep moving although the zoom stands still.
    const double applied = newScale / scale_;
    // The ground point under the cursor stays under the cursor.
    const QPointF at = event->position();
    // In one axis: cursor at 100, offset 40 and a ratio of 1.2 give 100 - 60 * 1.2 = 28, so the
    // point 60 pixels from the origin is now 72 from it, again at 100.
    offset_ = at - (at - offset_) * applied;
    scale_ = newScale;
    // The view is now the user's own; results and resizes keep it until fitToView is called.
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
    // Adds the way since the last event, so dragLast_ has to move along each time. Offsets are in
    // widget pixels, hence the picture follows the cursor at any scale.
    offset_ += pos - dragLast_;
    dragLast_ = pos;
    fitted_ = false;
    update();
    event->accept();
}

void PreviewPane::mouseReleaseEvent(QMouseEvent *event) {
    // Left and middle button share one drag state, so releasing either of them ends the drag.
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
        // Ends any drag before fitting, so that a small movement afterwards does not shift the
        // fitted view and clear fitted_.
        dragging_ = false;
        unsetCursor();
        fitToView();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
