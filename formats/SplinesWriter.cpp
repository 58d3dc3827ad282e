#include "formats/SplinesWriter.h"

#include "base/Digits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/I3dWriter.h"

namespace kw {

namespace {

class Lines {
  public:
    void operator()(int indent, const std::string &text) {
        out_.append(static_cast<std::size_t>(indent), ' ');
        out_ += text;
        out_ += "\r\n";
    }
    // `<cv c="x y z"/>`, six blanks in: most of the file, so without a string per number.
    // Along a flat road every point has the same height: its text is formed once.
    void point(const std::array<double, 3> &p) {
        if (!heightChars_ || height_ != p[1]) {
            height_ = p[1];
            heightChars_ = static_cast<std::size_t>(FormatFixedTo(heightText_, p[1], 4) - heightText_);
        }
        char buf[16 + 3 * kFixedMaxChars];
        char *o = put(buf, "      <cv c=\"");
        o = FormatFixedTo(o, p[0], 4);
        *o++ = ' ';
        o = put(o, std::string_view(heightText_, heightChars_));
        *o++ = ' ';
        o = FormatFixedTo(o, p[2], 4);
        o = put(o, "\"/>\r\n");
        out_.append(buf, static_cast<std::size_t>(o - buf));
    }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
    double height_ = 0;
    std::size_t heightChars_ = 0; // 0 until the first point
    char heightText_[kFixedMaxChars];
};

std::string attribute(const std::string &name, const char *type, const std::string &value) {
    return "<Attribute name=\"" + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
}

std::string number(double x) {
    return FormatFixed(x, 4);
}

} // namespace

std::string writeSplinesDocument(const SplineDocument &doc) {
    Lines line;
    std::size_t points = 0;
    for (const SplineCurve &c : doc.curves)
        points += c.points.size();
    line.reserve(1024 + 200 * doc.curves.size() + 48 * points);
    const std::string group = xmlAttributeLatin1(doc.groupName);
    i3dOpeningLines([&line](int indent, std::string_view text) { line(indent, std::string(text)); }, group,
                    doc.program, doc.version);
    line(2, "<Shapes>");
    for (std::size_t i = 0; i < doc.curves.size(); ++i) {
        const SplineCurve &c = doc.curves[i];
        line(4, "<NurbsCurve name=\"" + xmlAttributeLatin1(c.name) + "\" shapeId=\"" + std::to_string(i + 1) +
                    "\" degree=\"3\" form=\"open\">");
        for (const auto &p : c.points)
            line.point(p);
        line(4, "</NurbsCurve>");
    }
    line(2, "</Shapes>");
    line(2, "<Scene>");
    // The group is node 1, the curve i node i + 1.
    line(4, "<TransformGroup name=\"" + group + "\" nodeId=\"1\">");
    for (std::size_t i = 0; i < doc.curves.size(); ++i)
        line(6, "<Shape name=\"" + xmlAttributeLatin1(doc.curves[i].name) + "\" shapeId=\"" +
                    std::to_string(i + 1) + "\" nodeId=\"" + std::to_string(i + 2) + "\"/>");
    line(4, "</TransformGroup>");
    line(2, "</Scene>");
    // Traffic splines carry their values each; without a spline there is nothing to carry.
    if (doc.kind == SplineKind::Traffic && doc.curves.empty()) {
        line(0, "</i3D>");
        return line.take();
    }
    line(2, "<UserAttributes>");
    if (doc.kind == SplineKind::Ai) {
        line(4, "<UserAttribute nodeId=\"1\">");
        line(6, attribute("onCreate", "scriptCallback", "AISystem.onCreateAIRoadSpline"));
        line(6, attribute("maxWidth", "float", number(doc.maxWidth)));
        line(6, attribute("maxTurningRadius", "float", number(doc.maxTurningRadius)));
        line(4, "</UserAttribute>");
    } else {
        // The same two values on every spline.
        const std::string speedLimit = attribute("speedLimit", "float", number(doc.speedLimit));
        const std::string maxSpeedScale = attribute("maxSpeedScale", "float", number(doc.maxSpeedScale));
        for (std::size_t i = 0; i < doc.curves.size(); ++i) {
            line(4, "<UserAttribute nodeId=\"" + std::to_string(i + 2) + "\">");
            line(6, speedLimit);
            line(6, maxSpeedScale);
            line(4, "</UserAttribute>");
        }
    }
    line(2, "</UserAttributes>");
    line(0, "</i3D>");
    return line.take();
}

} // namespace kw
