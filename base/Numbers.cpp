#include "base/Numbers.h"

#include "base/Errors.h"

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

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr u128 pow10(int n) {
    return n == 0 ? 1 : 10 * pow10(n - 1);
}

char *put(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Writes the decimal digits of w so that they end at `end`; returns where they start. Two
// digits per division keep it short.
char *digitsBackward(char *end, std::uint64_t w) {
    char *p = end;
    while (w >= 100) {
        const std::uint64_t q = w / 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (w - q * 100), 2);
        w = q;
    }
    if (w >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * w, 2);
    } else {
        *--p = static_cast<char>('0' + w);
    }
    return p;
}

// The general case: any finite or non-finite x, any number of decimals.
[[gnu::noinline]] char *formatFixedAny(char *out, double x, int decimals) {
    decimals = decimals < 0 ? 0 : (decimals > kFixedMaxDecimals ? kFixedMaxDecimals : decimals);
    if (!std::isfinite(x)) // never produced by the checked arithmetic; keep output readable
        return put(out, std::isnan(x) ? "NAN" : (x < 0 ? "-INF" : "INF"));
    const bool negative = std::signbit(x);
    const double ax = std::fabs(x);
    if (ax >= 0x1p52) {
        // An integer already: the fixed expansion is exact, nothing to round.
        if (negative) *out++ = '-';
        return std::to_chars(out, out + kFixedMaxChars - 1, ax, std::chars_format::fixed, decimals).ptr;
    }
    // ax = m * 2^-sh exactly (sh >= 1 below 2^52). Scale by 10^decimals in 128-bit integers
    // (below 2^120 for up to 20 decimals) and round the bits shifted out, halves away from
    // zero. From a shift of 128 on the value is far below half a unit of the last place.
    int e = 0;
    const double frac = std::frexp(ax, &e);
    const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int sh = 53 - e;
    u128 q = 0;
    if (sh < 128) q = (static_cast<u128>(m) * pow10(decimals) + (u128{1} << (sh - 1))) >> sh;
    if (negative && q != 0) *out++ = '-';

    char digits[48];
    char *const end = digits + sizeof digits;
    char *p = end;
    while (q > UINT64_MAX) {
        const u128 next = q / 10;
        *--p = static_cast<char>('0' + static_cast<int>(q - next * 10));
        q = next;
    }
    p = digitsBackward(p, static_cast<std::uint64_t>(q));
    while (end - p < decimals + 1)
        *--p = '0';
    const auto intLen = static_cast<std::size_t>(end - p - decimals);
    out = put(out, std::string_view(p, intLen));
    if (decimals > 0) {
        *out++ = '.';
        out = put(out, std::string_view(p + intLen, static_cast<std::size_t>(decimals)));
    }
    return out;
}

// The decimals the program uses (2 and 4), for values below 2^(52 - D): every number of the
// file goes through here. 10^D is 5^D * 2^D, so the value times 10^D is m * 5^D / 2^(sh - D)
// with m * 5^D below 2^63: the whole rounding fits in 64-bit integers.
template <int D> char *formatFixedKnown(char *out, double x) {
    static_assert(D == 2 || D == 4);
    constexpr std::uint64_t fiveToD = D == 4 ? 625 : 25;
    constexpr std::uint64_t unit = D == 4 ? 10000 : 100;

    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // x = ±m * 2^-sh; subnormals (biased 0) have no implicit bit and the smallest exponent.
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int s = (biased == 0 ? 1074 : 1075 - biased) - D;
    if (s <= 0 || biased == 0x7FF) return formatFixedAny(out, x, D);

    // Round the bits shifted out, halves away from zero; from a shift of 64 on, m * 5^D is
    // below half of 2^s and the value rounds to zero.
    const std::uint64_t scaled = s >= 64 ? 0 : (m * fiveToD + (std::uint64_t{1} << (s - 1))) >> s;
    if ((bits >> 63) != 0 && scaled != 0) *out++ = '-';

    const std::uint64_t intPart = scaled / unit;
    const auto fracPart = static_cast<unsigned>(scaled - intPart * unit);
    if (intPart < 10) {
        *out++ = static_cast<char>('0' + intPart);
    } else if (intPart < 100) {
        std::memcpy(out, kDigitPairs + 2 * intPart, 2);
        out += 2;
    } else {
        char digits[24];
        const char *p = digitsBackward(digits + sizeof digits, intPart);
        out = put(out, std::string_view(p, static_cast<std::size_t>(digits + sizeof digits - p)));
    }
    *out++ = '.';
    if constexpr (D == 4) {
        std::memcpy(out, kDigitPairs + 2 * (fracPart / 100), 2);
        std::memcpy(out + 2, kDigitPairs + 2 * (fracPart % 100), 2);
    } else {
        std::memcpy(out, kDigitPairs + 2 * fracPart, 2);
    }
    return out + D;
}

} // namespace

char *FormatFixedTo(char *out, double x, int decimals) {
    if (decimals == 4) return formatFixedKnown<4>(out, x);
    if (decimals == 2) return formatFixedKnown<2>(out, x);
    return formatFixedAny(out, x, decimals);
}

std::string FormatFixed(double x, int decimals) {
    char buf[kFixedMaxChars];
    return std::string(buf, FormatFixedTo(buf, x, decimals));
}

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

    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    errno = 0;
    char *end = nullptr;
    const long double v = strtold_l(norm.c_str(), &end, cLocale);
    if (std::isinf(v) || std::fabs(v) > static_cast<long double>(DBL_MAX))
        return Parse::Overflow;
    value = static_cast<double>(v);
    return Parse::Ok;
}

} // namespace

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

void throwNotStorable(Ext x) {
    if (std::isnan(x))
        throw Error(kMsgInvalidOp);
    throw Error(kMsgOverflow);
}

} // namespace kw
