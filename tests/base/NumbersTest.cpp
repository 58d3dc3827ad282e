// Number writing and reading: the rules that decide whether two runs agree byte for byte
// with what users have come to expect in their files and reports.
#include "base/Numbers.h"
#include "base/Errors.h"

#include "tests/support/Errors.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using kwtest::errorOf;

// One row of the table that feeds FormatFixedTest. The literal for x becomes the nearest double
// before any rounding takes place, so a row tests that binary value and not the decimal text typed
// here. The expected text is compared character for character, trailing zeros and sign included.
struct FixedCase {
    double x;
    int decimals;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FixedCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const FixedCase &c, std::ostream *os) {
    *os << c.x << " @" << c.decimals << " -> " << c.expected;
}

// Empty on purpose: it only ties the parameter type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P share.
class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, WritesTheRoundedValue) {
    const FixedCase &c = GetParam();
    EXPECT_EQ(kw::FormatFixed(c.x, c.decimals), c.expected);
}

// A worked tie: 0.03125 is exactly 1/32, so at four decimals it is 312.5 units and goes up to 313,
// where rounding to even would give 312. No such tie exists for 0.005: its double lies slightly
// above, hence 0.01. 4503599627370495.5 lies just below 2^52, where neighbouring doubles are still
// 0.5 apart, so its half is real and must be written.
INSTANTIATE_TEST_SUITE_P(
    DocumentedValues, FormatFixedTest,
    ::testing::Values(
        // A tie in binary rounds away from zero, not to even as printf would.
        FixedCase{0.03125, 4, "0.0313"}, FixedCase{-0.03125, 4, "-0.0313"}, FixedCase{0.09375, 4, "0.0938"},
        FixedCase{1.03125, 4, "1.0313"}, FixedCase{0.125, 2, "0.13"}, FixedCase{-0.125, 2, "-0.13"},
        FixedCase{0.375, 2, "0.38"}, FixedCase{2.5, 4, "2.5000"}, FixedCase{-12.34567, 4, "-12.3457"},
        // The exact binary value decides, not the decimal text that produced it:
        // 2.675 is 2.67499999..., 1.00005 is 1.0000500000000001..., 0.00015 is 0.000149999...
        FixedCase{2.675, 2, "2.67"}, FixedCase{0.015, 2, "0.01"}, FixedCase{0.005, 2, "0.01"},
        FixedCase{1.00005, 4, "1.0001"}, FixedCase{0.00015, 4, "0.0001"}, FixedCase{0.00025, 4, "0.0003"},
        // Rounding to zero drops the sign; rounding away from zero keeps it.
        FixedCase{-0.00001, 4, "0.0000"}, FixedCase{-0.0, 4, "0.0000"}, FixedCase{-0.0, 2, "0.00"},
        FixedCase{-0.000015, 4, "0.0000"}, FixedCase{-0.00005, 4, "-0.0001"}, FixedCase{-0.004, 2, "0.00"},
        FixedCase{0.0, 4, "0.0000"}, FixedCase{120.0, 2, "120.00"},
        FixedCase{3.7527767497325675, 4, "3.7528"}, FixedCase{-3.2500000000000004, 4, "-3.2500"},
        FixedCase{0.99995, 4, "1.0000"}, FixedCase{-9.99995, 4, "-10.0000"},
        // Large values: every integer digit, no grouping, no exponent.
        FixedCase{123456789.98765, 4, "123456789.9877"}, FixedCase{-123456789.98765, 4, "-123456789.9877"},
        FixedCase{1e15, 4, "1000000000000000.0000"},
        FixedCase{4503599627370495.5, 4, "4503599627370495.5000"},
        FixedCase{9007199254740994.0, 4, "9007199254740994.0000"},
        FixedCase{-1e20, 4, "-100000000000000000000.0000"}, FixedCase{1e22, 2, "10000000000000000000000.00"},
        // Other numbers of decimals follow the same rule.
        FixedCase{2.5, 0, "3"}, FixedCase{-2.5, 0, "-3"}, FixedCase{-0.4, 0, "0"},
        FixedCase{0.0005, 3, "0.001"}, FixedCase{1.0005, 3, "1.000"}, FixedCase{0.03125, 6, "0.031250"},
        FixedCase{-1e-5, 6, "-0.000010"}, FixedCase{1.5, 1, "1.5"}, FixedCase{0.25, 1, "0.3"},
        FixedCase{-0.25, 1, "-0.3"}));

TEST(FormatFixedTo, WritesTheSameTextWithoutAllocating) {
    // The spare characters keep the position after the text readable even for the longest result,
    // as the check on *end below needs.
    char buf[kw::kFixedMaxChars + 8];
    // The values run from the smallest denormal, -4.9e-324, which rounds to zero, up to 1e300 with
    // its 301 integer digits.
    for (double x : {0.03125, -12.34567, -0.00001, 1e300, -4.9e-324, 123456789.98765}) {
        for (int d : {0, 2, 4, 7, kw::kFixedMaxDecimals}) {
            // Refilled before each call. Otherwise the remains of a longer text from the previous
            // round would stand where the check expects an untouched '#'.
            std::memset(buf, '#', sizeof buf);
            const char *end = kw::FormatFixedTo(buf, x, d);
            // The length comes from the returned pointer alone, as no terminating zero is written.
            // The cast gives both arguments the same type, which the iterator constructor of
            // std::string requires.
            EXPECT_EQ(std::string(static_cast<const char *>(buf), end), kw::FormatFixed(x, d))
                << x << " @" << d;
            // A terminating zero would fail here too: the end pointer is one past the last
            // character, and that place stays as it was.
            EXPECT_EQ(*end, '#') << "writes nothing past the end it returns";
        }
    }
    // The longest text fits the room the header promises.
    const char *end = kw::FormatFixedTo(buf, -1.7976931348623157e308, kw::kFixedMaxDecimals);
    // The lowest double takes a sign, 309 integer digits, a point and kFixedMaxDecimals digits.
    // That sum has to be exactly one less than kFixedMaxChars, so a change to either constant must
    // keep the two in step.
    EXPECT_EQ(end - buf, kw::kFixedMaxChars - 1);
}

// Here sep is the character expected in place of the decimal point. It must not appear when no
// digits follow it, so 100.0 with ',' gives "100".
struct GeneralCase {
    double x;
    char sep;
    const char *expected;
};

void PrintTo(const GeneralCase &c, std::ostream *os) {
    *os << c.x << " '" << c.sep << "' -> " << c.expected;
}

class FormatGeneralTest : public ::testing::TestWithParam<GeneralCase> {};

// Fifteen digits hide the noise of binary arithmetic: 0.1 + 0.2 is 0.30000000000000004, which
// rounds to 0.300000000000000 and, with its zeros dropped, to 0.3.
TEST_P(FormatGeneralTest, WritesFifteenSignificantDigits) {
    const GeneralCase &c = GetParam();
    EXPECT_EQ(kw::FormatGeneral(c.x, c.sep), c.expected);
}

// The upper limit lies where the fifteen digits run out: 999999999999999 uses all of them and
// stays in fixed notation, while 1e15 would need a sixteenth. The exponent has neither a plus sign
// nor padding, so it is 1E15 and 1E-5 where printf would write 1E+15 and 1E-05.
INSTANTIATE_TEST_SUITE_P(
    DocumentedValues, FormatGeneralTest,
    ::testing::Values(GeneralCase{1.0 / 7.0, '.', "0.142857142857143"},
                      GeneralCase{1.0 / 7.0, ',', "0,142857142857143"},
                      GeneralCase{2.0 / 3.0, ',', "0,666666666666667"}, GeneralCase{0.1 + 0.2, ',', "0,3"},
                      // Fixed notation from 0.0001 up to below 1E15, exponent notation outside.
                      GeneralCase{0.0001, ',', "0,0001"}, GeneralCase{0.00012345, '.', "0.00012345"},
                      GeneralCase{1e-5, ',', "1E-5"}, GeneralCase{-1.25e-7, ',', "-1,25E-7"},
                      GeneralCase{999999999999999.0, '.', "999999999999999"}, GeneralCase{1e15, '.', "1E15"},
                      GeneralCase{1.5e20, ',', "1,5E20"}, GeneralCase{1e100, '.', "1E100"},
                      // Trailing zeros and a separator without digits after it are dropped.
                      GeneralCase{0.2, ',', "0,2"}, GeneralCase{0.2, '.', "0.2"},
                      GeneralCase{2.5, ',', "2,5"}, GeneralCase{100.0, ',', "100"},
                      GeneralCase{120.0, '.', "120"}, GeneralCase{123456.7, ',', "123456,7"},
                      GeneralCase{-15.0, ',', "-15"}, GeneralCase{-0.5, ',', "-0,5"},
                      GeneralCase{-30.0, '.', "-30"}, GeneralCase{0.0, ',', "0"},
                      GeneralCase{-0.0, ',', "0"}));

struct ReadCase {
    const char *text;
    double expected;
};

void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << '"' << c.text << "\" -> " << c.expected;
}

class StrToFloatLocalReads : public ::testing::TestWithParam<ReadCase> {};

// Every text reads the same whichever separator the user's settings have.
TEST_P(StrToFloatLocalReads, WithEitherDecimalSeparator) {
    // The comparison is exact, so the reader must deliver the double nearest to the text. Scaling
    // step by step would not do: 1.5 * 0.1 gives 0.15000000000000002, while "1,5e-1" has to equal
    // 0.15.
    const ReadCase &c = GetParam();
    EXPECT_EQ(kw::StrToFloatLocal(c.text, '.'), c.expected) << "separator '.'";
    EXPECT_EQ(kw::StrToFloatLocal(c.text, ','), c.expected) << "separator ','";
}

// The lenient cases are deliberate: spaces around the number are ignored, digits may be absent on
// one side of the separator, and an exponent without digits counts as none, so "1e-" reads as 1.
INSTANTIATE_TEST_SUITE_P(DocumentedTexts, StrToFloatLocalReads,
                         ::testing::Values(ReadCase{"0,2", 0.2}, ReadCase{"0.2", 0.2}, ReadCase{" 7 ", 7.0},
                                           ReadCase{"   7", 7.0}, ReadCase{"1e2", 100.0},
                                           ReadCase{"1E2", 100.0}, ReadCase{"-30", -30.0},
                                           ReadCase{"+5", 5.0}, ReadCase{"5.", 5.0}, ReadCase{".5", 0.5},
                                           ReadCase{",5", 0.5}, ReadCase{"1,5e-1", 0.15},
                                           ReadCase{"2.5E+1", 25.0}, ReadCase{"1e", 1.0},
                                           ReadCase{"1e-", 1.0}, ReadCase{"22,5", 22.5}, ReadCase{"0", 0.0}));

// A lone separator holds no digit and still reads as zero, whereas the empty text is listed among
// the rejected ones.
TEST(StrToFloatLocal, TheDecimalSeparatorAloneReadsAsZero) {
    EXPECT_EQ(kw::StrToFloatLocal(".", '.'), 0.0);
    EXPECT_EQ(kw::StrToFloatLocal(",", ','), 0.0);
    // The other character alone becomes the separator by the replacement.
    EXPECT_EQ(kw::StrToFloatLocal(",", '.'), 0.0);
    EXPECT_EQ(kw::StrToFloatLocal(".", ','), 0.0);
}

// The field named differs from text just where the replacement changed something: "1.000,5" is
// reported as "1.000.5" with '.' and as "1,000,5" with ','.
struct BadTextCase {
    const char *text;
    char sep;
    const char *named; // the text as last tried
};

void PrintTo(const BadTextCase &c, std::ostream *os) {
    *os << '"' << c.text << "\" '" << c.sep << "'";
}

class StrToFloatLocalRejects : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(StrToFloatLocalRejects, NamingTheTextAfterTheReplacement) {
    const BadTextCase &c = GetParam();
    // The lambda drops the result, as only the message of the error counts. The first piece is a
    // std::string because two plain literals cannot be joined with +.
    EXPECT_EQ(errorOf([&] { kw::StrToFloatLocal(c.text, c.sep); }),
              std::string("'") + c.named + "' ist kein gültiger Gleitkommawert");
}

// These mark the limits of the leniency: spaces are accepted around a number but not inside it, a
// tab does not count as a space, and the exponent must be whole.
INSTANTIATE_TEST_SUITE_P(DocumentedTexts, StrToFloatLocalRejects,
                         ::testing::Values(BadTextCase{"1.000,5", '.', "1.000.5"},
                                           BadTextCase{"1.000,5", ',', "1,000,5"}, BadTextCase{"", '.', ""},
                                           BadTextCase{"", ',', ""}, BadTextCase{"   ", '.', "   "},
                                           BadTextCase{"abc", ',', "abc"}, BadTextCase{"1 2", '.', "1 2"},
                                           BadTextCase{"\t7", '.', "\t7"}, BadTextCase{"7 m", ',', "7 m"},
                                           BadTextCase{"e2", '.', "e2"}, BadTextCase{"-", ',', "-"},
                                           BadTextCase{"+-1", '.', "+-1"}, BadTextCase{"1e2.5", '.', "1e2.5"},
                                           BadTextCase{"1e2,5", '.', "1e2.5"}));

// Texts with a comma go through the replacement when the separator is '.', and must still end as
// an overflow rather than as an unreadable number. 1,8e308 lies just above the largest double,
// about 1.797e308, and 1.7e308 just below it.
TEST(StrToFloatLocal, ANumberBeyondTheRangeOfADoubleIsAnOverflow) {
    for (const char *text : {"1e400", "-1e309", "1,8e308"}) {
        EXPECT_EQ(errorOf([&] { kw::StrToFloatLocal(text, '.'); }), kw::kMsgOverflow) << text;
        EXPECT_EQ(errorOf([&] { kw::StrToFloatLocal(text, ','); }), kw::kMsgOverflow) << text;
    }
    EXPECT_EQ(kw::StrToFloatLocal("1.7e308", '.'), 1.7e308);
}

TEST(CheckedArithmetic, FaultsBecomeErrorsWithTheirMessages) {
    EXPECT_EQ(errorOf([] { kw::checkedDiv(1, 0); }), kw::kMsgDivByZero);
    EXPECT_EQ(errorOf([] { kw::checkedDiv(-2, 0); }), kw::kMsgDivByZero);
    // Zero by zero has no defined quotient, so it counts as an invalid operation and not as a
    // division by zero.
    EXPECT_EQ(errorOf([] { kw::checkedDiv(0, 0); }), kw::kMsgInvalidOp);
    EXPECT_EQ(errorOf([] { kw::checkedSqrt(-1); }), kw::kMsgInvalidOp);
    // Where long double has a wider range than double, 1e309L is still finite, and the overflow
    // arises only on narrowing it to a double.
    EXPECT_EQ(errorOf([] { kw::store(1e309L); }), kw::kMsgOverflow);
    EXPECT_EQ(errorOf([] { kw::store(-1e400L); }), kw::kMsgOverflow);
    EXPECT_EQ(errorOf([] { kw::store(std::numeric_limits<long double>::quiet_NaN()); }), kw::kMsgInvalidOp);
    EXPECT_EQ(kw::checkedDiv(1, 4), 0.25L);
    // The limit is inclusive: the largest double itself passes through unchanged.
    EXPECT_EQ(kw::store(static_cast<long double>(DBL_MAX)), DBL_MAX);
}

TEST(Pi, IsTheDoubleNearestToFourTimesArctanOne) {
    EXPECT_EQ(kw::piValue(), 3.141592653589793);
    // The arctangent is taken in long double and rounded to double once, at the end.
    EXPECT_EQ(kw::piValue(), static_cast<double>(4 * std::atan(1.0L)));
}

} // namespace
