#include "crossing/Connectors.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kw {

namespace {

// Plan coordinates: the crossing's x and z; y is the height.
struct Vec2 {
    double x = 0, z = 0;
};
Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.z + b.z};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.z - b.z};
}
Vec2 operator*(double k, Vec2 a) {
    return {k * a.x, k * a.z};
}
double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.z * b.z;
}
double cross(Vec2 a, Vec2 b) {
    return a.x * b.z - a.z * b.x;
}
double norm(Vec2 a) {
    return std::hypot(a.x, a.z);
}
// Turned by `angle` towards the side where cross(v, result) is positive.
Vec2 turned(Vec2 v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.x * s + v.z * c};
}

// The road triangles of the mesh, binned on a grid so that a point finds the few triangles
// that may hold it.
class RoadSurface {
  public:
    explicit RoadSurface(const Mesh &mesh) : mesh_(mesh) {
        for (const RoadPart &part : mesh.road) {
            for (const IndexRange &r : {part.fan, part.strip})
                for (int t = r.first; t < r.end(); ++t)
                    triangles_.push_back(t);
        }
        if (triangles_.empty()) return;
        minX_ = maxX_ = mesh.vertices[0].x;
        minZ_ = maxZ_ = mesh.vertices[0].z;
        for (int t : triangles_)
            for (int v : mesh.triangles[static_cast<std::size_t>(t)]) {
                const MeshVertex &p = mesh.vertices[static_cast<std::size_t>(v)];
                minX_ = std::min(minX_, p.x), maxX_ = std::max(maxX_, p.x);
                minZ_ = std::min(minZ_, p.z), maxZ_ = std::max(maxZ_, p.z);
            }
        // About four triangles a cell on average; at least one cell, at most 512 a side.
        const double area = std::max((maxX_ - minX_) * (maxZ_ - minZ_), 1e-12);
        cell_ = std::sqrt(area * 4 / static_cast<double>(triangles_.size()));
        cell_ = std::max(cell_, std::max(maxX_ - minX_, maxZ_ - minZ_) / 512);
        cell_ = std::max(cell_, 1e-6);
        nx_ = static_cast<int>((maxX_ - minX_) / cell_) + 1;
        nz_ = static_cast<int>((maxZ_ - minZ_) / cell_) + 1;
        cells_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_), {});
        for (int t : triangles_) {
            const auto &tri = mesh.triangles[static_cast<std::size_t>(t)];
            double x0 = maxX_, x1 = minX_, z0 = maxZ_, z1 = minZ_;
            for (int v : tri) {
                const MeshVertex &p = mesh.vertices[static_cast<std::size_t>(v)];
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
            }
            for (int i = column(x0); i <= column(x1); ++i)
                for (int k = row(z0); k <= row(z1); ++k)
                    cells_[index(i, k)].push_back(t);
        }
    }

    // The height of the road at (x, z), or nothing where no road triangle lies there.
    std::optional<double> height(Vec2 p) const {
        if (triangles_.empty() || p.x < minX_ - kEdge || p.x > maxX_ + kEdge || p.z < minZ_ - kEdge ||
            p.z > maxZ_ + kEdge)
            return std::nullopt;
        for (int t : cells_[index(column(p.x), row(p.z))]) {
            const auto &tri = mesh_.triangles[static_cast<std::size_t>(t)];
            const MeshVertex &a = mesh_.vertices[static_cast<std::size_t>(tri[0])];
            const MeshVertex &b = mesh_.vertices[static_cast<std::size_t>(tri[1])];
            const MeshVertex &c = mesh_.vertices[static_cast<std::size_t>(tri[2])];
            const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
            if (std::fabs(det) < 1e-12) continue; // no area: nothing lies on it
            const double wb = ((p.x - a.x) * (c.z - a.z) - (c.x - a.x) * (p.z - a.z)) / det;
            const double wc = ((b.x - a.x) * (p.z - a.z) - (p.x - a.x) * (b.z - a.z)) / det;
            const double wa = 1 - wb - wc;
            // A point on a shared edge or on the square end of a branch counts as on the road.
            if (wa >= -kBary && wb >= -kBary && wc >= -kBary) return wa * a.y + wb * b.y + wc * c.y;
        }
        return std::nullopt;
    }

  private:
    static constexpr double kEdge = 1e-6;
    static constexpr double kBary = 1e-7;
    int column(double x) const { return std::clamp(static_cast<int>((x - minX_) / cell_), 0, nx_ - 1); }
    int row(double z) const { return std::clamp(static_cast<int>((z - minZ_) / cell_), 0, nz_ - 1); }
    std::size_t index(int i, int k) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
    }

    const Mesh &mesh_;
    std::vector<int> triangles_;
    double minX_ = 0, maxX_ = 0, minZ_ = 0, maxZ_ = 0, cell_ = 1;
    int nx_ = 1, nz_ = 1;
    std::vector<std::vector<int>> cells_;
};

// One end of a lane at a branch end: where it is and which way the traffic goes there.
struct LaneEnd {
    Vec2 at, direction;
};

// A path in plan, measured by its length.
class Path {
  public:
    virtual ~Path() = default;
    virtual double length() const = 0;
    virtual Vec2 at(double l) const = 0;
    virtual double smallestRadius() const = 0;
};

// Straight, one arc, straight; the arc (or nothing, on a straight path) joins the two lanes.
class LineArcLine : public Path {
  public:
    LineArcLine(LaneEnd start, LaneEnd end, double lead0, double lead1, double turn)
        : start_(start), end_(end), lead0_(lead0), lead1_(lead1), turn_(turn) {}
    // A straight path from start to end.
    static LineArcLine straight(LaneEnd start, LaneEnd end) {
        return LineArcLine(start, end, norm(end.at - start.at), 0, 0);
    }
    // The arc's radius r, set after construction for a turn.
    void arc(double radius) {
        radius_ = radius;
        const Vec2 t0 = start_.at + lead0_ * start_.direction;
        const double side = turn_ > 0 ? 1 : -1;
        centre_ = t0 + radius * turned(start_.direction, side * std::acos(0.0));
        fromCentre_ = t0 - centre_;
    }

    double length() const override { return lead0_ + arcLength() + lead1_; }
    Vec2 at(double l) const override {
        if (l <= lead0_ || turn_ == 0) return start_.at + l * start_.direction;
        const double arcEnd = lead0_ + arcLength();
        if (l >= arcEnd) return end_.at - (length() - l) * end_.direction;
        const double side = turn_ > 0 ? 1 : -1;
        return centre_ + turned(fromCentre_, side * (l - lead0_) / radius_);
    }
    double smallestRadius() const override { return turn_ == 0 ? kStraight : radius_; }

  private:
    double arcLength() const { return turn_ == 0 ? 0 : radius_ * std::fabs(turn_); }
    LaneEnd start_, end_;
    double lead0_, lead1_, turn_;
    double radius_ = 0;
    Vec2 centre_, fromCentre_;
};

// A cubic Bézier curve from start to end, tangent to both, with handles h0 and h1 long.
class Cubic : public Path {
  public:
    Cubic(LaneEnd start, LaneEnd end, double h0, double h1)
        : b_{start.at, start.at + h0 * start.direction, end.at - h1 * end.direction, end.at} {
        cumulative_.resize(kSamples + 1);
        Vec2 last = b_[0];
        for (int k = 1; k <= kSamples; ++k) {
            const Vec2 p = point(static_cast<double>(k) / kSamples);
            cumulative_[static_cast<std::size_t>(k)] =
                cumulative_[static_cast<std::size_t>(k - 1)] + norm(p - last);
            last = p;
        }
        smallest_ = kStraight;
        for (int k = 0; k <= kSamples; ++k) {
            const double t = static_cast<double>(k) / kSamples;
            const Vec2 d1 = derivative(t), d2 = second(t);
            const double c = std::fabs(cross(d1, d2));
            if (c > 1e-12) smallest_ = std::min(smallest_, std::pow(norm(d1), 3) / c);
        }
    }
    double length() const override { return cumulative_.back(); }
    Vec2 at(double l) const override {
        if (l <= 0) return b_[0];
        if (l >= length()) return b_[3];
        const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), l);
        const auto k = static_cast<std::size_t>(it - cumulative_.begin());
        const double l0 = cumulative_[k - 1], l1 = cumulative_[k];
        const double f = l1 > l0 ? (l - l0) / (l1 - l0) : 0;
        return point((static_cast<double>(k - 1) + f) / kSamples);
    }
    double smallestRadius() const override { return smallest_; }

  private:
    static constexpr int kSamples = 512;
    Vec2 point(double t) const {
        const double s = 1 - t;
        return s * s * s * b_[0] + 3 * s * s * t * b_[1] + 3 * s * t * t * b_[2] + t * t * t * b_[3];
    }
    Vec2 derivative(double t) const {
        const double s = 1 - t;
        return 3 * s * s * (b_[1] - b_[0]) + 6 * s * t * (b_[2] - b_[1]) + 3 * t * t * (b_[3] - b_[2]);
    }
    Vec2 second(double t) const {
        return 6 * (1 - t) * (b_[2] - 2 * b_[1] + b_[0]) + 6 * t * (b_[3] - 2 * b_[2] + b_[1]);
    }

    Vec2 b_[4];
    std::vector<double> cumulative_;
    double smallest_ = kStraight;
};

// The path lies over the road wherever it is looked at: every tenth of the spacing, at
// least every 25 cm and at most every 5 cm.
bool onRoad(const Path &path, const RoadSurface &road, double spacing) {
    const double step = std::clamp(spacing / 10, 0.05, 0.25);
    const int n = std::max(1, static_cast<int>(std::ceil(path.length() / step)));
    for (int k = 0; k <= n; ++k)
        if (!road.height(path.at(path.length() * k / n))) return false;
    return true;
}

// Straight, or one arc between the two lanes where they meet ahead of the start and behind
// the end: the arc as wide as the shorter of the two straight pieces allows.
std::optional<LineArcLine> lineArcLine(LaneEnd start, LaneEnd end) {
    const Vec2 gap = end.at - start.at;
    const double c = cross(start.direction, end.direction);
    if (std::fabs(c) < 1e-9) {
        const bool onOneLine = std::fabs(cross(start.direction, gap)) < 1e-6 &&
                               dot(start.direction, gap) > 0 && dot(start.direction, end.direction) > 0;
        if (!onOneLine) return std::nullopt;
        return LineArcLine::straight(start, end);
    }
    // start + s·d0 = end − w·d1
    const double s = cross(gap, end.direction) / c;
    const double w = cross(start.direction, gap) / c;
    if (!(s > 0 && w > 0)) return std::nullopt;
    const double turn = std::atan2(c, dot(start.direction, end.direction));
    const double t = std::min(s, w);
    LineArcLine path(start, end, s - t, w - t, turn);
    path.arc(t / std::tan(std::fabs(turn) / 2));
    return path;
}

// The cubic with the widest smallest radius that stays on the road, if any does.
std::optional<Cubic> widestCubic(LaneEnd start, LaneEnd end, const RoadSurface &road, double spacing) {
    const double span = norm(end.at - start.at);
    std::optional<Cubic> best;
    for (int i = 1; i <= 12; ++i)
        for (int k = 1; k <= 12; ++k) {
            Cubic c(start, end, span * i / 10, span * k / 10);
            if (best && c.smallestRadius() <= best->smallestRadius()) continue;
            if (onRoad(c, road, spacing)) best = std::move(c);
        }
    return best;
}

std::string fixed4(double x) {
    return FormatFixed(x, 4);
}

std::string name(int from, int to) {
    return std::to_string(from) + "-" + std::to_string(to);
}

// The points of a path: evenly along it, no step longer than the spacing, at least four
// points; the second and the last but one lie on the lanes' own lines close to the ends, so
// that the spline leaves and joins each lane along it.
std::vector<Vec2> pointsAlong(const Path &path, LaneEnd start, LaneEnd end, double spacing) {
    const double length = path.length();
    const int steps = std::max(3, static_cast<int>(std::ceil(length / spacing - 1e-9)));
    const double lead = std::min(0.1, length / steps / 4);
    std::vector<Vec2> points;
    points.reserve(static_cast<std::size_t>(steps) + 3);
    points.push_back(start.at);
    points.push_back(start.at + lead * start.direction);
    for (int k = 1; k < steps; ++k)
        points.push_back(path.at(length * k / steps));
    points.push_back(end.at - lead * end.direction);
    points.push_back(end.at);
    return points;
}

} // namespace

Connectors buildConnectors(const CrossingLayout &layout, const Mesh &mesh,
                           const ConnectorSettings &settings) {
    if (!(settings.pointSpacing >= kMinPointSpacing)) throw Error(kMsgSplineSpacing);
    if (!(settings.laneOffset >= 0)) throw Error(kMsgSplineLaneOffset);
    const int n = layout.nAbzweige;
    const RoadSurface road(mesh);
    const double side = settings.leftHandTraffic ? -1 : 1;

    // Every lane end is computed once, so that all connectors of a lane share its numbers.
    std::vector<LaneEnd> incoming(static_cast<std::size_t>(n) + 1), outgoing(static_cast<std::size_t>(n) + 1);
    std::vector<std::optional<double>> inHeight(incoming.size()), outHeight(outgoing.size());
    for (int i = 1; i <= n; ++i) {
        const double d = layout.drehWinkel[i];
        const Vec2 outward{-std::sin(d), -std::cos(d)}, right{std::cos(d), -std::sin(d)};
        const BranchEnd &e = mesh.ends[static_cast<std::size_t>(i - 1)];
        const Vec2 centre{e.tx, e.tz};
        const auto k = static_cast<std::size_t>(i);
        incoming[k] = {centre - side * settings.laneOffset * right, -1 * outward};
        outgoing[k] = {centre + side * settings.laneOffset * right, outward};
        inHeight[k] = road.height(incoming[k].at);
        outHeight[k] = road.height(outgoing[k].at);
    }

    Connectors result;
    for (int from = 1; from <= n; ++from)
        for (int to = 1; to <= n; ++to) {
            if (to == from) continue;
            const LaneEnd &start = incoming[static_cast<std::size_t>(from)];
            const LaneEnd &end = outgoing[static_cast<std::size_t>(to)];
            if (!inHeight[static_cast<std::size_t>(from)] || !outHeight[static_cast<std::size_t>(to)]) {
                result.refused.push_back({from, to, kMsgSplineLaneOffRoad});
                continue;
            }
            std::optional<LineArcLine> simple = lineArcLine(start, end);
            std::optional<Cubic> curve;
            const Path *path = nullptr;
            if (simple && onRoad(*simple, road, settings.pointSpacing))
                path = &*simple;
            else if ((curve = widestCubic(start, end, road, settings.pointSpacing)))
                path = &*curve;
            if (!path) {
                result.refused.push_back({from, to, kMsgSplineOffRoad});
                continue;
            }
            if (path->length() / settings.pointSpacing > kMaxConnectorPoints) {
                result.refused.push_back({from, to, kMsgSplineTooLong});
                continue;
            }
            Connector c;
            c.from = from;
            c.to = to;
            c.length = path->length();
            c.smallestRadius = path->smallestRadius();
            const std::vector<Vec2> plan = pointsAlong(*path, start, end, settings.pointSpacing);
            for (std::size_t k = 0; k < plan.size(); ++k) {
                double h = 0;
                if (k == 0)
                    h = *inHeight[static_cast<std::size_t>(from)];
                else if (k + 1 == plan.size())
                    h = *outHeight[static_cast<std::size_t>(to)];
                else if (const std::optional<double> y = road.height(plan[k]))
                    h = *y;
                else { // a lead point beside a corner of the road: the path is on it, the point not
                    result.refused.push_back({from, to, kMsgSplineOffRoad});
                    c.points.clear();
                    break;
                }
                c.points.push_back({plan[k].x, h + settings.heightOffset, plan[k].z});
            }
            if (!c.points.empty()) result.built.push_back(std::move(c));
        }
    return result;
}

std::vector<std::string> connectorReport(const Connectors &connectors) {
    std::vector<std::string> lines;
    lines.emplace_back(38, '-');
    lines.push_back("- Verbindungen " + std::to_string(connectors.built.size()) + " von " +
                    std::to_string(connectors.built.size() + connectors.refused.size()) + " " +
                    std::string(16, '-'));
    for (const Connector &c : connectors.built)
        lines.push_back("  " + name(c.from, c.to) + ": Länge = " + fixed4(c.length) +
                        (c.smallestRadius >= kStraight
                             ? std::string(" - gerade")
                             : " - kleinster Radius = " + fixed4(c.smallestRadius)));
    for (const RefusedConnector &r : connectors.refused)
        lines.push_back("  " + name(r.from, r.to) + ": nicht gebaut, " + r.reason);
    return lines;
}

std::string refusedNote(const RefusedConnector &r) {
    return "Verbindung von Abzweig " + std::to_string(r.from) + " nach Abzweig " + std::to_string(r.to) +
           " nicht gebaut: " + r.reason;
}

} // namespace kw
