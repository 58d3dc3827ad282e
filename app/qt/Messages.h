// The German texts of the Qt window that the layers below do not know: why there is no 3D
// view on this display. Each names the cause in the user's words.
#pragma once

#include <QString>

namespace kw {

inline QString msgNo3D(const QString &why) {
    return QStringLiteral("Keine 3D-Ansicht: ") + why;
}
inline QString msgNo3DWithoutOpenGL() {
    return msgNo3D(QStringLiteral("auf dieser Anzeige lässt sich kein OpenGL einrichten "
                                  "(Fernzugriff, Grafiktreiber oder Anzeige ohne OpenGL)."));
}
// `api` "OpenGL" or "OpenGL ES", the version the driver offers and the one needed.
inline QString msgNo3DOldDriver(const QString &api, const QString &offered, const QString &needed) {
    return msgNo3D(QStringLiteral("der Grafiktreiber bietet %1 %2, nötig ist %3.").arg(api, offered, needed));
}
inline QString msgNo3DContextUnusable() {
    return msgNo3D(QStringLiteral("der OpenGL-Kontext lässt sich nicht verwenden."));
}
inline QString msgNo3DContextMissing() {
    return msgNo3D(QStringLiteral("OpenGL-Kontext fehlt."));
}
inline QString msgNo3DMissingFunction(const QString &name) {
    return msgNo3D(QStringLiteral("dem Grafiktreiber fehlt %1.").arg(name));
}
inline QString msgNo3DShaders(const QString &log) {
    return msgNo3D(QStringLiteral("die Shader lassen sich nicht übersetzen (%1).").arg(log));
}

} // namespace kw
