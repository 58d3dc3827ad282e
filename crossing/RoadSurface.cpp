#include "crossing/RoadSurface.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kw {

namespace {

// Twice the signed area of a triangle in plan; below kNoArea it has none and nothing lies on it.
double planDeterminant(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c) {
    return (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
}
constexpr double kNoArea = 1e-12;

// Directions (a quarter turn a unit) this close to a branch's first or last are taken as
// inside it.
constexpr double kDirectionSlack = 1e-9;

} // namespace

// The road triangles of the mesh, filed by the directions in which they lie seen from the
// crossing's centre: the road is a fan about the centre with the edge strips outside it, so
// the few triangles of a point's direction are the only ones that can hold it. A triangle
// around the centre itself (a road folded over) is filed in every direction.
class RoadIndex {
  public:
    explicit RoadIndex(const Mesh &mesh) {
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

    // The road's height at (x, z), or nothing where no road triangle lies there.
    std::optional<double> height(double x, double z) const {
        const auto b = static_cast<std::size_t>(bucket(direction(x, z)));
        for (std::size_t m = start_[b]; m < start_[b + 1]; ++m)
            if (const std::optional<double> h =
                    triangles_[static_cast<std::size_t>(members_[m])].height(x, z))
                return h;
        return std::nullopt;
    }

    // A direction in the plane as a number from 0 to 4 that grows with the angle, a quarter
    // turn a unit, and is cheaper than the angle itself: the "diamond angle".
    static double direction(double x, double z) {
        if (x == 0 && z == 0) return 0;
        if (z >= 0) return x >= 0 ? z / (x + z) : 1 - x / (z - x);
        return x < 0 ? 2 - z / (-x - z) : 3 + x / (x - z);
    }
    static constexpr double kTurn = 4; // a whole turn in direction()

  private:
    // The buckets a triangle is filed in: `count` of them from `first` on, round the turn.
    struct Run {
        int first, count;
    };

    void add(const Mesh &mesh, const std::array<int, 3> &tri, std::vector<double> &directions,
             std::vector<Run> &runs) {
        const MeshVertex &a = mesh.vertices[static_cast<std::size_t>(tri[0])];
        const MeshVertex &b = mesh.vertices[static_cast<std::size_t>(tri[1])];
        const MeshVertex &c = mesh.vertices[static_cast<std::size_t>(tri[2])];
        const double det = planDeterminant(a, b, c);
        if (std::fabs(det) < kNoArea) return;
        triangles_.emplace_back(a, b, c, det);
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

    // Directions reach at most two turns (a start and a span of less than one); taking whole
    // turns off one at a time is exact there.
    int bucket(double d) const {
        while (d >= kTurn)
            d -= kTurn;
        while (d < 0)
            d += kTurn;
        return std::min(static_cast<int>(d / kTurn * buckets_), buckets_ - 1);
    }

    static constexpr double kAtCentre = 1e-12;
    // Marks in the table of corner directions, which are never negative.
    static constexpr double kUnknown = -1, kCentre = -2;
    std::vector<PlanTriangle> triangles_;
    int buckets_ = 64;
    std::vector<std::size_t> start_; // bucket b holds members_[start_[b]] .. members_[start_[b + 1] - 1]
    std::vector<int> members_;
};

RoadSurface::RoadSurface(const Mesh &mesh) : mesh_(mesh) {
    branches_.resize(mesh.road.size());
    for (std::size_t i = 0; i < mesh.road.size(); ++i)
        if (!walkable(mesh.road[i], branches_[i])) {
            // One branch the walk cannot take leaves every question to the index.
            branches_.clear();
            break;
        }
}

RoadSurface::~RoadSurface() = default;

// A branch's road the walk can take: a fan from one centre over the outline whose directions
// turn one way only, a strip joining each outline piece to the edge row, and all of it flat
// (height 0).
bool RoadSurface::walkable(const RoadPart &part, Branch &b) const {
    const int k = part.outline.count;
    if (k < 2 || part.fan.count != k - 1) return false;
    const auto vertex = [this](int v) -> const MeshVertex & {
        return mesh_.vertices[static_cast<std::size_t>(v)];
    };
    const auto triangle = [this](int t) -> const std::array<int, 3> & {
        return mesh_.triangles[static_cast<std::size_t>(t)];
    };
    b.outlineFirst = part.outline.first;
    b.fanFirst = part.fan.first;
    const int centre = triangle(part.fan.first)[0];
    if (vertex(centre).y != 0) return false;
    b.fan.reserve(static_cast<std::size_t>(k) - 1);
    for (int j = 0; j + 1 < k; ++j) {
        if (triangle(part.fan.first + j) !=
            std::array<int, 3>{centre, b.outlineFirst + j, b.outlineFirst + j + 1})
            return false;
        b.fan.push_back(plan(part.fan.first + j));
    }

    if (!directionsAlong(part.outline, b.directions, b.sign)) return false;
    if (part.edgeRow.count > 0 &&
        !directionsAlong(part.edgeRow, b.edgeDirections, b.sign, b.directions.front()))
        return false;

    // The strip runs along the outline: its triangles come in the order of the first outline
    // point they touch, and those of point j start at stripStart[j].
    b.stripStart.assign(static_cast<std::size_t>(k) + 1, part.strip.end());
    int reached = -1;
    for (int t = part.strip.first; t < part.strip.end(); ++t) {
        int first = k;
        // Its other corners on the edge row, which is flat as the outline is.
        for (const int v : triangle(t)) {
            if (part.outline.contains(v))
                first = std::min(first, v - b.outlineFirst);
            else if (!part.edgeRow.contains(v))
                return false;
        }
        if (first == k || first < reached) return false;
        for (; reached < first; ++reached)
            b.stripStart[static_cast<std::size_t>(reached) + 1] = t;
    }
    return true;
}

// The directions of a row of vertices seen from the centre, times `sign`, each taken whole
// turns away so that they grow from one vertex to the next; false where they do not turn one
// way, where a vertex is at the centre or not at height 0. A `sign` of 0 is set from the row;
// the row's first direction is taken within half a turn of `near`, when given.
bool RoadSurface::directionsAlong(const IndexRange &row, std::vector<double> &out, double &sign,
                                  std::optional<double> near) const {
    if (row.count < 2) return false;
    out.resize(static_cast<std::size_t>(row.count));
    double last = 0;
    for (int j = 0; j < row.count; ++j) {
        const MeshVertex &v =
            mesh_.vertices[static_cast<std::size_t>(row.first) + static_cast<std::size_t>(j)];
        if (v.y != 0 || (v.x == 0 && v.z == 0)) return false;
        const double d = RoadIndex::direction(v.x, v.z);
        if (j == 0) {
            out[0] = 0;
        } else {
            double step = d - last;
            if (step > RoadIndex::kTurn / 2) step -= RoadIndex::kTurn;
            if (step <= -RoadIndex::kTurn / 2) step += RoadIndex::kTurn;
            if (sign == 0) sign = step > 0 ? 1 : -1;
            if (!(sign * step > 0)) return false;
            out[static_cast<std::size_t>(j)] = out[static_cast<std::size_t>(j - 1)] + sign * step;
        }
        last = d;
    }
    // The first direction set once the sign is known; the others follow it.
    double first = sign * RoadIndex::direction(mesh_.vertices[static_cast<std::size_t>(row.first)].x,
                                               mesh_.vertices[static_cast<std::size_t>(row.first)].z);
    if (near) {
        while (first < *near - RoadIndex::kTurn / 2)
            first += RoadIndex::kTurn;
        while (first > *near + RoadIndex::kTurn / 2)
            first -= RoadIndex::kTurn;
    }
    for (std::size_t j = out.size(); j-- > 1;)
        out[j] += first - out[0];
    out[0] = first;
    return out.back() - out.front() < RoadIndex::kTurn;
}

std::optional<double> RoadSurface::height(double x, double z) const {
    if (!branches_.empty())
        if (const std::optional<double> h = walk(x, z)) return h;
    return index().height(x, z);
}

std::optional<double> RoadSurface::heightFromIndex(double x, double z) const {
    return index().height(x, z);
}

// In each branch whose outline takes in the point's direction: the fan triangle of that
// direction, the strip triangles there, then those of the neighbouring outline pieces (an
// edge row point lies in a slightly other direction than its outline point).
std::optional<double> RoadSurface::walk(double x, double z) const {
    // The points asked for follow a path: the triangle of the last one often holds the next.
    if (hint_)
        if (const std::optional<double> h = hint_->height(x, z)) return h;
    const double d = RoadIndex::direction(x, z);
    const std::size_t n = branches_.size();
    for (std::size_t m = 0; m < n; ++m) {
        const std::size_t i = (hintBranch_ + m) % n;
        const Branch &b = branches_[i];
        const auto onTriangle = [&](const std::optional<PlanTriangle> &t,
                                    int piece) -> std::optional<double> {
            if (!t) return std::nullopt;
            const std::optional<double> h = t->height(x, z);
            if (h) {
                hint_ = t;
                hintBranch_ = i;
                hintPiece_ = piece;
            }
            return h;
        };
        const double from = b.directions.front();
        double q = b.sign * d;
        // A point on the line between two branches may come out a last bit outside both.
        while (q < from - kDirectionSlack)
            q += RoadIndex::kTurn;
        while (q >= from - kDirectionSlack + RoadIndex::kTurn)
            q -= RoadIndex::kTurn;
        if (q > b.directions.back() + kDirectionSlack) continue;
        const auto pieces = static_cast<int>(b.directions.size()) - 1;
        const auto piece = [pieces, q](const std::vector<double> &row) {
            const auto above = std::upper_bound(row.begin(), row.end(), q);
            return std::clamp(static_cast<int>(above - row.begin()) - 1, 0, pieces - 1);
        };
        // The piece of the point's direction: near the last one found, or looked up.
        int j = 0;
        if (m == 0) {
            // A strip triangle found last may sit at the outline's last point, past the last piece.
            j = std::min(hintPiece_, pieces - 1);
            const auto at = [&b](int p) { return b.directions[static_cast<std::size_t>(p)]; };
            while (j > 0 && q < at(j))
                --j;
            while (j + 1 < pieces && q >= at(j + 1))
                ++j;
        } else {
            j = piece(b.directions);
        }
        if (const std::optional<double> h = onTriangle(b.fan[static_cast<std::size_t>(j)], j)) return h;
        // The strip pieces between those of the outline's and the edge row's direction: a
        // strip triangle touches the outline at the start or the end of its piece.
        const int e = b.edgeDirections.empty() ? j : piece(b.edgeDirections);
        const int last = std::min(std::max(j, e) + 2, pieces);
        for (int k = std::max(std::min(j, e) - 1, 0); k <= last; ++k) {
            const auto pk = static_cast<std::size_t>(k);
            for (int t = b.stripStart[pk]; t < b.stripStart[pk + 1]; ++t)
                if (const std::optional<double> h = onTriangle(plan(t), k)) return h;
        }
        for (const int k : {j - 1, j + 1})
            if (k >= 0 && k < pieces)
                if (const std::optional<double> h = onTriangle(b.fan[static_cast<std::size_t>(k)], k))
                    return h;
    }
    return std::nullopt;
}

std::optional<PlanTriangle> RoadSurface::plan(int triangle) const {
    const std::array<int, 3> &t = mesh_.triangles[static_cast<std::size_t>(triangle)];
    const MeshVertex &a = mesh_.vertices[static_cast<std::size_t>(t[0])];
    const MeshVertex &b = mesh_.vertices[static_cast<std::size_t>(t[1])];
    const MeshVertex &c = mesh_.vertices[static_cast<std::size_t>(t[2])];
    const double det = planDeterminant(a, b, c);
    if (std::fabs(det) < kNoArea) return std::nullopt;
    return PlanTriangle(a, b, c, det);
}

const RoadIndex &RoadSurface::index() const {
    if (!index_) index_ = std::make_unique<RoadIndex>(mesh_);
    return *index_;
}

} // namespace kw
