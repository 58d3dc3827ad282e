#include "app/qt/PreviewArea.h"

#include "app/qt/PreviewPane.h"
#include "app/qt/View3D.h"
#include "view/Scene3D.h"

#include <QButtonGroup>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton *switchButton(QWidget *parent, const QString &text, const QString &tip) {
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The form's tab order stays the form's own: the switches are for the mouse.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString qs(const char *utf8) {
    return QString::fromUtf8(utf8);
}
QString qs(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

PreviewArea::PreviewArea(QWidget *host, PreviewPane *topView) : QObject(host), host_(host), top_(topView) {
    buildSwitches(host);
    // Where OpenGL works, the 3D view is part of the window from the start, hidden, so that
    // the switch only shows its native window and never makes the toolkit rebuild the
    // window (black meanwhile); its context is made when it is first shown. Where OpenGL
    // does not work, the 3D switch finds out when it is pressed.
    if (View3D::openGLProblem().isEmpty()) createView3D();
    top_->setResultListener([this](const kw::PreviewResult &r) { showResult(r); });
    top_->setComputingListener([this](bool computing) {
        if (view3d_) view3d_->setComputing(computing);
    });
    updateSwitches();
}

void PreviewArea::buildSwitches(QWidget *host) {
    bar_ = new QWidget(host);
    bar_->setObjectName(QStringLiteral("previewSwitches"));
    modeGroup_ = new QButtonGroup(bar_);
    modeGroup_->setExclusive(true);
    for (std::size_t m = 0; m < kModeCount; ++m) {
        const kw::SwitchText &t = kw::kPreviewModeSwitches[m];
        QToolButton *b = switchButton(bar_, qs(t.text), qs(t.toolTip));
        modeButtons_[m] = b;
        modeGroup_->addButton(b);
        barGroups_.push_back({b});
        connect(b, &QToolButton::clicked, this, [this, mode = static_cast<Mode>(m)] { setMode(mode); });
    }
    heightLabel_ = new QLabel(qs(kw::kHeightsLabel.text), bar_);
    heightLabel_->setToolTip(qs(kw::kHeightsLabel.toolTip));
    std::vector<QWidget *> heightGroup{heightLabel_};
    auto *heights = new QButtonGroup(bar_);
    heights->setExclusive(true);
    for (std::size_t i = 0; i < std::size(kw::kHeightScales); ++i) {
        QToolButton *b = switchButton(bar_, qs(kw::heightSwitchText(kw::kHeightScales[i])),
                                      qs(kw::heightSwitchToolTip(kw::kHeightScales[i])));
        heightButtons_[i] = b;
        heights->addButton(b);
        heightGroup.push_back(b);
        connect(b, &QToolButton::clicked, this, [this, i] { applyHeightScale(i); });
    }
    heightButtons_[0]->setChecked(true);
    barGroups_.push_back(std::move(heightGroup));
    startButton_ = new QToolButton(bar_);
    startButton_->setText(qs(kw::kStartViewText));
    startButton_->setToolTip(
        qs(kw::startViewToolTip(startViewKey().toString(QKeySequence::NativeText).toStdString())));
    startButton_->setFocusPolicy(Qt::NoFocus);
    barGroups_.push_back({startButton_});
    connect(startButton_, &QToolButton::clicked, this, [this] { showStartView(); });
    // The key works wherever the focus is in the window, as long as the 3D view is shown.
    auto *key = new QShortcut(startViewKey(), host, nullptr, nullptr, Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] { showStartView(); });
}

// The switches in rows by the rule every window follows; returns the rows' height.
int PreviewArea::placeSwitches(int width) {
    std::vector<std::vector<int>> widths;
    for (const auto &group : barGroups_) {
        widths.emplace_back();
        if (group.front()->isHidden()) continue;
        for (QWidget *w : group)
            widths.back().push_back(w->sizeHint().width());
    }
    int height = 0;
    const std::vector<kw::WidgetRect> places = kw::placeSwitchRows(widths, kModeCount, width, height);
    std::size_t next = 0;
    for (const auto &group : barGroups_) {
        if (group.front()->isHidden()) continue;
        for (QWidget *w : group) {
            const kw::WidgetRect &r = places[next++];
            w->setGeometry(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                           static_cast<int>(r.h));
        }
    }
    return height;
}

QKeySequence PreviewArea::startViewKey() {
    return QKeySequence(Qt::CTRL | Qt::Key_0);
}

void PreviewArea::showStartView() {
    if (view3d_ && mode_ != Mode::Top && unavailable_.isEmpty()) view3d_->resetView();
}

void PreviewArea::setGeometry(const QRect &r) {
    rect_ = r;
    if (mode_ == Mode::SideBySide && !sideBySideFits()) mode_ = Mode::ThreeD;
    updateSwitches();
}

void PreviewArea::setMode(Mode mode) {
    if (mode == Mode::SideBySide && !sideBySideFits()) mode = Mode::ThreeD;
    if (mode != Mode::Top && !ensureView3D()) mode = Mode::Top;
    mode_ = mode;
    // The worker makes the 3D view's scenes only while the view is shown.
    top_->setScenesWanted(mode_ != Mode::Top);
    if (mode_ != Mode::Top && view3dStale_) showResult(top_->result());
    updateSwitches();
}

bool PreviewArea::ensureView3D() {
    if (view3d_) return unavailable_.isEmpty();
    if (!unavailable_.isEmpty()) return false;
    const QString problem = View3D::openGLProblem();
    if (!problem.isEmpty()) {
        markUnavailable(problem);
        return false;
    }
    createView3D();
    return true;
}

void PreviewArea::createView3D() {
    view3d_ = new View3D(host_);
    view3d_->setObjectName(QStringLiteral("view3d"));
    view3d_->setFocusPolicy(Qt::NoFocus);
    view3d_->setFailureListener([this](const QString &why) {
        markUnavailable(why);
        setMode(Mode::Top);
    });
    for (std::size_t i = 0; i < heightButtons_.size(); ++i)
        if (heightButtons_[i]->isChecked()) view3d_->setHeightScale(kw::kHeightScales[i]);
    view3d_->setComputing(top_->computing());
    view3dStale_ = true;
    view3d_->hide();
}

void PreviewArea::markUnavailable(const QString &why) {
    unavailable_ = why;
    updateSwitches();
}

void PreviewArea::showResult(const kw::PreviewResult &result) {
    const bool shown = view3d_ && mode_ != Mode::Top && unavailable_.isEmpty();
    if (!shown) {
        view3dStale_ = true;
        return;
    }
    // A picture computed while the 3D view was hidden has no scenes yet.
    if (!top_->scenes()) top_->ensureScenes();
    auto scenes = top_->scenes();
    // They come with the picture being computed; till then the busy note, not the picture of
    // an older crossing.
    if (!scenes) {
        view3d_->setScenes(result, nullptr);
        return;
    }
    view3d_->setScenes(result, std::move(scenes));
    view3dStale_ = false;
}

void PreviewArea::applyHeightScale(std::size_t i) {
    if (view3d_) view3d_->setHeightScale(kw::kHeightScales[i]);
}

void PreviewArea::place() {
    const int barHeight = placeSwitches(rect_.width());
    bar_->setGeometry(rect_.left(), rect_.top(), rect_.width(), barHeight);
    const QRect views(rect_.left(), rect_.top() + barHeight + kGap, rect_.width(),
                      std::max(rect_.height() - barHeight - kGap, 0));
    const bool three = view3d_ && mode_ != Mode::Top;
    if (mode_ == Mode::SideBySide && view3d_) {
        const int half = (views.width() - kGap) / 2;
        top_->setGeometry(views.left(), views.top(), half, views.height());
        view3d_->setGeometry(views.right() + 1 - half, views.top(), half, views.height());
    } else {
        top_->setGeometry(views);
        if (view3d_) view3d_->setGeometry(views);
    }
    top_->setVisible(!three || mode_ == Mode::SideBySide);
    if (view3d_) view3d_->setVisible(three);
}

void PreviewArea::updateSwitches() {
    const bool available = unavailable_.isEmpty();
    QAbstractButton *three = modeButton(Mode::ThreeD);
    three->setEnabled(available);
    three->setText(available ? qs(kw::kPreviewModeSwitches[static_cast<std::size_t>(Mode::ThreeD)].text)
                             : qs(kw::kNo3DSwitchText));
    if (!available) three->setToolTip(unavailable_ + qs(kw::kNo3DTopViewStays));
    modeButton(Mode::SideBySide)->setEnabled(available && sideBySideFits());
    modeButton(mode_)->setChecked(true);
    const bool heights = available && mode_ != Mode::Top;
    heightLabel_->setVisible(heights);
    for (QAbstractButton *b : heightButtons_)
        b->setVisible(heights);
    startButton_->setVisible(heights);
    // The views, and the switches' rows, which change with their texts and with what is shown.
    place();
}
