/*
 * Appends JSON to one string and keeps track of where commas belong. open_ holds a flag for each
 * open object or array, and afterKey_ tells that a value is due after a colon; whatever starts a
 * value goes through separate() first. Calls must come in document order, each begin matched by
 * its end.
 */
#include "formats/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kw {

char *floatText(char *out, float x) {
    if (x == 0 || !std::isfinite(x)) x = 0; // also turns -0 into 0
    // Fixed notation: readers of OBJ text need not know exponents, and no coordinate of a
    // crossing is large enough for the digits to matter.
    char *end = std::to_chars(out, out + kFloatTextMax, x, std::chars_format::fixed).ptr;
    // A whole number comes out as "3" and is made "3.0" here.
    if (!std::memchr(out, '.', static_cast<std::size_t>(end - out))) {
        *end++ = '.';
        *end++ = '0';
    }
    return end;
}

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!open_.empty()) {
        // The first element only sets the flag; the second finds it set and gets the comma.
        if (open_.back()) out_ += ',';
        open_.back() = true;
    }
}

JsonWriter &JsonWriter::beginObject() {
    separate();
    out_ += '{';
    open_.push_back(false);
    return *this;
}

JsonWriter &JsonWriter::endObject() {
    out_ += '}';
    open_.pop_back();
    return *this;
}

JsonWriter &JsonWriter::beginArray() {
    separate();
    out_ += '[';
    open_.push_back(false);
    return *this;
}

JsonWriter &JsonWriter::endArray() {
    out_ += ']';
    open_.pop_back();
    return *this;
}

JsonWriter &JsonWriter::key(std::string_view name) {
    // The name is written like a value and takes the comma; the flag set afterwards keeps one from
    // following the colon.
    value(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter &JsonWriter::value(std::string_view text) {
    separate();
    out_ += '"';
    for (const char c : text) {
        // Unsigned, because where char is signed the bytes of UTF-8 letters are negative and would
        // be escaped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += c;
        } else if (u < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += kHex[u >> 4];
            out_ += kHex[u & 15];
        } else {
            out_ += c;
        }
    }
    out_ += '"';
    return *this;
}

JsonWriter &JsonWriter::value(std::int64_t number) {
    separate();
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, number).ptr);
    return *this;
}

JsonWriter &JsonWriter::value(float number) {
    separate();
    char buf[kFloatTextMax];
    out_.append(buf, floatText(buf, number));
    return *this;
}

JsonWriter &JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

} // namespace kw
