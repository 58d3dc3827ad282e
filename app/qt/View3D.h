// The 3D view of the crossing: draws the PreviewResult the top view shows as a lit surface
// with OpenGL (3.3 core, or OpenGL ES 3.0), with an orbiting camera. Left button turns,
// right or middle button moves, the wheel zooms about the point under the cursor, a double
// click fits the crossing into the view. The camera, the scene and the drawing come from the
// view layer (view/OrbitCamera.h, view/Scene3D.h, view/SceneRenderer.h); this class holds
// the widget and its context, paints the labels and forwards input.
//
// The picture is drawn in a native window of its own inside this widget: an OpenGL widget
// anywhere in a window makes the toolkit compose the whole window through OpenGL on every
// repaint, so that each key typed into a box would wait for it.
#pragma once

#include "view/GlFunctions.h"
#include "view/OrbitCamera.h"
#include "view/PreviewModel.h"
#include "view/Scene3D.h"
#include "view/SceneRenderer.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QSurfaceFormat>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QOpenGLContext;
class QTimer;
class QPainter;
class QWindow;

class View3D : public QWidget {
  public:
    explicit View3D(QWidget *parent = nullptr);
    ~View3D() override;

    // The context the view asks for.
    static QSurfaceFormat requiredFormat();
    // Why no view can be drawn here (German, for the user), or empty when a context of the
    // required kind can be made. Creates and drops a context of its own; call it before
    // creating a View3D, which cannot tell the failure of its own context in time.
    static QString openGLProblem();

    // Shows `result` (a picture, or its message) with `scenes`, its scenes as the preview's
    // worker made them; keeps only the result's message and notes. Keeps the camera unless it
    // is fitted.
    void setScenes(const kw::PreviewResult &result, std::shared_ptr<const kw::SceneSet> scenes);
    // The same with the scenes made here and now.
    void setResult(const kw::PreviewResult &result);
    bool hasPicture() const { return hasPicture_; }
    // What is shown: the scenes at every height, and the size and bounds of their result.
    const std::shared_ptr<const kw::SceneSet> &scenes() const { return scenes_; }

    // While a newer picture is computed, the view shows the busy note ("berechne …") where
    // the top view shows it.
    void setComputing(bool computing);
    bool computing() const { return computing_; }

    // Heights drawn times `scale` (one of kw::kHeightScales).
    void setHeightScale(double scale);
    double heightScale() const { return heightScale_; }

    // Whole crossing in view from the current direction; it stays fitted across new results
    // and resizes until the user turns, moves or zooms.
    void fitToView();
    // Back to the first view: from the south-east, fitted.
    void resetView();
    bool isFitted() const { return fitted_; }
    kw::OrbitCamera &camera() { return camera_; }
    const kw::Scene3D &scene() const { return *scene_; }

    // German text when the view cannot draw (its context is missing or too old, a shader
    // did not build); empty while it draws. The listener hears it once, after
    // initialisation, from the event loop.
    QString failure() const { return failure_; }
    void setFailureListener(std::function<void(const QString &)> listener) {
        failureListener_ = std::move(listener);
    }

    // Draws one frame into the view's framebuffer now and waits until OpenGL has finished it
    // (uploading a new scene first). For measuring; painting otherwise runs through update().
    void drawNow();
    // A frame drawn now and read back: what the view shows. Null before the view's window
    // has its context (it gets it when first shown).
    QImage grabFramebuffer();
    // The view's context, null before the view is first shown.
    QOpenGLContext *context() const;
    // The native window the picture is drawn in.
    QWindow *surface() const;
    // True while a new scene's first frame is drawn in steps (the window shows the frame
    // before it until the last step).
    bool drawingInSteps() const { return nextStep_ >= 0; }

    QSize sizeHint() const override { return {500, 450}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    class Surface;
    enum class Drag { None, Orbit, Pan };

    void initializeGL();
    void resizeGL();
    void paintGL();
    // Makes the window's context now if it has none yet; false where it cannot.
    bool ensureContext();
    // Asks the window for a new frame: drawn anew after the camera or the scene changed,
    // only the labels anew after they alone changed.
    void redraw();
    void redrawLabels();
    // A new scene's first frame in short steps, each from the event loop, so that keys
    // typed meanwhile are answered between them: the upload, then the renderer's pieces
    // into the window's back buffer, then the labels over them and the swap, as a frame.
    // Where the window cannot draw now, an ordinary frame.
    void startSteps();
    void drawStep();
    void stopSteps();
    void setDragCursor(Drag drag);

    void fail(const QString &why);
    void selectScene();
    void fitCamera();
    void releaseGL();
    void drawScene();
    void paintOverlay(QPainter &p) const;
    void paintArrows(QPainter &p) const;
    void paintConnectorHeads(QPainter &p) const;
    void paintNotes(QPainter &p) const;
    void paintMessage(QPainter &p, const QString &text) const;
    // The point under the widget position: the nearest drawn triangle, else the ground, else
    // the point at the target's depth.
    kw::Vec3 pointUnder(QPointF pos) const;

    bool hasPicture_ = false;
    QString message_;
    std::shared_ptr<const kw::SceneSet> scenes_;
    const kw::Scene3D *scene_ = nullptr; // of scenes_ at the height scale, or an empty one
    double heightScale_ = 1;
    QString notesText_;
    bool computing_ = false;

    kw::OrbitCamera camera_;
    bool fitted_ = true;
    Drag drag_ = Drag::None;
    QPointF dragLast_;

    Surface *surface_ = nullptr; // owned by container_
    QWidget *container_ = nullptr;
    bool glReady_ = false;
    bool uploadPending_ = false;
    int nextStep_ = -1;          // the step drawStep() draws next; -1 when none is under way
    kw::Mat4 stepCamera_{1.0};   // the camera of the frame drawn in steps
    bool sceneInBuffer_ = false; // the steps have drawn the whole scene; the labels are next
    QTimer *stepTimer_ = nullptr;
    QString failure_;
    std::function<void(const QString &)> failureListener_;
    kw::GlFunctions gl_;
    kw::SceneRenderer renderer_;
};
