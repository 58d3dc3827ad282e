// knotenwerk-screenshot PATH: shows the window with a four-branch crossing with a verge of
// two segments (the preview beside it) and saves a picture of it to PATH. It serves
// scripts/screenshot.sh for the README; it answers no dialog and writes no settings file.
#include "app/qt/MainView.h"
#include "app/qt/PreviewPane.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

// Nothing is asked and nothing is shown: the picture is taken without any user.
class SilentPlatform : public kw::Platform {
  public:
    std::optional<std::string> openDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    void warningBox(const std::string &text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void informationBox(const std::string &) override {}
    void errorBox(const std::string &message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    bool question(const std::string &) override { return true; }
    void setClipboardText(const std::string &) override {}
    char decimalSeparator() override { return ','; }
    std::string currentDirectory() override { return "."; }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: knotenwerk-screenshot BILD.png\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    SilentPlatform platform;
    kw::MainView view(platform);
    kw::TForm1 &f = view.form();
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
    view.preview()->waitForIdle();
    QTimer::singleShot(300, &view, [&] {
        const bool ok = view.grab().save(out, "PNG");
        if (!ok) std::fprintf(stderr, "Bild konnte nicht gespeichert werden: %s\n", argv[1]);
        QCoreApplication::exit(ok ? 0 : 1);
    });
    return app.exec();
}
