#include "formats/SceneParts.h"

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
    return parts;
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

std::array<double, 4> rotationQuaternion(double rxDeg, double ryDeg, double rzDeg) {
    const long double half = 3.14159265358979323846264338327950288L / 360;
    const long double ax = rxDeg * half, ay = ryDeg * half, az = rzDeg * half;
    // q = qY * qX * qZ
    const long double sx = std::sin(ax), cx = std::cos(ax);
    const long double sy = std::sin(ay), cy = std::cos(ay);
    const long double sz = std::sin(az), cz = std::cos(az);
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
