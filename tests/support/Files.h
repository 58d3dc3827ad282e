// Scratch folders and whole-file reads and writes for tests that touch the file system.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kwtest {

namespace fs = std::filesystem;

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

inline std::vector<std::string> folderEntries(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

#ifdef _WIN32
// A path that also reads as the UTF-8 text the program takes for a file name, as a path does
// on POSIX systems (where its own string is that text).
class TextPath : public fs::path {
  public:
    using fs::path::path;
    TextPath(fs::path p) : fs::path(std::move(p)) {}
    operator std::string() const {
        const std::u8string s = u8string();
        return std::string(s.begin(), s.end());
    }
};
#else
using TextPath = fs::path;
#endif

// A fresh folder, removed with everything in it at the end of the test, also after a test
// took its write permission away.
class TempFolder {
  public:
    // `base` empty: the system's temporary folder.
    explicit TempFolder(const fs::path &base = {}) {
        static int counter = 0;
#ifdef _WIN32
        // Wine hands out the process ids of ended processes again at once, so the id does not
        // tell two test processes apart over time: the clock does, and the folder must be new.
        // (A folder of an earlier process with the same id would bring its files, a settings
        // file among them, into this test, or fail to go when one of them is read-only.)
        const fs::path parent = base.empty() ? fs::temp_directory_path() : base;
        fs::create_directories(parent);
        const auto stamp =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        do {
            path_ = parent / ("kw_test_" + std::to_string(::getpid()) + "_" +
                              std::to_string(stamp % 1000000007ull) + "_" + std::to_string(++counter));
        } while (!fs::create_directory(path_));
#else
        path_ = (base.empty() ? fs::temp_directory_path() : base) /
                ("kw_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
#endif
    }
    ~TempFolder() {
        std::error_code ec;
#ifdef _WIN32
        // A read-only file cannot be removed on Windows: make everything writable first.
        for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        ec.clear();
#endif
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const TextPath &path() const {
        return path_;
    }
    fs::path operator/(const std::string &name) const {
        return path_ / name;
    }
    std::string file(const std::string &name) const {
        return TextPath(path_ / name);
    }

  private:
    TextPath path_;
};

} // namespace kwtest
