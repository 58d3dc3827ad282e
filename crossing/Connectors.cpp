#include "crossing/Connectors.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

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
    return std::sqrt(a.x * a.x + a.z * a.z);
}
// Turned by `angle` towards the side where cross(v, result) is positive.
Vec2 turned(Vec2 v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.x * s + v.z * c};
}

// The road triangles of the mesh, filed by the directions in which they lie seen from the
// crossing's centre: the road is a fan about the centre with the edge strips outside it, so
// the few triangles of a point's direction are the only ones that can hold it. A triangle
// around the centre itself (a road folded over) is filed in every direction.
class RoadSurface {
  public:
    explicit RoadSurface(const Mesh &mesh) {
        std::size_t count = 0;
        for (const RoadPart &part : mesh.road)
            count += static_cast<std::size_t>(part.fan.count + part.strip.count);
        // About four triangles a direction.
        buckets_ = static_cast<int>(std::clamp<std::size_t>(count / 4, 64, 1 << 16));
        triangles_.reserve(count);
        // Each triangle's run of buckets, then the triangles filed bucket by bucket: counted
        // first, then put in place, in triangle order within a bucket.
        std::vector<Run> runs;
        runs.reserve(count);
        std::vector<double> directions(mesh.vertices.size(), kUnknown);
        start_.assign(static_cast<std::size_t>(buckets_) + 1, 0);
        for (const RoadPart &part : mesh.road)
            for (const IndexRange &r : {part.fan, part.strip})
                for (int t = r.first; t < r.end(); ++t)
                    add(mesh, mesh.triangles[static_cast<std::size_t>(t)], directions, runs);
        for (std::size_t b = 1; b < start_.size(); ++b)
            start_[b] += start_[b - 1];
        members_.resize(start_.back());
        std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < runs.size(); ++i)
            for (int k = runs[i].first, n = 0; n < runs[i].count; ++n, k = k + 1 == buckets_ ? 0 : k + 1)
                members_[next[static_cast<std::size_t>(k)]++] = static_cast<int>(i);
    }

    // The road's height at p, or nothing where no road triangle lies there.
    std::optional<double> height(Vec2 p) const {
        const auto b = static_cast<std::size_t>(bucket(direction(p.x, p.z)));
        for (std::size_t m = start_[b]; m < start_[b + 1]; ++m) {
            const Triangle &t = triangles_[static_cast<std::size_t>(members_[m])];
            const double dx = p.x - t.a.x, dz = p.z - t.a.z;
            const double wb = t.bx * dx + t.bz * dz, wc = t.cx * dx + t.cz * dz, wa = 1 - wb - wc;
            // A point on a shared edge or on the square end of a branch counts as on the road.
            if (wa >= -kBary && wb >= -kBary && wc >= -kBary) return wa * t.ya + wb * t.yb + wc * t.yc;
        }
        return std::nullopt;
    }

  private:
    // A triangle in plan with what finds a point's weights in it: the point's offset from the
    // first corner, taken through the inverse of the two edges.
    struct Triangle {
        Vec2 a;
        double ya, yb, yc;
        double bx, bz, cx, cz; // rows of the inverse of the edge matrix
    };
    // The buckets a triangle is filed in: `count` of them from `first` on, round the turn.
    struct Run {
        int first, count;
    };

    void add(const Mesh &mesh, const std::array<int, 3> &tri, std::vector<double> &directions,
             std::vector<Run> &runs) {
        const MeshVertex &a = mesh.vertices[static_cast<std::size_t>(tri[0])];
        const MeshVertex &b = mesh.vertices[static_cast<std::size_t>(tri[1])];
        const MeshVertex &c = mesh.vertices[static_cast<std::size_t>(tri[2])];
        const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(det) < 1e-12) return; // no area: nothing lies on it
        triangles_.push_back({{a.x, a.z},
                              a.y,
                              b.y,
                              c.y,
                              (c.z - a.z) / det,
                              -(c.x - a.x) / det,
                              -(b.z - a.z) / det,
                              (b.x - a.x) / det});
        // The directions of the corners that are not the centre; the triangle covers the
        // shortest turn that takes in all of them. A corner's direction is shared by the
        // triangles around it and found once.
        double d[3];
        int n = 0;
        for (const int v : tri) {
            double &known = directions[static_cast<std::size_t>(v)];
            if (known == kUnknown) {
                const MeshVertex &m = mesh.vertices[static_cast<std::size_t>(v)];
                known =
                    std::fabs(m.x) > kAtCentre || std::fabs(m.z) > kAtCentre ? direction(m.x, m.z) : kCentre;
            }
            if (known != kCentre) d[n++] = known;
        }
        if (n == 3 && d[2] < d[1]) std::swap(d[1], d[2]);
        if (n >= 2 && d[1] < d[0]) std::swap(d[0], d[1]);
        if (n == 3 && d[2] < d[1]) std::swap(d[1], d[2]);
        double from = 0, span = kTurn;
        if (n >= 2) {
            // The widest gap between neighbouring directions is the part the triangle leaves out.
            double gap = -1;
            for (int i = 0; i < n; ++i) {
                const double next = i + 1 < n ? d[i + 1] : d[0] + kTurn;
                if (next - d[i] > gap) gap = next - d[i], from = next;
            }
            span = kTurn - gap;
        }
        // A triangle that holds the centre inside it faces every direction; asked only of the
        // few that are not filed everywhere for their corners alone.
        const auto holdsCentre = [&] {
            const double w1 = ((0 - a.x) * (c.z - a.z) - (c.x - a.x) * (0 - a.z)) / det;
            const double w2 = ((b.x - a.x) * (0 - a.z) - (0 - a.x) * (b.z - a.z)) / det;
            return w1 > 1e-9 && w2 > 1e-9 && 1 - w1 - w2 > 1e-9;
        };
        Run run{0, buckets_};
        if (!(n < 2 || span >= kTurn / 2 || holdsCentre())) {
            const int last = bucket(from + span);
            run.first = bucket(from);
            run.count = (last - run.first + buckets_) % buckets_ + 1;
        }
        for (int k = run.first, i = 0; i < run.count; ++i, k = k + 1 == buckets_ ? 0 : k + 1)
            ++start_[static_cast<std::size_t>(k) + 1];
        runs.push_back(run);
    }

    // A direction in the plane as a number from 0 to 4 that grows with the angle, a quarter
    // turn a unit, and is cheaper than the angle itself: the "diamond angle".
    static double direction(double x, double z) {
        if (x == 0 && z == 0) return 0;
        if (z >= 0) return x >= 0 ? z / (x + z) : 1 - x / (z - x);
        return x < 0 ? 2 - z / (-x - z) : 3 + x / (x - z);
    }

    // Directions reach at most two turns (a start and a span of less than one); taking whole
    // turns off one at a time is exact there.
    int bucket(double d) const {
        while (d >= kTurn)
            d -= kTurn;
        while (d < 0)
            d += kTurn;
        return std::min(static_cast<int>(d / kTurn * buckets_), buckets_ - 1);
    }

    static constexpr double kTurn = 4; // a whole turn in direction()
    static constexpr double kBary = 1e-7;
    static constexpr double kAtCentre = 1e-12;
    // Marks in the table of corner directions, which are never negative.
    static constexpr double kUnknown = -1, kCentre = -2;
    std::vector<Triangle> triangles_;
    int buckets_ = 64;
    std::vector<std::size_t> start_; // bucket b holds members_[start_[b]] .. members_[start_[b + 1] - 1]
    std::vector<int> members_;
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
            cumulative_[static_cast<std::size_t>(k)] =
                cumulative_[static_cast<std::size_t>(k - 1)] + norm(p - last);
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

// Where a path's points go: a point at least every `spacing`, never fewer than four, the
// second and the last but one on the lanes' own lines close to the ends (so that the spline
// leaves and joins each lane along it).
struct Laying {
    LaneEnd start, end;
    double startHeight, endHeight; // the road's, at the lane ends
    double spacing, heightOffset;
};

// How far apart the path is looked at between its points: a road edge could cut into the
// path between two looks by an eighth of this squared over the edge's radius, a centimetre at
// 3 m.
constexpr double kLookStep = 0.5;

// The path's points at the road's height plus the offset, or nothing where the path leaves
// the road anywhere it is looked at: at every point and at least every kLookStep between.
std::optional<std::vector<SplinePoint>> laid(const Path &path, const Laying &l, const RoadSurface &road) {
    const double length = path.length();
    const int steps = std::max(3, static_cast<int>(std::ceil(length / l.spacing - 1e-9)));
    const int looks = std::max(2, static_cast<int>(std::ceil(length / steps / kLookStep)));
    const double lead = std::min(0.1, length / steps / 4);
    std::vector<SplinePoint> points;
    points.reserve(static_cast<std::size_t>(steps) + 3);
    const auto put = [&](Vec2 at) {
        const std::optional<double> h = road.height(at);
        if (h) points.push_back({at.x, *h + l.heightOffset, at.z});
        return h.has_value();
    };
    points.push_back({l.start.at.x, l.startHeight + l.heightOffset, l.start.at.z});
    if (!put(l.start.at + lead * l.start.direction)) return std::nullopt;
    const int n = steps * looks;
    for (int j = 1; j < n; ++j) {
        const Vec2 at = path.at(length * j / n);
        if (j % looks == 0) {
            if (!put(at)) return std::nullopt;
        } else if (!road.height(at)) {
            return std::nullopt;
        }
    }
    if (!put(l.end.at - lead * l.end.direction)) return std::nullopt;
    points.push_back({l.end.at.x, l.endHeight + l.heightOffset, l.end.at.z});
    return points;
}

// The cubic with the widest smallest radius that stays on the road, if any does: handles from
// 15 % to 120 % of the span, the widest first.
std::optional<std::vector<SplinePoint>> widestCubic(const Laying &l, const RoadSurface &road, double &length,
                                                    double &smallestRadius) {
    const double span = norm(l.end.at - l.start.at);
    std::vector<Cubic> candidates;
    for (int i = 1; i <= 8; ++i)
        for (int k = 1; k <= 8; ++k)
            candidates.emplace_back(l.start, l.end, span * 0.15 * i, span * 0.15 * k);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Cubic &a, const Cubic &b) { return a.smallestRadius() > b.smallestRadius(); });
    for (const Cubic &c : candidates)
        if (std::optional<std::vector<SplinePoint>> points = laid(c, l, road)) {
            length = c.length();
            smallestRadius = c.smallestRadius();
            return points;
        }
    return std::nullopt;
}

std::string fixed4(double x) {
    return FormatFixed(x, 4);
}

std::string name(int from, int to) {
    return std::to_string(from) + "-" + std::to_string(to);
}

} // namespace

Connectors buildConnectors(const CrossingLayout &layout, const Mesh &mesh,
                           const ConnectorSettings &settings) {
    if (!(settings.pointSpacing >= kMinPointSpacing)) throw Error(msgSplineSpacing());
    if (!(settings.laneOffset >= 0)) throw Error(kMsgSplineLaneOffset);
    const int n = layout.nAbzweige;
    const RoadSurface road(mesh);
    const double side = settings.leftHandTraffic ? -1 : 1;

    // Every lane end is computed once, so that all connectors of a lane share its numbers.
    std::vector<LaneEnd> incoming(static_cast<std::size_t>(n) + 1), outgoing(static_cast<std::size_t>(n) + 1);
    // The road's height at each lane end; nothing where the lane ends off the road.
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
            const Laying laying{start,
                                end,
                                *inHeight[static_cast<std::size_t>(from)],
                                *outHeight[static_cast<std::size_t>(to)],
                                settings.pointSpacing,
                                settings.heightOffset};
            Connector c;
            c.from = from;
            c.to = to;
            const std::optional<LineArcLine> simple = lineArcLine(start, end);
            // A cubic runs at most about twice the distance between the ends.
            const double reach = simple ? simple->length() : 2 * norm(end.at - start.at);
            if (reach / settings.pointSpacing > kMaxConnectorPoints) {
                result.refused.push_back({from, to, kMsgSplineTooLong});
                continue;
            }
            std::optional<std::vector<SplinePoint>> points;
            if (simple && (points = laid(*simple, laying, road))) {
                c.length = simple->length();
                c.smallestRadius = simple->smallestRadius();
            } else {
                points = widestCubic(laying, road, c.length, c.smallestRadius);
            }
            if (!points) {
                result.refused.push_back({from, to, kMsgSplineOffRoad});
                continue;
            }
            c.points = std::move(*points);
            result.built.push_back(std::move(c));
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

std::string msgSplineSpacing() {
    return "Punktabstand der Splines muss mindestens " + FormatGeneral(kMinPointSpacing * 100, '.') +
           " cm sein";
}

std::string refusedNote(const RefusedConnector &r) {
    return "Verbindung von Abzweig " + std::to_string(r.from) + " nach Abzweig " + std::to_string(r.to) +
           " nicht gebaut: " + r.reason;
}

} // namespace kw
