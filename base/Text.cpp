/*
 * Converts between UTF-8 and ISO-8859-1, for plain text, XML attributes and whole files. The
 * functions that read UTF-8 share forEachCodePoint, so they agree on how invalid bytes are taken.
 * Only latin1FromFileBytes looks at byte order marks.
 */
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
            // The upper two bits go into the first byte and the lower six into the second: 0xE4
            // becomes 0xC3 0xA4.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

bool fitsLatin1(std::string_view utf8) {
    bool fits = true;
    // An empty text fits.
    forEachCodePoint(utf8, [&](char32_t cp) { fits = fits && cp <= 0xFF; });
    return fits;
}

std::string utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t cp) { out += cp <= 0xFF ? static_cast<char>(cp) : '?'; });
    return out;
}

bool xmlCanCarry(char32_t cp) {
    return cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string xmlAttributeLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // One pass over the input keeps the '&' of an escape already written from being escaped again.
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
            // This test comes first because a reference to a forbidden character would also break
            // the document. Line breaks become references since an XML reader turns raw ones in an
            // attribute into spaces; U+20AC becomes "&#8364;".
            if (!xmlCanCarry(cp))
                out += '?';
            else if (cp > 0xFF || cp == '\n' || cp == '\r')
                out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ';';
            else
                out += static_cast<char>(cp);
        }
    });
    return out;
}

std::string latin1FromFileBytes(std::string bytes) {
    const auto starts = [&bytes](std::string_view mark) { return std::string_view(bytes).starts_with(mark); };
    if (starts("\xEF\xBB\xBF")) return utf8ToLatin1(std::string_view(bytes).substr(3));
    const bool little = starts("\xFF\xFE"), big = starts("\xFE\xFF");
    if (!little && !big) return bytes;
    std::string out;
    out.reserve(bytes.size() / 2);
    // Reads two bytes in the order the mark gave; the caller must make sure that i + 1 is inside
    // the text.
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    std::size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        // Skipping the low half here makes a pair one '?' instead of two, because u still holds
        // the high half, which is above 0xFF.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000)
            i += 2; // a character beyond the first plane
        out += u < 0x100 ? static_cast<char>(u) : '?';
    }
    // A byte is left over only when the length is odd: FF FE 41 00 42 gives "A?".
    if (i < bytes.size()) out += '?';
    return out;
}

} // namespace kw
