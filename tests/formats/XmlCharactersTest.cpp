// Whatever the user types as a texture name, the i3D document stays well-formed XML.
#include "crossing/GenerationRun.h"

#include "tests/support/Crossings.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;

// UTF-8 as a text box would hand it over; surrogates encoded like any other code point, as
// text that was never valid UTF-16 arrives.
void appendUtf8(std::string &s, char32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

TEST(XmlCharacters, EveryCodePointOfTheBmpInTextureNamesGivesAWellFormedDocument) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    std::string all;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp)
        appendUtf8(all, cp);
    kwtest::TempFolder dir;
    kw::CrossingInputs in = kwtest::startUp();
    in.TexturFileName = all;
    in.RandEnabled = true;
    in.RandTexFileName =
        "\xEF\xBF\xBE|\xEF\xBF\xBF|\xED\xA0\x80|\xED\xBF\xBF"; // U+FFFE U+FFFF lone surrogates
    in.i3dFileName = dir.file("alle.i3d");
    kw::RunLog log;
    ASSERT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
    const std::string doc = kwtest::readBytes(in.i3dFileName);
    EXPECT_EQ(doc.find("&#65535;"), std::string::npos);
    EXPECT_EQ(doc.find("&#65534;"), std::string::npos);
    EXPECT_EQ(doc.find("&#55296;"), std::string::npos);
    EXPECT_NE(doc.find("filename=\"?|?|?|?\""), std::string::npos);
    const std::string command = "xmllint --noout '" + in.i3dFileName + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace
