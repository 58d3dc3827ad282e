// The Info box names the project version in its own spelling; the build refuses a line that
// does not (static_assert in app/Version.h). These cases show that the check tells them apart.
#include "app/Version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct InfoCase {
    const char *line;
    int major, minor, patch;
    const char *date;
    bool names;
};

const InfoCase kInfoCases[] = {
    {"Version 1.02 (2014-06-15)", 1, 0, 2, "2014-06-15", true},
    {"Version 2.13 (2030-01-31)", 2, 1, 3, "2030-01-31", true},
    {"Version 1.012 (2014-06-15)", 1, 0, 12, "2014-06-15", true},
    {"Version 1.03 (2014-06-15)", 1, 0, 2, "2014-06-15", false},
    {"Version 1.0.2 (2014-06-15)", 1, 0, 2, "2014-06-15", false},
    {"Version 1.02 (2014-06-16)", 1, 0, 2, "2014-06-15", false},
    {"Version 1.02", 1, 0, 2, "2014-06-15", false},
    {"Version 1.02 (2014-06-15) ", 1, 0, 2, "2014-06-15", false},
    {"Version 11.02 (2014-06-15)", 1, 0, 2, "2014-06-15", false},
};

TEST(Version, InfoLineNamesExactlyItsVersionAndDate) {
    for (const InfoCase &c : kInfoCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(kw::infoVersionNames(c.line, c.major, c.minor, c.patch, c.date), c.names);
    }
}

TEST(Version, InfoLineIsTheProjectVersion) {
    EXPECT_TRUE(kw::infoVersionNames(kw::kInfoVersion, kw::kProjectVersionMajor, kw::kProjectVersionMinor,
                                     kw::kProjectVersionPatch, kw::kReleaseDate));
    EXPECT_EQ(std::string(kw::kProjectVersion), std::to_string(kw::kProjectVersionMajor) + "." +
                                                    std::to_string(kw::kProjectVersionMinor) + "." +
                                                    std::to_string(kw::kProjectVersionPatch));
}

} // namespace
