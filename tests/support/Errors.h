// The message an operation fails with, for tests that compare it with the German text.
#pragma once

#include "base/Errors.h"

#include <string>

namespace kwtest {

// The message of the kw::Error that `f` throws, or a marker when it throws none.
template <class F> std::string errorOf(F &&f) {
    try {
        f();
    } catch (const kw::Error &e) {
        return e.what();
    }
    return "<kein Fehler>";
}

} // namespace kwtest
