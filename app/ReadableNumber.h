// Numbers from memory written where the program reads them back later: the parameter and
// settings files and the segment editor's boxes.
#pragma once

#include "base/Errors.h"
#include "base/Numbers.h"

#include <string>

namespace kw {

// The general number format, except where its rounding to 15 digits carries one of the
// largest doubles past the range of a double (1.7976931348623157E308 becomes
// 1.79769313486232E308): such a text could never be loaded again, so the largest 15-digit
// magnitude that still reads back is written instead.
inline std::string readableGeneral(double x, char decimalSeparator) {
    std::string text = FormatGeneral(x, decimalSeparator);
    try {
        StrToFloatLocal(text, decimalSeparator);
    } catch (const Error &) {
        text = std::string(x < 0 ? "-" : "") + "1" + decimalSeparator + "79769313486231E308";
    }
    return text;
}

} // namespace kw
