#include "crossing/Connectors.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <algorithm>
#include <array>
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
double norm(Vec2 a) { return std::sqrt(a.x * a.x + a.z * a.z); }
// Turned by `angle` towards the side where cross(v, result) is positive.
Vec2 turned(Vec2 v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.x * s + v.z * c};
}

// The road triangles of the mesh, binned on a grid so that a point finds the few triangles
// that may hold it.
class RoadSurface {
  public:
    explicit RoadSurface(const Mesh &mesh) {
        for (const RoadPart &part : mesh.road)
            for (const IndexRange &r : {part.fan, part.strip})
                for (int t = r.first; t < r.end(); ++t)
                    add(mesh, mesh.triangles[static_cast<std::size_t>(t)]);
        if (triangles_.empty()) return;
        linkNeighbours();
        // About sixteen triangles a cell on average: the grid is only where a walk from the
        // last triangle starts or fails; at least one cell, at most 512 a side.
        const double area = std::max((maxX_ - minX_) * (maxZ_ - minZ_), 1e-12);
        cell_ = std::sqrt(area * 16 / static_cast<double>(triangles_.size()));
        cell_ = std::max({cell_, std::max(maxX_ - minX_, maxZ_ - minZ_) / 512, 1e-6});
        nx_ = static_cast<int>((maxX_ - minX_) / cell_) + 1;
        nz_ = static_cast<int>((maxZ_ - minZ_) / cell_) + 1;
        // Two passes over the triangles: count each cell's, then fill one flat list.
        std::vector<std::pair<std::size_t, int>> entries;
        for (std::size_t t = 0; t < triangles_.size(); ++t)
            bin(t, [&](std::size_t cell) { entries.emplace_back(cell, static_cast<int>(t)); });
        start_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_) + 1, 0);
        for (const auto &e : entries)
            ++start_[e.first + 1];
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        members_.resize(entries.size());
        std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
        for (const auto &e : entries)
            members_[next[e.first]++] = e.second;
    }

    // The height of the road at (x, z), or nothing where no road triangle lies there.
    std::optional<double> height(Vec2 p) const {
        if (triangles_.empty() || p.x < minX_ - kEdge || p.x > maxX_ + kEdge || p.z < minZ_ - kEdge ||
            p.z > maxZ_ + kEdge)
            return std::nullopt;
        // Points along a path come in order: from the triangle of the point before, a few
        // steps across the edges the point lies beyond mostly reach it.
        if (last_ >= 0)
            if (const std::optional<double> h = walk(p)) return h;
        const std::size_t cell = index(column(p.x), row(p.z));
        for (std::size_t m = start_[cell]; m < start_[cell + 1]; ++m)
            if (const std::optional<double> h = heightOn(triangles_[static_cast<std::size_t>(members_[m])], p)) {
                last_ = members_[m];
                return h;
            }
        return std::nullopt;
    }

  private:
    // A triangle in plan with what finds a point's weights in it: the point's offset from the
    // first corner, taken through the inverse of the two edges.
    struct Triangle {
        Vec2 a, b, c;
        double ya, yb, yc;
        double bx, bz, cx, cz;             // rows of the inverse of the edge matrix
        std::array<int, 3> vertex;         // the mesh's indices of a, b, c
        std::array<int, 3> across{-1, -1, -1}; // the triangle beyond the edge opposite a, b, c
    };

    void add(const Mesh &mesh, const std::array<int, 3> &tri) {
        const MeshVertex &a = mesh.vertices[static_cast<std::size_t>(tri[0])];
        const MeshVertex &b = mesh.vertices[static_cast<std::size_t>(tri[1])];
        const MeshVertex &c = mesh.vertices[static_cast<std::size_t>(tri[2])];
        const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(det) < 1e-12) return; // no area: nothing lies on it
        triangles_.push_back({{a.x, a.z}, {b.x, b.z}, {c.x, c.z}, a.y, b.y, c.y, (c.z - a.z) / det,
                              -(c.x - a.x) / det, -(b.z - a.z) / det, (b.x - a.x) / det, tri});
        if (triangles_.size() == 1) {
            minX_ = maxX_ = a.x;
            minZ_ = maxZ_ = a.z;
        }
        for (const MeshVertex *v : {&a, &b, &c}) {
            minX_ = std::min(minX_, v->x), maxX_ = std::max(maxX_, v->x);
            minZ_ = std::min(minZ_, v->z), maxZ_ = std::max(maxZ_, v->z);
        }
    }

    // Every pair of triangles that share an edge (by the mesh's vertex indices) knows of the
    // other across it.
    void linkNeighbours() {
        std::vector<std::array<int, 4>> edges; // lower vertex, higher vertex, triangle, corner opposite
        edges.reserve(3 * triangles_.size());
        for (std::size_t t = 0; t < triangles_.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const int u = triangles_[t].vertex[static_cast<std::size_t>((k + 1) % 3)];
                const int v = triangles_[t].vertex[static_cast<std::size_t>((k + 2) % 3)];
                edges.push_back({std::min(u, v), std::max(u, v), static_cast<int>(t), k});
            }
        std::sort(edges.begin(), edges.end());
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const auto &e = edges[i], &f = edges[i + 1];
            if (e[0] != f[0] || e[1] != f[1]) continue;
            triangles_[static_cast<std::size_t>(e[2])].across[static_cast<std::size_t>(e[3])] = f[2];
            triangles_[static_cast<std::size_t>(f[2])].across[static_cast<std::size_t>(f[3])] = e[2];
        }
    }

    // From the last triangle towards p, across the edge p lies farthest beyond, for a few steps.
    std::optional<double> walk(Vec2 p) const {
        int t = last_;
        for (int step = 0; step < 48 && t >= 0; ++step) {
            const Triangle &tri = triangles_[static_cast<std::size_t>(t)];
            const double dx = p.x - tri.a.x, dz = p.z - tri.a.z;
            const double w[3] = {0, tri.bx * dx + tri.bz * dz, tri.cx * dx + tri.cz * dz};
            const double wa = 1 - w[1] - w[2];
            if (wa >= -kBary && w[1] >= -kBary && w[2] >= -kBary) {
                last_ = t;
                return wa * tri.ya + w[1] * tri.yb + w[2] * tri.yc;
            }
            const std::size_t out = wa <= w[1] && wa <= w[2] ? 0 : (w[1] <= w[2] ? 1 : 2);
            t = tri.across[out];
        }
        return std::nullopt;
    }

    // The height of triangle t at p, if p lies on it. A point on a shared edge or on the
    // square end of a branch counts as on the road.
    static std::optional<double> heightOn(const Triangle &t, Vec2 p) {
        const double dx = p.x - t.a.x, dz = p.z - t.a.z;
        const double wb = t.bx * dx + t.bz * dz;
        const double wc = t.cx * dx + t.cz * dz;
        const double wa = 1 - wb - wc;
        if (wa >= -kBary && wb >= -kBary && wc >= -kBary) return wa * t.ya + wb * t.yb + wc * t.yc;
        return std::nullopt;
    }

    // Hands every cell that triangle t overlaps to `cell`, row by row: within a row of cells
    // the triangle spans the x range of its part in that row. (The road's fan triangles are
    // long slivers from the centre; by their bounding boxes they would fill most cells.)
    template <class Cell> void bin(std::size_t t, Cell cell) const {
        const Vec2 v[3] = {triangles_[t].a, triangles_[t].b, triangles_[t].c};
        const double z0 = std::min({v[0].z, v[1].z, v[2].z}), z1 = std::max({v[0].z, v[1].z, v[2].z});
        for (int k = row(z0); k <= row(z1); ++k) {
            const double za = std::max(z0, minZ_ + k * cell_), zb = std::min(z1, minZ_ + (k + 1) * cell_);
            double x0 = 1e300, x1 = -1e300;
            const auto take = [&](double x) { x0 = std::min(x0, x), x1 = std::max(x1, x); };
            for (std::size_t i = 0; i < 3; ++i) {
                const Vec2 a = v[i], b = v[(i + 1) % 3];
                if (a.z >= za && a.z <= zb) take(a.x);
                for (const double z : {za, zb})
                    if ((a.z - z) * (b.z - z) < 0) take(a.x + (b.x - a.x) * (z - a.z) / (b.z - a.z));
            }
            if (x0 > x1) continue;
            for (int i = column(x0); i <= column(x1); ++i)
                cell(index(i, k));
        }
    }

    static constexpr double kEdge = 1e-6;
    static constexpr double kBary = 1e-7;
    int column(double x) const { return std::clamp(static_cast<int>((x - minX_) / cell_), 0, nx_ - 1); }
    int row(double z) const { return std::clamp(static_cast<int>((z - minZ_) / cell_), 0, nz_ - 1); }
    std::size_t index(int i, int k) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
    }

    std::vector<Triangle> triangles_;
    double minX_ = 0, maxX_ = 0, minZ_ = 0, maxZ_ = 0, cell_ = 1;
    int nx_ = 1, nz_ = 1;
    std::vector<std::size_t> start_; // cell c holds members_[start_[c]] .. members_[start_[c + 1] - 1]
    std::vector<int> members_;
    mutable int last_ = -1;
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
        smallest_ = kStraight;
        for (int k = 0; k <= kRadiusSamples; ++k) {
            const double t = static_cast<double>(k) / kRadiusSamples;
            const Vec2 d1 = derivative(t), d2 = second(t);
            const double c = std::fabs(cross(d1, d2));
            const double n = norm(d1);
            if (c > 1e-12) smallest_ = std::min(smallest_, n * n * n / c);
        }
    }
    double length() const override {
        measure();
        return cumulative_.back();
    }
    Vec2 at(double l) const override {
        measure();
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
    // The curvature of a cubic changes slowly: sixty-four looks find its sharpest place to
    // within a percent of the radius.
    static constexpr int kRadiusSamples = 64;
    // The length along the curve at each sample, measured when first asked for: most
    // candidates of a search are passed over for their radius alone.
    void measure() const {
        if (!cumulative_.empty()) return;
        cumulative_.resize(kSamples + 1);
        Vec2 last = b_[0];
        for (int k = 1; k <= kSamples; ++k) {
            const Vec2 p = point(static_cast<double>(k) / kSamples);
            cumulative_[static_cast<std::size_t>(k)] = cumulative_[static_cast<std::size_t>(k - 1)] + norm(p - last);
            last = p;
        }
    }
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
    mutable std::vector<double> cumulative_;
    double smallest_ = kStraight;
};

// The path lies over the road wherever it is looked at: every quarter of the spacing, at
// least every 25 cm and at most every 5 cm.
bool onRoad(const Path &path, const RoadSurface &road, double spacing) {
    const double step = std::clamp(spacing / 4, 0.05, 0.25);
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
    // Handles from 15 % to 120 % of the span, widest smallest radius first; the first that
    // stays on the road is the one.
    const double span = norm(end.at - start.at);
    std::vector<Cubic> candidates;
    for (int i = 1; i <= 8; ++i)
        for (int k = 1; k <= 8; ++k)
            candidates.emplace_back(start, end, span * 0.15 * i, span * 0.15 * k);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Cubic &a, const Cubic &b) { return a.smallestRadius() > b.smallestRadius(); });
    for (Cubic &c : candidates)
        if (onRoad(c, road, spacing)) return std::move(c);
    return std::nullopt;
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
