// Every text the user types becomes a well-formed XML attribute value.
#include "base/Text.h"

#include <gtest/gtest.h>

namespace {

// Encodes by hand so that surrogates can be produced as well. For example, 0x100 becomes C4 80:
// 0xC0 | 4, then 0x80 | 0. The caller keeps cp at or below 0x10FFFF.
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Also the surrogates, as a lone one arrives from text that was never valid UTF-16.
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(XmlAttribute, CharactersXmlCannotCarryBecomeQuestionMarks) {
    struct Case {
        char32_t cp;
        // A std::string, like the input: the zero character is a real byte in the text and does
        // not end it.
        std::string out;
    };
    // The input is UTF-8 and the output Latin-1, so 0xE4 goes in as C3 A4 and comes out as the
    // single byte E4. From 0x100 on, a decimal reference is used. The rows sit on both sides of
    // each limit, and the letters a and b show that no neighbour is swallowed.
    const Case cases[] = {
        {0x0, "?"},
        {0x1, "?"},
        {0x8, "?"},
        {0x9, "\t"},
        {0xA, "&#10;"},
        {0xD, "&#13;"},
        {0x1F, "?"},
        {0x20, " "},
        {'&', "&amp;"},
        {'<', "&lt;"},
        {'>', "&gt;"},
        {'"', "&quot;"},
        {'\'', "'"},
        {0x7F, "\x7F"},
        {0xE4, "\xE4"},
        {0xFF, "\xFF"},
        {0x100, "&#256;"},
        {0xD7FF, "&#55295;"},
        {0xD800, "?"},
        {0xDBFF, "?"},
        {0xDC00, "?"},
        {0xDFFF, "?"},
        {0xE000, "&#57344;"},
        {0xFFFD, "&#65533;"},
        {0xFFFE, "?"},
        {0xFFFF, "?"},
        {0x10000, "&#65536;"},
        {0x10FFFF, "&#1114111;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kw::xmlAttributeLatin1("a" + utf8(c.cp) + "b"), "a" + c.out + "b")
            << std::hex << static_cast<unsigned long>(c.cp);
}

} // namespace
