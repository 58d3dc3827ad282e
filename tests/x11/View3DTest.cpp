// The 3D view drawn by a real OpenGL (Mesa's software renderer under Xvfb): every triangle
// shows its own colour where the camera puts it, road and verge alike, folds in the warning
// colour; the picture follows inputs, the height switch and the mouse; in the window, the
// switch shows the 3D view with the result the top view shows.
#include "app/qt/View3D.h"
#include "../qt/ViewFixture.h"
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"
#include "tests/support/Crossings.h"
#include "tests/support/LargeCrossing.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string_view>
#include <thread>

namespace {

using kw::Vec3;

constexpr int kWidth = 480, kHeight = 400;

bool near(const QColor &a, const QColor &b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool greenish(const QColor &c) {
    return c.green() > c.red() + 15 && c.green() > c.blue() + 15;
}

int countNear(const QImage &img, const QColor &c, int tolerance = 0) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += near(img.pixelColor(x, y), c, tolerance);
    return n;
}

int countDifferent(const QImage &a, const QImage &b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A four-branch crossing with radii 9 and a verge that falls 2 m at 20 degrees, then rises
// 2 m at 30 degrees (a ditch).
kw::CrossingInputs slopedVerge() {
    kw::CrossingInputs in = kwtest::fourBranches90();
    for (int j = 1; j <= 4; ++j)
        in.Radius[static_cast<std::size_t>(j)] =
            std::string("9"); // a temporary: GCC 12 warns falsely (-Wrestrict) on a literal
    kwtest::withVerge(in, {{2, -20, 0.5}, {2, 30, 1}});
    return in;
}

class GlView : public ::testing::Test {
  protected:
    void SetUp() override {
        view_ = std::make_unique<View3D>();
        view_->resize(kWidth, kHeight);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    }
    void show(const kw::CrossingInputs &in) { view_->setResult(kw::makePreview(in)); }
    QImage picture() { return view_->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    // Samples every triangle that the camera sees from above and shows large enough, at its
    // centre, at least two pixels from its edges (the row lines), and counts whose own colour
    // is there. A triangle seen from below lies under the ground in front of it.
    struct Samples {
        int taken = 0, matching = 0, road = 0, verge = 0;
    };
    Samples sampleTriangles(const QImage &img) {
        Samples s;
        const auto &v = view_->scene().surface;
        for (std::size_t i = 0; i + 2 < view_->scene().firstWarningVertex; i += 3) {
            QPointF p[3];
            bool visible = true;
            for (std::size_t k = 0; k < 3; ++k) {
                const auto sp = view_->camera().project({v[i + k].x, v[i + k].y, v[i + k].z});
                visible = visible && sp.has_value();
                if (sp) p[k] = {sp->x, sp->y};
            }
            const Vec3 a{v[i].x, v[i].y, v[i].z}, b{v[i + 1].x, v[i + 1].y, v[i + 1].z},
                c3{v[i + 2].x, v[i + 2].y, v[i + 2].z};
            Vec3 up = kw::cross(b - a, c3 - a);
            if (up.y < 0) up = up * -1.0;
            if (!visible || kw::dot(up, view_->camera().eye() - a) <= 0) continue;
            const QPointF c = (p[0] + p[1] + p[2]) / 3;
            const double area2 = std::abs((p[1].x() - p[0].x()) * (p[2].y() - p[0].y()) -
                                          (p[2].x() - p[0].x()) * (p[1].y() - p[0].y()));
            if (area2 < 80) continue;
            bool clear = true;
            for (int k = 0; k < 3; ++k) {
                const QPointF a = p[k], b = p[(k + 1) % 3];
                const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
                const double dist =
                    std::abs((b.x() - a.x()) * (a.y() - c.y()) - (a.x() - c.x()) * (b.y() - a.y())) / len;
                clear = clear && dist >= 2.5;
            }
            const QPoint at(static_cast<int>(std::floor(c.x())), static_cast<int>(std::floor(c.y())));
            if (!clear || !img.rect().contains(at)) continue;
            const QColor own = QColor::fromRgbF((v[i].r + v[i + 1].r + v[i + 2].r) / 3,
                                                (v[i].g + v[i + 1].g + v[i + 2].g) / 3,
                                                (v[i].b + v[i + 1].b + v[i + 2].b) / 3);
            ++s.taken;
            if (near(img.pixelColor(at), own, 4)) {
                ++s.matching;
                (greenish(own) ? s.verge : s.road) += 1;
            }
        }
        return s;
    }

    std::unique_ptr<View3D> view_;
};

TEST_F(GlView, GetsAModernContextAndDrawsTheStartUpCrossing) {
    show(kwtest::startUp());
    const QImage img = picture();
    ASSERT_TRUE(view_->failure().isEmpty()) << view_->failure().toStdString();
    const QSurfaceFormat f = view_->context()->format();
    std::printf("context: %s %d.%d, profile %d, %d samples\n",
                view_->context()->isOpenGLES() ? "OpenGL ES" : "OpenGL", f.majorVersion(), f.minorVersion(),
                static_cast<int>(f.profile()), f.samples());
    EXPECT_GE(f.version(), qMakePair(3, 0));

    // The crossing's centre lies level on the road: exactly the top view's road colour.
    const auto centre = view_->camera().project({0, 0, 0});
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, kWidth / 2.0, kWidth / 4.0);
    EXPECT_EQ(img.pixelColor(static_cast<int>(centre->x), static_cast<int>(centre->y)),
              PreviewPane::roadColor());
    EXPECT_EQ(img.pixelColor(2, 2), PreviewPane::backgroundColor());
    EXPECT_EQ(img.pixelColor(kWidth - 3, kHeight - 3), PreviewPane::backgroundColor());
    // A level road, no verge: nothing but road, background, outline of the arrows.
    EXPECT_GT(countNear(img, PreviewPane::roadColor()), kWidth * kHeight / 20);

    const Samples s = sampleTriangles(img);
    EXPECT_GT(s.taken, 10);
    EXPECT_GE(s.matching, s.taken * 9 / 10);
    EXPECT_EQ(s.verge, 0);
}

TEST_F(GlView, DrawsTheVergeInItsColoursWhereTheCameraPutsIt) {
    show(slopedVerge());
    const QImage img = picture();
    const Samples s = sampleTriangles(img);
    // Hidden triangles (behind a rising verge) and the arrows cover a few samples.
    EXPECT_GT(s.taken, 100);
    EXPECT_GE(s.matching, s.taken * 9 / 10) << s.matching << " of " << s.taken;
    EXPECT_GT(s.road, 10);
    EXPECT_GT(s.verge, 50);
    // Slopes that face different ways show different tones.
    int lighter = 0, darker = 0;
    const auto &v = view_->scene().surface;
    for (std::size_t i = 0; i < v.size(); i += 3) {
        const double shade = kw::sceneShade(
            kw::normalized(kw::cross(Vec3{v[i + 1].x - v[i].x, v[i + 1].y - v[i].y, v[i + 1].z - v[i].z},
                                     Vec3{v[i + 2].x - v[i].x, v[i + 2].y - v[i].y, v[i + 2].z - v[i].z})));
        lighter += shade > 1.05;
        darker += shade < 0.95;
    }
    EXPECT_GT(lighter, 0);
    EXPECT_GT(darker, 0);
    EXPECT_EQ(countNear(img, PreviewPane::warningColor()), 0);
}

TEST_F(GlView, FollowsAChangedInputAndTheHeightSwitch) {
    show(slopedVerge());
    const QImage before = picture();
    kw::CrossingInputs in = slopedVerge();
    in.segmente[2].Winkel = -35; // the outer segment falls instead of rising
    show(in);
    const QImage changed = picture();
    EXPECT_GT(countDifferent(before, changed), 2000);
    EXPECT_GE(sampleTriangles(changed).matching, sampleTriangles(changed).taken * 9 / 10);

    view_->setHeightScale(5);
    const QImage tall = picture();
    EXPECT_GT(countDifferent(changed, tall), 2000);
    EXPECT_NEAR(view_->scene().bounds.minY, 5 * view_->scenes()->bounds.minY, 1e-9);
    const Samples s = sampleTriangles(tall);
    EXPECT_GE(s.matching, s.taken * 9 / 10);
    EXPECT_GT(s.verge, 20);
}

TEST_F(GlView, ShowsFoldsInTheWarningColourFromAnySide) {
    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{5, 0, 0.5}});
    show(in);
    ASSERT_GT(view_->scene().surface.size(), view_->scene().firstWarningVertex);
    for (const double azimuth : {135.0, 315.0, 45.0}) {
        view_->camera().setOrientation(azimuth, 30);
        view_->fitToView();
        EXPECT_GT(countNear(picture(), PreviewPane::warningColor()), 200) << "azimuth " << azimuth;
    }
}

TEST_F(GlView, WheelZoomsAboutTheCursorAndDoubleClickFits) {
    show(slopedVerge());
    const Vec3 corner{3, 0, 3}; // on the road, south-east of the centre
    const auto before = view_->camera().project(corner);
    ASSERT_TRUE(before.has_value());
    const QPointF at(before->x, before->y);
    const double distance = view_->camera().distance();
    QWheelEvent wheel(at, view_->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.get(), &wheel);
    EXPECT_NEAR(view_->camera().distance(), distance / 1.44, 1e-6 * distance);
    const auto after = view_->camera().project(corner);
    EXPECT_NEAR(after->x, before->x, 0.01);
    EXPECT_NEAR(after->y, before->y, 0.01);
    EXPECT_FALSE(view_->isFitted());
    const QImage zoomed = picture();
    EXPECT_EQ(zoomed.pixelColor(at.toPoint()), PreviewPane::roadColor());

    auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, view_->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view_.get(), &e);
    };
    // Left drag turns, right drag moves.
    const double azimuth = view_->camera().azimuthDeg();
    mouse(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {250, 200}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {250, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(view_->camera().azimuthDeg(), azimuth + 50 * kw::OrbitCamera::kOrbitDegPerPixel, 1e-9);
    const Vec3 target = view_->camera().target();
    mouse(QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, {230, 180}, Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, {230, 180}, Qt::RightButton, Qt::NoButton);
    EXPECT_GT(kw::length(view_->camera().target() - target), 0.1);

    mouse(QEvent::MouseButtonDblClick, {230, 180}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view_->isFitted());
    // Every drawn point in view again, with room left at the edges for the end arrows.
    double outermost = 0;
    for (const kw::SceneVertex &sv : view_->scene().surface) {
        const auto p = view_->camera().project({sv.x, sv.y, sv.z});
        ASSERT_TRUE(p.has_value());
        outermost = std::max({outermost, std::abs(p->x - kWidth / 2.0) / (kWidth / 2.0),
                              std::abs(p->y - kHeight / 2.0) / (kHeight / 2.0)});
    }
    EXPECT_LE(outermost, kw::OrbitCamera::kFitFill + 1e-9);
    // The numbers' discs at the branch ends too; they, or the points, come near the edge.
    for (const kw::ArrowMark &a : kw::sceneArrows(view_->scene(), view_->camera())) {
        const double r = kw::kArrowLabelRadius;
        EXPECT_GE(a.label.x - r, kw::kFitMargin) << a.branch;
        EXPECT_LE(a.label.x + r, kWidth - kw::kFitMargin) << a.branch;
        EXPECT_GE(a.label.y - r, kw::kFitMargin) << a.branch;
        EXPECT_LE(a.label.y + r, kHeight - kw::kFitMargin) << a.branch;
        outermost = std::max({outermost, (std::abs(a.label.x - kWidth / 2.0) + r) / (kWidth / 2.0),
                              (std::abs(a.label.y - kHeight / 2.0) + r) / (kHeight / 2.0)});
    }
    EXPECT_GT(outermost, kw::OrbitCamera::kFitFill * 0.9);
}

// What the view's window shows on the screen, as the X server holds it.
QImage onScreen(const View3D &v) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(v.surface()->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A new scene's first frame is drawn in steps from the event loop, so that keys typed
// meanwhile are answered between them; the window then shows, pixel for pixel, the frame
// drawn in one go: every piece of the scene, the arrows and numbers over it.
TEST_F(GlView, ANewSceneDrawnInStepsShowsWhatAFrameDrawnWholeShows) {
    show(kwtest::startUp());
    auto *window = static_cast<QOpenGLWindow *>(view_->surface());
    QSignalSpy swapped(window, &QOpenGLWindow::frameSwapped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->drawingInSteps() && swapped.count() > 0; }, 5000));
    const QImage small = onScreen(*view_);

    swapped.clear();
    show(kwtest::largeCrossing()); // more vertices than one piece holds
    EXPECT_TRUE(view_->drawingInSteps());
    QCoreApplication::processEvents();
    EXPECT_EQ(swapped.count(), 0); // not all in one turn of the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->drawingInSteps() && swapped.count() > 0; }, 5000));
    const QImage stepped = onScreen(*view_);
    EXPECT_GT(countDifferent(small, stepped), 2000);
    EXPECT_GT(countNear(stepped, PreviewPane::roadColor()), kWidth * kHeight / 50);

    swapped.clear();
    view_->fitToView(); // fitted already: the same frame, drawn whole
    EXPECT_FALSE(view_->drawingInSteps());
    ASSERT_TRUE(QTest::qWaitFor([&] { return swapped.count() > 0; }, 5000));
    EXPECT_EQ(countDifferent(stepped, onScreen(*view_)), 0);
}

// The window: the switch shows the 3D view with what the top view shows.
class GlInWindow : public QtView {
  protected:
    void SetUp() override {
        QtView::SetUp();
        if (HasFatalFailure()) return;
        view_->preview()->setDebounceInterval(3600 * 1000);
    }
    PreviewArea &area() { return *view_->previewArea(); }
    void press(PreviewArea::Mode mode) { click(area().modeButton(mode)); }
};

TEST_F(GlInWindow, SwitchesBetweenTopViewAnd3DAndFollowsTyping) {
    EXPECT_EQ(area().mode(), PreviewArea::Mode::Top);
    // Part of the window from the start, so that showing it does not rebuild the window.
    ASSERT_NE(area().view3D(), nullptr);
    EXPECT_FALSE(area().view3D()->isVisible());
    press(PreviewArea::Mode::ThreeD);
    ASSERT_EQ(area().mode(), PreviewArea::Mode::ThreeD) << area().unavailable().toStdString();
    View3D *v = area().view3D();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(area().topView()->isVisible());
    EXPECT_EQ(v->geometry(), area().topView()->geometry());
    EXPECT_TRUE(area().heightButton(0)->isVisible());
    ASSERT_TRUE(v->hasPicture());
    EXPECT_EQ(v->scenes()->meshTriangles, area().topView()->result().mesh.triangles.size());
    const QImage before = v->grabFramebuffer();

    replaceText(widget<QLineEdit>(form().edtARadius2), QStringLiteral("9"));
    view_->preview()->updateNow();
    ASSERT_TRUE(view_->preview()->waitForIdle());
    const kw::MeshBounds &shown = v->scenes()->bounds, &top = area().topView()->result().bounds;
    EXPECT_DOUBLE_EQ(shown.maxX, top.maxX);
    EXPECT_DOUBLE_EQ(shown.minZ, top.minZ);
    EXPECT_EQ(v->scenes()->meshVertices, area().topView()->result().mesh.vertices.size());
    EXPECT_GT(countDifferent(before.convertToFormat(QImage::Format_RGB32),
                             v->grabFramebuffer().convertToFormat(QImage::Format_RGB32)),
              1000);

    click(area().heightButton(2));
    EXPECT_DOUBLE_EQ(v->heightScale(), 5);

    press(PreviewArea::Mode::Top);
    EXPECT_TRUE(area().topView()->isVisible());
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(area().heightButton(0)->isVisible());
}

// Pixels of `img` inside `r` lighter than the background: the busy note's box.
int countLight(const QImage &img, const QRectF &r) {
    int n = 0;
    for (int y = static_cast<int>(r.top()); y < static_cast<int>(r.bottom()); ++y)
        for (int x = static_cast<int>(r.left()); x < static_cast<int>(r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 248 && c.green() > 248 && c.blue() > 248;
        }
    return n;
}

// While a newer picture is computed, the 3D view keeps its picture and shows the busy note
// where the top view shows it; the note goes with the new picture.
TEST_F(GlInWindow, TheBusyNoteStandsOverThe3DViewWhileAPictureIsComputed) {
    press(PreviewArea::Mode::ThreeD);
    ASSERT_EQ(area().mode(), PreviewArea::Mode::ThreeD) << area().unavailable().toStdString();
    View3D *v = area().view3D();
    ASSERT_TRUE(v->hasPicture());
    EXPECT_FALSE(v->computing());
    const auto note = PreviewPane::busyLabel(v->font(), v->size());
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->text, PreviewPane::busyText());
    const double area = note->rect.width() * note->rect.height();
    EXPECT_LT(countLight(v->grabFramebuffer(), note->rect), area / 10);

    auto open = std::make_shared<std::atomic<bool>>(false);
    view_->preview()->setComputation([open](const kw::CrossingInputs &in, const std::stop_token &stop) {
        while (!*open && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return kw::makePreview(in, stop);
    });
    replaceText(widget<QLineEdit>(form().edtARadius2), QStringLiteral("9"));
    view_->preview()->updateNow();
    EXPECT_TRUE(v->computing());
    EXPECT_TRUE(v->hasPicture());
    EXPECT_GT(countLight(v->grabFramebuffer(), note->rect), area / 2);

    *open = true;
    ASSERT_TRUE(view_->preview()->waitForIdle());
    EXPECT_FALSE(v->computing());
    EXPECT_LT(countLight(v->grabFramebuffer(), note->rect), area / 10);
}

// A large picture computed while the top view was shown has no scenes; switching to 3D
// computes them on the worker, and till they are there the 3D view shows the busy note, not
// the picture it showed of an older crossing.
TEST_F(GlInWindow, ASwitchTo3DShowsTheBusyNoteUntilTheScenesOfALargePictureAreThere) {
    press(PreviewArea::Mode::ThreeD);
    View3D *v = area().view3D();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->hasPicture()) << area().unavailable().toStdString();
    press(PreviewArea::Mode::Top);
    replaceText(widget<QLineEdit>(form().edtMinPhi), QStringLiteral("0.004"));
    view_->preview()->updateNow();
    ASSERT_TRUE(view_->preview()->waitForIdle());
    ASSERT_GT(view_->preview()->meshTriangles(), kw::kSceneQuickTriangles);
    EXPECT_FALSE(view_->preview()->scenes());

    auto open = std::make_shared<std::atomic<bool>>(false);
    view_->preview()->setComputation([open](const kw::CrossingInputs &in, const std::stop_token &stop) {
        while (!*open && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return kw::makePreview(in, stop);
    });
    press(PreviewArea::Mode::ThreeD);
    EXPECT_FALSE(v->hasPicture());
    EXPECT_TRUE(v->computing());
    *open = true;
    ASSERT_TRUE(view_->preview()->waitForIdle(120000));
    EXPECT_TRUE(v->hasPicture());
    EXPECT_FALSE(v->computing());
    ASSERT_TRUE(v->scenes());
    EXPECT_EQ(v->scenes()->meshTriangles, view_->preview()->meshTriangles());
}

// At the window's smallest size, in either mode, every switch shows its whole text: each is
// as wide as its text asks, inside the preview's width, and none covers another.
TEST_F(GlInWindow, EverySwitchTextFitsItsButtonAtTheSmallestSize) {
    view_->resize(kw::MainView::minimumWindowSize());
    QApplication::processEvents();
    ASSERT_EQ(view_->size(), kw::MainView::minimumWindowSize());
    for (const PreviewArea::Mode mode : {PreviewArea::Mode::Top, PreviewArea::Mode::ThreeD}) {
        press(mode);
        ASSERT_EQ(area().mode(), mode) << area().unavailable().toStdString();
        QWidget *bar = area().switchBar();
        std::vector<QWidget *> shown;
        for (QWidget *w : bar->findChildren<QWidget *>())
            if (w->isVisibleTo(bar)) shown.push_back(w);
        ASSERT_GE(shown.size(), mode == PreviewArea::Mode::Top ? 3u : 8u);
        for (QWidget *w : shown) {
            QString text;
            if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                text = b->text();
            } else if (auto *l = qobject_cast<QLabel *>(w)) {
                text = l->text();
            }
            const std::string name = text.toStdString();
            EXPECT_GE(w->width(), w->sizeHint().width()) << name;
            EXPECT_GT(w->width(), w->fontMetrics().horizontalAdvance(text)) << name;
            EXPECT_GE(w->x(), 0) << name;
            EXPECT_LE(w->geometry().right(), bar->width() - 1) << name;
            EXPECT_LE(w->geometry().bottom(), bar->height() - 1) << name;
            for (QWidget *other : shown) {
                if (other != w) {
                    EXPECT_FALSE(w->geometry().intersects(other->geometry())) << name;
                }
            }
        }
        // The views start below the switches.
        EXPECT_GT(area().topView()->geometry().top(), bar->geometry().bottom());
    }
}

// The start view: a visible switch and a key bring the first view back, fitted.
TEST_F(GlInWindow, TheStartViewComesBackByItsSwitchAndItsKey) {
    press(PreviewArea::Mode::ThreeD);
    ASSERT_EQ(area().mode(), PreviewArea::Mode::ThreeD) << area().unavailable().toStdString();
    View3D *v = area().view3D();
    ASSERT_NE(v, nullptr);
    QAbstractButton *start = area().startViewButton();
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(start->text(), QStringLiteral("Startansicht"));
    for (const bool byKey : {false, true}) {
        v->camera().setOrientation(300, 70);
        v->camera().zoomAbout(v->camera().target(), 3);
        QTest::mouseClick(v, Qt::LeftButton); // a press and release without moving: no turn
        if (byKey) {
            // The key is the window's: wherever the focus is, in the active window.
            view_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
            QTest::keySequence(view_.get(), PreviewArea::startViewKey());
        } else {
            click(start);
        }
        EXPECT_TRUE(v->isFitted()) << byKey;
        EXPECT_DOUBLE_EQ(v->camera().azimuthDeg(), kw::OrbitCamera::kStartAzimuthDeg) << byKey;
        EXPECT_DOUBLE_EQ(v->camera().elevationDeg(), kw::OrbitCamera::kStartElevationDeg) << byKey;
    }
    press(PreviewArea::Mode::Top);
    EXPECT_FALSE(start->isVisible());
}

TEST_F(GlInWindow, SideBySideOnlyWhenWide) {
    EXPECT_FALSE(area().modeButton(PreviewArea::Mode::SideBySide)->isEnabled());
    view_->resize(1600, view_->height());
    QApplication::processEvents();
    ASSERT_TRUE(area().sideBySideFits());
    ASSERT_TRUE(area().modeButton(PreviewArea::Mode::SideBySide)->isEnabled());
    press(PreviewArea::Mode::SideBySide);
    ASSERT_EQ(area().mode(), PreviewArea::Mode::SideBySide);
    PreviewPane *top = area().topView();
    View3D *v = area().view3D();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(v->isVisible());
    EXPECT_LT(top->geometry().right(), v->geometry().left());
    EXPECT_EQ(top->width(), v->width());
    EXPECT_GE(top->width(), PreviewArea::kSideBySideMinWidth / 2 - PreviewArea::kGap);
    // Narrowed again: the 3D view alone.
    view_->resize(1163, view_->height());
    QApplication::processEvents();
    EXPECT_EQ(area().mode(), PreviewArea::Mode::ThreeD);
    EXPECT_FALSE(top->isVisible());
    EXPECT_TRUE(area().modeButton(PreviewArea::Mode::ThreeD)->isChecked());
}

// The 3D view draws in a native window of its own: the main window stays a plain raster
// window (one OpenGL widget in it would make every repaint of a typed key go through OpenGL),
// the view's window hears the mouse, and a click into it leaves the keyboard in the form,
// where Tab and the window's keys go on working.
TEST_F(GlInWindow, The3DViewDrawsInItsOwnWindowAndLeavesTheKeyboardToTheForm) {
    press(PreviewArea::Mode::ThreeD);
    ASSERT_EQ(area().mode(), PreviewArea::Mode::ThreeD) << area().unavailable().toStdString();
    View3D *v = area().view3D();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->hasPicture());
    QWindow *surface = v->surface();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface));
    EXPECT_EQ(view_->windowHandle()->surfaceType(), QSurface::RasterSurface);
    EXPECT_EQ(surface->surfaceType(), QSurface::OpenGLSurface);
    EXPECT_EQ(surface->size(), v->size());

    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    QWidget *edit = widget(form().edtARadius2);
    edit->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // Where Tab leads from the box before the view was clicked.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    ASSERT_NE(next, edit);
    edit->setFocus(Qt::OtherFocusReason);

    // A left drag in the view's own window turns the camera.
    const double azimuth = v->camera().azimuthDeg();
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(surface, QPoint(240, 200));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, QPoint(240, 200));
    EXPECT_NEAR(v->camera().azimuthDeg(), azimuth + 40 * kw::OrbitCamera::kOrbitDegPerPixel, 1e-9);
    EXPECT_FALSE(v->isFitted());
    QApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(QGuiApplication::focusWindow(), view_->windowHandle());
    // The start view's key, typed where the keyboard is.
    QTest::keySequence(QGuiApplication::focusWindow(), PreviewArea::startViewKey());
    EXPECT_TRUE(v->isFitted());
    EXPECT_DOUBLE_EQ(v->camera().azimuthDeg(), kw::OrbitCamera::kStartAzimuthDeg);
    // Tab goes on from the box that had the focus.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
}

// Mesa unloads its DRI driver when the program lets go of OpenGL; LeakSanitizer then no longer
// sees the memory the driver's globals still hold and reports it as leaked (by a module it cannot
// name). Keeping the loaded driver in memory leaves that memory reachable, so the leak check at
// exit stays about the program's own leaks.
void keepOpenGLDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *) -> int {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    keepOpenGLDriversLoaded();
    return status;
}
