/*
 * Checks IniStore against real files in a temporary folder: what its reads return, which bytes its
 * writes leave, and which error text a refused write gives. Most tests put exact bytes on disk,
 * work through a store, and then compare both the value read back and the whole file, since a
 * write may change only its own line. Text goes in and out as UTF-8, while the files hold
 * ISO-8859-1, so expected file bytes are spelled as hex escapes where the two differ. Tables of
 * cases drive the lookups, number parsing, layout rules and refusals. A default such as "<d>"
 * stands for "not found", which keeps a missing key apart from an empty value.
 */
#include "persist/IniStore.h"

#include "base/Errors.h"
#include "tests/support/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kwtest::errorOf;

// The message quotes only the part that cannot be stored, be it section, key or value, and in
// UTF-8 as the caller passed it.
std::string notLatin1Message(const std::string &text) {
    return "'" + text + "' enthält Zeichen, die in ISO-8859-1 nicht darstellbar sind";
}

// Does no path work itself: the caller has to pass the path already absolute and normalised, as
// the message shows it.
std::string cannotWriteMessage(const fs::path &absolute) {
    return "In " + absolute.string() + " kann nicht geschrieben werden";
}

// GoogleTest builds a new fixture for each test and each parameter, so every one of them starts
// with its own folder and can reuse the same file names.
class IniStoreTest : public ::testing::Test {
  protected:
    // Only forms the path; nothing is created, so it also serves for files that must not exist.
    fs::path file(const std::string &name) const { return tmp_.path() / name; }

    // Writes `bytes` into a fresh file and returns a store for it.
    kw::IniStore storeWith(std::string_view bytes, const std::string &name = "settings.ini") {
        // Replaces what the file held before, so a loop over cases can call this again under the
        // same name.
        kwtest::writeBytes(file(name), bytes);
        return kw::IniStore(file(name).string());
    }

    kwtest::TempFolder tmp_;
};

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(IniStoreTest, MissingFileSectionOrKeyGivesTheDefault) {
    kw::IniStore missing(file("none.ini").string());
    EXPECT_EQ(missing.path(), file("none.ini").string());
    EXPECT_FALSE(missing.fileExists());
    EXPECT_EQ(missing.readString("A", "b", "fallback"), "fallback");
    EXPECT_EQ(missing.readInteger("A", "b", -17), -17);
    // Asked with both defaults, as a fixed answer would satisfy one of them.
    EXPECT_TRUE(missing.readBool("A", "b", true));
    EXPECT_FALSE(missing.readBool("A", "b", false));
    EXPECT_FALSE(fs::exists(file("none.ini"))) << "reading must not create the file";

    kw::IniStore present = storeWith("[A]\r\nb=value\r\n");
    EXPECT_TRUE(present.fileExists());
    EXPECT_EQ(present.readString("A", "b", "fallback"), "value");
    EXPECT_EQ(present.readString("A", "c", "fallback"), "fallback");
    EXPECT_EQ(present.readString("B", "b", "fallback"), "fallback");
    EXPECT_EQ(present.readInteger("B", "b", 5), 5);

    // A folder exists at this path but is no file, so it counts as missing and reads give the
    // default.
    kw::IniStore folder(tmp_.path().string());
    EXPECT_FALSE(folder.fileExists());
    EXPECT_EQ(folder.readString("A", "b", "fallback"), "fallback");
}

// The store keeps no content between calls: a change or removal made by someone else shows in the
// next read.
TEST_F(IniStoreTest, EveryReadSeesTheCurrentFile) {
    kw::IniStore ini = storeWith("[A]\r\nk=first\r\n");
    EXPECT_EQ(ini.readString("A", "k", "-"), "first");
    kwtest::writeBytes(file("settings.ini"), "[A]\r\nk=second\r\n");
    EXPECT_EQ(ini.readString("A", "k", "-"), "second");
    fs::remove(file("settings.ini"));
    EXPECT_EQ(ini.readString("A", "k", "-"), "-");
    EXPECT_FALSE(ini.fileExists());
}

// One lookup and its answer; "<d>" as the answer means that the name must not be found.
struct LookupCase {
    const char *section;
    const char *key;
    const char *expected;
};

TEST_F(IniStoreTest, SectionsAndKeysAreFoundRegardlessOfAsciiCase) {
    kw::IniStore ini = storeWith("[General]\r\n"
                                 "Width=10\r\n"
                                 "[Road]\r\n"
                                 "Lanes=2\r\n"
                                 "LaneWidth=3.5\r\n");
    // Names are trimmed on the asking side too, so " Road " finds [Road]. A shorter name ("Roa",
    // "Lane") or a longer one ("Roads", "LanesX") must not match, and neither may an empty one or
    // a key that belongs to another section.
    const LookupCase cases[] = {
        {"General", "Width", "10"},   {"general", "width", "10"},   {"GENERAL", "WIDTH", "10"},
        {"rOaD", "laneWIDTH", "3.5"}, {" Road ", "\tLanes  ", "2"}, {"Road", "Width", "<d>"},
        {"General", "Lanes", "<d>"},  {"Roads", "Lanes", "<d>"},    {"Roa", "Lanes", "<d>"},
        {"Road", "Lane", "<d>"},      {"Road", "LanesX", "<d>"},    {"Road", "", "<d>"},
        {"", "Lanes", "<d>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<d>"), c.expected) << c.section << " / " << c.key;
}

TEST_F(IniStoreTest, NamesAndValuesAreTrimmedAndLoseEnclosingQuotes) {
    // Blanks go first, then one pair of equal quotes, so k5 keeps the blanks inside its quotes. A
    // lone quote (k7) is no pair and stays, and k11 loses only the outer two. The first "=" ends
    // the key, which leaves "a=b=c" for k9, and a ";" after a value belongs to the value.
    kw::IniStore ini = storeWith("[  Spaced Section\t]  \r\n"
                                 "  key1   =   value one   \r\n"
                                 "\tkey2\t=\tv2\t\r\n"
                                 "k3=\"quoted value\"\r\n"
                                 "k4='single'\r\n"
                                 "k5= \"  spaced inside  \"  \r\n"
                                 "k6=\"mismatch'\r\n"
                                 "k7=\"\r\n"
                                 "k8=''\r\n"
                                 "k9=a=b=c\r\n"
                                 "k10=\r\n"
                                 "k11=\"a\"b\"\r\n"
                                 "k12=x ; not a comment\r\n"
                                 "k13='only start\r\n"
                                 "inner space key = 1\r\n");
    const LookupCase cases[] = {
        {"Spaced Section", "key1", "value one"},
        {"Spaced Section", "key2", "v2"},
        {"Spaced Section", "k3", "quoted value"},
        {"Spaced Section", "k4", "single"},
        {"Spaced Section", "k5", "  spaced inside  "},
        {"Spaced Section", "k6", "\"mismatch'"},
        {"Spaced Section", "k7", "\""},
        {"Spaced Section", "k8", ""},
        {"Spaced Section", "k9", "a=b=c"},
        {"Spaced Section", "k10", ""},
        {"Spaced Section", "k11", "a\"b"},
        {"Spaced Section", "k12", "x ; not a comment"},
        {"Spaced Section", "k13", "'only start"},
        {"Spaced Section", "inner space key", "1"},
        {"SpacedSection", "key1", "<d>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<d>"), c.expected) << c.section << " / " << c.key;
}

TEST_F(IniStoreTest, CommentsJunkAndKeysOutsideSectionsAreIgnored) {
    // "[broken" has no closing bracket and so does not start a section: "visible" further down
    // still belongs to [S]. A ";" makes a comment even when blanks stand before it.
    kw::IniStore ini = storeWith("top=before any section\r\n"
                                 "; Comment=1\r\n"
                                 "[S]\r\n"
                                 ";hidden=1\r\n"
                                 "  ; alsoHidden=2\r\n"
                                 "no equals sign here\r\n"
                                 "=orphan value\r\n"
                                 "[broken\r\n"
                                 "junk ]]]\r\n"
                                 "visible=yes\r\n");
    const LookupCase cases[] = {
        {"S", "visible", "yes"},
        {"S", "hidden", "<d>"},
        {"S", ";hidden", "<d>"},
        {"S", "alsoHidden", "<d>"},
        {"S", "no equals sign here", "<d>"},
        {"S", "top", "<d>"},
        {"S", "", "<d>"},
        {"broken", "visible", "<d>"},
        {"", "top", "<d>"},
        {"; Comment", "x", "<d>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<d>"), c.expected) << c.section << " / " << c.key;
}

TEST_F(IniStoreTest, FirstMatchingSectionAndFirstMatchingKeyWin) {
    // The second [a] is not merged into the first, so onlyLater gives the default although the
    // file contains it.
    kw::IniStore ini = storeWith("[A]\r\n"
                                 "a=1\r\n"
                                 "dup=first\r\n"
                                 "DUP=second\r\n"
                                 "[B]\r\n"
                                 "b=1\r\n"
                                 "[a]\r\n"
                                 "a=2\r\n"
                                 "onlyLater=3\r\n");
    const LookupCase cases[] = {
        {"A", "a", "1"},
        {"a", "dup", "first"},
        {"A", "onlyLater", "<d>"},
        {"B", "b", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<d>"), c.expected) << c.section << " / " << c.key;
}

// Runs its tests once for each line end given as the parameter.
class LineEndTest : public IniStoreTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(LineEndTest, ReadsTheSameWithEitherLineEndAndWithoutAFinalOne) {
    const std::string eol = GetParam();
    const std::vector<std::string> lines = {"; head", "[First]",  "a = 1 ",   "b=two",
                                            "",       "[Second]", "c='three'"};
    std::string body;
    // The last line gets no line end here; the second content below adds it, so both ways to end a
    // file are covered.
    for (std::size_t i = 0; i < lines.size(); ++i)
        body += lines[i] + (i + 1 < lines.size() ? eol : "");
    for (const std::string &content : {body, body + eol}) {
        kw::IniStore ini = storeWith(content);
        EXPECT_EQ(ini.readString("First", "a", "-"), "1");
        EXPECT_EQ(ini.readInteger("First", "a", -1), 1);
        EXPECT_EQ(ini.readString("First", "b", "-"), "two");
        EXPECT_EQ(ini.readString("Second", "c", "-"), "three");
        EXPECT_EQ(ini.readString("First", "c", "-"), "-");
    }
}

// Test names allow only letters, digits and underscores, so the line ends need names of their own.
INSTANTIATE_TEST_SUITE_P(Endings, LineEndTest, ::testing::Values("\r\n", "\n"),
                         [](const auto &info) { return std::string(info.param) == "\n" ? "LF" : "CRLF"; });

// The text after "n=" in the file and the number it should give.
struct IntegerCase {
    const char *raw;
    std::optional<int> expected; // nullopt: the default is returned
};

TEST_F(IniStoreTest, ReadIntegerAcceptsOnlyDecimalNumbersThatFitInInt) {
    // Surrounding blanks and quotes are gone before the number is judged. Then the whole rest has
    // to be a decimal number with at most one sign: "007" is 7 and not octal, "12abc" does not
    // count as 12. A number beyond int gives the default instead of the nearest limit.
    const IntegerCase cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"  13\t", 13},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"'5'", 5},
        {"\"-12\"", -12},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"1 2", std::nullopt},
        {"1e3", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto &c : cases) {
        kw::IniStore ini = storeWith(std::string("[N]\r\nn=") + c.raw + "\r\n");
        // Two defaults, neither of them an expected number, so a result that ignores the default
        // cannot pass for a fallback.
        for (const int fallback : {-99, 12345}) {
            EXPECT_EQ(ini.readInteger("N", "n", fallback), c.expected.value_or(fallback))
                << "raw '" << c.raw << "', default " << fallback;
        }
    }
}

// As IntegerCase, but the key itself can be absent.
struct BoolCase {
    std::optional<const char *> raw; // nullopt: key absent
    std::optional<bool> expected;    // nullopt: the default is returned
};

TEST_F(IniStoreTest, ReadBoolIsANonZeroIntegerTest) {
    // Text that is no integer gives the default, not false: "yes" and "true" do not mean true, and
    // "0.0" does not mean false.
    const BoolCase cases[] = {
        {"1", true},
        {"0", false},
        {"-1", true},
        {"2", true},
        {" 0 ", false},
        {"yes", std::nullopt},
        {"true", std::nullopt},
        {"", std::nullopt},
        {"0.0", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // Without a raw text only the header is written, so the section is found and the key is
        // not.
        kw::IniStore ini = storeWith(c.raw ? std::string("[B]\r\nb=") + *c.raw + "\r\n" : "[B]\r\n");
        for (const bool fallback : {false, true}) {
            EXPECT_EQ(ini.readBool("B", "b", fallback), c.expected.value_or(fallback))
                << "raw '" << c.raw.value_or("<absent>") << "', default " << fallback;
        }
    }
}

TEST_F(IniStoreTest, Latin1BytesAreReadAsUtf8) {
    // DF is "ß" in ISO-8859-1; the literal ends after it because the next letter, "e", is a hex
    // digit.
    kw::IniStore ini = storeWith("[Ma\xDF"
                                 "e]\r\n"
                                 "L\xE4nge=12\xB5m \xC4rger\r\n");
    EXPECT_EQ(ini.readString("Maße", "Länge", "-"), "12µm Ärger");
    // "ß" is not matched with "SS"; it is an ordinary character that has to be the same on both
    // sides.
    EXPECT_EQ(ini.readString("MASSE", "Länge", "-"), "-");
    EXPECT_EQ(ini.readString("mAße", "lÄnge", "-"), "-") << "only ASCII letters fold";
    EXPECT_EQ(ini.readString("maße", "LäNGE", "-"), "12µm Ärger");
    // Text that no ISO-8859-1 file can contain is simply not there.
    EXPECT_EQ(ini.readString("Maße€", "Länge", "-"), "-");
}

TEST_F(IniStoreTest, BinaryJunkIsReadWithoutHarmAndStaysIntactWhenWriting) {
    std::string junk;
    std::uint32_t state = 12345;
    // A fixed starting state yields the same bytes on each run, and the top eight bits are taken
    // because they vary best in such a generator.
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        junk += static_cast<char>(state >> 24);
    }
    // The explicit length of 13 carries the zero byte inside the value. The leading line feed ends
    // the random line before it, so that the header stands at the start of a line.
    junk += std::string("\n[Bin]\nk=a\0b\n", 13);
    // Steps of 7 reach all 256 byte values before they repeat, line ends and brackets among them.
    for (int i = 0; i < 2000; ++i)
        junk += static_cast<char>(i * 7);
    junk += std::string(50, '\0');

    kw::IniStore ini = storeWith(junk);
    EXPECT_EQ(ini.readString("Bin", "k", "-"), std::string("a\0b", 3));
    EXPECT_EQ(ini.readString("Nothing", "k", "-"), "-");
    // The value contains a zero byte, so it is no number; code that stopped at that byte would not
    // notice the "b" behind it.
    EXPECT_EQ(ini.readInteger("Bin", "k", 3), 3);

    ini.writeString("Neu", "Wert", "ok");
    const std::string after = kwtest::readBytes(file("settings.ini"));
    // The new section goes to the end, so the old bytes have to be an unchanged prefix of the
    // file.
    ASSERT_GE(after.size(), junk.size());
    EXPECT_EQ(after.substr(0, junk.size()), junk);
    EXPECT_EQ(ini.readString("Neu", "Wert", "-"), "ok");
    EXPECT_EQ(ini.readString("Bin", "k", "-"), std::string("a\0b", 3));

    ini.writeString("Bin", "k", "neu");
    EXPECT_EQ(ini.readString("Bin", "k", "-"), "neu");
    // Replacing one value may alter that one line only; the expected file is the previous one with
    // just this line exchanged.
    std::string expected = after;
    const std::string oldLine("\n[Bin]\nk=a\0b\n", 13);
    expected.replace(expected.find(oldLine), oldLine.size(), "\n[Bin]\nk=neu\n");
    EXPECT_EQ(kwtest::readBytes(file("settings.ini")), expected);
}

TEST_F(IniStoreTest, OverlongLinesAndLargeFilesWork) {
    // The letters cycle, so a piece that is cut off or moved changes the text, which a run of one
    // letter would hide.
    std::string longValue;
    for (int i = 0; i < 100 * 1024; ++i)
        longValue += static_cast<char>('a' + i % 26);
    kw::IniStore ini = storeWith("[Junk]\r\n" + std::string(100 * 1024, 'j') + "\r\n[Long]\r\nother=1\r\n");
    ini.writeString("Long", "value", longValue);
    EXPECT_EQ(ini.readString("Long", "value", "-"), longValue);
    EXPECT_EQ(ini.readString("Long", "other", "-"), "1");
    ini.writeString("Long", "value", "short");
    EXPECT_EQ(ini.readString("Long", "value", "-"), "short");

    std::string big;
    for (int s = 0; s < 40000; ++s)
        big +=
            "[S" + std::to_string(s) + "]\r\nkey=" + std::to_string(s) + "\r\nfill=0123456789abcdef\r\n\r\n";
    ASSERT_GT(big.size(), 1500000u);
    kw::IniStore large = storeWith(big, "large.ini");
    // The last section is the longest way to search, and it lies behind S3 and S3999, whose names
    // are beginnings of its own.
    EXPECT_EQ(large.readInteger("s39999", "KEY", -1), 39999);
    large.writeInteger("S20000", "key", -5);
    // The section header is part of the searched text, which makes the place unique in the file.
    std::string expected = big;
    const std::string oldLine = "[S20000]\r\nkey=20000\r\n";
    expected.replace(expected.find(oldLine), oldLine.size(), "[S20000]\r\nkey=-5\r\n");
    EXPECT_EQ(kwtest::readBytes(file("large.ini")), expected);
    EXPECT_EQ(large.readInteger("S20000", "key", 0), -5);
}

// ---------------------------------------------------------------------------------------------
// Writing

struct WriteCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    std::optional<std::string> before; // nullopt: no file yet
    const char *section;
    const char *key;
    const char *value;
    std::string after;
    // GoogleTest finds this function through the argument's type and prints the case's name in
    // place of the raw bytes of the struct.
    friend void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }
};

class WriteLayoutTest : public IniStoreTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteLayoutTest, ChangesOnlyWhatTheWriteNeeds) {
    const WriteCase &c = GetParam();
    // Without starting bytes the file stays absent, and the write has to create it.
    if (c.before) kwtest::writeBytes(file("w.ini"), *c.before);
    kw::IniStore ini(file("w.ini").string());
    ini.writeString(c.section, c.key, c.value);
    EXPECT_EQ(kwtest::readBytes(file("w.ini")), c.after);
    // Holds because no value in the table has outer blanks or enclosing quotes, which a read would
    // strip.
    EXPECT_EQ(ini.readString(c.section, c.key, "<d>"), c.value);
}

// A replaced line becomes plain "key=value" in the file's own spelling: "  LaneCount = 2 ; old",
// asked for as "lanecount", turns into "LaneCount=3". A new key follows the section's last key, or
// the header if there is none, ahead of trailing comments and blank lines. A new section goes to
// the end, set off by one blank line. Added lines use LF only if the file's line ends are all LF;
// a mixed file, or one with none, gets CRLF.
const WriteCase kWriteCases[] = {
    {"ReplaceInPlaceKeepsEverythingElse",
     "; Settings\r\n[General]\r\nWidth=10\r\n  LaneCount = 2 ; old\r\njunk "
     "line\r\n\r\n[Other]\r\nLaneCount=9\r\n",
     "general", "lanecount", "3",
     "; Settings\r\n[General]\r\nWidth=10\r\nLaneCount=3\r\njunk line\r\n\r\n[Other]\r\nLaneCount=9\r\n"},
    {"ReplaceFinalLineWithoutLineEnd", "[S]\r\na=1\r\nb=2", "S", "b", "3", "[S]\r\na=1\r\nb=3"},
    {"ReplaceInLfFile", "[S]\na=1\nb=2\n", "S", "A", "9", "[S]\na=9\nb=2\n"},
    {"ReplaceWithEmptyValue", "[S]\r\na=1\r\n", "S", "a", "", "[S]\r\na=\r\n"},
    {"AppendAfterLastKeyBeforeCommentsAndBlankLines", "[A]\r\na=1\r\n; about B\r\n\r\n[B]\r\nb=2\r\n", "A",
     "c", "3", "[A]\r\na=1\r\nc=3\r\n; about B\r\n\r\n[B]\r\nb=2\r\n"},
    {"AppendAfterLastKeyPastJunk", "[A]\r\na=1\r\njunk\r\nb=2\r\n\r\n", "A", "c", "3",
     "[A]\r\na=1\r\njunk\r\nb=2\r\nc=3\r\n\r\n"},
    {"AppendToSectionWithoutKeys", "[A]\r\n\r\n[B]\r\nb=2\r\n", "a", "c", "3",
     "[A]\r\nc=3\r\n\r\n[B]\r\nb=2\r\n"},
    {"AppendAfterHeaderWithoutLineEnd", "[A]", "A", "c", "3", "[A]\r\nc=3\r\n"},
    {"AppendAfterKeyWithoutLineEnd", "[A]\r\na=1", "A", "c", "3", "[A]\r\na=1\r\nc=3\r\n"},
    {"AppendInLfFile", "[A]\na=1\n\n[B]\n", "A", "c", "3", "[A]\na=1\nc=3\n\n[B]\n"},
    {"MixedLineEndsGetCrlf", "[A]\na=1\r\n", "A", "b", "2", "[A]\na=1\r\nb=2\r\n"},
    {"NewSectionAfterContent", "[A]\r\na=1\r\n", "B", "b", "2", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"NewSectionAfterMissingFinalLineEnd", "[A]\r\na=1", "B", "b", "2", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"NewSectionAfterTrailingBlankLine", "[A]\r\na=1\r\n\r\n", "B", "b", "2",
     "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"NewSectionInLfFile", "[A]\na=1\n", "B", "b", "2", "[A]\na=1\n\n[B]\nb=2\n"},
    {"NewSectionInEmptyFile", "", "B", "b", "2", "[B]\r\nb=2\r\n"},
    {"MissingFileIsCreated", std::nullopt, "B", "b", "2", "[B]\r\nb=2\r\n"},
    {"SameKeyInOtherSectionIsLeftAlone", "[A]\r\nb=1\r\n", "B", "b", "2", "[A]\r\nb=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"KeyBeforeAnySectionIsLeftAlone", "b=1\r\n[B]\r\n", "B", "b", "2", "b=1\r\n[B]\r\nb=2\r\n"},
    {"CommentedKeyIsLeftAlone", "[B]\r\n;b=1\r\n", "B", "b", "2", "[B]\r\nb=2\r\n;b=1\r\n"},
    {"DuplicateSectionUpdateGoesToFirst", "[A]\r\na=1\r\n[B]\r\n[a]\r\na=2\r\n", "A", "a", "9",
     "[A]\r\na=9\r\n[B]\r\n[a]\r\na=2\r\n"},
    {"DuplicateSectionNewKeyGoesToFirst", "[A]\r\na=1\r\n[B]\r\n[a]\r\na=2\r\n", "A", "c", "3",
     "[A]\r\na=1\r\nc=3\r\n[B]\r\n[a]\r\na=2\r\n"},
    {"DuplicateKeyFirstIsUpdated", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "5", "[A]\r\nk=5\r\nK=2\r\n"},
    {"SpacedHeaderMatches", "[ A ]\r\na=1\r\n", "a", "a", "2", "[ A ]\r\na=2\r\n"},
    {"NamesAreTrimmed", std::nullopt, "  New\t", " key ", "v", "[New]\r\nkey=v\r\n"},
    {"ValueIsWrittenVerbatim", std::nullopt, "A", "k", "a=b [c] ;d", "[A]\r\nk=a=b [c] ;d\r\n"},
    {"NulBytesPassThrough", std::string("[A]\r\nx=\0\r\n", 10), "A", "k", "v",
     std::string("[A]\r\nx=\0\r\nk=v\r\n", 15)},
};

INSTANTIATE_TEST_SUITE_P(Cases, WriteLayoutTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IniStoreTest, WriteIntegerAndBoolStoreDecimalText) {
    for (const int n : {0, 7, -5, INT_MAX, INT_MIN}) {
        kw::IniStore ini(file("n.ini").string());
        ini.writeInteger("N", "n", n);
        EXPECT_EQ(kwtest::readBytes(file("n.ini")), "[N]\r\nn=" + std::to_string(n) + "\r\n");
        // The default always differs from n (1 for 0, otherwise 0), so a failed read cannot look
        // like a right one.
        EXPECT_EQ(ini.readInteger("N", "n", n == 0 ? 1 : 0), n);
        fs::remove(file("n.ini"));
    }
    kw::IniStore ini(file("b.ini").string());
    ini.writeBool("B", "on", true);
    ini.writeBool("B", "off", false);
    EXPECT_EQ(kwtest::readBytes(file("b.ini")), "[B]\r\non=1\r\noff=0\r\n");
    EXPECT_TRUE(ini.readBool("B", "on", false));
    EXPECT_FALSE(ini.readBool("B", "off", true));
    // Matches the existing key in spite of its case: the line keeps the spelling "on" and its
    // place, and no second key appears.
    ini.writeBool("b", "ON", false);
    EXPECT_EQ(kwtest::readBytes(file("b.ini")), "[B]\r\non=0\r\noff=0\r\n");
}

TEST_F(IniStoreTest, Latin1RoundTrip) {
    kw::IniStore ini(file("l.ini").string());
    ini.writeString("Maße", "Länge", "Straße ä");
    EXPECT_EQ(kwtest::readBytes(file("l.ini")), "[Ma\xDF"
                                                "e]\r\nL\xE4nge=Stra\xDF"
                                                "e \xE4\r\n");
    EXPECT_EQ(ini.readString("Maße", "Länge", "-"), "Straße ä");
    // Only the ASCII letters differ in case here, so the existing section and key are found and
    // keep their spelling. "ÿ" is FF, the highest byte of ISO-8859-1.
    ini.writeString("MAßE", "LäNGE", "ÿ");
    EXPECT_EQ(kwtest::readBytes(file("l.ini")), "[Ma\xDF"
                                                "e]\r\nL\xE4nge=\xFF\r\n");
    EXPECT_EQ(ini.readString("Maße", "Länge", "-"), "ÿ");
}

// A write that has to fail, and the exact text of its error where that matters.
struct RefusedCase {
    const char *section;
    const char *key;
    const char *value;
    std::string message; // empty: any message will do
};

TEST_F(IniStoreTest, RefusedWritesLeaveTheFileUntouched) {
    // First come texts with characters outside ISO-8859-1, in each of the three places. The rest
    // would not read back as written: a key "a=b" would be split at its "=", a line break would
    // start a new line, and ";k" would turn into a comment. Names that are empty after trimming
    // are refused as well.
    const RefusedCase cases[] = {
        {"S", "k", "10 €", notLatin1Message("10 €")},
        {"S", "Schlüssel→", "v", notLatin1Message("Schlüssel→")},
        {"Ω", "k", "v", notLatin1Message("Ω")},
        {"S", "k", "\xF0\x9F\x9A\x97", notLatin1Message("\xF0\x9F\x9A\x97")},
        {"S", "a=b", "v", ""},
        {"S", "[k", "v", ""},
        {"S", "k]", "v", ""},
        {"S", "a\nb", "v", ""},
        {"S", "a\rb", "v", ""},
        {"S", ";k", "v", ""},
        {"S", "", "v", ""},
        {"S", "   ", "v", ""},
        {"a]b", "k", "v", ""},
        {"[a", "k", "v", ""},
        {"a\nb", "k", "v", ""},
        {"", "k", "v", ""},
        {"S", "k", "a\nb", ""},
        {"S", "k", "a\r\nb", ""},
        {"S", "k", "a\r", ""},
    };
    const std::string original = "; keep\r\n[S]\r\nk=old\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key + " / " + c.value);
        kw::IniStore existing = storeWith(original);
        // errorOf hands back the error's text; "<kein Fehler>" stands for a call that did not
        // throw.
        const std::string message = errorOf([&] { existing.writeString(c.section, c.key, c.value); });
        EXPECT_NE(message, "<kein Fehler>");
        EXPECT_FALSE(message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(kwtest::readBytes(file("settings.ini")), original);

        // The same write to a file that does not exist: the refusal has to come before anything is
        // created.
        kw::IniStore missing(file("never.ini").string());
        EXPECT_NE(errorOf([&] { missing.writeString(c.section, c.key, c.value); }), "<kein Fehler>");
        EXPECT_FALSE(fs::exists(file("never.ini")));
    }
}

TEST_F(IniStoreTest, WriteProtectedFileGivesMessageWithAbsolutePath) {
    const std::string original = "[S]\r\nk=old\r\n";
    kwtest::writeBytes(file("ro.ini"), original);
    fs::permissions(file("ro.ini"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder has to exist for "sub/.." to resolve on disk; the message is still expected
    // without that detour.
    fs::create_directories(file("sub"));
    const fs::path expected = fs::absolute(tmp_.path() / "ro.ini").lexically_normal();

    // One key that exists and one that does not, so both replacing and appending meet the
    // protected file; the section "New" adds the third way to write.
    const std::vector<std::pair<std::string, std::string>> writes = {{"k", "new"}, {"other", "1"}};
    for (const auto &[key, value] : writes) {
        kw::IniStore ini((tmp_.path() / "sub" / ".." / "ro.ini").string());
        EXPECT_EQ(errorOf([&] { ini.writeString("S", key, value); }), cannotWriteMessage(expected));
        EXPECT_EQ(errorOf([&] { ini.writeString("New", key, value); }), cannotWriteMessage(expected));
        EXPECT_EQ(kwtest::readBytes(file("ro.ini")), original);
        EXPECT_EQ(ini.readString("S", "k", "-"), "old");
    }

    // A relative name is reported with the folder it resolves against.
    const fs::path oldCwd = fs::current_path();
    // The working folder belongs to the whole process, so it is set back before the checks below.
    // The expected path is formed while the change is still in force, because it has to resolve
    // against the same folder as the store's.
    fs::current_path(tmp_.path() / "sub");
    kw::IniStore relative("./../ro.ini");
    const std::string message = errorOf([&] { relative.writeInteger("S", "k", 1); });
    const fs::path expectedRelative = (fs::current_path() / ".." / "ro.ini").lexically_normal();
    fs::current_path(oldCwd);
    EXPECT_EQ(message, cannotWriteMessage(expectedRelative));
    EXPECT_EQ(kwtest::readBytes(file("ro.ini")), original);
    // The refused writes may not have loosened the file's permissions either.
    EXPECT_EQ(fs::status(file("ro.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(tmp_.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ro.ini", "sub"})) << "no temporary file may be left";
}

TEST_F(IniStoreTest, WriteProtectedFolderGivesMessage) {
    KW_POSIX_ONLY("a folder's write permission (Windows ignores a folder's read-only attribute)");
    fs::create_directories(file("locked"));
    // Entries in the folder can still be looked up, but none can be created, so it is the creation
    // of the file that fails here.
    fs::permissions(file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    kw::IniStore ini(file("locked/new.ini").string());
    EXPECT_EQ(errorOf([&] { ini.writeString("S", "k", "v"); }),
              cannotWriteMessage(fs::absolute(file("locked/new.ini")).lexically_normal()));
    EXPECT_FALSE(fs::exists(file("locked/new.ini")));
    // Comes last because the checks above need the folder to be still locked.
    fs::permissions(file("locked"), fs::perms::owner_all);
}

TEST_F(IniStoreTest, UnwritablePlacesGiveMessage) {
    fs::create_directories(file("folder"));
    kwtest::writeBytes(file("plain"), "not a folder");
    // Three ways in which no file can arise: the parent folders are missing, the target is itself
    // a folder, or the parent is a plain file. All three give the same message, and the checks
    // below show that no missing folder was created on the way.
    const std::vector<fs::path> targets = {
        file("missing/sub/x.ini"),
        file("folder"),
        file("plain/x.ini"),
    };
    for (const auto &target : targets) {
        kw::IniStore ini(target.string());
        EXPECT_EQ(errorOf([&] { ini.writeString("S", "k", "v"); }),
                  cannotWriteMessage(fs::absolute(target).lexically_normal()))
            << target;
    }
    EXPECT_FALSE(fs::exists(file("missing")));
    EXPECT_TRUE(fs::is_empty(file("folder")));
    EXPECT_EQ(kwtest::readBytes(file("plain")), "not a folder");
}

TEST_F(IniStoreTest, WritesThroughASymbolicLinkReachTheTarget) {
    KW_POSIX_ONLY("symbolic links (on Windows they need a privilege)");
    kwtest::writeBytes(file("real.ini"), "[S]\r\nk=1\r\n");
    // The link's target is relative and resolves against the folder of the link, not the working
    // folder.
    fs::create_symlink("real.ini", file("link.ini"));
    kw::IniStore ini(file("link.ini").string());
    ini.writeString("S", "k", "2");
    // A new file moved over the link's own path would take the place of the link and leave
    // real.ini with its old value.
    EXPECT_TRUE(fs::is_symlink(file("link.ini")));
    EXPECT_EQ(kwtest::readBytes(file("real.ini")), "[S]\r\nk=2\r\n");
    EXPECT_EQ(ini.readString("S", "k", "-"), "2");
}

} // namespace
