#include "formats/ObjWriter.h"

#include "base/Errors.h"
#include "formats/JsonWriter.h"
#include "formats/SceneParts.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kw {

namespace {

// A line of up to a few numbers, formed in place.
class Line {
  public:
    explicit Line(std::string &out) : out_(out) {}
    Line &word(std::string_view w) {
        std::memcpy(o_, w.data(), w.size());
        o_ += w.size();
        return *this;
    }
    Line &number(double x) {
        *o_++ = ' ';
        o_ = floatText(o_, static_cast<float>(x));
        return *this;
    }
    void end() {
        *o_++ = '\n';
        out_.append(buf_, o_);
    }

  private:
    std::string &out_;
    char buf_[8 * kFloatTextMax];
    char *o_ = buf_;
};

void vertexLines(std::string &out, const Mesh &mesh) {
    const auto each = [&](auto &&line) {
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            const MeshVertex v = i == 0 ? MeshVertex{0, 0, 0, 0, 1, 0, mesh.centreU, 0} : mesh.vertices[i];
            line(v);
        }
    };
    each([&](const MeshVertex &v) { Line(out).word("v").number(v.x).number(v.y).number(v.z).end(); });
    each([&](const MeshVertex &v) { Line(out).word("vt").number(v.u).number(v.v).end(); });
    each([&](const MeshVertex &v) { Line(out).word("vn").number(v.nx).number(v.ny).number(v.nz).end(); });
}

void faceLines(std::string &out, const Mesh &mesh, const Subset &s) {
    char buf[3 * (3 * 11 + 3) + 8];
    for (int t = s.firstIndex / 3; t < (s.firstIndex + s.numIndices) / 3; ++t) {
        char *o = buf;
        *o++ = 'f';
        for (const int v : mesh.triangles[static_cast<std::size_t>(t)]) {
            char num[12];
            const char *end = std::to_chars(num, num + sizeof num, v + 1).ptr;
            const auto len = static_cast<std::size_t>(end - num);
            *o++ = ' ';
            for (int k = 0; k < 3; ++k) {
                if (k) *o++ = '/';
                std::memcpy(o, num, len);
                o += len;
            }
        }
        *o++ = '\n';
        out.append(buf, o);
    }
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < ' ' || c == '\x7f';
}

// A file name as the rest of an OBJ or MTL line: readers take the line up to its end, trimmed,
// after any options that start with '-'. A name that starts with '-' or a blank gets "./" in
// front (the same file); one that ends in a blank or holds a line break or other control
// character cannot be written so that a reader gets it back, and is refused.
std::string fileNameWord(const std::string &name, const char *what) {
    const bool control = std::any_of(name.begin(), name.end(), isControl);
    if (name.empty() || control || name.back() == ' ') {
        std::string shown = name;
        std::replace_if(shown.begin(), shown.end(), isControl, '?');
        throw Error("Der Name '" + shown + "' (" + what +
                    ") lässt sich in einer OBJ-Datei nicht schreiben: " +
                    (control        ? "er enthält einen Zeilenumbruch oder ein Steuerzeichen"
                     : name.empty() ? "er ist leer"
                                    : "er endet mit einem Leerzeichen"));
    }
    return name.front() == '-' || name.front() == ' ' ? "./" + name : name;
}

} // namespace

ObjDocuments writeObj(const I3dScene &scene, const Mesh &mesh, const std::string &mtlName) {
    requireFloatRange(mesh, false, "OBJ");
    const std::vector<MeshPart> parts = meshParts(scene, mesh);
    std::vector<std::string> textureWords;
    textureWords.reserve(parts.size());
    for (const MeshPart &p : parts)
        textureWords.push_back(fileNameWord(p.texture, "Textur"));
    ObjDocuments d;
    d.obj.reserve(110 * mesh.vertices.size() + 40 * mesh.triangles.size() + 1024);
    const std::string header = "# " + generatorStamp(scene) + "\n";
    d.obj += header;
    d.obj += "mtllib " + fileNameWord(mtlName, "Materialdatei") + "\n";
    d.obj += "o " + materialName(scene.shapeName) + "\n";
    vertexLines(d.obj, mesh);
    d.obj += "s off\n";
    for (const MeshPart &p : parts) {
        d.obj += "g " + p.material + "\nusemtl " + p.material + "\n";
        faceLines(d.obj, mesh, p.subset);
    }

    d.mtl = header;
    std::vector<std::string> written;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const MeshPart &p = parts[k];
        if (std::find(written.begin(), written.end(), p.material) != written.end())
            continue; // one texture for road and verge: one material
        written.push_back(p.material);
        d.mtl += "\nnewmtl " + p.material +
                 "\nKa 1.0 1.0 1.0\nKd 1.0 1.0 1.0\nKs 0.0 0.0 0.0\nillum 1\nmap_Kd " + textureWords[k] +
                 "\n";
    }
    return d;
}

} // namespace kw
