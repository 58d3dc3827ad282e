// Text inside the program is UTF-8; the files it reads and writes are ISO-8859-1.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// Each byte is one ISO-8859-1 character.
std::string latin1ToUtf8(std::string_view latin1);

// True when every character of the UTF-8 text has an ISO-8859-1 byte.
bool fitsLatin1(std::string_view utf8);

// Calls `out(codePoint)` for each character; a byte that does not start a valid UTF-8
// sequence stands for itself (as if it were ISO-8859-1).
template <class F> void forEachCodePoint(std::string_view s, F &&out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b >> 6) == 2;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out(static_cast<char32_t>(b0));
            ++i;
        } else {
            out(cp);
            i += static_cast<std::size_t>(len);
        }
    }
}

// ISO-8859-1 bytes of a UTF-8 text; a character outside ISO-8859-1 becomes '?'.
// Callers that must not change text check fitsLatin1 first.
std::string utf8ToLatin1(std::string_view utf8);

// The bytes of a text file as single-byte ISO-8859-1 text. A file that starts with a byte
// order mark is UTF-8, UTF-16 LE or UTF-16 BE (as Windows editors save "UTF-8" and "Unicode")
// and is converted without its mark: a character outside ISO-8859-1 becomes '?', and so does
// an unpaired UTF-16 surrogate or a last odd byte; a UTF-8 byte that starts no valid sequence
// stays as it is. Any other file is taken unchanged.
std::string latin1FromFileBytes(std::string bytes);

// True for the characters an XML 1.0 document may contain (its production Char): tab, line
// feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF. Control
// characters, surrogates, U+FFFE and U+FFFF cannot appear, not even as references.
bool xmlCanCarry(char32_t cp);

// The text as the value of an XML attribute in an ISO-8859-1 document: & < > " escaped,
// characters outside ISO-8859-1 as numeric character references, every character that XML
// cannot carry as '?', so that the document is well-formed whatever the text holds.
std::string xmlAttributeLatin1(std::string_view utf8);

} // namespace kw
