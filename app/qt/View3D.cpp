#include "app/qt/View3D.h"

#include "app/qt/PreviewPane.h"

#include <QFontMetricsF>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Arrows at the branch ends, as in the top view: pixels at the target's depth.
constexpr double kArrowPixels = 28;
constexpr double kHeadLength = 8, kHeadHalfWidth = 4.5;
constexpr double kLabelRadius = 9;
// The verge rows: the outline colour, faint.
constexpr float kRowLineAlpha = 0.35f;
constexpr double kWheelStep = 1.2;

const char *const kSurfaceVertex = R"(
in vec3 position;
in vec3 colour;
uniform mat4 mvp;
out vec3 vColour;
void main() {
    vColour = colour;
    gl_Position = mvp * vec4(position, 1.0);
}
)";
const char *const kSurfaceFragment = R"(
in vec3 vColour;
out vec4 fragColour;
void main() {
    fragColour = vec4(vColour, 1.0);
}
)";
const char *const kLineVertex = R"(
in vec3 position;
uniform mat4 mvp;
void main() {
    gl_Position = mvp * vec4(position, 1.0);
}
)";
const char *const kLineFragment = R"(
uniform vec4 colour;
out vec4 fragColour;
void main() {
    fragColour = colour;
}
)";

bool isGles() {
    return QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES;
}

QString shaderSource(const char *body, bool gles) {
    const char *header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    return QString::fromLatin1(header) + QString::fromLatin1(body);
}

kw::SceneColour sceneColour(const QColor &c) {
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF())};
}

kw::ScenePalette scenePalette() {
    return {sceneColour(PreviewPane::roadColor()), sceneColour(PreviewPane::vergeLowColor()),
            sceneColour(PreviewPane::vergeHighColor()), sceneColour(PreviewPane::warningColor())};
}

QMatrix4x4 toQt(const kw::Mat4 &m) {
    QMatrix4x4 q;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            q(r, c) = static_cast<float>(m.at(r, c));
    return q;
}

bool versionSuffices(const QSurfaceFormat &f, bool gles) {
    const auto v = f.version();
    return gles ? v >= qMakePair(3, 0) : v >= qMakePair(3, 3);
}

QString versionText(const QSurfaceFormat &f) {
    return QStringLiteral("%1.%2").arg(f.majorVersion()).arg(f.minorVersion());
}

} // namespace

View3D::View3D(QWidget *parent) : QOpenGLWidget(parent) {
    setFormat(requiredFormat());
    setToolTip(QStringLiteral("Linke Maustaste: drehen · rechte oder mittlere Maustaste: verschieben · "
                              "Mausrad: zoomen · Doppelklick: ganze Kreuzung zeigen"));
    camera_.setViewport(width(), height());
    camera_.reset();
}

View3D::~View3D() {
    if (glReady_) {
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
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

QString View3D::openGLProblem() {
    QOpenGLContext context;
    context.setFormat(requiredFormat());
    if (!context.create())
        return QStringLiteral("Keine 3D-Ansicht: auf dieser Anzeige lässt sich kein OpenGL einrichten "
                              "(Fernzugriff, Grafiktreiber oder Anzeige ohne OpenGL).");
    const bool gles = context.isOpenGLES();
    if (!versionSuffices(context.format(), gles))
        return QStringLiteral("Keine 3D-Ansicht: der Grafiktreiber bietet %1 %2, nötig ist %3.")
            .arg(gles ? QStringLiteral("OpenGL ES") : QStringLiteral("OpenGL"), versionText(context.format()),
                 gles ? QStringLiteral("3.0") : QStringLiteral("3.3"));
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QStringLiteral("Keine 3D-Ansicht: der OpenGL-Kontext lässt sich nicht verwenden.");
    context.doneCurrent();
    return {};
}

void View3D::setResult(const kw::PreviewResult &result) {
    result_ = result;
    notesText_.clear();
    for (const auto &n : result_.notes) {
        if (!notesText_.isEmpty()) notesText_ += QLatin1Char('\n');
        notesText_ += QString::fromStdString(n);
    }
    rebuildScene();
}

void View3D::setHeightScale(double scale) {
    if (scale == heightScale_ || !(scale > 0)) return;
    heightScale_ = scale;
    rebuildScene();
}

void View3D::rebuildScene() {
    scene_ = kw::buildScene(result_, heightScale_, scenePalette());
    fitPoints_.clear();
    for (const kw::MeshVertex &v : result_.mesh.vertices)
        fitPoints_.push_back({v.x, v.y * heightScale_, v.z});
    if (result_.hasPicture) {
        camera_.setScene(scene_.bounds);
        if (fitted_) fitCamera();
    }
    uploadPending_ = true;
    update();
}

void View3D::fitCamera() {
    if (fitPoints_.empty())
        camera_.fit();
    else
        camera_.fit(fitPoints_);
}

void View3D::fitToView() {
    fitted_ = true;
    fitCamera();
    update();
}

void View3D::resetView() {
    fitted_ = true;
    camera_.setOrientation(kw::OrbitCamera::kStartAzimuthDeg, kw::OrbitCamera::kStartElevationDeg);
    fitCamera();
    update();
}

void View3D::fail(const QString &why) {
    if (!failure_.isEmpty()) return;
    failure_ = why;
    // initializeGL runs inside Qt's painting; whoever listens may hide or delete this view.
    QTimer::singleShot(0, this, [this] {
        if (failureListener_) failureListener_(failure_);
    });
}

void View3D::initializeGL() {
    QOpenGLContext *ctx = context();
    if (!ctx || !ctx->isValid()) {
        fail(QStringLiteral("Keine 3D-Ansicht: OpenGL-Kontext fehlt."));
        return;
    }
    initializeOpenGLFunctions();
    if (!versionSuffices(ctx->format(), ctx->isOpenGLES())) {
        fail(QStringLiteral("Keine 3D-Ansicht: der Grafiktreiber bietet OpenGL %1, nötig ist 3.3.")
                 .arg(versionText(ctx->format())));
        return;
    }
    if (!buildPrograms()) return;
    surfaceVao_.create();
    lineVao_.create();
    surfaceBuffer_.create();
    lineBuffer_.create();
    surfaceBuffer_.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    lineBuffer_.setUsagePattern(QOpenGLBuffer::DynamicDraw);

    surfaceVao_.bind();
    surfaceBuffer_.bind();
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(kw::SceneVertex), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(kw::SceneVertex),
                          reinterpret_cast<const void *>(offsetof(kw::SceneVertex, r)));
    surfaceVao_.release();
    surfaceBuffer_.release();

    lineVao_.bind();
    lineBuffer_.bind();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    lineVao_.release();
    lineBuffer_.release();

    glReady_ = true;
    uploadPending_ = true;
}

bool View3D::buildPrograms() {
    const bool gles = context()->isOpenGLES();
    auto build = [&](std::unique_ptr<QOpenGLShaderProgram> &program, const char *vertex,
                     const char *fragment) {
        program = std::make_unique<QOpenGLShaderProgram>();
        program->addShaderFromSourceCode(QOpenGLShader::Vertex, shaderSource(vertex, gles));
        program->addShaderFromSourceCode(QOpenGLShader::Fragment, shaderSource(fragment, gles));
        program->bindAttributeLocation("position", 0);
        program->bindAttributeLocation("colour", 1);
        if (program->link()) return true;
        fail(QStringLiteral("Keine 3D-Ansicht: die Shader lassen sich nicht übersetzen (%1).")
                 .arg(program->log().trimmed()));
        return false;
    };
    return build(surfaceProgram_, kSurfaceVertex, kSurfaceFragment) &&
           build(lineProgram_, kLineVertex, kLineFragment);
}

void View3D::releaseGL() {
    surfaceVao_.destroy();
    lineVao_.destroy();
    surfaceBuffer_.destroy();
    lineBuffer_.destroy();
    surfaceProgram_.reset();
    lineProgram_.reset();
    glReady_ = false;
}

void View3D::upload() {
    uploadPending_ = false;
    surfaceBuffer_.bind();
    surfaceBuffer_.allocate(scene_.surface.data(),
                            static_cast<int>(scene_.surface.size() * sizeof(kw::SceneVertex)));
    surfaceBuffer_.release();
    lineBuffer_.bind();
    lineBuffer_.allocate(scene_.rowLines.data(), static_cast<int>(scene_.rowLines.size() * sizeof(float)));
    lineBuffer_.release();
    surfaceVertices_ = static_cast<int>(scene_.surface.size());
    warningFirst_ = static_cast<int>(scene_.firstWarningVertex);
    lineVertices_ = static_cast<int>(scene_.rowLines.size() / 3);
}

void View3D::resizeGL(int, int) {
    camera_.setViewport(width(), height());
    if (fitted_) fitCamera();
}

void View3D::drawScene() {
    const QColor bg = PreviewPane::backgroundColor();
    glClearColor(static_cast<float>(bg.redF()), static_cast<float>(bg.greenF()),
                 static_cast<float>(bg.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!result_.hasPicture || surfaceVertices_ == 0) return;
    camera_.setViewport(width(), height());
    const QMatrix4x4 mvp = toQt(camera_.viewProjection());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Surfaces step back a little, so that the row lines on them win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    surfaceProgram_->bind();
    surfaceProgram_->setUniformValue("mvp", mvp);
    surfaceVao_.bind();
    glDrawArrays(GL_TRIANGLES, 0, warningFirst_);

    if (lineVertices_ > 0) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        lineProgram_->bind();
        lineProgram_->setUniformValue("mvp", mvp);
        const QColor c = PreviewPane::outlineColor();
        lineProgram_->setUniformValue("colour",
                                      QVector4D(static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                                                static_cast<float>(c.blueF()), kRowLineAlpha));
        lineVao_.bind();
        glDrawArrays(GL_LINES, 0, lineVertices_);
        glDisable(GL_BLEND);
    }

    // Folds last and pulled forwards: they show over whatever lies in their plane, from
    // either side.
    if (surfaceVertices_ > warningFirst_) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -1.0f);
        surfaceProgram_->bind();
        surfaceVao_.bind();
        glDrawArrays(GL_TRIANGLES, warningFirst_, surfaceVertices_ - warningFirst_);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_DEPTH_TEST);
    surfaceVao_.release();
    lineVao_.release();
    surfaceProgram_->release();
}

void View3D::paintGL() {
    if (glReady_) {
        if (uploadPending_) upload();
        drawScene();
    }
    // Into the framebuffer just drawn, not onto the widget: a painter on the widget would
    // follow a redirection (QWidget::grab of the window) and miss the OpenGL picture.
    const qreal dpr = devicePixelRatio();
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

void View3D::drawNow() {
    makeCurrent();
    const qreal dpr = devicePixelRatio();
    glViewport(0, 0, static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    paintGL();
    glFinish();
    doneCurrent();
}

void View3D::paintOverlay(QPainter &p) const {
    if (!result_.hasPicture) {
        paintMessage(p, QString::fromStdString(result_.message));
        return;
    }
    paintArrows(p);
    paintNotes(p);
}

void View3D::paintArrows(QPainter &p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    const double unit = camera_.unitsPerPixel();
    for (const kw::SceneArrow &a : scene_.arrows) {
        // Lying on the ground at the branch end, as if painted there; seen in perspective.
        const kw::Vec3 side{-a.direction.z, 0, a.direction.x};
        const kw::Vec3 tip = a.at + a.direction * (kArrowPixels * unit);
        const kw::Vec3 back = tip - a.direction * (kHeadLength * unit);
        const kw::Vec3 label = tip + a.direction * ((kLabelRadius + 3) * unit);
        const auto from = camera_.project(a.at), to = camera_.project(tip);
        const auto left = camera_.project(back + side * (kHeadHalfWidth * unit));
        const auto right = camera_.project(back - side * (kHeadHalfWidth * unit));
        const auto centre = camera_.project(label);
        if (!from || !to || !left || !right || !centre) continue;
        p.setPen(QPen(PreviewPane::arrowColor(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(from->x, from->y), QPointF(to->x, to->y));
        p.setBrush(PreviewPane::arrowColor());
        p.drawPolygon(
            QPolygonF{QPointF(to->x, to->y), QPointF(left->x, left->y), QPointF(right->x, right->y)});
        p.setPen(Qt::NoPen);
        const QPointF c(centre->x, centre->y);
        p.drawEllipse(c, kLabelRadius, kLabelRadius);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - kLabelRadius, c.y() - kLabelRadius, 2 * kLabelRadius, 2 * kLabelRadius),
                   Qt::AlignCenter, QString::number(a.branch));
    }
    p.restore();
}

void View3D::paintNotes(QPainter &p) const {
    if (notesText_.isEmpty()) return;
    const QRectF area(12, 11, std::max(40, width() - 24), std::max(20, height() - 22));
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

kw::Vec3 View3D::pointUnder(QPointF pos) const {
    const kw::Ray ray = camera_.rayThrough(pos.x(), pos.y());
    double nearest = std::numeric_limits<double>::infinity();
    const auto &s = scene_.surface;
    auto at = [&s](std::size_t i) { return kw::Vec3{s[i].x, s[i].y, s[i].z}; };
    for (std::size_t i = 0; i + 2 < s.size(); i += 3)
        if (const auto t = kw::rayHitsTriangle(ray, at(i), at(i + 1), at(i + 2)); t && *t < nearest)
            nearest = *t;
    if (std::isfinite(nearest)) return ray.origin + ray.direction * nearest;
    // Beside the crossing: the ground, unless it lies so far off towards the horizon that
    // zooming about it would throw the crossing out of view.
    if (const auto ground = kw::rayHitsLevel(ray, 0);
        ground && kw::length(*ground - ray.origin) < 3 * camera_.distance())
        return *ground;
    return ray.origin + ray.direction * camera_.distance();
}

void View3D::mousePressEvent(QMouseEvent *event) {
    const Qt::MouseButton b = event->button();
    if (b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton) {
        drag_ = b == Qt::LeftButton ? Drag::Orbit : Drag::Pan;
        dragLast_ = event->position();
        setCursor(drag_ == Drag::Orbit ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QOpenGLWidget::mousePressEvent(event);
}

void View3D::mouseMoveEvent(QMouseEvent *event) {
    if (drag_ == Drag::None) {
        QOpenGLWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF pos = event->position();
    const QPointF d = pos - dragLast_;
    dragLast_ = pos;
    if (drag_ == Drag::Orbit)
        camera_.orbit(d.x(), d.y());
    else
        camera_.pan(d.x(), d.y());
    fitted_ = false;
    update();
    event->accept();
}

void View3D::mouseReleaseEvent(QMouseEvent *event) {
    if (drag_ != Drag::None) {
        drag_ = Drag::None;
        unsetCursor();
        event->accept();
        return;
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

void View3D::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        unsetCursor();
        fitToView();
        event->accept();
        return;
    }
    QOpenGLWidget::mouseDoubleClickEvent(event);
}

void View3D::wheelEvent(QWheelEvent *event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || !result_.hasPicture) {
        event->ignore();
        return;
    }
    camera_.zoomAbout(pointUnder(event->position()), std::pow(kWheelStep, steps));
    fitted_ = false;
    update();
    event->accept();
}
