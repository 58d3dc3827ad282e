// Reading and writing numbers, and the arithmetic rules every computed value follows.
//
// Expressions are evaluated in long double (x87 extended precision on x86-64) and every
// named value is stored as double. Division by zero, invalid operations and overflow of a
// stored double are errors (kw::Error with the German message), never infinities or NaNs.
#pragma once

#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>

namespace kw {

using Ext = long double;

// pi as the program uses it: a double obtained from 4*atan(1) in extended precision.
double piValue();

// `x` rounded to `decimals` (0 to kFixedMaxDecimals) digits after a point, halves away from
// zero, computed on the exact binary value of x; a result that rounds to zero carries no
// sign. Always a point.
std::string FormatFixed(double x, int decimals);

inline constexpr int kFixedMaxDecimals = 20;
// Room for the longest text of FormatFixed (sign, 309 integer digits, point,
// kFixedMaxDecimals digits) and one character to spare.
inline constexpr int kFixedMaxChars = 1 + 309 + 1 + kFixedMaxDecimals + 1;

// FormatFixed written to `out`, which must have room for kFixedMaxChars characters; returns
// the end of the text (nothing terminates it). For the document writer, which writes every
// coordinate of the mesh and should not allocate per number.
char *FormatFixedTo(char *out, double x, int decimals);

// The general number format: at most 15 significant digits, no trailing zeros, the given
// decimal separator only when digits follow, fixed notation for magnitudes from 1E-4 up
// to below 1E15, else exponent notation with a capital E ("1E-5", "1,5E20"); zero is "0".
std::string FormatGeneral(double x, char decimalSeparator);

// The one conversion from text to number: tries `decimalSeparator` as the only decimal
// separator, then the text with every occurrence of the other of '.' and ',' replaced.
// Throws kw::Error "'<text>' ist kein gültiger Gleitkommawert" naming the text as last
// tried, or "Gleitkommaüberlauf" for a number beyond the range of a double.
double StrToFloatLocal(std::string_view text, char decimalSeparator);

// Checked arithmetic.
Ext checkedDiv(Ext a, Ext b);
Ext checkedSqrt(Ext a);
// Stores an extended result as a double, raising the overflow or invalid-operation error.
// Inline: the mesh stores a few hundred thousand values per run.
[[noreturn]] void throwNotStorable(Ext x);
inline double store(Ext x) {
    // NaN fails the comparison as well, so one test guards all three faults.
    if (!(std::fabs(x) <= static_cast<Ext>(DBL_MAX))) [[unlikely]]
        throwNotStorable(x);
    return static_cast<double>(x);
}

} // namespace kw
