// Helpers shared by the crossing tests: the crossings the documented examples talk about,
// temporary folders and whole-file reads.
#pragma once

#include "crossing/CrossingParameters.h"
#include "crossing/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kwtest {

namespace fs = std::filesystem;

// The window's start-up state: three branches of 120 degrees, radii 3, width 7, step 15.
inline kw::CrossingInputs startUp() {
    return kw::CrossingInputs{};
}

// Three branches with the two entered angles; the closing angle is the remainder.
inline kw::CrossingInputs threeBranches(std::string w2, std::string w3) {
    kw::CrossingInputs in;
    in.Winkel[2] = std::move(w2);
    in.Winkel[3] = std::move(w3);
    return in;
}

// Four branches of 90 degrees, radii 3, width 7, step 15.
inline kw::CrossingInputs fourBranches90() {
    kw::CrossingInputs in;
    in.enabled[4] = true;
    in.enabled[5] = false;
    in.Winkel[2] = in.Winkel[3] = in.Winkel[4] = "90";
    return in;
}

// Six branches of 60 degrees.
inline kw::CrossingInputs sixBranches60() {
    kw::CrossingInputs in;
    in.enabled[4] = in.enabled[5] = in.enabled[6] = true;
    for (int j = 2; j <= 6; ++j)
        in.Winkel[static_cast<std::size_t>(j)] = "60";
    return in;
}

// Verge on with the segments given as (Breite, Winkel, Ende).
inline void withVerge(kw::CrossingInputs &in, std::vector<kw::Randsegment> segments) {
    in.RandEnabled = true;
    in.nSegments = static_cast<int>(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k)
        in.segmente[k + 1] = segments[k];
}

inline void withSubdivision(kw::CrossingInputs &in) {
    in.SubDiv = true;
    in.SubBreite = "1";
    in.SubTex = "0,2";
}

// The message of the kw::Error that `f` throws, or a marker when it throws none.
template <class F> std::string errorOf(F &&f) {
    try {
        f();
    } catch (const kw::Error &e) {
        return e.what();
    }
    return "<kein Fehler>";
}

inline std::string readBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeBytes(const fs::path &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Splits at CRLF; a missing final CRLF leaves the rest as the last entry.
inline std::vector<std::string> crlfLines(std::string_view doc) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < doc.size()) {
        const auto end = doc.find("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(doc.substr(pos));
            break;
        }
        lines.emplace_back(doc.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

inline std::vector<std::string> folderEntries(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("kw_crossing_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

  private:
    fs::path path_;
};

} // namespace kwtest
