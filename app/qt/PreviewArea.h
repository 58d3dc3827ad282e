// The preview's place in the window: switches ("Draufsicht", "3D", "Nebeneinander", and for
// the 3D view the height exaggeration and "Startansicht"), in as many rows as the width asks,
// above the top view, the 3D view, or both side by side where the place is wide enough. The
// widgets are children of the host window; this object only creates and places them. The 3D
// view is part of the window from the start where OpenGL works on this display; where it
// does not, the 3D switch says so when pressed and the top view stays. The 3D view shows
// every result the top view shows.
#pragma once

#include "view/PreviewSwitches.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QKeySequence;
class QLabel;
class QWidget;
class PreviewPane;
class View3D;

namespace kw {
struct PreviewResult;
}

class PreviewArea : public QObject {
  public:
    using Mode = kw::PreviewMode;
    static constexpr int kSideBySideMinWidth = kw::PreviewAreaSizes::kSideBySideMinWidth;
    static constexpr int kGap = kw::PreviewAreaSizes::kGap;

    // Places `topView` (a child of `host`) and adds the switches beside it.
    PreviewArea(QWidget *host, PreviewPane *topView);

    void setGeometry(const QRect &r);
    QRect geometry() const { return rect_; }

    // Shows the views of `mode`. Side by side falls back to the 3D view alone where the
    // place is too narrow; the 3D view falls back to the top view where OpenGL is missing.
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    bool sideBySideFits() const { return rect_.width() >= kSideBySideMinWidth; }

    PreviewPane *topView() const { return top_; }
    View3D *view3D() const { return view3d_; } // null where OpenGL does not work
    QWidget *switchBar() const { return bar_; }
    QAbstractButton *modeButton(Mode mode) const { return modeButtons_[static_cast<std::size_t>(mode)]; }
    // The height exaggeration switches, in the order of kw::kHeightScales.
    QAbstractButton *heightButton(std::size_t i) const { return heightButtons_[i]; }

    // Brings the 3D view back to its first view, fitted; the key does the same.
    QAbstractButton *startViewButton() const { return startButton_; }
    static QKeySequence startViewKey();
    void showStartView();

    // Why there is no 3D view (German), or empty while it can be shown.
    QString unavailable() const { return unavailable_; }

  private:
    void buildSwitches(QWidget *host);
    bool ensureView3D();
    void createView3D();
    void markUnavailable(const QString &why);
    void showResult(const kw::PreviewResult &result);
    void applyHeightScale(std::size_t i);
    void place();
    int placeSwitches(int width);
    void updateSwitches();

    QWidget *host_;
    PreviewPane *top_;
    View3D *view3d_ = nullptr;
    QWidget *bar_ = nullptr;
    QButtonGroup *modeGroup_ = nullptr;
    std::array<QAbstractButton *, 3> modeButtons_{};
    QLabel *heightLabel_ = nullptr;
    std::array<QAbstractButton *, 3> heightButtons_{};
    QAbstractButton *startButton_ = nullptr;
    // The bar's widgets in groups that stay together on one row: each mode, the heights with
    // their label, the start view.
    static constexpr std::size_t kModeCount = 3;
    std::vector<std::vector<QWidget *>> barGroups_;
    QRect rect_;
    Mode mode_ = Mode::Top;
    bool view3dStale_ = true; // results arrived while the 3D view was hidden
    QString unavailable_;
};
