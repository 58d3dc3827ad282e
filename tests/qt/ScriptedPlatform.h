// A Platform that answers from a script and records what the window asked of it.
#pragma once

#include "app/Platform.h"

#include <QDir>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class ScriptedPlatform : public kw::Platform {
  public:
    std::deque<std::optional<std::string>> openAnswers, saveAnswers;
    std::vector<kw::FileDialogOptions> openAsked, saveAsked;
    std::vector<std::string> warnings, informations, errors, questions;
    std::deque<bool> questionAnswers;
    std::optional<std::string> clipboard;
    char separator = ',';

    std::optional<std::string> openDialog(const kw::FileDialogOptions &options) override {
        openAsked.push_back(options);
        return next(openAnswers, "open dialog");
    }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &options) override {
        saveAsked.push_back(options);
        return next(saveAnswers, "save dialog");
    }
    void warningBox(const std::string &text) override { warnings.push_back(text); }
    void informationBox(const std::string &text) override { informations.push_back(text); }
    void errorBox(const std::string &message) override { errors.push_back(message); }
    bool question(const std::string &text) override {
        questions.push_back(text);
        if (questionAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    void setClipboardText(const std::string &text) override { clipboard = text; }
    char decimalSeparator() override { return separator; }
    std::string currentDirectory() override { return QDir::currentPath().toStdString(); }

  private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>> &answers, const char *what) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};
