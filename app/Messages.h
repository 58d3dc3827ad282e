// The German messages of the window's logic, in one place (the names of its number boxes,
// which messages put in front of a reading error, are FieldNames). Each is shown without a
// final full stop, which the error box adds.
#pragma once

#include "persist/Messages.h"

#include <string>

namespace kw {

// A parameter file chosen for loading that cannot be read.
inline std::string msgCannotRead(const std::string &path) {
    return "Aus " + path + " kann nicht gelesen werden";
}

// Asked when the settings could not be written as the window closes.
inline constexpr const char *kQuestionCloseAnyway =
    "Die Einstellungen konnten nicht gespeichert werden. Knotenwerk trotzdem beenden?";

} // namespace kw
