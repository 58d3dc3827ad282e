// knotenwerk: the desktop window.
//
// One switch serves scripts/startup-time.sh and is no part of the program's use:
// KNOTENWERK_STARTUP_PROBE=1 prints, once the window is first exposed, the milliseconds since
// main() began and the wall clock in nanoseconds, then quits. It does not close the window
// through its close query, so it writes no settings file.
#include "app/qt/CommandLine.h"
#include "app/qt/MainView.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/Translations.h"
#include "base/FileWrite.h"
#include "version/ProjectVersion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class FirstExposure : public QObject {
  public:
    FirstExposure(QWidget *view, const QElapsedTimer &sinceMain) : view_(view), sinceMain_(sinceMain) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (done_ || event->type() != QEvent::Expose || !view_->windowHandle()->isExposed())
            return QObject::eventFilter(watched, event);
        done_ = true;
        const qint64 ms = sinceMain_.elapsed();
        const auto wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Let the exposure paint first, then report and leave.
        QTimer::singleShot(0, view_, [this, ms, wallNs] {
            std::printf("shown_after_main_ms=%lld shown_wall_ns=%lld\n", static_cast<long long>(ms),
                        static_cast<long long>(wallNs));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget *view_;
    const QElapsedTimer &sinceMain_;
    bool done_ = false;
};

} // namespace

int main(int argc, char **argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    kw::identifyApplication();
    kw::answerHelpOrVersionWithoutScreen(argc, argv);
    // A FIFO whose reader leaves gives an error box, and a killed window leaves no
    // temporary file behind.
    kw::prepareProcessForFileReplacement();
    QApplication app(argc, argv);
    if (const std::optional<int> status = kw::checkCommandLine(app)) return *status;
    app.setWindowIcon(QIcon::fromTheme(QString::fromUtf8(kw::kAppId)));
    kw::installQtTranslations();

    kw::QtPlatform platform;
    kw::MainView view(platform);
    platform.setDialogParent(&view);
    platform.setBeforeModal([&view] { view.syncFromModel(); });

    FirstExposure probe(&view, sinceMain);
    const bool probing = qEnvironmentVariableIsSet("KNOTENWERK_STARTUP_PROBE");
    view.show();
    if (probing) view.windowHandle()->installEventFilter(&probe);
    return app.exec();
}
