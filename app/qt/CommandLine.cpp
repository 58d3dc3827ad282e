#include "app/qt/CommandLine.h"

#include "version/ProjectVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kw {

namespace {

// QCommandLineParser writes its help and its errors through tr(); these are its texts in German.
class GermanParserTexts : public QTranslator {
  public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override {
        static constexpr struct {
            const char *english, *german;
        } kTexts[] = {
            {"Usage: %1", "Aufruf: %1"},
            {"[options]", "[Optionen]"},
            {"Options:", "Optionen:"},
            {"Arguments:", "Argumente:"},
            {"Displays help on commandline options.", "Zeigt diese Hilfe."},
            {"Displays help including Qt specific options.", "Zeigt die Hilfe samt den Optionen von Qt."},
            {"Displays version information.", "Zeigt die Versionsnummer."},
            {"Unknown option '%1'.", "Unbekannte Option '%1'."},
            {"Unknown options: %1.", "Unbekannte Optionen: %1."},
            {"Missing value after '%1'.", "Es fehlt der Wert nach '%1'."},
            {"Unexpected value after '%1'.", "Unerwarteter Wert nach '%1'."},
        };
        if (std::strcmp(context, "QCommandLineParser") != 0) return {};
        for (const auto &t : kTexts)
            if (std::strcmp(sourceText, t.english) == 0) return QString::fromUtf8(t.german);
        return {};
    }
    bool isEmpty() const override { return false; }
};

// Qt's own answer to --version is the name and version alone; the licence notice follows them,
// as in the batch tool.
[[noreturn]] void showVersion() {
    std::printf("%s %s\n%s", qPrintable(QCoreApplication::applicationName()), kProjectVersion,
                kLicenceNotice);
    std::fflush(stdout);
    std::exit(EXIT_SUCCESS);
}

void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        QStringLiteral("Erzeugt das Bodennetz einer Straßenkreuzung als i3D-Datei für eine Spielkarte."));
    parser.addHelpOption();
    parser.addVersionOption();
}

} // namespace

void identifyApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("knotenwerk"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(kProjectVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kAppId));
}

void answerHelpOrVersionWithoutScreen(int &argc, char **argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        asked = asked || a == "-h" || a == "--help" || a == "-v" || a == "--version";
    }
    if (!asked) return;
    QCoreApplication app(argc, argv);
    GermanParserTexts german;
    app.installTranslator(&german);
    QCommandLineParser parser;
    describe(parser);
    // Qt's window options are unknown to a QCoreApplication: only help and version count here.
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("version"))) showVersion();
    parser.showHelp(0);
}

std::optional<int> checkCommandLine(QCoreApplication &app) {
    GermanParserTexts german;
    app.installTranslator(&german);
    QCommandLineParser parser;
    describe(parser);
    QString error;
    if (!parser.parse(app.arguments()))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unbekanntes Argument '%1'.").arg(parser.positionalArguments().constFirst());
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(error), qPrintable(parser.helpText()));
        app.removeTranslator(&german);
        return 2;
    }
    // What is left to answer here (--help-all, or help and version in a form the early check does
    // not spell out, such as "-hv") Qt answers itself and ends the program; the version is
    // answered here, so that it always carries the licence notice.
    if (parser.isSet(QStringLiteral("version"))) showVersion();
    parser.process(app);
    app.removeTranslator(&german);
    return std::nullopt;
}

} // namespace kw
