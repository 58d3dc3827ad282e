// A window on the screen for each test, started in an empty working directory, with a
// scripted platform and a few ways to act on it as a user would.
#pragma once

#include "ScriptedPlatform.h"
#include "WindowInEmptyFolder.h"
#include "app/qt/MainView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

class QtView : public WindowInEmptyFolder<ScriptedPlatform> {
  protected:
    template <class W = QWidget> W *widget(const kw::Control &c) {
        W *w = qobject_cast<W *>(view_->widgetFor(c));
        EXPECT_NE(w, nullptr) << c.name();
        return w;
    }

    // A user's click: a check box only reacts on its box and caption, so it is clicked
    // near its left edge; everything else in its middle.
    static void click(QWidget *target) {
        const QPoint at =
            qobject_cast<QCheckBox *>(target) ? QPoint(8, target->height() / 2) : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }
    static void replaceText(QLineEdit *box, const QString &text) {
        click(box);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    QStringList memoLines() {
        return widget<QPlainTextEdit>(form().mmoStatus)->toPlainText().split(QLatin1Char('\n'));
    }
    // Chooses `file` in the output file dialog, which enables "Go".
    void chooseOutputFile(const QString &file) {
        platform_.saveAnswers.push_back(file.toStdString());
        click(widget(form().bbnSave));
    }
};
