#include "app/qt/SpinBox.h"

#include <QLineEdit>

namespace kw {

SpinBox::SpinBox(QWidget *parent) : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (onTextEdited) onTextEdited(text);
    });
}

// The box takes what a whole-number box takes: digits and signs, nothing else.
QValidator::State SpinBox::validate(QString &input, int &) const {
    for (const QChar c : input) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char('+') && c != QLatin1Char('-')) return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

void SpinBox::stepBy(int steps) {
    if (onStep) onStep(steps);
}

// The arrows stay usable at the bounds; a step there leaves the value on the bound.
QAbstractSpinBox::StepEnabled SpinBox::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

} // namespace kw
