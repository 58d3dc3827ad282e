#include "formats/SplinesWriter.h"

#include "base/Digits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/DocumentOut.h"
#include "formats/I3dWriter.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace kw {

namespace {

// The longest shape or node id.
constexpr std::size_t kIdMaxChars = 20;

constexpr std::string_view kPointStart = "      <cv c=\"";
constexpr std::string_view kPointEnd = "\"/>\r\n";
// `<cv c="x y z"/>` with three numbers of the longest text.
constexpr std::size_t kPointLineRoom = kPointStart.size() + 3 * kFixedMaxChars + 2 + kPointEnd.size();

// The pieces of a line: texts and shape or node ids.
std::size_t room(std::string_view text) {
    return text.size();
}
std::size_t room(std::size_t) {
    return kIdMaxChars;
}
char *putPiece(char *o, std::string_view text) {
    return put(o, text);
}
char *putPiece(char *o, std::size_t id) {
    return std::to_chars(o, o + kIdMaxChars, id).ptr;
}
void appendPiece(std::string &text, std::string_view piece) {
    text += piece;
}
void appendPiece(std::string &text, std::size_t id) {
    text += std::to_string(id);
}

// One line of the pieces, formed in the block; only a line longer than the whole block (a
// name of more than 64 KiB) is formed as a string first.
template <class... Pieces> void line(DocumentOut &doc, int indent, const Pieces &...pieces) {
    const auto blanks = static_cast<std::size_t>(indent);
    const std::size_t size = blanks + (room(pieces) + ... + 2);
    if (size > DocumentOut::kBlockSize) {
        std::string text;
        (appendPiece(text, pieces), ...);
        doc.line(indent, text);
        return;
    }
    char *o = std::fill_n(doc.room(size), blanks, ' ');
    ((o = putPiece(o, pieces)), ...);
    doc.written(put(o, "\r\n"));
}

// `<cv c="x y z"/>`, six blanks in: most of the file. Along a flat road the height repeats
// from point to point.
class PointLines {
  public:
    void write(DocumentOut &doc, const SplinePoint &p) {
        char *o = put(doc.room(kPointLineRoom), kPointStart);
        o = FormatFixedTo(o, p.x, 4);
        *o++ = ' ';
        o = height_.write(o, p.y);
        *o++ = ' ';
        o = FormatFixedTo(o, p.z, 4);
        doc.written(put(o, kPointEnd));
    }

  private:
    RepeatedNumber height_;
};

std::string number(double x) {
    return FormatFixed(x, 4);
}

} // namespace

void writeSplinesDocument(const SplineDocument &doc, const DocumentSink &sink) {
    DocumentOut out(sink);
    const std::string group = xmlAttributeLatin1(doc.groupName);
    i3dOpeningLines([&out](int indent, std::string_view text) { out.line(indent, text); }, group, doc.program,
                    doc.version);
    // Each name is written twice: as a shape and as its node.
    std::vector<std::string> names;
    names.reserve(doc.curves.size());
    for (const SplineCurve &c : doc.curves)
        names.push_back(xmlAttributeLatin1(c.name));
    out.line(2, "<Shapes>");
    PointLines points;
    for (std::size_t i = 0; i < doc.curves.size(); ++i) {
        line(out, 4, "<NurbsCurve name=\"", names[i], "\" shapeId=\"", i + 1, "\" degree=\"3\" form=\"open\">");
        for (const SplinePoint &p : doc.curves[i].points)
            points.write(out, p);
        out.line(4, "</NurbsCurve>");
    }
    out.line(2, "</Shapes>");
    out.line(2, "<Scene>");
    // The group is node 1, the curve i node i + 1.
    line(out, 4, "<TransformGroup name=\"", group, "\" nodeId=\"1\">");
    for (std::size_t i = 0; i < doc.curves.size(); ++i)
        line(out, 6, "<Shape name=\"", names[i], "\" shapeId=\"", i + 1, "\" nodeId=\"", i + 2, "\"/>");
    out.line(4, "</TransformGroup>");
    out.line(2, "</Scene>");
    // Traffic splines carry their values each; without a spline there is nothing to carry.
    if (doc.kind == SplineKind::Traffic && doc.curves.empty()) {
        out.line(0, "</i3D>");
        out.flush();
        return;
    }
    const auto attribute = [&out](std::string_view name, std::string_view type, std::string_view value) {
        line(out, 6, "<Attribute name=\"", name, "\" type=\"", type, "\" value=\"", value, "\"/>");
    };
    out.line(2, "<UserAttributes>");
    if (doc.kind == SplineKind::Ai) {
        out.line(4, "<UserAttribute nodeId=\"1\">");
        attribute("onCreate", "scriptCallback", "AISystem.onCreateAIRoadSpline");
        attribute("maxWidth", "float", number(doc.maxWidth));
        attribute("maxTurningRadius", "float", number(doc.maxTurningRadius));
        out.line(4, "</UserAttribute>");
    } else {
        // The same two values on every spline.
        const std::string speedLimit = number(doc.speedLimit);
        const std::string maxSpeedScale = number(doc.maxSpeedScale);
        for (std::size_t i = 0; i < doc.curves.size(); ++i) {
            line(out, 4, "<UserAttribute nodeId=\"", i + 2, "\">");
            attribute("speedLimit", "float", speedLimit);
            attribute("maxSpeedScale", "float", maxSpeedScale);
            out.line(4, "</UserAttribute>");
        }
    }
    out.line(2, "</UserAttributes>");
    out.line(0, "</i3D>");
    out.flush();
}

std::string writeSplinesDocument(const SplineDocument &doc) {
    std::string out;
    writeSplinesDocument(doc, [&out](std::string_view bytes) { out += bytes; });
    return out;
}

} // namespace kw
