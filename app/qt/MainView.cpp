#include "app/qt/MainView.h"

#include "app/FieldNames.h"
#include "app/FormLayout.h"
#include "app/PreviewInputs.h"
#include "app/WindowPlace.h"
#include "app/qt/Icons.h"
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"
#include "app/qt/SpinBox.h"
#include "base/Numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

namespace kw {
namespace {

using S = FormSizes;
constexpr int kFormWidth = S::kFormWidth;
constexpr int kPreviewMargin = S::kPreviewMargin;
// How long the window waits for its first picture before it shows without one.
constexpr int kFirstPictureMs = 2000;
// How long a window moved onto a screen waits for its frame: steps of this many milliseconds.
constexpr int kFrameWaitSteps = 20;
constexpr int kFrameWaitStepMs = 50;

QString qs(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string utf8(const QString &s) {
    return s.toStdString();
}

// The window's fonts: the nearest sans face to the one the form was laid out with. The
// fixed positions leave room for that face's narrow letters, so a narrow face comes before
// a wide one.
QFont sansFont(int pointSize, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// Every text the user types ends up in an ISO-8859-1 file (parameter file, i3D file), so a
// character that file cannot hold is refused at the keyboard instead of being changed later.
class Latin1Validator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        for (const QChar c : input)
            if (c.unicode() > 0xFF) return Invalid;
        return Acceptable;
    }
};

// A label that is not a control of the form: a field name, a unit, a heading.
QLabel *staticLabel(QWidget *parent, const QString &text, int x, int y, int h = S::kEditHeight) {
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->adjustSize();
    l->setGeometry(x, y, l->width(), h);
    return l;
}

// The memo's caret and selection count characters of its text with every line break as two
// characters (CR LF), as the form's memo does; the widget counts a line break as one.
int memoToWidget(const QStringList &lines, int pos) {
    int widgetPos = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int len = static_cast<int>(lines[i].size());
        if (pos <= len) return widgetPos + std::max(pos, 0);
        pos -= len + 2;
        widgetPos += len + 1;
        if (pos < 0) // inside a line break
            return widgetPos;
    }
    return std::max(widgetPos - 1, 0);
}

int widgetToMemo(const QStringList &lines, int widgetPos) {
    int pos = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int len = static_cast<int>(lines[i].size());
        if (widgetPos <= len) return pos + widgetPos;
        widgetPos -= len + 1;
        pos += len + 2;
    }
    return std::max(pos - 2, 0);
}

QStringList memoLines(const std::vector<std::string> &lines) {
    QStringList out;
    for (const std::string &l : lines)
        out << qs(l);
    return out;
}

class QtSessionEnd : public SessionEnd {
  public:
    explicit QtSessionEnd(QSessionManager &manager) : manager_(manager) {}
    bool allowsInteraction() override { return manager_.allowsInteraction(); }
    void release() override { manager_.release(); }
    void cancel() override { manager_.cancel(); }

  private:
    QSessionManager &manager_;
};

} // namespace

namespace {

QIcon buttonIcon(ButtonPicture picture) {
    switch (picture) {
    case ButtonPicture::SaveToDisk:
        return icons::saveToDisk();
    case ButtonPicture::RunFilm:
        return icons::runFilm();
    case ButtonPicture::OpenFolder:
        return icons::openFolder();
    case ButtonPicture::Plus:
        return icons::plus();
    case ButtonPicture::Minus:
        return icons::minus();
    case ButtonPicture::LoadDocument:
        return icons::loadDocument();
    case ButtonPicture::SaveDocument:
        return icons::saveDocument();
    case ButtonPicture::Document:
        return icons::document();
    case ButtonPicture::Info:
        return icons::info();
    case ButtonPicture::None:
        break;
    }
    return {};
}

} // namespace

MainView::MainView(Platform &platform, QWidget *parent) : QWidget(parent), form_(platform) {
    latin1_ = new Latin1Validator(this);
    build();
    connect(qApp, &QApplication::focusChanged, this, &MainView::onFocusChanged);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        QtSessionEnd session(manager);
        commitSession(session);
    });
    forward([this] { form_.FormCreate(); });
    restoreSize();
    keepOnScreen();
    // The first picture is there when the window first shows, unless it takes long; later
    // ones follow the input.
    try {
        preview_->setInputs(previewInputs(form_));
        preview_->waitForIdle(kFirstPictureMs);
    } catch (const std::exception &) {
        schedulePreview();
    }
}

MainView::~MainView() {
    // The widgets go while the form still exists, and nothing they report on their way out
    // (focus, memo changes) reaches it.
    disconnect(qApp, nullptr, this, nullptr);
    syncing_ = true;
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

QSize MainView::minimumWindowSize() {
    return {S::kMinWidth, S::kDefaultHeight};
}

// The widgets in the layout table's order, which is their tab order.
void MainView::build() {
    setFont(sansFont(S::kFormPoints));
    setMinimumSize(minimumWindowSize());
    resize(S::kWindowWidth, S::kDefaultHeight);
    for (const FormItem &item : formLayout(form_))
        place(item.parent ? widgetFor(*item.parent) : this, item);
    segmentGroup_ = widgetFor(form_.gborRTex);
    auto *closing = static_cast<QLabel *>(widgetFor(form_.lblAWinkel1));
    closing->setAutoFillBackground(true);
    QPalette pal = closing->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::HighlightedText));
    closing->setPalette(pal);
    closing->setIndent(3);
    buildPreviewAndMemo();
}

void MainView::buildSpinBox(QWidget *group, const QRect &geometry) {
    spin_ = new SpinBox(group);
    spin_->setGeometry(geometry);
    spin_->onTextEdited = [this](const QString &text) {
        forward([&] { form_.sedRandNr.setText(utf8(text)); });
    };
    spin_->onStep = [this](int steps) {
        // The arrows step from the value as it reads now and stay within the bounds (equal
        // bounds enforce nothing).
        forward([&] {
            SpinEdit &s = form_.sedRandNr;
            int v = s.value() + steps;
            if (s.minValue != s.maxValue) v = std::clamp(v, s.minValue, s.maxValue);
            s.setValue(v);
        });
    };
    bind(form_.sedRandNr, spin_);
}

// The preview right of the inputs and the memo along the whole bottom edge.
void MainView::buildPreviewAndMemo() {
    preview_ = new PreviewPane(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setFocusPolicy(Qt::NoFocus);
    previewArea_ = new PreviewArea(this, preview_);
    // While an angle is typed, the closing angle shows the value of the picture on screen,
    // so that the two never disagree; leaving the box sets the same value through the form.
    preview_->onShown = [this](const PreviewResult &r) {
        if (!r.closingAngle) return;
        auto *closing = static_cast<QLabel *>(widgetFor(form_.lblAWinkel1));
        closing->setText(qs(FormatGeneral(*r.closingAngle, form_.runInputs().decimalSeparator)));
    };
    placePreview();

    memo_ = new QPlainTextEdit(this);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The memo is a report, not a place for tab characters: Tab and Shift+Tab move on from
    // it as from every other control, also after "Copy Memo" has put the focus there.
    memo_->setTabChangesFocus(true);
    placeMemo();
    bind(form_.mmoStatus, memo_);
    connect(memo_, &QPlainTextEdit::textChanged, this, &MainView::memoEdited);
    connect(memo_, &QPlainTextEdit::cursorPositionChanged, this, &MainView::memoEdited);
    connect(memo_, &QPlainTextEdit::selectionChanged, this, &MainView::memoEdited);
}

QWidget *MainView::place(QWidget *parent, const FormItem &item) {
    const QRect geometry(item.rect.x, item.rect.y, item.rect.w, item.rect.h);
    QWidget *w = nullptr;
    switch (item.kind) {
    case FormItem::Kind::GroupBox:
    case FormItem::Kind::Panel:
        return container(*static_cast<Container *>(item.control), parent, geometry,
                         item.kind == FormItem::Kind::GroupBox);
    case FormItem::Kind::Text:
        w = staticLabel(parent, qs(item.text), geometry.x(), geometry.y(), geometry.height());
        break;
    case FormItem::Kind::Heading:
        w = staticLabel(parent, qs(item.text), geometry.x(), geometry.y(), geometry.height());
        w->setFont(sansFont(S::kFormPoints, true));
        w->adjustSize();
        w->resize(w->width(), geometry.height());
        break;
    case FormItem::Kind::Edit: {
        auto *le = edit(*static_cast<Edit *>(item.control), parent, geometry);
        if (!item.placeholder.empty()) le->setPlaceholderText(qs(item.placeholder));
        if (!item.toolTip.empty()) le->setToolTip(qs(item.toolTip));
        w = le;
        break;
    }
    case FormItem::Kind::Label:
        w = label(*static_cast<Label *>(item.control), parent, geometry);
        break;
    case FormItem::Kind::Check:
        w = checkBox(*static_cast<CheckBox *>(item.control), parent, geometry);
        break;
    case FormItem::Kind::Button:
        w = button(*static_cast<Button *>(item.control), parent, buttonIcon(item.picture), item.action,
                   geometry);
        if (!item.accessibleName.empty()) {
            w->setAccessibleName(qs(item.accessibleName));
            w->setToolTip(qs(item.accessibleName));
        }
        break;
    case FormItem::Kind::Spin:
        buildSpinBox(parent, geometry);
        return spin_;
    }
    if (item.pointSize != 0) w->setFont(sansFont(item.pointSize));
    return w;
}

void MainView::bind(Control &control, QWidget *widget) {
    widget->setObjectName(qs(control.name()));
    bound_.push_back({&control, widget});
}

QWidget *MainView::container(Container &c, QWidget *parent, const QRect &geometry, bool groupBox) {
    QWidget *widget = nullptr;
    if (groupBox) {
        auto *box = new QGroupBox(parent);
        box->setFont(sansFont(S::kLargePoints));
        groups_.emplace_back(&c, box);
        widget = box;
    } else {
        widget = new QWidget(parent);
    }
    widget->setGeometry(geometry);
    bind(c, widget);
    return widget;
}

QLineEdit *MainView::edit(Edit &e, QWidget *parent, const QRect &geometry) {
    auto *le = new QLineEdit(parent);
    le->setGeometry(geometry);
    le->setValidator(latin1_);
    connect(le, &QLineEdit::textEdited, this, [this, &e](const QString &text) {
        e.text = utf8(text);
        schedulePreview();
    });
    edits_.emplace_back(&e, le);
    bind(e, le);
    return le;
}

QCheckBox *MainView::checkBox(CheckBox &c, QWidget *parent, const QRect &geometry) {
    auto *cb = new QCheckBox(parent);
    cb->setGeometry(geometry);
    // A user's click sets the state inside the event boundary; the form's check box runs
    // its reaction once for the change, as when the program sets it.
    connect(cb, &QCheckBox::clicked, this,
            [this, &c](bool checked) { forward([&] { c.setChecked(checked); }); });
    checks_.emplace_back(&c, cb);
    bind(c, cb);
    return cb;
}

QLabel *MainView::label(Label &l, QWidget *parent, const QRect &geometry) {
    auto *ql = new QLabel(parent);
    ql->setGeometry(geometry);
    ql->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labels_.emplace_back(&l, ql);
    bind(l, ql);
    return ql;
}

QAbstractButton *MainView::button(Button &b, QWidget *parent, const QIcon &icon,
                                  const std::function<void()> &handler, const QRect &geometry) {
    QAbstractButton *ab = nullptr;
    if (b.takesFocus) {
        ab = new QPushButton(parent);
    } else {
        // The segment buttons never take the focus, so pressing them does not leave the
        // segment group and does not commit the editor boxes.
        auto *tb = new QToolButton(parent);
        tb->setAutoRaise(true);
        tb->setFocusPolicy(Qt::NoFocus);
        ab = tb;
    }
    ab->setIcon(icon);
    ab->setIconSize(QSize(16, 16));
    ab->setGeometry(geometry);
    connect(ab, &QAbstractButton::clicked, this, [this, handler] { forward(handler); });
    buttons_.emplace_back(&b, ab);
    bind(b, ab);
    return ab;
}

QWidget *MainView::widgetFor(const Control &control) const {
    for (const Bound &b : bound_)
        if (b.control == &control) return b.widget;
    return nullptr;
}

Control *MainView::controlOf(QWidget *widget) const {
    for (QWidget *w = widget; w && w != this; w = w->parentWidget())
        for (const Bound &b : bound_)
            if (b.widget == w) return b.control;
    return nullptr;
}

void MainView::forward(const std::function<void()> &handler) {
    form_.handle(handler);
    syncFromModel();
    schedulePreview();
}

void MainView::schedulePreview() {
    markUnreadableBoxes();
    if (preview_) preview_->scheduleInputs([this] { return previewInputs(form_); });
}

// Every box whose number a run could not read is marked, hidden ones too, so that it is
// marked when it shows again; the preview's message names the first of them in words.
void MainView::markUnreadableBoxes() {
    const std::vector<UnreadableBox> bad = unreadableBoxes(form_);
    for (auto &[e, le] : edits_) {
        const auto it =
            std::find_if(bad.begin(), bad.end(), [e = e](const UnreadableBox &b) { return b.box == e; });
        const bool unreadable = it != bad.end();
        if (le->property("unreadable").toBool() == unreadable &&
            (!unreadable || le->toolTip() == qs(it->error)))
            continue;
        le->setProperty("unreadable", unreadable);
        if (unreadable) {
            QPalette pal = le->palette();
            pal.setColor(QPalette::Base,
                         QColor(kUnreadableBoxColour.r, kUnreadableBoxColour.g, kUnreadableBoxColour.b));
            le->setPalette(pal);
            le->setToolTip(qs(it->error));
        } else {
            le->setPalette(QPalette());
            le->setToolTip(QString());
        }
    }
}

int MainView::memoTop() const {
    return memoTopFor(height());
}

void MainView::placePreview() {
    const int x = kFormWidth;
    previewArea_->setGeometry(
        QRect(x, kPreviewMargin, std::max(width() - x - kPreviewMargin, 0), memoTop() - 2 * kPreviewMargin));
}

void MainView::placeMemo() {
    memo_->setGeometry(0, memoTop(), width(), std::max(height() - memoTop(), 0));
}

// The stored size, no larger than the screen the window opens on and no smaller than the
// window's least; without one, the window's own. From here on the form follows the size.
void MainView::restoreSize() {
    if (form_.Width > 0 && form_.Height > 0) {
        const QScreen *screen = QGuiApplication::screenAt(QPoint(form_.Left, form_.Top));
        if (!screen) screen = QGuiApplication::primaryScreen();
        QSize size(form_.Width, form_.Height);
        if (screen) size = size.boundedTo(screen->availableGeometry().size());
        resize(size.expandedTo(minimumWindowSize()));
    }
    form_.Width = width();
    form_.Height = height();
}

// A stored place where the window cannot be seen (a screen that is gone, a hand-edited
// file) becomes the nearest place on the nearest screen; the form's Top and Left follow, so
// that the close writes where the window was. Before the window is first shown its frame is
// unknown: the window's own size stands for it, and once the window manager has put the
// frame around a window that had to be moved, the frame's size decides once more.
void MainView::keepOnScreen() {
    const QPoint stored(form_.Left, form_.Top);
    if (placeOnScreens(stored, size())) {
        refitFrame_ = true;
        storedPlace_ = stored;
    }
}

bool MainView::placeOnScreens(const QPoint &storedPlace, const QSize &outer) {
    std::vector<ScreenRect> screens;
    QList<QScreen *> all = QGuiApplication::screens();
    // The primary screen wins a tie.
    std::stable_partition(all.begin(), all.end(),
                          [](const QScreen *s) { return s == QGuiApplication::primaryScreen(); });
    for (const QScreen *s : all) {
        const QRect g = s->availableGeometry();
        screens.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    const ScreenRect stored{storedPlace.x(), storedPlace.y(), outer.width(), outer.height()};
    const ScreenRect placed = placeOnScreen(stored, screens);
    if (placed == stored) return false;
    form_.Left = placed.left;
    form_.Top = placed.top;
    syncFromModel();
    return true;
}

// The focus moved inside the window. The control that lost it runs its exit reaction, and
// when the focus left the segment group, so does the group, in this order and before the
// control that gained the focus sees the click or key that moved it: QApplication reports
// the change while it delivers the mouse press, before any button reacts to the release.
// Focus that goes to or comes from another window (a dialog, another program) is no exit.
void MainView::onFocusChanged(QWidget *old, QWidget *now) {
    if (syncing_ || !old || !now || old->window() != this || now->window() != this) return;
    const auto inGroup = [this](QWidget *w) { return w == segmentGroup_ || segmentGroup_->isAncestorOf(w); };
    // One boundary for the whole chain: an error in the control's exit ends it there, and the
    // group's exit does not run.
    if (const auto exit = form_.focusExit(controlOf(old), inGroup(old) && !inGroup(now))) forward(exit);
}

bool MainView::closeQuery() {
    bool mayClose = false;
    forward([&] { mayClose = form_.FormCloseQuery(); });
    return mayClose;
}

void MainView::commitSession(SessionEnd &session) {
    if (session.allowsInteraction()) {
        // The user's "no" cancels the end while the window still holds the right to
        // interact, so that the session hears it with the end of the interaction.
        if (!closeQuery()) session.cancel();
        session.release();
        return;
    }
    form_.saveSettingsQuietly();
    closeWithoutAsking_ = true;
}

void MainView::closeEvent(QCloseEvent *event) {
    if (closeWithoutAsking_) {
        form_.saveSettingsQuietly();
        event->accept();
        return;
    }
    event->setAccepted(closeQuery());
}

void MainView::moveEvent(QMoveEvent *event) {
    // The user moves the window: its place is the form's Top and Left.
    form_.Top = y();
    form_.Left = x();
    QWidget::moveEvent(event);
}

void MainView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (refitFrame_) {
        refitFrame_ = false;
        refitWhenFramed(kFrameWaitSteps);
    }
}

// The window manager frames a new window a moment after it is shown; without one, no frame
// comes and the window's own size was right.
void MainView::refitWhenFramed(int stepsLeft) {
    if (frameGeometry() != geometry()) {
        placeOnScreens(storedPlace_, frameGeometry().size());
        return;
    }
    if (stepsLeft > 0)
        QTimer::singleShot(kFrameWaitStepMs, this, [this, stepsLeft] { refitWhenFramed(stepsLeft - 1); });
}

void MainView::resizeEvent(QResizeEvent *event) {
    form_.Width = width();
    form_.Height = height();
    if (memo_) placeMemo();
    if (preview_) placePreview();
    QWidget::resizeEvent(event);
}

void MainView::syncFromModel() {
    syncing_ = true;
    const QString title = qs(form_.Caption);
    if (windowTitle() != title) setWindowTitle(title);
    if (pos() != QPoint(form_.Left, form_.Top)) move(form_.Left, form_.Top);

    for (auto &[c, box] : groups_) {
        const QString caption = qs(c->caption);
        if (box->title() != caption) box->setTitle(caption);
    }
    for (auto &[e, le] : edits_) {
        const QString text = qs(e->text);
        if (le->text() != text) le->setText(text);
    }
    for (auto &[c, cb] : checks_) {
        const QSignalBlocker block(cb);
        cb->setText(qs(c->caption));
        cb->setChecked(c->checked());
    }
    for (auto &[l, ql] : labels_) {
        const QString caption = qs(l->caption);
        // The closing angle may show the picture's newer value; the form's caption replaces
        // it only when the caption itself changes.
        if (l == &form_.lblAWinkel1) {
            if (caption == closingCaption_) continue;
            closingCaption_ = caption;
        }
        if (ql->text() != caption) ql->setText(caption);
    }
    for (auto &[b, ab] : buttons_) {
        const QString caption = qs(b->caption);
        if (ab->text() != caption) ab->setText(caption);
    }
    const QString spinText = qs(form_.sedRandNr.text());
    if (spin_->editor()->text() != spinText) spin_->editor()->setText(spinText);
    syncMemo();

    // Own states last: a container's widget is the parent of its contents, so a hidden or
    // disabled panel hides or disables everything in it, whatever their own states.
    for (const Bound &b : bound_) {
        b.widget->setEnabled(b.control->enabled());
        b.widget->setVisible(b.control->visible());
    }
    syncing_ = false;

    if (Control *target = form_.focusRequest) {
        form_.focusRequest = nullptr;
        if (QWidget *w = widgetFor(*target)) w->setFocus(Qt::OtherFocusReason);
        syncMemo();
    }
}

void MainView::syncMemo() {
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const Memo &m = form_.mmoStatus;
    const QStringList lines = memoLines(m.lines);
    const QString text = lines.join(QLatin1Char('\n'));
    if (memo_->toPlainText() != text) memo_->setPlainText(text);
    const int a = memoToWidget(lines, m.selStart);
    const int b = memoToWidget(lines, m.selStart + m.selLength);
    QTextCursor cursor = memo_->textCursor();
    if (cursor.selectionStart() != a || cursor.selectionEnd() != b) {
        cursor.setPosition(a);
        cursor.setPosition(b, QTextCursor::KeepAnchor);
        memo_->setTextCursor(cursor);
    }
    syncing_ = wasSyncing;
}

// The memo is editable: what the user types or selects there is the memo's state.
void MainView::memoEdited() {
    if (syncing_) return;
    const QString text = memo_->toPlainText();
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    Memo &m = form_.mmoStatus;
    m.lines.clear();
    for (const QString &l : lines)
        m.lines.push_back(utf8(l));
    const QTextCursor cursor = memo_->textCursor();
    m.selStart = widgetToMemo(lines, cursor.selectionStart());
    m.selLength = widgetToMemo(lines, cursor.selectionEnd()) - m.selStart;
}

} // namespace kw
