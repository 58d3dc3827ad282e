// A small writer of compact JSON text, enough for a glTF document: objects, arrays, strings,
// numbers and booleans. Commas are placed by the writer; the caller says only what comes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class JsonWriter {
  public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    // The name of the next member of the current object.
    JsonWriter &key(std::string_view name);
    // UTF-8 text; quotes, backslashes and control characters are escaped.
    JsonWriter &value(std::string_view text);
    JsonWriter &value(const char *text) { return value(std::string_view(text)); }
    JsonWriter &value(std::int64_t number);
    JsonWriter &value(int number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter &value(std::size_t number) { return value(static_cast<std::int64_t>(number)); }
    // The shortest text that reads back as the same float (JSON has no NaN or infinity;
    // they are written as 0).
    JsonWriter &value(float number);
    JsonWriter &value(bool flag);

    const std::string &text() const { return out_; }

  private:
    void separate();
    std::string out_;
    // Per open object or array: whether it has an element yet.
    std::vector<bool> open_;
    bool afterKey_ = false;
};

// `x` as the shortest text that reads back as the same float, always with a decimal point
// ("1.0", "-0.25", "0.0001"); never through the locale. Negative zero is written as "0.0".
// `out` needs room for kFloatTextMax characters; returns the end of the text.
inline constexpr int kFloatTextMax = 64;
char *floatText(char *out, float x);

} // namespace kw
