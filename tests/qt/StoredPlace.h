// A window whose settings file holds a stored place: each case starts in an empty working
// directory with a Knotenwerk.ini that names only the place (and the smallest angle).
#pragma once

#include "ScriptedPlatform.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

struct PlaceCase {
    const char *name;
    int left, top;
    bool kept; // the window opens exactly there
};
inline void PrintTo(const PlaceCase &c, std::ostream *os) {
    *os << c.name;
}

class StoredPlaceFixture : public ::testing::TestWithParam<PlaceCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        oldDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(tmp_.path()));
        QFile ini(tmp_.filePath(QStringLiteral("Knotenwerk.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Preferences]\r\nminWinkel=15\r\nScreenPos_Top=%1\r\nScreenPos_Left=%2\r\n")
                      .arg(GetParam().top)
                      .arg(GetParam().left)
                      .toLatin1());
    }
    void TearDown() override { QDir::setCurrent(oldDir_); }
    QTemporaryDir tmp_;
    QString oldDir_;
    ScriptedPlatform platform_;
};
