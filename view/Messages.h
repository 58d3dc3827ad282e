// The German texts of the pictures, in one place: what a preview says instead of a picture,
// the note over a picture that is being replaced, and why there is no 3D view on this
// display (each names the cause in the user's words).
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

inline std::string msgNo3D(std::string_view why) {
    return "Keine 3D-Ansicht: " + std::string(why);
}
inline std::string msgNo3DWithoutOpenGL() {
    return msgNo3D("auf dieser Anzeige lässt sich kein OpenGL einrichten "
                   "(Fernzugriff, Grafiktreiber oder Anzeige ohne OpenGL).");
}
// `api` "OpenGL" or "OpenGL ES", the version the driver offers and the one needed.
inline std::string msgNo3DOldDriver(std::string_view api, std::string_view offered, std::string_view needed) {
    return msgNo3D("der Grafiktreiber bietet " + std::string(api) + " " + std::string(offered) +
                   ", nötig ist " + std::string(needed) + ".");
}
inline std::string msgNo3DContextUnusable() {
    return msgNo3D("der OpenGL-Kontext lässt sich nicht verwenden.");
}
inline std::string msgNo3DContextMissing() {
    return msgNo3D("OpenGL-Kontext fehlt.");
}
inline std::string msgNo3DMissingFunction(std::string_view name) {
    return msgNo3D("dem Grafiktreiber fehlt " + std::string(name) + ".");
}
inline std::string msgNo3DShaders(std::string_view log) {
    return msgNo3D("die Shader lassen sich nicht übersetzen (" + std::string(log) + ").");
}

} // namespace kw
