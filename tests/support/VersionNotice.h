// What --version of both programs prints: the name and version line, then the notice of
// copyright, licence and warranty that GNU programs print, in the words of their German
// translation. Written out here rather than taken from the programs, so that a changed notice
// shows as a failure.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kwtest {

inline void expectVersionWithLicence(const std::string &out, const std::string &nameAndVersion) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_TRUE(out.ends_with("\n")) << out;
    ASSERT_EQ(lines.size(), 5U) << out;
    EXPECT_EQ(lines[0], nameAndVersion);
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(Copyright \(C\) 20\d\d(-20\d\d)? das Knotenwerk-Team)")))
        << lines[1];
    EXPECT_EQ(lines[2], "Lizenz GPLv3+: GNU GPL Version 3 oder höher <https://gnu.org/licenses/gpl.html>.");
    EXPECT_EQ(lines[3], "Dies ist freie Software: Sie können sie ändern und weitergeben.");
    EXPECT_EQ(lines[4], "Es gibt keinerlei Garantien, soweit wie es das Gesetz erlaubt.");
}

} // namespace kwtest
