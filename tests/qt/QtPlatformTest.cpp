#include "app/qt/QtPlatform.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(QtPlatform, FiltersBecomeQtNameFilters) {
    EXPECT_EQ(kw::qtNameFilters("dds-Bilder|*.dds|Alle Dateien|*.*"),
              QStringLiteral("dds-Bilder (*.dds);;Alle Dateien (*)"));
    EXPECT_EQ(kw::qtNameFilters("Bilder|*.png;*.jpg"), QStringLiteral("Bilder (*.png *.jpg)"));
}

TEST(QtPlatform, ClipboardAndWorkingDirectory) {
    kw::QtPlatform platform;
    platform.setClipboardText("Geometrie: Breite = 7.0000\r\nZeile zwei äö");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Geometrie: Breite = 7.0000\r\nZeile zwei äö"));
    EXPECT_EQ(platform.currentDirectory(), QDir::currentPath().toStdString());
    const char sep = platform.decimalSeparator();
    EXPECT_TRUE(sep == '.' || sep == ',');
}
