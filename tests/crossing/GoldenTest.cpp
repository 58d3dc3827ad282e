// Whole files of a few small crossings, compared byte for byte with files that were checked
// by eye against the documented examples.
//
// KW_WRITE_GOLDEN=1 rewrites the files from the current program instead of comparing. Only do
// that for an intended change of the output, and check every rewritten file by eye (and with
// the mesh tests) before committing it.
#include "crossing/GenerationRun.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kwtest::crlfLines;
using kwtest::readBytes;

struct GoldenCase {
    const char *file;
    kw::CrossingInputs in;
};

void PrintTo(const GoldenCase &c, std::ostream *os) {
    *os << c.file;
}

fs::path goldenPath(const char *file) {
    return fs::path(KW_TEST_DATA) / "golden" / file;
}

// Line number and both texts of the first line where the two documents part.
std::string firstDifference(const std::string &expected, const std::string &actual) {
    const auto e = crlfLines(expected);
    const auto a = crlfLines(actual);
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        const std::string el = i < e.size() ? e[i] : "<Dateiende>";
        const std::string al = i < a.size() ? a[i] : "<Dateiende>";
        if (el != al)
            return "first difference in line " + std::to_string(i + 1) + ":\n  expected: " + el +
                   "\n  actual:   " + al;
    }
    return "the lines agree; the line ends or the last line end differ";
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunWritesExactlyTheCheckedFile) {
    const GoldenCase &c = GetParam();
    kwtest::TempFolder dir;
    kw::CrossingInputs in = c.in;
    in.i3dFileName = (dir / "out.i3d").string();
    kw::RunLog log;
    ASSERT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
    const std::string actual = readBytes(dir / "out.i3d");

    const char *write = std::getenv("KW_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
        kwtest::writeBytes(goldenPath(c.file), actual);
        GTEST_SKIP() << "rewrote " << goldenPath(c.file);
    }
    ASSERT_TRUE(fs::exists(goldenPath(c.file))) << goldenPath(c.file);
    const std::string expected = readBytes(goldenPath(c.file));
    EXPECT_TRUE(actual == expected) << c.file << ": " << firstDifference(expected, actual);
}

bool haveXmllint() {
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

TEST_P(Golden, IsWellFormedXml) {
    if (!haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
    const fs::path path = goldenPath(GetParam().file);
    ASSERT_TRUE(fs::exists(path)) << path;
    const std::string command = "xmllint --noout '" + path.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

kw::CrossingInputs fourWithSubdivision() {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withSubdivision(in);
    return in;
}

kw::CrossingInputs fourWithTwoVergeSegments() {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    in.TransformGroups = false;
    return in;
}

kw::CrossingInputs straightWithVerge() {
    kw::CrossingInputs in = kwtest::threeBranches("180", "90");
    kwtest::withVerge(in, {{1, -30, 0.2}});
    return in;
}

INSTANTIATE_TEST_SUITE_P(Crossings, Golden,
                         ::testing::Values(GoldenCase{"three_branches_default.i3d", kwtest::startUp()},
                                           GoldenCase{"four_90_subdivision.i3d", fourWithSubdivision()},
                                           GoldenCase{"four_90_verge_two_segments_no_groups.i3d",
                                                      fourWithTwoVergeSegments()},
                                           GoldenCase{"straight_180_90_verge.i3d", straightWithVerge()}));

} // namespace
