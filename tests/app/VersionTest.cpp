// The Info box names the project version in its own spelling: major, a point, then minor and
// patch run together, and the release date.
#include "app/Version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Version, InfoLineIsTheProjectVersion) {
    const std::string major = std::to_string(kw::kProjectVersionMajor);
    const std::string minor = std::to_string(kw::kProjectVersionMinor);
    const std::string patch = std::to_string(kw::kProjectVersionPatch);
    EXPECT_EQ(std::string(kw::kInfoVersion),
              "Version " + major + "." + minor + patch + " (" + std::string(kw::kReleaseDate) + ")");
    EXPECT_EQ(std::string(kw::kProjectVersion), major + "." + minor + "." + patch);
}

} // namespace
