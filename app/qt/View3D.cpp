/*
 * Draws a lit scene through OpenGL in a child window, paints labels over it with QPainter and
 * turns mouse input into camera moves. A new scene is selected, marked for upload and drawn piece
 * by piece from a timer; the last piece leaves the scene in the back buffer, and the next paintGL
 * adds the labels. Camera changes drop such a frame and ask for a whole one. nextStep_,
 * sceneInBuffer_ and uploadPending_ carry this between the two paths. Renderer calls need the
 * window's context current and glReady_ set, which initializeGL does last.
 */
#include "app/qt/View3D.h"

#include "app/qt/PreviewPane.h"
#include "view/Arrows.h"
#include "view/Messages.h"
#include "view/PreviewSwitches.h"
#include "view/SceneView.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLWindow>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr double kLabelRadius = kw::kArrowLabelRadius;

bool isGles() {
    return QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES;
}

// Pairs compare by major version first, so 4.0 satisfies 3.3 although its minor number is smaller,
// while 3.2 does not.
bool versionSuffices(const QSurfaceFormat &f, bool gles) {
    const auto v = f.version();
    return gles ? v >= qMakePair(3, 0) : v >= qMakePair(3, 3);
}

std::string versionText(const QSurfaceFormat &f) {
    return std::to_string(f.majorVersion()) + "." + std::to_string(f.minorVersion());
}

QString qs(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

// The native window the picture is drawn in; it draws and hears the mouse through the view.
class View3D::Surface : public QOpenGLWindow {
  public:
    // Without partial updates paintGL draws straight into the window's own framebuffer. drawStep()
    // relies on that: it draws there outside paintGL, and the later paintGL finds its picture in
    // place.
    explicit Surface(View3D &view) : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), view_(view) {
        // The format has to stand before the native window and its context are made; a later
        // change would not reach them.
        setFormat(requiredFormat());
        // A click into the picture leaves the keyboard where it was: in the form, with its
        // Tab order, and in the window, whose keys (the start view's) keep working.
        setFlag(Qt::WindowDoesNotAcceptFocus);
        tipTimer_.setSingleShot(true);
        tipTimer_.setInterval(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
        QObject::connect(&tipTimer_, &QTimer::timeout, this,
                         [this] { QToolTip::showText(QCursor::pos(), view_.toolTip(), &view_); });
    }

  protected:
    void initializeGL() override { view_.initializeGL(); }
    void resizeGL(int, int) override { view_.resizeGL(); }
    void paintGL() override { view_.paintGL(); }
    void mousePressEvent(QMouseEvent *event) override { view_.mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent *event) override {
        // Starting a running timer begins its delay anew, so the tip comes up once the mouse has
        // rested. Moves with a button held don't start it.
        if (event->buttons() == Qt::NoButton) tipTimer_.start();
        view_.mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override { view_.mouseReleaseEvent(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { view_.mouseDoubleClickEvent(event); }
    void wheelEvent(QWheelEvent *event) override { view_.wheelEvent(event); }

    // The toolkit shows widgets' tool tips only; the view's window shows its widget's.
    bool event(QEvent *event) override {
        if (event->type() == QEvent::Enter) tipTimer_.start();
        if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress) {
            tipTimer_.stop();
            QToolTip::hideText();
        }
        // The base class hands the event on to the handlers above, so it must be called after the
        // tip is dealt with as well.
        return QOpenGLWindow::event(event);
    }

  private:
    View3D &view_;
    QTimer tipTimer_;
};

View3D::View3D(QWidget *parent) : QWidget(parent), surface_(new Surface(*this)) {
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setFocusPolicy(Qt::NoFocus);
    // Until the first frame, the view's place shows the background, never black.
    container_->setAutoFillBackground(true);
    QPalette palette = container_->palette();
    palette.setColor(QPalette::Window, PreviewPane::backgroundColor());
    container_->setPalette(palette);
    setAutoFillBackground(true);
    setPalette(palette);
    stepTimer_ = new QTimer(this);
    stepTimer_->setSingleShot(true);
    // Not at once: a key already waiting goes first.
    stepTimer_->setInterval(1);
    connect(stepTimer_, &QTimer::timeout, this, [this] { drawStep(); });
    // Gives scene_ a target before anything dereferences it; scenes_ is still null here and
    // hasPicture_ false, so the camera is left alone. It has to follow the creation of stepTimer_,
    // which startSteps() uses.
    selectScene();
    setToolTip(qs(kw::kView3DToolTip));
    camera_.setViewport(width(), height());
    camera_.reset();
}

View3D::~View3D() {
    // OpenGL objects can be released only while their context is current. The window still exists
    // here, since child widgets are deleted in QWidget's destructor, after this body.
    if (glReady_) {
        surface_->makeCurrent();
        releaseGL();
        surface_->doneCurrent();
    }
}

QOpenGLContext *View3D::context() const {
    return surface_->context();
}

QWindow *View3D::surface() const {
    return surface_;
}

// Stopping the steps also clears sceneInBuffer_, so the next paintGL draws the scene anew with the
// present camera instead of keeping a finished one.
void View3D::redraw() {
    stopSteps();
    surface_->update();
}

// Unlike redraw(), this leaves sceneInBuffer_ as it is: a scene the steps have just completed is
// still used by the paintGL about to come.
void View3D::redrawLabels() {
    // A frame under way in steps brings the labels as they are when it ends.
    if (!drawingInSteps()) surface_->update();
}

void View3D::startSteps() {
    stopSteps();
    // The ordinary frame loses nothing: uploadPending_ is still set, so paintGL uploads the scene
    // before drawing it.
    if (!glReady_ || !surface_->isExposed() || !context()) {
        surface_->update();
        return;
    }
    nextStep_ = 0;
    stepTimer_->start();
}

void View3D::stopSteps() {
    nextStep_ = -1;
    sceneInBuffer_ = false;
    stepTimer_->stop();
}

// Step 0 uploads the scene and step n draws piece n - 1. Each call does one step and starts the
// timer again, which lets the event loop run in between.
void View3D::drawStep() {
    // The window may have been hidden since the timer was started. redraw() then resets the step
    // state and leaves the scene to an ordinary frame.
    if (!drawingInSteps() || !glReady_ || !surface_->isExposed()) {
        redraw();
        return;
    }
    surface_->makeCurrent();
    if (nextStep_ == 0) {
        // Cleared together with the upload: if the steps are dropped after this, the whole frame
        // that follows draws from the data already uploaded; if dropped before, it uploads.
        uploadPending_ = false;
        renderer_.upload(*scene_);
        if (hasPicture_) camera_.setViewport(width(), height());
        // Kept for all pieces, so that they fit together into one picture even though other events
        // run between the steps.
        stepCamera_ = camera_.viewProjection();
    } else {
        // QOpenGLWindow sets the viewport for paintGL, but the steps run outside it. OpenGL counts
        // device pixels: 500 x 450 at a ratio of 1.25 gives 625 x 562, the fraction cut off.
        const qreal dpr = devicePixelRatio();
        context()->functions()->glViewport(0, 0, static_cast<int>(width() * dpr),
                                           static_cast<int>(height() * dpr));
        renderer_.drawPiece(nextStep_ - 1, stepCamera_, hasPicture_);
    }
    // With 3 pieces the steps run from 0 to 3; after step 3 the counter becomes 4 and the frame is
    // complete.
    if (++nextStep_ <= renderer_.pieceCount(hasPicture_)) {
        stepTimer_->start();
        return;
    }
    // Set by hand, not through stopSteps(), which would clear sceneInBuffer_ and make paintGL draw
    // the scene a second time.
    nextStep_ = -1;
    sceneInBuffer_ = true;
    surface_->update();
}

// The cursor goes on the native window, since that is what lies under the mouse, not this widget.
void View3D::setDragCursor(Drag drag) {
    if (drag == Drag::None)
        surface_->unsetCursor();
    else
        surface_->setCursor(drag == Drag::Orbit ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
}

QSurfaceFormat View3D::requiredFormat() {
    QSurfaceFormat f;
    if (isGles()) {
        f.setRenderableType(QSurfaceFormat::OpenGLES);
        f.setVersion(3, 0);
    } else {
        f.setRenderableType(QSurfaceFormat::OpenGL);
        f.setVersion(3, 3);
        f.setProfile(QSurfaceFormat::CoreProfile);
    }
    f.setDepthBufferSize(24);
    // No multisampling: on a software renderer it would cost half again the frame time, and
    // the flat tones read well without it.
    f.setSamples(0);
    return f;
}

// Goes through the stages in the order in which they can fail: making a context, its version,
// making it current. The first failure decides the text.
QString View3D::openGLProblem() {
    QOpenGLContext context;
    context.setFormat(requiredFormat());
    if (!context.create()) return qs(kw::msgNo3DWithoutOpenGL());
    const bool gles = context.isOpenGLES();
    // create() can succeed with another version than the one asked for, so the format actually
    // obtained is checked.
    if (!versionSuffices(context.format(), gles))
        return qs(kw::msgNo3DOldDriver(gles ? "OpenGL ES" : "OpenGL", versionText(context.format()),
                                       gles ? "3.0" : "3.3"));
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return qs(kw::msgNo3DContextUnusable());
    context.doneCurrent();
    return {};
}

void View3D::setScenes(const kw::PreviewResult &result, std::shared_ptr<const kw::SceneSet> scenes) {
    // Both are needed: a result with a picture but no scenes is shown through its message. This
    // must read `scenes` before it is moved from below.
    hasPicture_ = result.hasPicture && scenes;
    message_ = QString::fromStdString(result.message);
    notesText_.clear();
    for (const auto &n : result.notes) {
        if (!notesText_.isEmpty()) notesText_ += QLatin1Char('\n');
        notesText_ += QString::fromStdString(n);
    }
    // May free the old scenes, into which scene_ still points, so selectScene() has to follow
    // before anything uses scene_.
    scenes_ = std::move(scenes);
    selectScene();
}

void View3D::setResult(const kw::PreviewResult &result) {
    setScenes(result, std::make_shared<const kw::SceneSet>(kw::buildSceneSet(result, kw::scenePalette())));
}

void View3D::setComputing(bool computing) {
    if (computing == computing_) return;
    computing_ = computing;
    redrawLabels();
}

void View3D::setHeightScale(double scale) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (scale == heightScale_ || !(scale > 0)) return;
    heightScale_ = scale;
    selectScene();
}

// Runs after each change of the scenes or the height scale. A fitted camera is fitted again to the
// new heights; one the user has moved just gets the new bounds. uploadPending_ must be set before
// startSteps(), whose fallback frame depends on it.
void View3D::selectScene() {
    scene_ = &kw::sceneAtHeight(scenes_.get(), heightScale_);
    if (hasPicture_) {
        camera_.setScene(scene_->bounds);
        if (fitted_) fitCamera();
    }
    uploadPending_ = true;
    startSteps();
}

// Changes the camera only; a caller that needs a new frame asks for it itself.
void View3D::fitCamera() {
    // The widget may have been resized while hidden, where OpenGL heard nothing of it.
    camera_.setViewport(width(), height());
    kw::fitScene(camera_, *scene_);
}

void View3D::resizeEvent(QResizeEvent *event) {
    container_->setGeometry(rect());
    if (fitted_) fitCamera();
    QWidget::resizeEvent(event);
}

void View3D::showEvent(QShowEvent *event) {
    container_->setGeometry(rect());
    if (fitted_) fitCamera();
    QWidget::showEvent(event);
}

void View3D::fitToView() {
    fitted_ = true;
    fitCamera();
    redraw();
}

void View3D::resetView() {
    fitted_ = true;
    // The direction is set before fitting, because the fit is made for the camera's current
    // direction.
    camera_.setOrientation(kw::OrbitCamera::kStartAzimuthDeg, kw::OrbitCamera::kStartElevationDeg);
    fitCamera();
    redraw();
}

// Keeps the first reason and ignores later ones, so the listener is called once at most. The timer
// is bound to this view, so the call is dropped if the view is deleted first. The listener is
// looked up when the timer fires and may therefore be set after the failure.
void View3D::fail(const QString &why) {
    if (!failure_.isEmpty()) return;
    failure_ = why;
    // initializeGL runs inside Qt's painting; whoever listens may hide or delete this view.
    QTimer::singleShot(0, this, [this] {
        if (failureListener_) failureListener_(failure_);
    });
}

// Each early return leaves glReady_ false, and paintGL then shows the failure text instead of a
// scene. The functions are loaded before the renderer is created because it is built on them.
void View3D::initializeGL() {
    QOpenGLContext *ctx = surface_->context();
    if (!ctx || !ctx->isValid()) {
        fail(qs(kw::msgNo3DContextMissing()));
        return;
    }
    if (!versionSuffices(ctx->format(), ctx->isOpenGLES())) {
        fail(qs(kw::msgNo3DOldDriver("OpenGL", versionText(ctx->format()), "3.3")));
        return;
    }
    const std::string missing = kw::loadGlFunctions(
        gl_, [ctx](const char *name) { return reinterpret_cast<void *>(ctx->getProcAddress(name)); });
    if (!missing.empty()) {
        fail(qs(kw::msgNo3DMissingFunction(missing)));
        return;
    }
    std::string log;
    if (!renderer_.create(gl_, ctx->isOpenGLES(), log)) {
        fail(qs(kw::msgNo3DShaders(QString::fromStdString(log).trimmed().toStdString())));
        return;
    }
    glReady_ = true;
    // A new context holds no scene data yet, whatever was selected before it existed.
    uploadPending_ = true;
}

// The caller must have made the context current. Clearing glReady_ keeps later frames and steps
// away from the released renderer.
void View3D::releaseGL() {
    renderer_.release();
    glReady_ = false;
}

void View3D::resizeGL() {
    // Pieces already drawn belong to the old size, so the frame is dropped and the next paintGL
    // draws a whole one.
    stopSteps();
    camera_.setViewport(width(), height());
    if (fitted_) fitCamera();
}

void View3D::drawScene() {
    if (hasPicture_) camera_.setViewport(width(), height());
    renderer_.draw(camera_.viewProjection(), hasPicture_);
}

void View3D::paintGL() {
    // The flag serves for one frame: after the last step it is true, so the scene is kept and the
    // flag cleared; the next paint draws everything again. While glReady_ is false the flag is not
    // touched.
    if (glReady_ && !std::exchange(sceneInBuffer_, false)) {
        // A frame asked for while steps were under way (the window was exposed, resized)
        // draws whole.
        stopSteps();
        if (uploadPending_) {
            uploadPending_ = false;
            renderer_.upload(*scene_);
        }
        drawScene();
    }
    // Into the framebuffer just drawn, not onto the widget: a painter on the widget would
    // follow a redirection (QWidget::grab of the window) and miss the OpenGL picture.
    const qreal dpr = devicePixelRatio();
    // The device is sized in device pixels, and with the ratio set the painter works in widget
    // coordinates: a 500 x 450 view at ratio 2 has a 1000 x 900 device, yet labels are placed
    // within 500 x 450.
    QOpenGLPaintDevice device(size() * dpr);
    device.setDevicePixelRatio(dpr);
    QPainter p(&device);
    p.setFont(font());
    if (!glReady_) {
        p.fillRect(QRect(QPoint(), size()), PreviewPane::backgroundColor());
        paintMessage(p, failure_);
        return;
    }
    paintOverlay(p);
}

bool View3D::ensureContext() {
    if (surface_->isValid()) return true;
    // The window makes its context on its first resize, which its native window's first
    // geometry brings from the event loop; a frame asked for before that makes it here.
    if (!surface_->handle()) surface_->create();
    QResizeEvent resize(surface_->size(), surface_->size());
    QCoreApplication::sendEvent(surface_, &resize);
    // sendEvent() has delivered the resize by the time it returns, so the outcome can be asked for
    // at once.
    return surface_->isValid();
}

void View3D::drawNow() {
    if (!ensureContext()) return;
    // Also clears sceneInBuffer_, so that paintGL draws the scene here and does not merely add
    // labels.
    stopSteps();
    surface_->makeCurrent();
    const qreal dpr = devicePixelRatio();
    QOpenGLFunctions *f = context()->functions();
    f->glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    paintGL();
    f->glFinish();
    surface_->doneCurrent();
}

QImage View3D::grabFramebuffer() {
    if (!ensureContext()) return {};
    // Essential before drawing elsewhere: a scene left in the window's buffer would make paintGL
    // skip drawing, and the separate framebuffer would receive the labels alone.
    stopSteps();
    surface_->makeCurrent();
    const qreal dpr = devicePixelRatio();
    const QSize size = this->size() * dpr;
    QImage img(size, QImage::Format_RGBA8888);
    {
        // Drawn anew into a framebuffer of its own: the window's buffers hold nothing
        // defined after a swap, or before the window is on screen.
        QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::CombinedDepthStencil);
        fbo.bind();
        QOpenGLFunctions *f = context()->functions();
        f->glViewport(0, 0, size.width(), size.height());
        paintGL();
        // Rows of four-byte pixels always end on a multiple of four, as QImage's rows do, so the
        // pixels can be read straight into the image without padding between rows.
        f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
        fbo.release();
    }
    // Comes after the block, so that the framebuffer object is destroyed while its context is
    // still current.
    surface_->doneCurrent();
    // Opaque whatever the framebuffer's alpha holds; OpenGL's rows run bottom up.
    for (int y = 0; y < img.height(); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x)
            row[4 * x + 3] = 255;
    }
    img = img.mirrored();
    img.setDevicePixelRatio(dpr);
    return img;
}

// The order is the stacking: arrows cover connector heads, the notes cover both, and the busy
// label lies on top, over a message too.
void View3D::paintOverlay(QPainter &p) const {
    if (!hasPicture_) {
        paintMessage(p, message_);
    } else {
        paintConnectorHeads(p);
        paintArrows(p);
        paintNotes(p);
    }
    if (computing_)
        if (const auto busy = PreviewPane::busyLabel(font(), size())) PreviewPane::paintBoxedLabel(p, *busy);
}

// The connectors' lines are the renderer's; their heads keep the top view's size in pixels.
void View3D::paintConnectorHeads(QPainter &p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const kw::ArrowHead &head : kw::sceneConnectorHeads(*scene_, camera_))
        PreviewPane::paintConnectorHead(p, head);
    p.restore();
}

void View3D::paintArrows(QPainter &p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    auto at = [](kw::WidgetPoint w) { return QPointF(w.x, w.y); };
    for (const kw::ArrowMark &a : kw::sceneArrows(*scene_, camera_)) {
        p.setPen(QPen(PreviewPane::arrowColor(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(at(a.from), at(a.tip));
        p.setBrush(PreviewPane::arrowColor());
        p.drawPolygon(QPolygonF{at(a.tip), at(a.headLeft), at(a.headRight)});
        // The disc is filled with the brush set for the head; an outline would make it wider than
        // the label radius.
        p.setPen(Qt::NoPen);
        const QPointF c = at(a.label);
        p.drawEllipse(c, kLabelRadius, kLabelRadius);
        p.setPen(Qt::white);
        // The text box is the square around the disc, so centring in it centres the number. A
        // radius of 9 around (100, 80) would give a box from (91, 71), 18 wide and high.
        p.drawText(QRectF(c.x() - kLabelRadius, c.y() - kLabelRadius, 2 * kLabelRadius, 2 * kLabelRadius),
                   Qt::AlignCenter, QString::number(a.branch));
    }
    p.restore();
}

void View3D::paintNotes(QPainter &p) const {
    if (notesText_.isEmpty()) return;
    // Keeps a margin of 12 at the sides and 11 above and below: a 500 x 450 view leaves 476 x 428.
    // The lower limits keep the area positive in a tiny view, where width() - 24 could fall below
    // zero.
    const QRectF area(12, 11, std::max(40, width() - 24), std::max(20, height() - 22));
    // Measured with the same flags as the drawing below, so that the lines wrap alike and the pale
    // box fits the text.
    const QRectF used =
        QFontMetricsF(font()).boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notesText_);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRect(used.adjusted(-4, -3, 4, 3));
    p.setPen(PreviewPane::noteColor());
    p.drawText(used, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notesText_);
    p.restore();
}

// Serves the result's message and the failure text alike, in the view's font enlarged by a fifth:
// 10 points become 12.
void View3D::paintMessage(QPainter &p, const QString &text) const {
    if (text.isEmpty()) return;
    p.save();
    QFont font = p.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    p.setFont(font);
    p.setPen(PreviewPane::textColor());
    p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

// The native window fills the widget's rectangle, so positions from its mouse events count as
// widget positions without conversion.
kw::Vec3 View3D::pointUnder(QPointF pos) const {
    return kw::scenePointUnder(*scene_, camera_, pos.x(), pos.y());
}

void View3D::mousePressEvent(QMouseEvent *event) {
    const Qt::MouseButton b = event->button();
    if (b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton) {
        // Another of these buttons pressed during a drag takes it over: right after left changes
        // turning into moving.
        drag_ = b == Qt::LeftButton ? Drag::Orbit : Drag::Pan;
        dragLast_ = event->position();
        setDragCursor(drag_);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void View3D::mouseMoveEvent(QMouseEvent *event) {
    if (drag_ == Drag::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF pos = event->position();
    // The distance since the previous event, not since the press: from (100, 100) to (104, 97) the
    // camera gets 4 and -3. dragLast_ must therefore advance with each move.
    const QPointF d = pos - dragLast_;
    dragLast_ = pos;
    if (drag_ == Drag::Orbit)
        camera_.orbit(d.x(), d.y());
    else
        camera_.pan(d.x(), d.y());
    // From here on new results and resizes leave the user's view alone, until it is fitted or
    // reset.
    fitted_ = false;
    redraw();
    event->accept();
}

void View3D::mouseReleaseEvent(QMouseEvent *event) {
    // The release of any button ends the drag, even if another one is still held.
    if (drag_ != Drag::None) {
        drag_ = Drag::None;
        setDragCursor(Drag::None);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void View3D::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // Ends any drag, so that moving the mouse with the second click still held does not turn
        // the view just fitted.
        drag_ = Drag::None;
        setDragCursor(Drag::None);
        fitToView();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void View3D::wheelEvent(QWheelEvent *event) {
    // Qt reports 120 for one notch of an ordinary wheel; finer devices send less, 30 being a
    // quarter step.
    const double steps = event->angleDelta().y() / 120.0;
    // Purely horizontal scrolling, or a view without a picture, leaves the event to others.
    if (steps == 0 || !hasPicture_) {
        event->ignore();
        return;
    }
    // The step count is the exponent, so four quarter steps zoom as far as one whole step, and
    // steps back undo steps forward. The point is found with the camera as it was before the zoom.
    camera_.zoomAbout(pointUnder(event->position()), std::pow(kw::kWheelZoomStep, steps));
    fitted_ = false;
    redraw();
    event->accept();
}
