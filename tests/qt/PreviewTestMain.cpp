// GoogleTest main with the QApplication the pane needs. Listing the tests (as test
// discovery does at build time) needs no window system, so no application is made then.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!::testing::GTEST_FLAG(list_tests)) {
        // Without a display the pane still paints into images.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
