// knotenwerk-screenshot PATH [DIALOG_PATH]: shows the window with a four-branch crossing with
// a verge of two segments (the preview beside it) and saves a picture of it to PATH; with
// DIALOG_PATH it then opens the save dialog of "i3d-File", in the user's language, and saves
// its picture there. It serves scripts/screenshot.sh for the README; it answers no dialog
// (the save dialog is cancelled) and writes no settings file.
#include "app/qt/MainView.h"
#include "app/qt/PreviewPane.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/SilentPlatform.h"
#include "app/qt/Translations.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Aufruf: knotenwerk-screenshot BILD.png [DIALOG.png]\n");
        return 2;
    }
    kw::installQtTranslations();
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString dialogOut = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    SilentPlatform platform;
    kw::MainView view(platform);
    kw::MainWindow &f = view.form();
    f.handle([&] {
        f.cboA4enable.setChecked(true);
        f.cboA5enable.setChecked(false);
        for (int j = 2; j <= 4; ++j)
            f.angleBox(j)->text = "90";
        for (int j = 1; j <= 4; ++j)
            f.radiusBox(j)->text = "9";
        f.edtAWinkelExit();
        f.cboRenable.setChecked(true);
        f.edtR1Winkel.text = "-20";
        f.spbRandAddClick();
        f.sedRandNr.setValue(2);
        f.edtR1breite.text = "2";
        f.edtR1Winkel.text = "8";
        f.edtR1TexEnde1.text = "0,5";
        f.sedRandNr.setValue(1);
    });
    view.syncFromModel();
    view.move(0, 0);
    view.show();
    view.preview()->setInputs(f.runInputs());
    kw::QtPlatform dialogs(&view);
    view.preview()->waitForIdle();
    QTimer::singleShot(300, &view, [&] {
        bool ok = view.grab().save(out, "PNG");
        if (!ok) std::fprintf(stderr, "Bild konnte nicht gespeichert werden: %s\n", argv[1]);
        if (ok && !dialogOut.isEmpty()) {
            // The dialog is modal: its picture is taken from inside its own event loop.
            QTimer::singleShot(500, &view, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                ok = dialog && dialog->grab().save(dialogOut, "PNG");
                if (!ok) std::fprintf(stderr, "Dialogbild konnte nicht gespeichert werden: %s\n", argv[2]);
                if (dialog) dialog->close();
            });
            platform.saveDialogs = &dialogs;
            f.handle([&] { f.bbnSaveClick(); });
        }
        QCoreApplication::exit(ok ? 0 : 1);
    });
    return app.exec();
}
