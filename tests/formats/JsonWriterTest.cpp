// The JSON text of the glTF writer: escaping, commas, and numbers that read back exactly.
#include "formats/JsonWriter.h"
#include "tests/support/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

struct FloatCase {
    float x;
    const char *text;
    friend void PrintTo(const FloatCase &c, std::ostream *os) { *os << c.text; }
};

class FloatText : public ::testing::TestWithParam<FloatCase> {};

// The string is built from the buffer and the returned value, so the text needs no terminating
// zero.
TEST_P(FloatText, ShortestWithAPointAlways) {
    char buf[kw::kFloatTextMax];
    EXPECT_EQ(std::string(buf, kw::floatText(buf, GetParam().x)), GetParam().text);
}

// Edge cases: whole numbers keep ".0", minus zero loses its sign, and 1e-7 is written out in full
// instead of with an exponent. 0.70710677 needs all eight digits to give the same float again.
INSTANTIATE_TEST_SUITE_P(Values, FloatText,
                         ::testing::Values(FloatCase{1.0f, "1.0"}, FloatCase{0.0f, "0.0"},
                                           FloatCase{-0.0f, "0.0"}, FloatCase{-3.7528f, "-3.7528"},
                                           FloatCase{0.1f, "0.1"}, FloatCase{1e-7f, "0.0000001"},
                                           FloatCase{120.0f, "120.0"}, FloatCase{0.70710677f, "0.70710677"},
                                           FloatCase{16777216.0f, "16777216.0"}));

// The fixed seed repeats the same values on every run, so a failure can be reproduced. Scaling by
// powers of two from -30 to 30 spreads them from tiny fractions to about 5e11, and the comparison
// is exact, without a tolerance.
TEST(FloatText, EveryTextReadsBackAsTheSameFloatInAnyLocale) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    char buf[kw::kFloatTextMax];
    for (int i = 0; i < 20000; ++i) {
        const float x = std::ldexp(coordinate(rng), exponent(rng));
        const std::string text(buf, kw::floatText(buf, x));
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        ASSERT_EQ(text.find_first_of("eE,"), std::string::npos) << text;
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), x) << text;
    }
}

TEST(JsonWriter, NestingCommasAndEscapesReadBack) {
    kw::JsonWriter j;
    j.beginObject().key("name").value("a\"b\\c\n\x01 ä").key("list").beginArray();
    j.value(1).value(2.5f).beginObject().endObject().beginArray().endArray().value(true).value(false);
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, so a cut to a 32-bit
    // integer would write 0.
    j.endArray().key("n").value(std::size_t{4294967296}).endObject();
    EXPECT_EQ(
        j.text(),
        "{\"name\":\"a\\\"b\\\\c\\u000a\\u0001 ä\",\"list\":[1,2.5,{},[],true,false],\"n\":4294967296}");

    // Reading the text back checks its meaning and not just its spelling. The size is asserted
    // before the elements are indexed.
    const kwtest::Json back = kwtest::JsonReader::parse(j.text());
    EXPECT_EQ(back["name"].text, "a\"b\\c\n\x01 ä");
    ASSERT_EQ(back["list"].size(), 6u);
    EXPECT_EQ(back["list"][1].number, 2.5);
    EXPECT_TRUE(back["list"][4].flag);
    EXPECT_FALSE(back["list"][5].flag);
    EXPECT_EQ(back["n"].number, 4294967296.0);
}

} // namespace
