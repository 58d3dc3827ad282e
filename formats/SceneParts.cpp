#include "formats/SceneParts.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "formats/FileFormat.h"

#include <cmath>

namespace kw {

std::string materialName(const std::string &texture) {
    std::string name = texture;
    for (char &c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') c = '_';
    return name.empty() ? std::string("_") : name;
}

std::vector<MeshPart> meshParts(const I3dScene &scene, const Mesh &mesh) {
    std::vector<MeshPart> parts;
    for (std::size_t i = 0; i < mesh.subsets.size() && i < (scene.withVerge ? 2u : 1u); ++i) {
        if (mesh.subsets[i].numIndices < 3) continue;
        const std::string &texture = i == 0 ? scene.roadTexture : scene.vergeTexture;
        parts.push_back({materialName(texture), texture, mesh.subsets[i]});
    }
    if (parts.size() == 2 && parts[1].material == parts[0].material && parts[1].texture != parts[0].texture)
        parts[1].material += "_2";
    return parts;
}

namespace {

bool fitsFloat(long double x) {
    return std::isfinite(x) && !std::isinf(static_cast<float>(x));
}

[[noreturn]] void overflow(long double x, const std::string &what, const char *formatName) {
    const std::string value =
        std::isfinite(x) ? FormatGeneral(static_cast<double>(x), '.') : std::string("kein endlicher Wert");
    throw Error(std::string(kMsgOverflow) + ": " + value + " (" + what +
                ") passt nicht in die 32-Bit-Zahlen einer " + formatName + "-Datei");
}

} // namespace

void requireFloatRange(const Mesh &mesh, bool withEnds, const char *formatName) {
    static const char *const kVertexValue[] = {"x",         "y",         "z",        "Normale x",
                                               "Normale y", "Normale z", "Textur u", "Textur v"};
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex &v = mesh.vertices[i];
        const double values[] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
        for (int k = 0; k < 8; ++k)
            // glTF's v is 1 - v: one more than the largest float does not fit either.
            if (!fitsFloat(values[k]) || (k == 7 && !fitsFloat(1 - static_cast<long double>(values[k]))))
                overflow(values[k], std::string(kVertexValue[k]) + " von Punkt " + std::to_string(i),
                         formatName);
    }
    if (!withEnds) return;
    for (std::size_t i = 0; i < mesh.ends.size(); ++i) {
        const BranchEnd &e = mesh.ends[i];
        const double t[] = {e.tx, e.ty, e.tz};
        for (int k = 0; k < 3; ++k)
            if (!fitsFloat(t[k]))
                overflow(t[k],
                         std::string("Translation ") + "xyz"[k] + " von Abzweigende " + std::to_string(i + 1),
                         formatName);
    }
}

std::string generatorStamp(const I3dScene &scene) {
    return scene.programVersion.empty() ? scene.program : scene.program + " " + scene.programVersion;
}

bool isGltfImage(const std::string &texture) {
    std::string ext;
    const std::string_view name = bareName(texture);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        for (const char c : name.substr(dot + 1))
            ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

namespace {

struct SinCos {
    long double s, c;
};

// Sine and cosine of half of `deg` degrees. Where the half angle is a multiple of 45 degrees
// they are exact (sqrt is correctly rounded everywhere), so that a branch end along an axis
// gets a rotation without the noise of sin(pi), which differs between math libraries.
SinCos halfAngle(double deg) {
    // Within rounding of a multiple of 90 degrees, as the branch ends' translations are.
    const double quadrants = std::round(deg / 90);
    if (std::fabs(deg - quadrants * 90) < 1e-9) {
        const long double r = std::sqrt(0.5L);
        const long double sines[8] = {0, r, 1, r, 0, -r, -1, -r};
        const long eighth = std::lround(std::fmod(quadrants, 8.0));
        const auto k = static_cast<std::size_t>(((eighth % 8) + 8) % 8);
        return {sines[k], sines[(k + 2) % 8]};
    }
    const long double a = deg * (3.14159265358979323846264338327950288L / 360);
    return {std::sin(a), std::cos(a)};
}

} // namespace

std::array<double, 4> rotationQuaternion(double rxDeg, double ryDeg, double rzDeg) {
    // q = qY * qX * qZ
    const auto [sx, cx] = halfAngle(rxDeg);
    const auto [sy, cy] = halfAngle(ryDeg);
    const auto [sz, cz] = halfAngle(rzDeg);
    // qY * qX = (cy*sx, sy*cx, -sy*sx, cy*cx)
    const long double x1 = cy * sx, y1 = sy * cx, z1 = -sy * sx, w1 = cy * cx;
    // (x1, y1, z1, w1) * (0, 0, sz, cz)
    const long double x = x1 * cz + y1 * sz;
    const long double y = y1 * cz - x1 * sz;
    const long double z = z1 * cz + w1 * sz;
    const long double w = w1 * cz - z1 * sz;
    const long double n = std::sqrt(x * x + y * y + z * z + w * w);
    return {static_cast<double>(x / n), static_cast<double>(y / n), static_cast<double>(z / n),
            static_cast<double>(w / n)};
}

} // namespace kw
