#include "base/Text.h"

namespace kw {

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

bool fitsLatin1(std::string_view utf8) {
    bool fits = true;
    forEachCodePoint(utf8, [&](char32_t cp) { fits = fits && cp <= 0xFF; });
    return fits;
}

std::string utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t cp) { out += cp <= 0xFF ? static_cast<char>(cp) : '?'; });
    return out;
}

std::string xmlAttributeLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t cp) {
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // XML cannot carry the other control characters at all, not even as references.
            if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r')
                out += '?';
            else if (cp > 0xFF || cp == '\n' || cp == '\r')
                out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ';';
            else
                out += static_cast<char>(cp);
        }
    });
    return out;
}

} // namespace kw
