// The real save dialog of "i3d-File" offers the three file formats; the type chosen, or the
// extension typed, decides what "Go" writes.
#include "app/qt/MainView.h"
#include "app/qt/QtPlatform.h"

#include "WindowInEmptyFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

struct SaveCase {
    const char *name;
    int type;          // the entry of the dialog's file type list the user picks
    const char *typed; // what the user types as the name
    const char *file;  // the file "Go" writes
    QByteArray start;  // its first bytes
};

void PrintTo(const SaveCase &c, std::ostream *os) {
    *os << c.name;
}

class SaveFormat : public WindowInEmptyFolder<kw::QtPlatform, ::testing::TestWithParam<SaveCase>> {};

TEST_P(SaveFormat, TheChosenTypeOrTypedExtensionDecidesTheFileGoWrites) {
    const SaveCase &c = GetParam();
    QStringList offered;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        offered = dialog->nameFilters();
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!types || !name) {
            ADD_FAILURE() << "dialog without type list or name box";
            dialog->reject();
            return;
        }
        // As the user does it: the type list with the keyboard, then the name.
        types->setFocus();
        for (int i = 0; i < c.type; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QString::fromUtf8(c.typed));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
    auto *save = qobject_cast<QPushButton *>(view_->widgetFor(view_->form().bbnSave));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);

    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("Giants-Editor (*.i3d)"), QStringLiteral("glTF binär (*.glb)"),
                           QStringLiteral("Wavefront OBJ (*.obj)"), QStringLiteral("alle Dateien (*)")}));
    const QString expected = tmp_.filePath(QString::fromUtf8(c.file));
    EXPECT_EQ(QString::fromStdString(view_->form().edtFileName.text), expected);

    auto *go = qobject_cast<QPushButton *>(view_->widgetFor(view_->form().bbnGo));
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isEnabled());
    QTest::mouseClick(go, Qt::LeftButton);

    QFile written(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.file;
    EXPECT_TRUE(written.read(c.start.size()) == c.start) << c.file;
    // Exactly that file (an OBJ file with its material library), nothing else.
    QStringList files = QDir(tmp_.path()).entryList(QDir::Files);
    files.removeAll(QStringLiteral("Knotenwerk.ini"));
    QStringList wanted{QString::fromUtf8(c.file)};
    if (wanted[0].endsWith(QLatin1String(".obj"))) wanted << QStringLiteral("k.mtl");
    files.sort();
    wanted.sort();
    EXPECT_EQ(files, wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SaveFormat,
    ::testing::Values(SaveCase{"gltf_type_bare_name", 1, "k", "k.glb", QByteArray("glTF\x02\0\0\0", 8)},
                      SaveCase{"i3d_type_typed_glb", 0, "k.glb", "k.glb", QByteArray("glTF\x02\0\0\0", 8)},
                      SaveCase{"obj_type_bare_name", 2, "k", "k.obj", QByteArray("# Knotenwerk")},
                      SaveCase{"i3d_type_bare_name", 0, "k", "k.i3d", QByteArray("<?xml version=\"1.0\"")},
                      SaveCase{"all_files_bare_name", 3, "k", "k.i3d", QByteArray("<?xml version=\"1.0\"")}));

} // namespace
