// Helpers shared by the crossing tests: the crossings the documented examples talk about,
// temporary folders and whole-file reads.
#pragma once

#include "base/Errors.h"
#include "tests/support/Crossings.h"
#include "tests/support/Files.h"
#include "tests/support/StartupReport.h"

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

// The message of the kw::Error that `f` throws, or a marker when it throws none.
template <class F> std::string errorOf(F &&f) {
    try {
        f();
    } catch (const kw::Error &e) {
        return e.what();
    }
    return "<kein Fehler>";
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

} // namespace kwtest
