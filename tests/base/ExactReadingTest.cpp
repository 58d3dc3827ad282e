// StrToFloatLocal rounds the decimal text once to the x87 extended type and then to double,
// like a correctly rounding strtold of the C library, but without any locale: the same
// bits on every system.
#include "base/Errors.h"
#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <cstdlib>
#include <locale.h>
#endif

namespace {

std::uint64_t bitsOf(double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Exact {
    const char *text;
    double value;
    friend void PrintTo(const Exact &c, std::ostream *os) { *os << c.text; }
};

// 1 + 2^-53 + 2^-64, and the same with a 1 about 1300 digits behind the point.
constexpr const char *kTie = "1.0000000000000001110765125711399292640635394491255283355712890625";
const std::string kTieAndMore = std::string(kTie) + std::string(1250, '0') + "1";

class ExactReading : public ::testing::TestWithParam<Exact> {};

TEST_P(ExactReading, GivesTheBitsOfTheExtendedRounding) {
    const Exact &c = GetParam();
    EXPECT_EQ(bitsOf(kw::StrToFloatLocal(c.text, '.')), bitsOf(c.value)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExactReading,
    ::testing::Values(
        // Just above a halfway point between two doubles, but within half a unit of the
        // extended type: the first rounding lands on the halfway point, the second goes to
        // even. A direct rounding to double would give the other neighbour.
        Exact{"1.9622058101063916124573438537481e+00", 0x1.f6531eb66d9a8p+0},
        Exact{"1.3377270482706867804623129813991e+00", 0x1.567547a34c162p+0},
        Exact{"1.9288951173862077803633496841941e+00", 0x1.edcc1206967cep+0},
        Exact{"0.1", 0x1.999999999999ap-4}, Exact{"7,5e0", 7.5}, Exact{"-0", -0.0},
        Exact{"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
        // Subnormal doubles and the rounding to zero below half the smallest.
        Exact{"1e-320", 0x0.00000000007e8p-1022}, Exact{"2.4703282292062328e-324", 0x0.0000000000001p-1022},
        Exact{"2.4703282292062327e-324", 0.0}, Exact{"-1e-400", -0.0},
        // Halfway between two extended values next to a double's halfway point: exactly
        // on it the ties go to even twice (1), a digit far behind it decides the other way.
        Exact{kTie, 1.0}, Exact{kTieAndMore.c_str(), 0x1.0000000000001p+0},
        Exact{"0.500000000000000055511151231257827021181583404541015625", 0.5}));

TEST(ExactReading, ValuesOfTheExtendedRangeAboveTheLargestDoubleOverflow) {
    // Rounds to DBL_MAX as a double, but the extended value is above it.
    for (const char *text : {"1.7976931348623158e308", "1.79769313486231580793e308", "1e309", "-1e400"})
        EXPECT_THROW(kw::StrToFloatLocal(text, '.'), kw::Error) << text;
    EXPECT_EQ(kw::StrToFloatLocal("1.7976931348623157e308", '.'), DBL_MAX);
}

#ifdef __GLIBC__
// Where the C library is at hand, it is the reference: random texts near and far from
// halfway points give the same bits as strtold in the "C" locale.
TEST(ExactReading, AgreesWithTheCLibrary) {
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    std::mt19937_64 rng(20261216);
    int compared = 0;
    for (int k = 0; k < 20000; ++k) {
        char buf[160];
        if (k % 2 == 0) {
            // Halfway points between neighbouring doubles, printed with 15 to 40 digits.
            double d = 0;
            const std::uint64_t b = rng() & 0x7FEFFFFFFFFFFFFFull;
            std::memcpy(&d, &b, sizeof d);
            const long double mid =
                static_cast<long double>(d) + (static_cast<long double>(std::nextafter(d, INFINITY)) - d) / 2;
            std::snprintf(buf, sizeof buf, "%.*Le", static_cast<int>(rng() % 26 + 15), mid);
        } else {
            const long double x = std::ldexp(static_cast<long double>(rng() | (std::uint64_t{1} << 63)),
                                             static_cast<int>(rng() % 2100) - 1214);
            std::snprintf(buf, sizeof buf, "%.*Le", static_cast<int>(rng() % 12 + 17), x);
        }
        const long double ref = strtold_l(buf, nullptr, c);
        if (std::isinf(ref) || std::fabs(ref) > static_cast<long double>(DBL_MAX)) {
            EXPECT_THROW(kw::StrToFloatLocal(buf, '.'), kw::Error) << buf;
            continue;
        }
        ASSERT_EQ(bitsOf(kw::StrToFloatLocal(buf, '.')), bitsOf(static_cast<double>(ref))) << buf;
        ++compared;
    }
    freelocale(c);
    EXPECT_GT(compared, 15000);
}

// The texts of a parameter file: up to 19 digits, a decimal comma or an exponent, from
// integers to 27 places behind the point, among them the largest and smallest of each kind.
TEST(ExactReading, ShortTextsAgreeWithTheCLibrary) {
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    std::mt19937_64 rng(20270103);
    std::vector<std::string> texts = {"18446744073709551615", "18446744073709551616", "9999999999999999999",
                                      "1e27",  "9999999999999999999e27", "1e-27", "9999999999999999999e-27",
                                      "0,1",   "0,3",  "1,75", "0,0000001", "7,5e-20", "123456789,123456789"};
    for (int k = 0; k < 30000; ++k) {
        const int digits = static_cast<int>(rng() % 19) + 1;
        std::string t;
        for (int i = 0; i < digits; ++i)
            t += static_cast<char>('0' + (i == 0 ? rng() % 9 + 1 : rng() % 10));
        if (k % 3 == 0) {
            const auto point = static_cast<std::size_t>(rng() % static_cast<unsigned>(digits + 1));
            const std::string comma = point == 0 ? "0," : ",";
            t = t.substr(0, point) + comma + t.substr(point);
        } else {
            t += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
        }
        texts.push_back(t);
    }
    for (const std::string &t : texts) {
        std::string dotted = t;
        for (char &ch : dotted)
            if (ch == ',') ch = '.';
        const long double ref = strtold_l(dotted.c_str(), nullptr, c);
        ASSERT_EQ(bitsOf(kw::StrToFloatLocal(t, ',')), bitsOf(static_cast<double>(ref))) << t;
    }
    freelocale(c);
}
#endif

struct WindowsCode {
    unsigned long code;
    const char *message;
    friend void PrintTo(const WindowsCode &c, std::ostream *os) { *os << "code " << c.code; }
};

class WindowsErrors : public ::testing::TestWithParam<WindowsCode> {};

TEST_P(WindowsErrors, SayTheSameAsTheErrorNumbers) {
    EXPECT_STREQ(kw::windowsIoError(GetParam().code).what(), GetParam().message) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsErrors,
                         ::testing::Values(WindowsCode{112, "Zu wenig Speicherplatz"}, // disk full
                                           WindowsCode{39, "Zu wenig Speicherplatz"},  // handle disk full
                                           WindowsCode{5, "Dateizugriff verweigert"},  // access denied
                                           WindowsCode{32, "Dateizugriff verweigert"}, // sharing violation
                                           WindowsCode{33, "Dateizugriff verweigert"}, // lock violation
                                           WindowsCode{19, "Dateizugriff verweigert"}, // write protect
                                           WindowsCode{2, "Datei nicht gefunden"},     // file not found
                                           WindowsCode{3, "Datei nicht gefunden"},     // path not found
                                           WindowsCode{123, "Ungültiger Dateiname"},   // invalid name
                                           WindowsCode{206, "Ungültiger Dateiname"},   // name too long
                                           WindowsCode{4, "Zu viele geöffnete Dateien"},
                                           WindowsCode{1117, "E/A-Fehler 1117"}));

TEST(WindowsErrors, CarryTheMatchingErrorNumber) {
    EXPECT_EQ(kw::windowsIoError(112).code(), kw::IoError(ENOSPC).code());
    EXPECT_EQ(kw::windowsIoError(32).code(), EACCES);
    EXPECT_EQ(kw::windowsIoError(3).code(), ENOENT);
}

} // namespace
