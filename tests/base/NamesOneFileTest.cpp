// Whether two names of a run's outputs stand for one file: names of files that are there are
// one file when the file system says so; names of files that are not there yet are one file
// when they name one place, however the folders on the way are written.
#include "base/Paths.h"
#include "tests/support/Files.h"
#include "tests/support/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using kwtest::TempFolder;

TEST(NamesOneFile, MissingFilesOfDifferentNamesAreTwo) {
    TempFolder dir;
    EXPECT_FALSE(kw::namesOneFile(dir.file("a.i3d"), dir.file("b.i3d")));
    EXPECT_TRUE(kw::namesOneFile(dir.file("a.i3d"), dir.file("a.i3d")));
}

// A missing folder on the way is undone by the ".." after it: the same place, although the
// system finds neither name.
TEST(NamesOneFile, AMissingFileThroughAMissingFolderAndBackIsTheSame) {
    TempFolder dir;
    EXPECT_TRUE(kw::namesOneFile(dir.file("k.i3d"), dir.file("gone/../k.i3d")));
    EXPECT_FALSE(kw::namesOneFile(dir.file("l.i3d"), dir.file("gone/../k.i3d")));
}

// The same, when the file is there under one of the names only.
TEST(NamesOneFile, AFileThatIsThereAndAMissingNameOfItsPlaceAreTheSame) {
    TempFolder dir;
    kwtest::writeBytes(dir / "k.i3d", "alt");
    EXPECT_TRUE(kw::namesOneFile(dir.file("k.i3d"), dir.file("gone/../k.i3d")));
    EXPECT_TRUE(kw::namesOneFile(dir.file("gone/../k.i3d"), dir.file("k.i3d")));
}

TEST(NamesOneFile, TwoFilesThatAreThereAreOneOnlyWhenTheyAre) {
    TempFolder dir;
    kwtest::writeBytes(dir / "a.i3d", "alt");
    kwtest::writeBytes(dir / "b.i3d", "alt");
    EXPECT_FALSE(kw::namesOneFile(dir.file("a.i3d"), dir.file("b.i3d")));
    EXPECT_TRUE(kw::namesOneFile(dir.file("a.i3d"), dir.file("./a.i3d")));
}

// A folder reached through a link: a missing file in it has the place of the one in the
// folder the link points to.
TEST(NamesOneFile, AMissingFileThroughALinkedFolderIsTheSame) {
    KW_POSIX_ONLY("symbolic links");
    TempFolder dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink("real", dir / "alias");
    EXPECT_TRUE(kw::namesOneFile(dir.file("real/k.i3d"), dir.file("alias/k.i3d")));
    EXPECT_FALSE(kw::namesOneFile(dir.file("real/k.i3d"), dir.file("alias/l.i3d")));
    kwtest::writeBytes(dir / "real" / "k.i3d", "alt");
    EXPECT_TRUE(kw::namesOneFile(dir.file("real/k.i3d"), dir.file("alias/k.i3d")));
}

// Windows ignores letter case, whether the file is there or not, and a trailing dot in the
// name of a file that is there (where a name not yet there loses it is the system's part:
// Windows drops it, Wine keeps it); elsewhere they are two names.
TEST(NamesOneFile, LetterCaseAndTrailingDotsAreTheSystemsRule) {
    TempFolder dir;
    for (bool there : {false, true}) {
        SCOPED_TRACE(there ? "there" : "missing");
        if (there) kwtest::writeBytes(dir / "k.i3d", "alt");
#ifdef _WIN32
        EXPECT_TRUE(kw::namesOneFile(dir.file("k.i3d"), dir.file("K.I3D")));
        if (there) {
            EXPECT_TRUE(kw::namesOneFile(dir.file("k.i3d"), dir.file("k.i3d.")));
        }
#else
        EXPECT_FALSE(kw::namesOneFile(dir.file("k.i3d"), dir.file("K.I3D")));
        EXPECT_FALSE(kw::namesOneFile(dir.file("k.i3d"), dir.file("k.i3d.")));
#endif
    }
}

} // namespace
