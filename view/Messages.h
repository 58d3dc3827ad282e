// The German texts of the pictures, in one place: what a preview says instead of a picture,
// and the note over a picture that is being replaced.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// Inputs that do not give a picture: a text that is no number (named with its box where the
// window knows it), or numbers the arithmetic cannot take.
inline std::string msgInputsUnreadable(std::string_view why) {
    return "Eingaben nicht lesbar: " + std::string(why);
}
inline std::string msgInputsNotComputable(std::string_view why) {
    return "Eingaben nicht berechenbar: " + std::string(why);
}

// Over the last picture while a newer one is computed.
inline constexpr const char *kMsgComputing = "berechne …";

// What the top view says of itself in its tooltip: what the mouse does there (UTF-8).
inline constexpr const char *kPreviewToolTip = "Draufsicht der Kreuzung\n"
                                               "Mausrad: vergrößern und verkleinern\n"
                                               "Ziehen mit der Maus: verschieben\n"
                                               "Doppelklick: ganze Kreuzung einpassen";

} // namespace kw
