// Writes the parameter files of examples/ with the window's own "Save Parameter":
//   make_examples FOLDER
#include "tests/support/TypedCrossings.h"

#include "app/Platform.h"

#include <iostream>

namespace {

// Answers the save dialog with the next example's path; nothing else is ever asked.
class ExamplePlatform : public kw::Platform {
  public:
    // Has to be set before bbnSaveParaClick, which gets its path through saveDialog.
    std::string next;
    std::optional<std::string> openDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &) override { return next; }
    // Messages go to stderr, so stdout carries just the paths of saved files.
    void warningBox(const std::string &t) override { std::cerr << t << '\n'; }
    void informationBox(const std::string &) override {}
    void errorBox(const std::string &m) override { std::cerr << m << '\n'; }
    bool question(const std::string &) override { return false; }
    void setClipboardText(const std::string &) override {}
    // Keeps the examples in step with the test that saves the same crossings with a comma and
    // compares the bytes.
    char decimalSeparator() override { return ','; }
    std::string currentDirectory() override { return "."; }
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: make_examples ORDNER\n";
        return 2;
    }
    for (const kwtest::Crossing &c : kwtest::exampleCrossings()) {
        // A new window for each crossing keeps typed values from carrying over to the next. The
        // platform is declared first so that it outlives the window using it.
        ExamplePlatform platform;
        kw::MainWindow form(platform);
        platform.next = std::string(argv[1]) + "/" + c.name + ".ini";
        // A false result ends the program with status 1; examples saved earlier stay.
        if (!form.handle([&] {
                form.FormCreate(false);
                kwtest::typeInto(form, c);
                form.bbnSaveParaClick();
            }))
            return 1;
        std::cout << platform.next << '\n';
    }
    return 0;
}
