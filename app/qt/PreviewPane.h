// The live top view of the crossing: paints a PreviewResult seen from above (+x to the
// right, -z up, so branch 1 points up), with zoom and pan. The geometry becomes polygons
// once per result, in ground coordinates; painting only applies the view transform.

#include "app/PreviewModel.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

class PreviewPane : public QWidget {
  public:
    // Quiet time after the last scheduleInputs() before the preview is recomputed.
    static constexpr int kDebounceMs = 150;

    explicit PreviewPane(QWidget *parent = nullptr);

    // Shows `result` (a picture, or its message centred in place of any older picture).
    void setResult(kw::PreviewResult result);
    // Called with every result the pane shows, right after it took it, on the GUI thread
    // (the 3D view shows the same).
    void setResultListener(std::function<void(const kw::PreviewResult &)> listener) {
        resultListener_ = std::move(listener);
    }
    // Recomputes from `in` at once; drops an update still waiting.
    void setInputs(const kw::CrossingInputs &in);
    // Live updates while typing: (re)starts the quiet time; when it ends without another
    // call, `snapshot` is called once on the GUI thread and its inputs are shown.
    void scheduleInputs(std::function<kw::CrossingInputs()> snapshot);

    // The quiet time for updates scheduled from now on (kDebounceMs unless set).
    void setDebounceInterval(int ms) { debounce_.setInterval(ms); }
    int debounceInterval() const { return debounce_.interval(); }
    // Runs the waiting update at once, as if its quiet time had ended; nothing when none waits.
    void updateNow();

    bool updatePending() const { return debounce_.isActive(); }
    // Milliseconds until the waiting update runs, -1 when none waits.
    int msUntilUpdate() const { return debounce_.isActive() ? debounce_.remainingTime() : -1; }
    // When the waiting update runs, on the monotonic clock of QDeadlineTimer::current()
    // (milliseconds); -1 when none waits.
    qint64 updateDueAt() const { return debounce_.isActive() ? due_.deadline() : -1; }
    const kw::PreviewResult &result() const { return result_; }

    // Back to "whole crossing in view"; the view stays fitted across new results and
    // resizes until the user zooms or pans.
    void fitToView();
    // Where the ground point (x, z) appears in widget coordinates under the current view.
    QPointF toWidget(double x, double z) const;
    // Pixels per metre under the current view.
    double scale() const { return scale_; }

    // The colours, for anyone who needs to tell the parts of the picture apart.
    static QColor backgroundColor() { return {238, 238, 233}; }
    static QColor roadColor() { return {86, 88, 94}; }
    static QColor vergeLowColor() { return {92, 134, 66}; }
    static QColor vergeHighColor() { return {178, 206, 126}; }
    static QColor warningColor() { return {222, 30, 30}; }
    static QColor outlineColor() { return {20, 20, 20}; }
    static QColor subdivisionColor() { return {232, 232, 232}; }
    static QColor arrowColor() { return {28, 78, 200}; }
    static QColor textColor() { return {40, 40, 40}; }
    static QColor noteColor() { return {150, 20, 20}; }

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
    static constexpr int kVergeShades = 8;

    // The geometry of result_ as polygons, in steps.
    struct VergeShading;
    void rebuildGeometry();
    void clearGeometry();
    void takeLinesAndNotes();
    VergeShading vergeShading() const;
    bool anyFacesDown(std::size_t from, std::size_t count) const;
    void fillRoad(std::vector<bool> &done);
    void fillVergeBands(const VergeShading &shading, std::vector<bool> &done);
    void fillRemainingTriangles(const VergeShading &shading, const std::vector<bool> &done);
    void runScheduled();
    void applyFit();
    void paintPicture(QPainter &p) const;
    void paintEnds(QPainter &p) const;
    void paintScaleBar(QPainter &p) const;
    void paintNotes(QPainter &p) const;
    QRectF notesRect() const; // where the notes stand, in widget coordinates
    void paintMessage(QPainter &p) const;

    kw::PreviewResult result_;

    // Areas of one colour: whole polygons where the triangles they stand for all face up
    // (the road inside its outline, a verge band between two rows), single triangles
    // elsewhere. Few large polygons paint far faster than thousands of triangles.
    struct FillGroup {
        std::vector<QPolygonF> polygons; // winding rule
        QPolygonF triangles;             // three points each
        bool isEmpty() const { return polygons.empty() && triangles.isEmpty(); }
    };
    void paintGroup(QPainter &p, const FillGroup &group, const QColor &colour) const;

    // Ground-plane geometry of result_, in metres (point x = mesh x, point y = mesh z).
    FillGroup road_;
    std::vector<FillGroup> verge_; // by height, low to high
    FillGroup down_;
    QPolygonF outline_;
    QPolygonF subdivisionLine_;
    QString notesText_; // the notes, one a line

    // View: widget = ground * scale_ + offset_.
    double scale_ = 1;
    QPointF offset_;
    bool fitted_ = true;
    bool dragging_ = false;
    QPointF dragLast_;

    QTimer debounce_;
    QDeadlineTimer due_;
    std::function<kw::CrossingInputs()> snapshot_;
    std::function<void(const kw::PreviewResult &)> resultListener_;
};
