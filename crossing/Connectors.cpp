#include "crossing/Connectors.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "crossing/RoadSurface.h"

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
    // The points at length() · j / n for j = first .. last − 1, as at() gives them, into
    // `out`: a path may make them cheaper one after another than one by one.
    virtual void along(int n, int first, int last, Vec2 *out) const {
        const double total = length();
        for (int j = first; j < last; ++j)
            *out++ = at(total * j / n);
    }
};

// Straight, one arc, straight; the arc (or nothing, on a straight path) joins the two lanes.
class LineArcLine final : public Path {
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
    // On the arc each point is the last one turned on by the same step: one sine and cosine
    // for the first point of a call and one for the step, none for the rest.
    void along(int n, int first, int last, Vec2 *out) const override {
        const double total = length();
        const double arcEnd = lead0_ + arcLength();
        const double side = turn_ > 0 ? 1 : -1;
        bool onArc = false;
        double c = 0, s = 0, stepC = 0, stepS = 0;
        for (int j = first; j < last; ++j, ++out) {
            const double l = total * j / n;
            if (l <= lead0_ || turn_ == 0 || l >= arcEnd) {
                *out = at(l);
                continue;
            }
            if (!onArc) {
                const double angle = side * (l - lead0_) / radius_, step = side * (total / n) / radius_;
                c = std::cos(angle), s = std::sin(angle);
                stepC = std::cos(step), stepS = std::sin(step);
                onArc = true;
            } else {
                const double turnedC = c * stepC - s * stepS;
                s = s * stepC + c * stepS;
                c = turnedC;
            }
            *out = centre_ + Vec2{fromCentre_.x * c - fromCentre_.z * s, fromCentre_.x * s + fromCentre_.z * c};
        }
    }

  private:
    double arcLength() const { return turn_ == 0 ? 0 : radius_ * std::fabs(turn_); }
    LaneEnd start_, end_;
    double lead0_, lead1_, turn_;
    double radius_ = 0;
    Vec2 centre_, fromCentre_;
};

// A cubic Bézier curve from start to end, tangent to both, with handles h0 and h1 long.
class Cubic final : public Path {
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
        double h = 0;
        if (!road.heightAt(at.x, at.z, h)) return false;
        points.push_back({at.x, h + l.heightOffset, at.z});
        return true;
    };
    points.push_back({l.start.at.x, l.startHeight + l.heightOffset, l.start.at.z});
    if (!put(l.start.at + lead * l.start.direction)) return std::nullopt;
    const int n = steps * looks;
    // Made a few at a time: a path that leaves the road is given up within one batch.
    constexpr int kBatch = 32;
    Vec2 batch[kBatch];
    for (int first = 1; first < n; first += kBatch) {
        const int last = std::min(n, first + kBatch);
        path.along(n, first, last, batch);
        // Every looks-th point is put, the others only looked at.
        for (int j = first, sinceLast = (first - 1) % looks; j < last; ++j) {
            const Vec2 at = batch[j - first];
            if (++sinceLast == looks) {
                sinceLast = 0;
                if (!put(at)) return std::nullopt;
            } else if (double h = 0; !road.heightAt(at.x, at.z, h)) {
                return std::nullopt;
            }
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
        inHeight[k] = road.height(incoming[k].at.x, incoming[k].at.z);
        outHeight[k] = road.height(outgoing[k].at.x, outgoing[k].at.z);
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
    lines.reserve(2 + connectors.built.size() + connectors.refused.size());
    lines.emplace_back(38, '-');
    lines.push_back("- Verbindungen " + std::to_string(connectors.built.size()) + " von " +
                    std::to_string(connectors.built.size() + connectors.refused.size()) + " " +
                    std::string(16, '-'));
    // Each line is one string, reserved for about its length, that the pieces are appended to.
    const auto start = [](int from, int to, std::size_t rest) {
        std::string line;
        line.reserve(8 + rest);
        line += "  ";
        line += name(from, to);
        return line;
    };
    for (const Connector &c : connectors.built) {
        std::string line = start(c.from, c.to, 56);
        line += ": Länge = ";
        line += fixed4(c.length);
        if (c.smallestRadius >= kStraight) {
            line += " - gerade";
        } else {
            line += " - kleinster Radius = ";
            line += fixed4(c.smallestRadius);
        }
        lines.push_back(std::move(line));
    }
    for (const RefusedConnector &r : connectors.refused) {
        std::string line = start(r.from, r.to, 16 + r.reason.size());
        line += ": nicht gebaut, ";
        line += r.reason;
        lines.push_back(std::move(line));
    }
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
