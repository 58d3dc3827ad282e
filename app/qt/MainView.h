// The Qt view of MainWindow. It owns the form, builds one widget per control at the form's
// fixed positions, and keeps both sides in step:
// - model to view: after start-up and after every event it forwards, syncFromModel() copies
//   every control's state (text, check state, caption, own visibility and enabled state,
//   spin edit text, memo lines and caret, window caption and position, focus request) into
//   the widgets; containers are parent widgets, so a hidden panel hides its contents;
// - the preview right of the inputs is recomputed, debounced, after each of those events;
// - view to model: typing is copied into the edit's text at once; clicks, check box changes,
//   spin edit steps, the focus leaving a box or the segment group, and close requests run the
//   form's handlers through MainWindow::handle(), which shows any error in the error box.
#pragma once

#include "app/MainWindow.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QSessionManager;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QValidator;
class PreviewArea;
class PreviewPane;

namespace kw {

class SpinBox;
struct FormItem;

// What the window needs of a session that ends (QSessionManager on screen, a script in tests).
class SessionEnd {
  public:
    virtual ~SessionEnd() = default;
    // Asks for the right to show boxes; true when the session grants it.
    virtual bool allowsInteraction() = 0;
    // Hands the right back after the boxes have been shown.
    virtual void release() = 0;
    // Asks the session not to end.
    virtual void cancel() = 0;
};

class MainView : public QWidget {
    Q_OBJECT
  public:
    // Creates the form on `platform`, builds the widgets and runs the form's start-up, so
    // that the window is in its start-up state before it is first shown.
    explicit MainView(Platform &platform, QWidget *parent = nullptr);
    ~MainView() override;

    MainWindow &form() { return form_; }
    // The widget that shows `control` (its objectName is the control's name).
    QWidget *widgetFor(const Control &control) const;

    // Copies the whole model into the widgets.
    void syncFromModel();

    // The top view of the crossing right of the inputs. It follows every reaction and,
    // debounced, every keystroke in a box; it never writes a file, a memo line or the
    // stored minWinkel.
    PreviewPane *preview() const { return preview_; }
    // Where the preview stands: the switch between the top view and the 3D view.
    PreviewArea *previewArea() const { return previewArea_; }

    // The session is ending: the settings are written. Where the session lets the window
    // ask, it does as on a close request (error box and question when the file cannot be
    // written; "no" keeps the session); otherwise it writes what it can, shows nothing, and
    // from then on closes without asking.
    void commitSession(SessionEnd &session);

    // The smallest size that keeps every input clear of the memo and leaves the preview a
    // little room; what a larger window has beyond it goes to the preview (width, and most
    // of the height) and to the memo (the rest of the height).
    static QSize minimumWindowSize();

  protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    // Runs a handler at the event boundary, then shows the state it left.
    void forward(const std::function<void()> &handler);
    void onFocusChanged(QWidget *old, QWidget *now);
    bool closeQuery();
    Control *controlOf(QWidget *widget) const;

    // The widgets, created from the form's layout table (app/FormLayout.h) in tab order.
    void build();
    void buildSpinBox(QWidget *group, const QRect &geometry);
    void buildPreviewAndMemo();
    QWidget *place(QWidget *parent, const FormItem &item);
    QWidget *container(Container &c, QWidget *parent, const QRect &geometry, bool groupBox);
    QLineEdit *edit(Edit &e, QWidget *parent, const QRect &geometry);
    QCheckBox *checkBox(CheckBox &c, QWidget *parent, const QRect &geometry);
    QLabel *label(Label &l, QWidget *parent, const QRect &geometry);
    QAbstractButton *button(Button &b, QWidget *parent, const QIcon &icon,
                            const std::function<void()> &handler, const QRect &geometry);
    void bind(Control &control, QWidget *widget);

    void keepOnScreen();
    void restoreSize();
    bool placeOnScreens(const QPoint &storedPlace, const QSize &outer);
    void refitWhenFramed(int stepsLeft);
    void markUnreadableBoxes();
    void syncMemo();
    void memoEdited();
    void schedulePreview();
    void placePreview();
    void placeMemo();
    int memoTop() const;

    MainWindow form_;
    bool syncing_ = false;
    bool closeWithoutAsking_ = false; // the session has ended without a user to ask
    bool refitFrame_ = false;         // moved onto a screen before its frame was known
    QPoint storedPlace_;              // the place it was moved from

    struct Bound {
        Control *control;
        QWidget *widget;
    };
    std::vector<Bound> bound_;
    std::vector<std::pair<Container *, QGroupBox *>> groups_;
    std::vector<std::pair<Edit *, QLineEdit *>> edits_;
    std::vector<std::pair<CheckBox *, QCheckBox *>> checks_;
    std::vector<std::pair<Label *, QLabel *>> labels_;
    std::vector<std::pair<Button *, QAbstractButton *>> buttons_;
    SpinBox *spin_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
    QWidget *segmentGroup_ = nullptr;
    QValidator *latin1_ = nullptr;
    PreviewPane *preview_ = nullptr;
    PreviewArea *previewArea_ = nullptr;
    QString closingCaption_; // the closing angle's caption as last copied from the form
};

} // namespace kw
