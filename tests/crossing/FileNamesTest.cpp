// File names with characters beyond ASCII reach the file system as the same characters, and
// files are replaced the same way on every system: Windows keeps a file's attributes and
// refuses read-only or locked files with the access-denied message.
#include "base/Errors.h"
#include "base/Paths.h"
#include "crossing/GenerationRun.h"
#include "formats/I3dWriter.h"
#include "persist/IniStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using kwtest::errorOf;
using kwtest::readBytes;
using kwtest::TempFolder;
using kwtest::writeBytes;
using Lines = std::vector<std::string>;

// The UTF-8 text as a path, spelled independently of the program's own conversion.
fs::path u8(const std::string &utf8) {
    // A path built from char8_t text is decoded as UTF-8 on every system; from a plain
    // std::string, Windows would read the same bytes in its own narrow code page and "ü" would
    // become two other characters.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Builds the model a second time and renders it in memory, so a test can compare the file on disk
// with it byte for byte.
std::string expectedDocument(const kw::CrossingInputs &in) {
    kw::CrossingModel m;
    EXPECT_TRUE(kw::buildCrossingModel(in, m));
    return kw::writeI3dDocument(kw::i3dScene(in), m.mesh);
}

// The way back from u8(): the program takes its file names as UTF-8 strings, so the scratch
// folder's path has to be turned into one first.
std::string utf8Of(const fs::path &p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Put into a file before a run; finding it there afterwards tells a refused write from a replaced
// file.
const std::string kOld = "altes Dokument\r\n";

TEST(FileNames, ARunWritesIntoAFolderWithAnUmlautAFileWithAnEszett) {
    TempFolder dir;
    fs::create_directories(dir.path() / u8("Kreuzungen Süd"));
    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = kw::joinPath(kw::joinPath(utf8Of(dir.path()), "Kreuzungen Süd"), "Straße.i3d");
    kw::RunLog log;
    ASSERT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
    // Read through u8() rather than kw::pathFromUtf8, so that a wrong conversion in the program
    // cannot cancel itself out.
    EXPECT_EQ(readBytes(dir.path() / u8("Kreuzungen Süd") / u8("Straße.i3d")), expectedDocument(in));
    // The one entry shows both that the name arrived unchanged and that no temporary file stayed
    // behind.
    EXPECT_EQ(kwtest::folderEntries(dir.path() / u8("Kreuzungen Süd")), Lines{"Straße.i3d"});
}

TEST(FileNames, SettingsFilesWithNonAsciiNamesAreReadAndWritten) {
    TempFolder dir;
    fs::create_directories(dir.path() / u8("Kreuzungen Süd"));
    const std::string name = kw::joinPath(kw::joinPath(utf8Of(dir.path()), "Kreuzungen Süd"), "Größe.ini");
    kw::IniStore ini(name);
    ini.writeString("Fahrbahn_Geo", "Breite", "7,5");
    EXPECT_TRUE(ini.fileExists());
    EXPECT_EQ(readBytes(dir.path() / u8("Kreuzungen Süd") / u8("Größe.ini")),
              "[Fahrbahn_Geo]\r\nBreite=7,5\r\n");
    // A new store on the same name, so the value has to come from the disk and not from what the
    // first object holds.
    EXPECT_EQ(kw::IniStore(name).readString("Fahrbahn_Geo", "Breite", "-"), "7,5");
}

TEST(FileNames, PathsAreJoinedWithThePlatformsSeparator) {
    EXPECT_EQ(kw::joinPath("ordner", "Knotenwerk.ini"),
              std::string("ordner") + kw::kPathSeparator + "Knotenwerk.ini");
    // A separator already at the end is not doubled.
    EXPECT_EQ(kw::joinPath(std::string("ordner") + kw::kPathSeparator, "a.ini"),
              std::string("ordner") + kw::kPathSeparator + "a.ini");
    EXPECT_EQ(kw::fileNameOf(kw::joinPath("Kreuzungen Süd", "Straße.i3d")), "Straße.i3d");
    EXPECT_EQ(kw::utf8FromPath(kw::pathFromUtf8("Kreuzungen Süd")), "Kreuzungen Süd");
}

// Settings are bytes: a Ctrl-Z inside a value does not end the file and line ends stay as
// they are, as a text-mode read on Windows would not have it.
TEST(FileNames, SettingsAreReadAndWrittenAsBytes) {
    TempFolder dir;
    // The literal is split after \x1A because a hex escape takes in all hex digits that follow:
    // "\x1Ab" would be one number, 0x1AB. The line lf=1 ends in a lone \n between lines ending in
    // \r\n.
    const std::string original = "[S]\r\nk=a\x1A"
                                 "b\r\nlf=1\nende=2\r\n";
    writeBytes(dir / "bytes.ini", original);
    kw::IniStore ini(utf8Of(dir / "bytes.ini"));
    EXPECT_EQ(ini.readString("S", "k", "-"), "a\x1A"
                                             "b");
    EXPECT_EQ(ini.readString("S", "ende", "-"), "2");
    ini.writeString("S", "lf", "3");
    // Just the value changes: the lone \n after it, the \r\n of the other lines and the Ctrl-Z
    // stay.
    EXPECT_EQ(readBytes(dir / "bytes.ini"), "[S]\r\nk=a\x1A"
                                            "b\r\nlf=3\nende=2\r\n");
}

#ifdef _WIN32
// For a file that cannot be queried Windows returns INVALID_FILE_ATTRIBUTES, which has all bits
// set, so a set bit alone does not prove that the file exists; the callers compare its contents
// too.
DWORD attributesOf(const fs::path &p) {
    return GetFileAttributesW(p.c_str());
}

// Runs the start-up crossing into `file` and leaves the error's text in `message`, or "<kein
// Fehler>" if nothing was thrown.
void runInto(const fs::path &file, std::string &message) {
    kw::CrossingInputs in = kwtest::startUp();
    in.i3dFileName = utf8Of(file);
    kw::RunLog log;
    message = errorOf([&] { kw::GenerationRun(in, log); });
}

TEST(WindowsFiles, AReplacedFileKeepsItsAttributes) {
    TempFolder dir;
    const fs::path file = dir / "k.i3d";
    writeBytes(file, kOld);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    std::string message;
    runInto(file, message);
    EXPECT_EQ(message, "<kein Fehler>");
    EXPECT_NE(readBytes(file), kOld);
    // The mask leaves out the archive bit, which Windows sets by itself on written files. Hidden
    // must have survived, though a new file moved over the old one brings its own attributes, and
    // read-only must not have appeared.
    EXPECT_EQ(attributesOf(file) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"k.i3d"});
}

TEST(WindowsFiles, AReadOnlyFileIsRefusedAndStays) {
    TempFolder dir;
    const fs::path file = dir / "k.i3d";
    writeBytes(file, kOld);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string message;
    runInto(file, message);
    EXPECT_EQ(message, "Dateizugriff verweigert");
    EXPECT_EQ(readBytes(file), kOld);
    EXPECT_NE(attributesOf(file) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"k.i3d"});
    // DeleteFile refuses a read-only file, so the attribute is cleared before the scratch folder
    // goes.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The GIANTS Editor holds the files it has loaded open, letting others read them only.
TEST(WindowsFiles, AFileAnotherProgramHoldsOpenIsRefusedAndStays) {
    TempFolder dir;
    const fs::path file = dir / "k.i3d";
    writeBytes(file, kOld);
    // From no sharing at all to sharing reads and writes. FILE_SHARE_DELETE is missing from all
    // three, so Windows lets nobody delete, rename or replace the file while it is held, even in
    // the last case, where writing into it would be allowed.
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(share);
        const HANDLE held =
            CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::string message;
        runInto(file, message);
        kw::IniStore ini(utf8Of(file));
        const std::string iniMessage = errorOf([&] { ini.writeString("S", "k", "v"); });
        // Both attempts are over and their messages kept, so the handle can go. It must go before
        // the checks: with share 0 readBytes could not open the file either.
        CloseHandle(held);
        EXPECT_EQ(message, "Dateizugriff verweigert");
        EXPECT_EQ(iniMessage,
                  "In " + utf8Of(fs::absolute(file).lexically_normal()) + " kann nicht geschrieben werden");
        EXPECT_EQ(readBytes(file), kOld);
        EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{"k.i3d"});
    }
}

TEST(WindowsFiles, AMissingFolderOrABadNameHasItsMessage) {
    TempFolder dir;
    std::string message;
    runInto(dir / "fehlt" / "k.i3d", message);
    EXPECT_EQ(message, "Datei nicht gefunden");
    // Windows allows neither < nor > in a file name, so this fails although the folder exists.
    runInto(dir / "a<b>.i3d", message);
    EXPECT_EQ(message, "Ungültiger Dateiname");
    // Neither attempt left a file, and the first did not create the folder "fehlt".
    EXPECT_EQ(kwtest::folderEntries(dir.path()), Lines{});
}
#endif

} // namespace
