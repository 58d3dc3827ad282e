#include "app/qt/PreviewArea.h"

#include "app/qt/PreviewPane.h"
#include "app/qt/View3D.h"
#include "view/Scene3D.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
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

QString heightText(double scale) {
    return QStringLiteral("×%1").arg(scale);
}

} // namespace

PreviewArea::PreviewArea(QWidget *host, PreviewPane *topView) : QObject(host), host_(host), top_(topView) {
    buildSwitches(host);
    top_->setResultListener([this](const kw::PreviewResult &r) { showResult(r); });
    updateSwitches();
}

void PreviewArea::buildSwitches(QWidget *host) {
    bar_ = new QWidget(host);
    bar_->setObjectName(QStringLiteral("previewSwitches"));
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    modeGroup_ = new QButtonGroup(bar_);
    modeGroup_->setExclusive(true);
    const struct {
        Mode mode;
        QString text, tip;
    } modes[] = {
        {Mode::Top, QStringLiteral("Draufsicht"), QStringLiteral("Die Kreuzung von oben")},
        {Mode::ThreeD, QStringLiteral("3D"),
         QStringLiteral("Die Kreuzung räumlich, mit Neigungen und Höhen des Randes")},
        {Mode::SideBySide, QStringLiteral("Nebeneinander"),
         QStringLiteral("Draufsicht und 3D nebeneinander (bei breitem Fenster)")},
    };
    for (const auto &m : modes) {
        QToolButton *b = switchButton(bar_, m.text, m.tip);
        modeButtons_[static_cast<std::size_t>(m.mode)] = b;
        modeGroup_->addButton(b);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, mode = m.mode] { setMode(mode); });
    }
    row->addSpacing(14);
    heightLabel_ = new QLabel(QStringLiteral("Höhen "), bar_);
    heightLabel_->setToolTip(QStringLiteral("Höhen überhöht zeichnen, damit flache Ränder sichtbar werden"));
    row->addWidget(heightLabel_);
    auto *heights = new QButtonGroup(bar_);
    heights->setExclusive(true);
    for (std::size_t i = 0; i < std::size(kw::kHeightScales); ++i) {
        QToolButton *b =
            switchButton(bar_, heightText(kw::kHeightScales[i]),
                         i == 0 ? QStringLiteral("Höhen wie gebaut")
                                : QStringLiteral("Höhen %1-fach überhöht").arg(kw::kHeightScales[i]));
        heightButtons_[i] = b;
        heights->addButton(b);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { applyHeightScale(i); });
    }
    heightButtons_[0]->setChecked(true);
    row->addStretch(1);
}

void PreviewArea::setGeometry(const QRect &r) {
    rect_ = r;
    if (mode_ == Mode::SideBySide && !sideBySideFits()) mode_ = Mode::ThreeD;
    place();
    updateSwitches();
}

void PreviewArea::setMode(Mode mode) {
    if (mode == Mode::SideBySide && !sideBySideFits()) mode = Mode::ThreeD;
    if (mode != Mode::Top && !ensureView3D()) mode = Mode::Top;
    mode_ = mode;
    if (mode_ != Mode::Top && view3dStale_) showResult(top_->result());
    place();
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
    view3d_ = new View3D(host_);
    view3d_->setObjectName(QStringLiteral("view3d"));
    view3d_->setFocusPolicy(Qt::NoFocus);
    view3d_->setFailureListener([this](const QString &why) {
        markUnavailable(why);
        setMode(Mode::Top);
    });
    for (std::size_t i = 0; i < heightButtons_.size(); ++i)
        if (heightButtons_[i]->isChecked()) view3d_->setHeightScale(kw::kHeightScales[i]);
    view3dStale_ = true;
    return true;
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
    view3d_->setResult(result);
    view3dStale_ = false;
}

void PreviewArea::applyHeightScale(std::size_t i) {
    if (view3d_) view3d_->setHeightScale(kw::kHeightScales[i]);
}

void PreviewArea::place() {
    bar_->setGeometry(rect_.left(), rect_.top(), rect_.width(), kSwitchHeight);
    const QRect views(rect_.left(), rect_.top() + kSwitchHeight + kGap, rect_.width(),
                      std::max(rect_.height() - kSwitchHeight - kGap, 0));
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
    three->setText(available ? QStringLiteral("3D") : QStringLiteral("3D nicht verfügbar"));
    if (!available) three->setToolTip(unavailable_ + QStringLiteral(" Die Draufsicht bleibt."));
    modeButton(Mode::SideBySide)->setEnabled(available && sideBySideFits());
    modeButton(mode_)->setChecked(true);
    const bool heights = available && mode_ != Mode::Top;
    heightLabel_->setVisible(heights);
    for (QAbstractButton *b : heightButtons_)
        b->setVisible(heights);
}
