// The spin edit on screen. Its value lives in the model's SpinEdit, whose text may stand
// outside the bounds until the focus leaves it, so this box neither stores a value nor
// enforces a range: it shows the model's text and reports typing and arrow steps.
#pragma once

#include <QAbstractSpinBox>

#include <functional>

class QLineEdit;

namespace kw {

class SpinBox : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit SpinBox(QWidget *parent = nullptr);

    QLineEdit *editor() const { return lineEdit(); }

    // Called with the new text when the user types, and with the number of steps when the
    // user presses an arrow (button, key or wheel).
    std::function<void(const QString &)> onTextEdited;
    std::function<void(int)> onStep;

    QValidator::State validate(QString &input, int &pos) const override;
    void stepBy(int steps) override;

  protected:
    StepEnabled stepEnabled() const override;
};

} // namespace kw
