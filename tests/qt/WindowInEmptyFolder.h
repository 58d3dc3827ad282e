// A window for each test, started in an empty working directory: no settings file is read,
// and whatever a close writes stays out of the build tree.
#pragma once

#include "app/qt/MainView.h"
#include "app/qt/QtPlatform.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

// The empty working directory alone, for tests that put a file there before a window starts.
template <class Base = ::testing::Test> class InEmptyFolder : public Base {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        oldDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(tmp_.path()));
    }
    void TearDown() override { QDir::setCurrent(oldDir_); }

    QString path(const QString &name) const { return tmp_.filePath(name); }

    QTemporaryDir tmp_;
    QString oldDir_;
};

// The window shown and active in that folder. With the real platform it is wired as the
// program wires it: dialogs and message boxes belong to it and see its current state.
template <class PlatformT, class Base = ::testing::Test>
class WindowInEmptyFolder : public InEmptyFolder<Base> {
  protected:
    void SetUp() override {
        InEmptyFolder<Base>::SetUp();
        if (this->HasFatalFailure()) return;
        view_ = std::make_unique<kw::MainView>(platform_);
        if constexpr (std::is_base_of_v<kw::QtPlatform, PlatformT>) {
            platform_.setDialogParent(view_.get());
            platform_.setBeforeModal([this] { view_->syncFromModel(); });
        }
        view_->show();
        view_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    }
    void TearDown() override {
        view_.reset();
        InEmptyFolder<Base>::TearDown();
    }

    kw::MainWindow &form() { return view_->form(); }

    PlatformT platform_;
    std::unique_ptr<kw::MainView> view_;
};
