#include "base/Numbers.h"

#include "base/Digits.h"
#include "base/Errors.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace kw {

double piValue() {
    static const double pi = static_cast<double>(4.0L * std::atan(1.0L));
    return pi;
}

namespace {

// An unsigned 128-bit integer from two 64-bit halves, with just the operations the general
// fixed format needs; the compilers' own 128-bit type is not available everywhere.
struct U128 {
    std::uint64_t hi = 0, lo = 0;
};

U128 mul64(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu)};
}

U128 add(U128 a, U128 b) {
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}

U128 shiftLeft(U128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

U128 shiftRight(U128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.hi >> (n - 64)};
    return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}

// a / 10, with the remainder in `digit`.
U128 divideBy10(U128 a, int &digit) {
    // Long division in 32-bit pieces keeps every partial dividend below 10 * 2^32.
    const std::uint32_t parts[4] = {static_cast<std::uint32_t>(a.hi >> 32), static_cast<std::uint32_t>(a.hi),
                                    static_cast<std::uint32_t>(a.lo >> 32), static_cast<std::uint32_t>(a.lo)};
    std::uint64_t rest = 0;
    std::uint64_t q[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t cur = (rest << 32) | parts[i];
        q[i] = cur / 10;
        rest = cur - q[i] * 10;
    }
    digit = static_cast<int>(rest);
    return {(q[0] << 32) | q[1], (q[2] << 32) | q[3]};
}

constexpr std::uint64_t pow5(int n) {
    return n == 0 ? 1 : 5 * pow5(n - 1);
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
    // ax = m * 2^-sh exactly (sh >= 1 below 2^52). Scale by 10^decimals = 5^decimals *
    // 2^decimals in 128-bit integers (below 2^120 for up to 20 decimals) and round the bits
    // shifted out, halves away from zero. From a shift of 128 on the value is far below half
    // a unit of the last place.
    int e = 0;
    const double frac = std::frexp(ax, &e);
    const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int sh = 53 - e - decimals;
    U128 q;
    const U128 scaled = mul64(m, pow5(decimals));
    if (sh <= 0)
        q = shiftLeft(scaled, -sh);
    else if (sh < 128)
        q = shiftRight(add(scaled, shiftLeft(U128{0, 1}, sh - 1)), sh);
    if (negative && (q.hi != 0 || q.lo != 0)) *out++ = '-';

    char digits[48];
    char *const end = digits + sizeof digits;
    char *p = end;
    while (q.hi != 0) {
        int digit = 0;
        q = divideBy10(q, digit);
        *--p = static_cast<char>('0' + digit);
    }
    p = digitsBackward(p, q.lo);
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
    if (x == 0) return "0";
    if (!std::isfinite(x)) return std::isnan(x) ? "NAN" : (x < 0 ? "-INF" : "INF");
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
        if (c != '.') digits += c;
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

// A non-negative integer of any size, 32 bits per limb, least significant first; the few
// operations the exact decimal conversion needs.
using Big = std::vector<std::uint32_t>;

void trimBig(Big &a) {
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

void mulAddSmall(Big &a, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t &limb : a) {
        const std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
        limb = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
    if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
}

void mulPow5(Big &a, int n) {
    for (; n >= 13; n -= 13)
        mulAddSmall(a, 1220703125u, 0); // 5^13
    if (n > 0) mulAddSmall(a, static_cast<std::uint32_t>(pow5(n)), 0);
}

void shiftLeftBig(Big &a, int n) {
    if (a.empty() || n == 0) return;
    const int words = n / 32, bits = n % 32;
    if (bits != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t &limb : a) {
            const std::uint32_t next = limb >> (32 - bits);
            limb = (limb << bits) | carry;
            carry = next;
        }
        if (carry != 0) a.push_back(carry);
    }
    a.insert(a.begin(), static_cast<std::size_t>(words), 0u);
}

int bitLength(const Big &a) {
    if (a.empty()) return 0;
    int top = 0;
    for (std::uint32_t v = a.back(); v != 0; v >>= 1)
        ++top;
    return static_cast<int>(a.size() - 1) * 32 + top;
}

int compareBig(const Big &a, const Big &b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

void subtractBig(Big &a, const Big &b) { // a >= b
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t v = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
        borrow = v < 0 ? 1 : 0;
        a[i] = static_cast<std::uint32_t>(v + (borrow << 32));
    }
    trimBig(a);
}

// floor(num / den) for a quotient below 2^64; `num` keeps the remainder.
std::uint64_t divideBig(Big &num, const Big &den) {
    std::uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        Big shifted = den;
        shiftLeftBig(shifted, bit);
        if (compareBig(num, shifted) >= 0) {
            subtractBig(num, shifted);
            q |= std::uint64_t{1} << bit;
        }
    }
    return q;
}

#ifdef __SIZEOF_INT128__
// decimalToExtended for up to 19 digits times 10^-27 to 10^27, where the whole rounding
// fits in 128 bits: most numbers of a parameter file. Nothing where it does not fit.
std::optional<long double> shortDecimalToExtended(std::string_view digits, long long exp10) {
    if (digits.size() > 19 || exp10 < -27 || exp10 > 27) return std::nullopt;
    __extension__ typedef unsigned __int128 U;
    std::uint64_t d = 0;
    for (char c : digits)
        d = d * 10 + static_cast<std::uint64_t>(c - '0');
    if (exp10 >= 0) {
        // An integer below 2^64 is exact in the 64-bit significand.
        U n = d;
        for (long long e = 0; e < exp10 && (n >> 64) == 0; ++e)
            n *= 10;
        if ((n >> 64) != 0) return std::nullopt;
        return static_cast<long double>(static_cast<std::uint64_t>(n));
    }
    // d / 10^k = (d · 2^s / 5^k) · 2^-(s + k), the quotient taken with exactly 64 bits; 5^k
    // is below 2^63, so d · 2^s stays below 2^127.
    const auto k = static_cast<int>(-exp10);
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i)
        five *= 5;
    const auto bits = [](std::uint64_t x) { return 64 - __builtin_clzll(x); };
    int s = 63 + bits(five) - bits(d);
    U num = static_cast<U>(d) << s;
    std::uint64_t q = static_cast<std::uint64_t>(num / five);
    if ((q >> 63) == 0) {
        ++s;
        num <<= 1;
        q = static_cast<std::uint64_t>(num / five);
    }
    // Ties to even: compare twice the remainder with the divisor.
    const U twiceRest = (num - static_cast<U>(q) * five) * 2;
    if (twiceRest > five || (twiceRest == five && (q & 1) != 0)) {
        if (++q == 0) {
            q = std::uint64_t{1} << 63;
            --s;
        }
    }
    return std::ldexp(static_cast<long double>(q), -(s + k));
}
#endif

// The decimal digits times 10^exp10 rounded once, to nearest with ties to even, to the 64-bit
// significand of the x87 extended type: what a correctly rounding strtold gives, without
// the C library's locale. `digits` has no leading zeros and is not empty.
long double decimalToExtended(std::string_view digits, long long exp10) {
#ifdef __SIZEOF_INT128__
    if (const std::optional<long double> v = shortDecimalToExtended(digits, exp10)) return *v;
#endif
    Big num, den{1};
    for (char c : digits)
        mulAddSmall(num, 10, static_cast<std::uint32_t>(c - '0'));
    trimBig(num);
    // value = num / den * 2^binExp
    const auto e = static_cast<int>(exp10);
    int binExp = e;
    if (e >= 0)
        mulPow5(num, e);
    else
        mulPow5(den, -e);
    // Scale so that the quotient has exactly 64 bits.
    int shift = 63 - (bitLength(num) - bitLength(den));
    std::uint64_t q = 0;
    Big rest;
    for (;;) {
        rest = num;
        Big d = den;
        if (shift >= 0)
            shiftLeftBig(rest, shift);
        else
            shiftLeftBig(d, -shift);
        q = divideBig(rest, d);
        if (q >> 63 != 0) {
            // Ties to even: compare twice the remainder with the divisor.
            shiftLeftBig(rest, 1);
            const int half = compareBig(rest, d);
            if (half > 0 || (half == 0 && (q & 1) != 0)) {
                if (++q == 0) {
                    q = std::uint64_t{1} << 63;
                    --shift;
                }
            }
            break;
        }
        ++shift;
    }
    binExp -= shift;
    return std::ldexp(static_cast<long double>(q), binExp);
}

// Accepts: blanks, sign, digits [sep digits] (at least one digit or the separator),
// optional exponent (E/e, sign, any number of digits), blanks.
Parse parseNumber(std::string_view t, char sep, double &value) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    bool any = false;
    // The significant digits without leading zeros, and the power of ten of the last one.
    std::string digits;
    long long exp10 = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        if (!digits.empty() || t[i] != '0') digits += t[i];
        ++i;
        any = true;
    }
    if (i < n && t[i] == sep) {
        any = true;
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            if (!digits.empty() || t[i] != '0') digits += t[i];
            --exp10;
            ++i;
        }
    }
    if (!any) return Parse::Bad;
    long long written = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) {
            negExp = t[i] == '-';
            ++i;
        }
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            if (written < 100000) written = written * 10 + (t[i] - '0');
            ++i;
        }
        if (negExp) written = -written;
    }
    while (i < n && t[i] == ' ')
        ++i;
    if (i != n) return Parse::Bad;
    exp10 += written;

    // Digits beyond those of any halfway point between two extended values in the range
    // below only decide a tie: keep a nonzero sticky digit for them.
    constexpr std::size_t kMaxDigits = 1200;
    if (digits.size() > kMaxDigits) {
        const bool sticky = digits.find_first_not_of('0', kMaxDigits) != std::string::npos;
        exp10 += static_cast<long long>(digits.size() - kMaxDigits - 1);
        digits.resize(kMaxDigits);
        digits += sticky ? '1' : '0';
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exp10;
    }
    const auto magnitude = static_cast<long long>(digits.size()) + exp10; // value < 10^magnitude
    if (digits.empty() || magnitude < -330) {
        // Zero, or far below half the smallest double: it reads as a zero of its sign.
        value = negative ? -0.0 : 0.0;
        return Parse::Ok;
    }
    if (magnitude > 310) // at least 10^309
        return Parse::Overflow;
    const long double v = decimalToExtended(digits, exp10);
    if (std::isinf(v) || v > static_cast<long double>(DBL_MAX)) return Parse::Overflow;
    value = static_cast<double>(negative ? -v : v);
    return Parse::Ok;
}

} // namespace

double StrToFloatLocal(std::string_view text, char sep) {
    double v = 0;
    Parse p = parseNumber(text, sep, v);
    if (p == Parse::Ok) return v;
    if (p == Parse::Overflow) throw Error(kMsgOverflow);
    const char other = sep == '.' ? ',' : '.';
    std::string changed(text);
    for (char &c : changed)
        if (c == other) c = sep;
    p = parseNumber(changed, sep, v);
    if (p == Parse::Ok) return v;
    if (p == Parse::Overflow) throw Error(kMsgOverflow);
    throw Error(msgNotAFloat(changed));
}

Ext checkedDiv(Ext a, Ext b) {
    if (std::isnan(a) || std::isnan(b)) throw Error(kMsgInvalidOp);
    if (b == 0) {
        if (a == 0) throw Error(kMsgInvalidOp);
        throw Error(kMsgDivByZero);
    }
    return a / b;
}

Ext checkedSqrt(Ext a) {
    if (std::isnan(a) || a < 0) throw Error(kMsgInvalidOp);
    return std::sqrt(a);
}

void throwNotStorable(Ext x) {
    if (std::isnan(x)) throw Error(kMsgInvalidOp);
    throw Error(kMsgOverflow);
}

} // namespace kw
