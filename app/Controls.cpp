/*
 * Reads a spin edit's text as a whole number and puts a value beyond the bounds back through
 * setValue, which runs the change reaction.
 */
#include "app/Controls.h"

#include <charconv>

namespace kw {

int SpinEdit::value() const {
    std::size_t b = 0, e = text_.size();
    while (b < e && text_[b] == ' ')
        ++b;
    while (e > b && text_[e - 1] == ' ')
        --e;
    // std::from_chars takes no plus sign, so "+7" reads as 7 only because of this step.
    if (b < e && text_[b] == '+') ++b;
    int v = 0;
    const auto res = std::from_chars(text_.data() + b, text_.data() + e, v);
    if (b == e || res.ec != std::errc() || res.ptr != text_.data() + e) return minValue;
    return v;
}

void SpinEdit::clampToBounds() {
    if (minValue == maxValue) return;
    const int v = value();
    if (v < minValue)
        setValue(minValue);
    else if (v > maxValue)
        setValue(maxValue);
}

} // namespace kw
