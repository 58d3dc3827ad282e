// The Qt view of TForm1. It owns the form, builds one widget per control at the form's
// fixed positions, and keeps both sides in step:
// - model to view: after start-up and after every event it forwards, syncFromModel() copies
//   every control's state (text, check state, caption, own visibility and enabled state,
//   spin edit text, memo lines and caret, window caption and position, focus request) into
//   the widgets; containers are parent widgets, so a hidden panel hides its contents;
// - the preview right of the inputs is recomputed, debounced, after each of those events;
// - view to model: typing is copied into the edit's text at once; clicks, check box changes,
//   spin edit steps, the focus leaving a box or the segment group, and close requests run the
//   form's handlers through TForm1::handle(), which shows any error in the error box.
#pragma once

#include "app/MainWindow.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QValidator;
class PreviewPane;

namespace kw {

class SpinBox;
struct FormRow;

class MainView : public QWidget {
    Q_OBJECT
  public:
    // Creates the form on `platform`, builds the widgets and runs the form's start-up, so
    // that the window is in its start-up state before it is first shown.
    explicit MainView(Platform &platform, QWidget *parent = nullptr);
    ~MainView() override;

    TForm1 &form() { return form_; }
    // The widget that shows `control` (its objectName is the control's name).
    QWidget *widgetFor(const Control &control) const;

    // Copies the whole model into the widgets.
    void syncFromModel();

    // The top view of the crossing right of the inputs. It follows every reaction and,
    // debounced, every keystroke in a box; it never writes a file, a memo line or the
    // stored minWinkel.
    PreviewPane *preview() const { return preview_; }

  protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    // Runs a handler at the event boundary, then shows the state it left.
    void forward(const std::function<void()> &handler);
    void onFocusChanged(QWidget *old, QWidget *now);
    bool closeQuery();
    Control *controlOf(QWidget *widget) const;

    // The widgets, created from a table of rows (FormRow) in tab order.
    void build();
    void buildVerges();
    void buildSpinBox(QWidget *group, const QRect &geometry);
    void buildRoad();
    void buildBranches();
    void branchRow(QWidget *parent, int branch, int y);
    void buildPreviewAndMemo();
    void place(QWidget *parent, const std::vector<FormRow> &rows);
    QWidget *place(QWidget *parent, const FormRow &row);
    QWidget *container(Container &c, QWidget *parent, const QRect &geometry, bool groupBox);
    QLineEdit *edit(Edit &e, QWidget *parent, const QRect &geometry);
    QCheckBox *checkBox(CheckBox &c, QWidget *parent, const QRect &geometry);
    QLabel *label(Label &l, QWidget *parent, const QRect &geometry);
    QAbstractButton *button(Button &b, QWidget *parent, const QIcon &icon,
                            const std::function<void()> &handler, const QRect &geometry);
    void bind(Control &control, QWidget *widget);

    void syncMemo();
    void memoEdited();
    void schedulePreview();
    void placePreview();
    void placeMemo();

    TForm1 form_;
    bool syncing_ = false;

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
    QString closingCaption_; // the closing angle's caption as last copied from the form
};

} // namespace kw
