// Small pieces for writers that form numbers and lines straight into a buffer, without
// allocation per number.
#pragma once

#include <cstring>
#include <string_view>

namespace kw {

// "00" to "99": two decimal digits per lookup.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Copies `text` to `out`; returns the end of the copy.
inline char *put(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace kw
