/*
 * Builds and recognises temporary file names. temporaryStem and temporarySuffix supply the outer
 * parts for temporaryName, and temporaryOwner takes the result apart again, so a change to the
 * format must be made on both sides.
 */
#include "base/TemporaryNames.h"

#include <charconv>

namespace kw {

namespace {

constexpr std::string_view kMark = "knotenwerk-";
constexpr std::size_t kSuffixLength = 6;

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string temporaryStem(std::string_view name, std::size_t longestRepeated) {
    // Writing and searching must use the same limit, or the stems differ and temporaryOwner finds
    // nothing.
    if (name.size() > longestRepeated) return ".";
    std::string stem = ".";
    stem += name;
    stem += '.';
    return stem;
}

std::string temporaryName(std::string_view stem, unsigned long pid, std::string_view suffix) {
    std::string name(stem);
    name += kMark;
    name += std::to_string(pid);
    name += '-';
    name += suffix;
    return name;
}

std::optional<unsigned long> temporaryOwner(std::string_view entry, std::string_view stem) {
    if (!entry.starts_with(stem)) return std::nullopt;
    entry.remove_prefix(stem.size());
    if (!entry.starts_with(kMark)) return std::nullopt;
    entry.remove_prefix(kMark.size());
    const std::size_t dash = entry.find('-');
    // The first dash ends the process id, so an id must stand before it and exactly the suffix
    // after it.
    if (dash == std::string_view::npos || dash == 0 || entry.size() - dash - 1 != kSuffixLength)
        return std::nullopt;
    for (std::size_t i = dash + 1; i < entry.size(); ++i)
        if (!isLetterOrDigit(entry[i])) return std::nullopt;
    unsigned long pid = 0;
    const char *end = entry.data() + dash;
    const auto [ptr, ec] = std::from_chars(entry.data(), end, pid);
    // Overflow, stray characters and leading zeros are refused, as to_string writes none of them:
    // with stem ".a." the entry ".a.knotenwerk-4711-abc123" gives 4711, with "04711" nothing.
    if (ec != std::errc() || ptr != end || entry[0] == '0') return std::nullopt;
    return pid;
}

std::string temporarySuffix(unsigned long long x) {
    // The mixing spreads the seed's bits before the low digits in base 62 are taken. It is
    // deterministic: equal seeds give equal suffixes, and seed 0 gives "aaaaaa".
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s(kSuffixLength, 'x');
    for (char &c : s) {
        c = kAlphabet[x % 62];
        x /= 62;
    }
    return s;
}

} // namespace kw
