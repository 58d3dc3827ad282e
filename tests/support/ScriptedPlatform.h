// A Platform that answers from a script and records what the window asked of it, and a
// scratch folder per test.
#pragma once

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kwtest {

class ScriptedPlatform : public kw::Platform {
  public:
    // Answers, used front first. A dialog or question without an answer left fails the test.
    std::deque<std::optional<std::string>> openAnswers, saveAnswers;
    std::deque<bool> questionAnswers;
    char separator = ',';
    std::string directory = "/tmp";

    // What was asked, in order.
    std::vector<kw::FileDialogOptions> openAsked, saveAsked;
    std::vector<std::string> warnings, informations, errors, questions;
    std::vector<std::string> clipboard;

    std::optional<std::string> openDialog(const kw::FileDialogOptions &o) override {
        openAsked.push_back(o);
        return next(openAnswers, "openDialog");
    }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &o) override {
        saveAsked.push_back(o);
        return next(saveAnswers, "saveDialog");
    }
    void warningBox(const std::string &t) override { warnings.push_back(t); }
    void informationBox(const std::string &t) override { informations.push_back(t); }
    void errorBox(const std::string &m) override { errors.push_back(m); }
    bool question(const std::string &t) override {
        questions.push_back(t);
        if (questionAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << t;
            return false;
        }
        const bool a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    void setClipboardText(const std::string &t) override { clipboard.push_back(t); }
    char decimalSeparator() override { return separator; }
    std::string currentDirectory() override { return directory; }

  private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>> &q, const char *what) {
        if (q.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        auto a = q.front();
        q.pop_front();
        return a;
    }
};

// A window after its start-up, with a platform whose working directory is `dir`.
struct Window {
    ScriptedPlatform platform;
    kw::MainWindow form{platform};
    explicit Window(const std::string &dir, char sep = ',', bool withSettings = true) {
        platform.directory = dir;
        platform.separator = sep;
        form.handle([&] { form.FormCreate(withSettings); });
    }
};

} // namespace kwtest
