// The names of the temporary files a replacement writes beside its target, the same on every
// system: ".<name>.knotenwerk-<pid>-<six letters or digits>" (".knotenwerk-<pid>-..." for a name
// too long to repeat). The program's tag and the id of the process that made the file are the
// mark that no file of the user carries by chance, and say whose file it is: a stale one is
// removed only once that process is gone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

// What stands before the mark for a target named `name`; names longer than `longestRepeated`
// are not repeated.
std::string temporaryStem(std::string_view name, std::size_t longestRepeated);

// The temporary file's name: the stem, the mark with `pid`, and `suffix`.
std::string temporaryName(std::string_view stem, unsigned long pid, std::string_view suffix);

// The id of the process that made `entry` when it is a temporary file's name of `stem`.
std::optional<unsigned long> temporaryOwner(std::string_view entry, std::string_view stem);

// Six letters or digits from `seed`, as mkstemp would choose them.
std::string temporarySuffix(unsigned long long seed);

// The name of the lock file beside a set of outputs, which runs replacing files in the same
// folder take in turn so that their sets of files never mix.
inline constexpr const char *kOutputLockName = ".knotenwerk-lock";

} // namespace kw
