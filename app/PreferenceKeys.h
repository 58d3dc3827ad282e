// Where the smallest arc step is kept: the same key in the settings file and in a parameter
// file, so that either file can be read for it.
#pragma once

namespace kw {

inline constexpr const char *kPreferences = "Preferences";
inline constexpr const char *kMinWinkelKey = "minWinkel";

} // namespace kw
