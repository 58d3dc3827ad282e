// The live top view of the crossing: paints a PreviewResult seen from above (+x to the
// right, -z up, so branch 1 points up), with zoom and pan. Pictures are computed on a worker
// thread (PreviewWorker): the newest inputs win, and until their picture is there the pane
// shows the last one with a small "berechne …" note. The geometry becomes polygons once per
// result, in ground coordinates; painting only applies the view transform.
#pragma once

#include "view/Arrows.h"
#include "view/Messages.h"
#include "view/Palette.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewLabels.h"
#include "view/PreviewModel.h"
#include "view/PreviewWorker.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

class PreviewPane : public QWidget {
  public:
    // Quiet time after the last scheduleInputs() before the preview is recomputed.
    static constexpr int kDebounceMs = 150;
    // The note shown over the last picture while a newer one is computed.
    static QString busyText() { return QString::fromUtf8(kw::kMsgComputing); }

    explicit PreviewPane(QWidget *parent = nullptr);
    // Stops a computation still running; its picture is never delivered.
    ~PreviewPane() override;

    // Shows `result` at once (a picture, or its message centred in place of any older
    // picture); a computation still running is dropped, since this result is newer.
    void setResult(kw::PreviewResult result);
    // Computes the picture of `in` on the worker and shows it when it is there; drops an
    // update still waiting and overtakes a computation still running.
    void setInputs(const kw::CrossingInputs &in);
    // Live updates while typing: (re)starts the quiet time; when it ends without another
    // call, `snapshot` is called once on the GUI thread and its inputs are computed as by
    // setInputs().
    void scheduleInputs(std::function<kw::CrossingInputs()> snapshot);

    // The quiet time for updates scheduled from now on (kDebounceMs unless set).
    void setDebounceInterval(int ms) { debounce_.setInterval(ms); }
    int debounceInterval() const { return debounce_.interval(); }
    // Runs the waiting update at once, as if its quiet time had ended: the snapshot is taken
    // and its computation starts; nothing when none waits.
    void updateNow();

    bool updatePending() const { return debounce_.isActive(); }
    // Milliseconds until the waiting update runs, -1 when none waits.
    int msUntilUpdate() const { return debounce_.isActive() ? debounce_.remainingTime() : -1; }
    // When the waiting update runs, on the monotonic clock of QDeadlineTimer::current()
    // (milliseconds); -1 when none waits.
    qint64 updateDueAt() const { return debounce_.isActive() ? due_.deadline() : -1; }

    // True from a computation's start until its picture is shown (or it is overtaken by a
    // result shown at once); the "berechne …" note stands in the pane meanwhile.
    bool computing() const { return computing_; }
    // True when the worker has finished the picture of the newest request and the window's
    // thread has not taken it in yet (it does so from the event loop).
    bool pictureWaiting() const { return computing_ && !worker_->busy(); }
    // Waits up to `ms` milliseconds for the running computation and shows its picture at
    // once, without running the event loop; true when none runs any more. A scheduled
    // update whose quiet time has not ended is not started.
    bool waitForIdle(int ms = 60000);
    // What the worker runs instead of kw::makePreview, for tests and benchmarks that need a
    // slow or gated computation; for requests from now on.
    void setComputation(kw::PreviewComputation computation);

    // The result shown; of a large one computed on the worker without its mesh and the data
    // per vertex and per triangle (kw::PreviewFrame says why).
    const kw::PreviewResult &result() const { return frame_.result; }
    // Triangles of the shown result's mesh.
    std::size_t meshTriangles() const { return frame_.meshTriangles; }
    // The 3D view's scenes of the result shown; empty unless they were wanted for it.
    std::shared_ptr<const kw::SceneSet> scenes() const { return frame_.scenes; }
    // Whether pictures from now on come with the 3D view's scenes (made on the worker).
    void setScenesWanted(bool wanted);
    // Makes the scenes of the result shown when it has none: for a small result or one shown
    // at once here and now (scenes() has them on return), for a large one by computing its
    // inputs again on the worker (the new picture brings them).
    void ensureScenes();
    // Called with every result the pane shows, on the GUI thread, right after it is shown.
    void setResultListener(std::function<void(const kw::PreviewResult &)> listener) {
        resultListener_ = std::move(listener);
    }
    // Called on the GUI thread whenever computing() changes, after the picture that ends a
    // computation is shown.
    void setComputingListener(std::function<void(bool)> listener) {
        computingListener_ = std::move(listener);
    }
    // The window's own hook, called like the result listener (the window keeps the closing
    // angle in step with the picture through it).
    std::function<void(const kw::PreviewResult &)> onShown;

    // Back to "whole crossing in view"; the view stays fitted across new results and
    // resizes until the user zooms or pans.
    void fitToView();
    // Where the ground point (x, z) appears in widget coordinates under the current view.
    QPointF toWidget(double x, double z) const;
    // Pixels per metre under the current view.
    double scale() const { return scale_; }

    // A text painted over the picture, with the rectangle it covers (halo included). Every
    // label lies inside the pane and no two of them overlap.
    struct Label {
        using Kind = kw::PreviewLabel::Kind;
        Kind kind;
        QString text;
        QRectF rect;
    };
    // The labels as the next paint places them.
    std::vector<Label> labels() const;
    // The busy note as a view of `size` with `font` places it, where the pane puts its own.
    static std::optional<Label> busyLabel(const QFont &font, QSize size);
    // A note or the busy note on its light box, as the pane paints it.
    static void paintBoxedLabel(QPainter &p, const Label &label);

    // The palette's colours (view/Palette.h), for anyone who needs to tell the parts of the
    // picture apart.
    static QColor qColor(kw::Rgb c) { return {c.r, c.g, c.b}; }
    static QColor backgroundColor() { return qColor(kw::kPalette.background); }
    static QColor roadColor() { return qColor(kw::kPalette.road); }
    static QColor vergeLowColor() { return qColor(kw::kPalette.vergeLow); }
    static QColor vergeHighColor() { return qColor(kw::kPalette.vergeHigh); }
    static QColor warningColor() { return qColor(kw::kPalette.warning); }
    static QColor outlineColor() { return qColor(kw::kPalette.outline); }
    static QColor subdivisionColor() { return qColor(kw::kPalette.subdivision); }
    static QColor arrowColor() { return qColor(kw::kPalette.arrow); }
    static QColor connectorColor() { return qColor(kw::kPalette.connector); }
    static QColor textColor() { return qColor(kw::kPalette.text); }
    static QColor haloColor() { return qColor(kw::kPalette.halo); }
    static QColor noteColor() { return qColor(kw::kPalette.note); }

    // A connector's head in the connector colour, edged so that it shows on any ground; the
    // painter's pen and brush are left as they were.
    static void paintConnectorHead(QPainter &p, const kw::ArrowHead &head);

    QSize sizeHint() const override { return {500, 450}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    void runScheduled();
    void show(kw::PreviewFrame frame);
    void takeFinished();
    void applyFit();
    void paintPicture(QPainter &p) const;
    void paintArrows(QPainter &p) const;
    void paintConnectors(QPainter &p) const;
    kw::ArrowMark arrowOf(const kw::PreviewBranchEnd &end) const;
    void paintLabel(QPainter &p, const Label &label) const;
    void paintBranchLabel(QPainter &p, const Label &label) const;
    void paintScaleBar(QPainter &p, const Label &label) const;
    void paintFill(QPainter &p, const std::vector<kw::PreviewPolygon> &polygons,
                   const kw::PreviewPolygon &triangles, const QColor &colour) const;

    // How this pane's fonts measure the texts of its labels (view/PreviewLabels.h places them).
    kw::TextMeasure textMeasure() const;
    static kw::TextMeasure textMeasureFor(const QFont &font);
    QFont messageFont() const;
    static QFont messageFontOf(QFont font);

    kw::PreviewFrame frame_;
    QString notes_;           // frame_'s notes, one a line
    std::uint64_t shown_ = 0; // frames shown so far
    std::function<void(const kw::PreviewResult &)> resultListener_;
    std::function<void(bool)> computingListener_;

    // The picture without labels as last drawn, and what it was drawn for.
    struct PictureKey {
        std::uint64_t shown = 0;
        double scale = 0;
        QPointF offset;
        QSize size;
        qreal ratio = 0;
        bool operator==(const PictureKey &) const = default;
    };
    QImage picture_;
    PictureKey pictureKey_;

    // View: widget = ground * scale_ + offset_.
    double scale_ = 1;
    QPointF offset_;
    bool fitted_ = true;
    bool dragging_ = false;
    QPointF dragLast_;

    QTimer debounce_;
    QDeadlineTimer due_;
    std::function<kw::CrossingInputs()> snapshot_;
    bool computing_ = false;
    std::optional<kw::CrossingInputs> lastInputs_; // of the newest request, if it was one
    bool requestHasScenes_ = false;                // the newest request asked for scenes
    std::unique_ptr<kw::PreviewWorker> worker_;
};
