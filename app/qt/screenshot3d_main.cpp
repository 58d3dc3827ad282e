// knotenwerk-screenshot-3d [--splines] PATH: shows the window with a four-branch crossing whose
// verge falls into a ditch and rises again (two sloped segments), switches the preview to the
// 3D view and saves a picture of the preview's place (switches and 3D view) to PATH. With
// --splines the splines are switched on and both views are shown side by side, each with the
// connectors. It serves scripts/screenshot.sh for the README; it answers no dialog and writes
// no settings file.
#include "app/qt/MainView.h"
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"
#include "app/qt/SilentPlatform.h"
#include "app/qt/View3D.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool splines = argc == 3 && std::string(argv[1]) == "--splines";
    if (argc != 2 && !splines) {
        std::fprintf(stderr, "Aufruf: knotenwerk-screenshot-3d [--splines] BILD.png\n");
        return 2;
    }
    const char *path = argv[argc - 1];
    const QString out = QString::fromLocal8Bit(path);
    SilentPlatform platform;
    kw::MainView view(platform);
    kw::MainWindow &f = view.form();
    // Temporaries, not literals, into the texts: GCC 12 warns falsely (-Wrestrict) on a literal.
    f.handle([&] {
        f.cboA4enable.setChecked(true);
        f.cboA5enable.setChecked(false);
        for (int j = 2; j <= 4; ++j)
            f.angleBox(j)->text = std::string("90");
        for (int j = 1; j <= 4; ++j)
            f.radiusBox(j)->text = std::string("9");
        f.edtAWinkelExit();
        f.cboRenable.setChecked(true);
        // Segment 1: 2 m falling at 25 degrees into a ditch; segment 2: 3 m rising at 20.
        f.edtR1breite.text = std::string("2");
        f.edtR1Winkel.text = std::string("-25");
        f.spbRandAddClick();
        f.sedRandNr.setValue(2);
        f.edtR1breite.text = std::string("3");
        f.edtR1Winkel.text = std::string("20");
        f.edtR1TexEnde1.text = std::string("1");
        f.sedRandNr.setValue(1);
        f.cboSplines.setChecked(splines);
    });
    view.syncFromModel();
    view.move(0, 0);
    // Side by side needs room for two readable views.
    view.resize(splines ? 1560 : 1400, 760);
    view.show();
    view.preview()->setInputs(f.runInputs());
    PreviewArea *area = view.previewArea();
    area->modeButton(splines ? PreviewArea::Mode::SideBySide : PreviewArea::Mode::ThreeD)->click();
    if (!area->unavailable().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(area->unavailable()));
        return 1;
    }
    QTimer::singleShot(500, &view, [&] {
        const QRect r = area->geometry();
        QPixmap shot = view.grab(r);
        // The 3D view draws in a native window of its own, which a grab of widgets misses.
        if (View3D *v = area->view3D(); v && v->isVisible()) {
            QPainter p(&shot);
            p.drawImage(v->mapTo(&view, QPoint()) - r.topLeft(), v->grabFramebuffer());
        }
        const bool ok = shot.save(out, "PNG");
        if (!ok) std::fprintf(stderr, "Bild konnte nicht gespeichert werden: %s\n", path);
        QCoreApplication::exit(ok ? 0 : 1);
    });
    return app.exec();
}
