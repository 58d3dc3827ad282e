// Parameter files as Windows editors save them: with a UTF-8 byte order mark, or as "Unicode"
// (UTF-16 with its mark). They read as their text; a file over the size limit says so.
#include "persist/IniStore.h"

#include "base/Errors.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Puts the little-endian mark first, then the low byte before a zero high byte: "A" becomes 41 00.
// This widening is right only for ASCII input, not for UTF-8 sequences of several bytes.
std::string utf16le(const std::string &ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The same with the high byte first: "A" becomes 00 41.
std::string utf16be(const std::string &ascii) {
    std::string out = "\xFE\xFF";
    for (const char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

// The first section is the one at risk: a mark left in front of "[" would keep the line from being
// a header, and Breite would then read as its default "6". Winkel3 is in none of the files and
// shows that the default still works.
TEST(IniEncoding, AByteOrderMarkedFileReadsItsFirstSection) {
    const std::string text = "[Fahrbahn_Geo]\r\nBreite=12\r\nRadius1=4\r\n[Abzweig]\r\nWinkel2=75\r\n";
    struct Case {
        const char *what;
        std::string bytes;
    };
    const Case cases[] = {{"ISO-8859-1", text},
                          {"UTF-8 with mark", "\xEF\xBB\xBF" + text},
                          {"UTF-16 LE", utf16le(text)},
                          {"UTF-16 BE", utf16be(text)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kwtest::TempFolder dir;
        kwtest::writeBytes(dir / "bom.ini", c.bytes);
        const kw::IniFile ini(dir.file("bom.ini"));
        ASSERT_TRUE(ini.wasRead());
        EXPECT_EQ(ini.readString("Fahrbahn_Geo", "Breite", "6"), "12");
        EXPECT_EQ(ini.readString("Fahrbahn_Geo", "Radius1", "6"), "4");
        EXPECT_EQ(ini.readString("Abzweig", "Winkel2", "60"), "75");
        EXPECT_EQ(ini.readString("Abzweig", "Winkel3", "60"), "60");
    }
}

TEST(IniEncoding, TextBeyondAsciiArrivesAsTheSameCharacters) {
    // The literal breaks after \x9F because the "e" that follows is a hex digit.
    kwtest::TempFolder dir;
    // "Straße" and a Euro sign, which ISO-8859-1 lacks.
    kwtest::writeBytes(dir / "u8.ini", "\xEF\xBB\xBF[T]\nFileName=Stra\xC3\x9F"
                                       "e \xE2\x82\xAC.dds\n");
    // The s suffix keeps the embedded zero bytes; a plain literal would end at the first one. Low
    // bytes come first, so DF 00 is "ß" and AC 20 is the Euro sign, which reads as "?".
    kwtest::writeBytes(dir / "u16.ini", "\xFF\xFE[\0T\0]\0\n\0F\0=\0\xDF\0\xAC\x20\n\0"s);
    EXPECT_EQ(kw::IniFile(dir.file("u8.ini")).readString("T", "FileName", ""), "Straße ?.dds");
    EXPECT_EQ(kw::IniFile(dir.file("u16.ini")).readString("T", "F", ""), "ß?");
}

TEST(IniEncoding, AFileOverTheLimitSaysItIsTooLarge) {
    kwtest::TempFolder dir;
    const std::string path = dir.file("gross.ini");
    kwtest::writeBytes(path, "[A]\n");
    // One byte past the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(path, kw::kMaxIniFileBytes + 1);
    const kw::IniFile ini(path);
    EXPECT_FALSE(ini.wasRead());
    EXPECT_EQ(ini.readFailure(), path + ": die Datei ist zu groß (mehr als 64 MiB)");
}

} // namespace
