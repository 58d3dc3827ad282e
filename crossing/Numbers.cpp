/*
 * Converts between doubles and text independently of the process locale, and checks arithmetic by
 * throwing Error. FormatFixed rounds below 2^52 in exact integers, while FormatGeneral rearranges
 * the digits of a 15-digit scientific form. StrToFloatLocal calls parseNumber, which rewrites the
 * text into one form for strtold_l, and turns its failures into exceptions. checkedDiv and
 * checkedSqrt test operands before computing; store tests a result as it narrows to double.
 */
#include "Numbers.h"

#include "Errors.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kw {

double piValue() {
    static const double pi = static_cast<double>(4.0L * std::atan(1.0L));
    return pi;
}

namespace {

__extension__ typedef unsigned __int128 u128;

// Digits come lowest first, so they are copied out of buf backwards. A u128 has at most 39 digits,
// and the do loop makes 0 print as "0".
void appendUnsigned(std::string &out, u128 v) {
    char buf[48];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    while (n > 0)
        out += buf[--n];
}

} // namespace

// Rounds the exact binary value: 0.125 with 2 decimals has m = 2^52 and e = -55, so q is 12 with a
// remainder of exactly half and becomes 13, giving "0.13"; 1.005 is stored just below the tie and
// gives "1.00". Keep decimals within 0 to 22, since m has up to 53 bits and m * 10^23 can exceed
// 128 bits.
std::string FormatFixed(double x, int decimals) {
    std::string out;
    if (!std::isfinite(x)) // never produced by the checked arithmetic; keep output readable
        return std::isnan(x) ? "NAN" : (x < 0 ? "-INF" : "INF");
    const bool negative = std::signbit(x);
    const double ax = std::fabs(x);
    if (ax >= 0x1p52) {
        // An integer already: the fixed expansion is exact, nothing to round.
        char buf[400];
        auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, decimals);
        if (negative)
            out += '-';
        out.append(buf, res.ptr);
        return out;
    }
    // ax = m * 2^e exactly; scale by 10^decimals in 128-bit integers and round the
    // remainder of the shift, halves away from zero.
    int e = 0;
    const double frac = std::frexp(ax, &e); // ax = frac * 2^e, frac in [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    e -= 53;
    u128 pow10 = 1;
    for (int i = 0; i < decimals; ++i)
        pow10 *= 10;
    u128 scaled = static_cast<u128>(m) * pow10;
    u128 q;
    if (e >= 0) {
        q = scaled << e;
    } else if (-e >= 127) {
        // Shifting a u128 by 128 or more is undefined, so tiny values become zero here without a
        // shift.
        q = 0;
    } else {
        const int sh = -e;
        q = scaled >> sh;
        const u128 rem = scaled - (q << sh);
        const u128 half = u128{1} << (sh - 1);
        if (rem >= half)
            ++q;
    }
    // The sign waits for the rounding: -0.001 with 2 decimals prints "0.00", without a minus.
    if (negative && q != 0)
        out += '-';
    std::string digits;
    appendUnsigned(digits, q);
    // Leaves a digit before the point: q = 5 with 2 decimals becomes "005", then "0.05".
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
    const std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    out.append(digits, 0, intLen);
    if (decimals > 0) {
        out += '.';
        out.append(digits, intLen);
    }
    return out;
}

// Rounding to 15 significant digits and dropping trailing zeros makes 0.1 + 0.2 print as 0.3.
// Decimal exponents from -4 to 14 give plain notation: 1500 has digits "15" and exponent 3, so two
// zeros are appended. Beyond that, 1e15 becomes "1E15".
std::string FormatGeneral(double x, char sep) {
    if (x == 0)
        return "0";
    if (!std::isfinite(x))
        return std::isnan(x) ? "NAN" : (x < 0 ? "-INF" : "INF");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (s.front() == '-') {
        out += '-';
        s.remove_prefix(1);
    }
    const auto ePos = s.find('e');
    std::string digits;
    for (char c : s.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exp10 = 0;
    // from_chars does not accept a leading plus, so it is skipped; a minus is left in place.
    std::from_chars(s.data() + ePos + (s[ePos + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (exp10 >= -4 && exp10 < 15) {
        if (exp10 < 0) {
            out += '0';
            out += sep;
            out.append(static_cast<std::size_t>(-exp10 - 1), '0');
            out += digits;
        } else {
            const auto intLen = static_cast<std::size_t>(exp10 + 1);
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
            } else {
                out.append(digits, 0, intLen);
                out += sep;
                out.append(digits, intLen);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exp10);
    }
    return out;
}

namespace {

enum class Parse { Ok, Bad, Overflow };

// Accepts: blanks, sign, digits [sep digits] (at least one digit or the separator),
// optional exponent (E/e, sign, any number of digits), blanks.
Parse parseNumber(std::string_view t, char sep, double &value) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && t[i] == ' ')
        ++i;
    std::string norm;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            norm += '-';
        ++i;
    }
    bool any = false;
    std::string mant;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        mant += t[i++];
        any = true;
    }
    if (i < n && t[i] == sep) {
        // A lone separator is enough to count as a number and reads as 0.
        any = true;
        mant += '.';
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9')
            mant += t[i++];
    }
    if (!any)
        return Parse::Bad;
    // "." alone or "5." or ".5": make it a form strtold reads.
    if (mant.empty() || mant == ".")
        mant.assign(1, '0');
    if (mant.front() == '.')
        norm += '0';
    norm += mant;
    long long exp10 = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) {
            negExp = t[i] == '-';
            ++i;
        }
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            // The cap keeps exp10 at 999999 or below, while surplus digits are still consumed so
            // that the end check passes.
            if (exp10 < 100000)
                exp10 = exp10 * 10 + (t[i] - '0');
            ++i;
        }
        if (negExp)
            exp10 = -exp10;
    }
    while (i < n && t[i] == ' ')
        ++i;
    if (i != n)
        return Parse::Bad;
    norm += 'e';
    norm += std::to_string(exp10);

    // The "C" locale makes strtold_l read the "." in norm whatever the process locale is.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    errno = 0;
    char *end = nullptr;
    const long double v = strtold_l(norm.c_str(), &end, cLocale);
    // Where long double is wider than double, a finite v can still be too large. Underflow is no
    // error: 1e-400 becomes 0.
    if (std::isinf(v) || std::fabs(v) > static_cast<long double>(DBL_MAX))
        return Parse::Overflow;
    value = static_cast<double>(v);
    return Parse::Ok;
}

} // namespace

// With sep ',' the text "1.5" fails first, then reads as 1.5 once changed to "1,5"; "1.234,5"
// becomes "1,234,5" and throws, the message quoting the changed text.
double StrToFloatLocal(std::string_view text, char sep) {
    double v = 0;
    Parse p = parseNumber(text, sep, v);
    if (p == Parse::Ok)
        return v;
    if (p == Parse::Overflow)
        throw Error(kMsgOverflow);
    const char other = sep == '.' ? ',' : '.';
    std::string changed(text);
    for (char &c : changed)
        if (c == other)
            c = sep;
    p = parseNumber(changed, sep, v);
    if (p == Parse::Ok)
        return v;
    if (p == Parse::Overflow)
        throw Error(kMsgOverflow);
    throw Error("'" + changed + "' ist kein gültiger Gleitkommawert");
}

// Zero over zero is an invalid operation, other numbers over zero a division by zero. The
// quotient's range is not checked here.
Ext checkedDiv(Ext a, Ext b) {
    if (std::isnan(a) || std::isnan(b))
        throw Error(kMsgInvalidOp);
    if (b == 0) {
        if (a == 0)
            throw Error(kMsgInvalidOp);
        throw Error(kMsgDivByZero);
    }
    return a / b;
}

Ext checkedSqrt(Ext a) {
    if (std::isnan(a) || a < 0)
        throw Error(kMsgInvalidOp);
    return std::sqrt(a);
}

// Values beyond DBL_MAX throw rather than become infinite; those too small for a double pass
// silently.
double store(Ext x) {
    if (std::isnan(x))
        throw Error(kMsgInvalidOp);
    if (std::isinf(x) || std::fabs(x) > static_cast<Ext>(DBL_MAX))
        throw Error(kMsgOverflow);
    return static_cast<double>(x);
}

} // namespace kw
