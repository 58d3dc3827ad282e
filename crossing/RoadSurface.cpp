#include "crossing/RoadSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// What is known of a fan triangle in plan.
constexpr signed char kUnplanned = 0, kWithoutArea = 1, kPlanned = 2;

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
    clearDisc_ = clearDisc(branches_);
}

// The fans of the branches, each over directions that turn one way, close around the centre
// when each outline ends where the next one starts and together they turn once. Then a point
// nearer the centre than every outline piece lies in the fan triangle of its direction; a
// millionth is kept off the nearest piece, so that the walk would find it there too.
double RoadSurface::clearDisc(const std::vector<Branch> &branches) const {
    if (branches.empty()) return 0;
    double turned = 0, nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < branches.size(); ++i) {
        const Branch &b = branches[i];
        const RoadPart &next = *branches[i + 1 == branches.size() ? 0 : i + 1].part;
        const MeshVertex &centre =
            mesh_.vertices[static_cast<std::size_t>(mesh_.triangles[static_cast<std::size_t>(b.fanFirst)][0])];
        const MeshVertex &last = mesh_.vertices[static_cast<std::size_t>(b.part->outline.end() - 1)];
        const MeshVertex &first = mesh_.vertices[static_cast<std::size_t>(next.outline.first)];
        // Where two outlines meet, their points differ in the last bits at most: the gap
        // between two fans is far below what a point's weights allow.
        const bool meet = std::fabs(last.x - first.x) + std::fabs(last.z - first.z) <=
                          1e-12 * (std::fabs(first.x) + std::fabs(first.z));
        if (centre.x != 0 || centre.z != 0 || b.sign != branches.front().sign || !meet) return 0;
        turned += b.directions.back() - b.directions.front();
        for (int j = b.outlineFirst; j + 1 < b.part->outline.end(); ++j) {
            // The square of the centre's distance from the piece from s to e.
            const MeshVertex &s = mesh_.vertices[static_cast<std::size_t>(j)];
            const MeshVertex &e = mesh_.vertices[static_cast<std::size_t>(j) + 1];
            const double dx = e.x - s.x, dz = e.z - s.z, along = -(s.x * dx + s.z * dz);
            const double lengthSquared = dx * dx + dz * dz;
            double px = s.x, pz = s.z;
            if (along >= lengthSquared) {
                px = e.x, pz = e.z;
            } else if (along > 0) {
                px += along / lengthSquared * dx, pz += along / lengthSquared * dz;
            }
            nearest = std::min(nearest, px * px + pz * pz);
        }
    }
    if (std::fabs(turned - RoadIndex::kTurn) > 1e-9) return 0;
    return nearest * (1 - 1e-6);
}

RoadSurface::~RoadSurface() = default;

// A branch's road the walk can take: a fan from one centre over the outline whose directions
// turn one way only, and all of it flat (height 0), the strip too: then every road triangle
// under a point gives the index's answer. The strip's order is read when first needed.
bool RoadSurface::walkable(const RoadPart &part, Branch &b) const {
    const int k = part.outline.count;
    if (k < 2 || part.fan.count != k - 1) return false;
    const auto vertex = [this](int v) -> const MeshVertex & {
        return mesh_.vertices[static_cast<std::size_t>(v)];
    };
    const auto triangle = [this](int t) -> const std::array<int, 3> & {
        return mesh_.triangles[static_cast<std::size_t>(t)];
    };
    b.part = &part;
    b.outlineFirst = part.outline.first;
    b.fanFirst = part.fan.first;
    const int centre = triangle(part.fan.first)[0];
    if (vertex(centre).y != 0) return false;
    for (int j = 0; j + 1 < k; ++j) {
        const std::array<int, 3> &t = triangle(part.fan.first + j);
        if (t[0] != centre || t[1] != b.outlineFirst + j || t[2] != b.outlineFirst + j + 1) return false;
    }
    if (!directionsAlong(part.outline, b.directions, b.sign)) return false;
    for (int t = part.strip.first; t < part.strip.end(); ++t)
        for (const int v : triangle(t))
            if (vertex(v).y != 0) return false;
    return true;
}

// What the walk needs of a branch it enters: the table of pieces, room for the fan in plan.
void RoadSurface::prepare(Branch &b) const {
    const int k = b.part->outline.count;
    // Written when planned: nothing is read before.
    b.fan.reset(new PlanTriangle[static_cast<std::size_t>(k) - 1]);
    b.fanState.assign(static_cast<std::size_t>(k) - 1, kUnplanned);
    // Two table steps a piece on the average.
    const std::size_t steps = 2 * (static_cast<std::size_t>(k) - 1);
    const double from = b.directions.front();
    b.pieceScale = static_cast<double>(steps) / (b.directions.back() - from);
    b.pieceAt.assign(steps + 1, k - 2);
    for (int j = 0, s = 0; j + 2 < k; ++j)
        // Piece j holds the steps up to where piece j + 1 starts.
        for (const double next = (b.directions[static_cast<std::size_t>(j) + 1] - from) * b.pieceScale;
             s < static_cast<int>(steps) && s < next; ++s)
            b.pieceAt[static_cast<std::size_t>(s)] = j;
}

// The edge row's directions and the strip's order: it runs along the outline, its triangles
// in the order of the first outline point they touch, and those of point j start at
// stripStart[j]. False where the walk cannot take it.
bool RoadSurface::readStrip(Branch &b) const {
    const RoadPart &part = *b.part;
    const int k = part.outline.count;
    if (part.edgeRow.count > 0 &&
        !directionsAlong(part.edgeRow, b.edgeDirections, b.sign, b.directions.front()))
        return false;
    b.stripStart.assign(static_cast<std::size_t>(k) + 1, part.strip.end());
    int reached = -1;
    for (int t = part.strip.first; t < part.strip.end(); ++t) {
        int first = k;
        // Its other corners on the edge row.
        for (const int v : mesh_.triangles[static_cast<std::size_t>(t)]) {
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

bool RoadSurface::heightBeyondHint(double x, double z, double &h) const {
    if (!branches_.empty() && walk(x, z, h)) return true;
    const std::optional<double> found = index().height(x, z);
    if (found) h = *found;
    return found.has_value();
}

std::optional<double> RoadSurface::heightFromIndex(double x, double z) const {
    return index().height(x, z);
}

inline const PlanTriangle *RoadSurface::fanTriangle(Branch &b, int j) const {
    const signed char state = b.fanState[static_cast<std::size_t>(j)];
    if (state == kPlanned) return &b.fan[static_cast<std::size_t>(j)];
    return state == kUnplanned ? planFan(b, j) : nullptr;
}

// In each branch whose outline takes in the point's direction: the fan triangle of that
// direction, the strip triangles there, then those of the neighbouring outline pieces (an
// edge row point lies in a slightly other direction than its outline point).
bool RoadSurface::walk(double x, double z, double &h) const {
    const double d = RoadIndex::direction(x, z);
    const std::size_t n = branches_.size();
    std::size_t i = hintBranch_;
    for (std::size_t m = 0; m < n; ++m, i = i + 1 == n ? 0 : i + 1) {
        Branch &b = branches_[i];
        const double from = b.directions.front();
        double q = b.sign * d;
        // A point on the line between two branches may come out a last bit outside both.
        while (q < from - kDirectionSlack)
            q += RoadIndex::kTurn;
        while (q >= from - kDirectionSlack + RoadIndex::kTurn)
            q -= RoadIndex::kTurn;
        if (q > b.directions.back() + kDirectionSlack) continue;
        if (!b.fan) prepare(b);
        const auto pieces = static_cast<int>(b.directions.size()) - 1;
        const auto piece = [pieces, q](const std::vector<double> &row) {
            const auto above = std::upper_bound(row.begin(), row.end(), q);
            return std::clamp(static_cast<int>(above - row.begin()) - 1, 0, pieces - 1);
        };
        const auto found = [&](const PlanTriangle *t) {
            hint_ = t;
            hintBranch_ = i;
        };
        const auto onFan = [&](int p) {
            const PlanTriangle *t = fanTriangle(b, p);
            if (!t || !t->holds(x, z, h)) return false;
            found(t);
            return true;
        };
        // The piece of the point's direction: from the table, then a step or two.
        const double *at = b.directions.data();
        const double step = (q - from) * b.pieceScale;
        int j = b.pieceAt[step > 0 ? std::min(static_cast<std::size_t>(step), b.pieceAt.size() - 1) : 0];
        while (j > 0 && q < at[j])
            --j;
        while (j + 1 < pieces && q >= at[j + 1])
            ++j;
        if (onFan(j)) return true;
        if (b.strip == Branch::Strip::Unread)
            b.strip = readStrip(b) ? Branch::Strip::Walkable : Branch::Strip::ForIndex;
        if (b.strip == Branch::Strip::Walkable) {
            // The strip pieces between those of the outline's and the edge row's direction: a
            // strip triangle touches the outline at the start or the end of its piece.
            const int e = b.edgeDirections.empty() ? j : piece(b.edgeDirections);
            const int last = std::min(std::max(j, e) + 2, pieces);
            for (int k = std::max(std::min(j, e) - 1, 0); k <= last; ++k) {
                const auto pk = static_cast<std::size_t>(k);
                for (int t = b.stripStart[pk]; t < b.stripStart[pk + 1]; ++t)
                    if (const std::optional<PlanTriangle> s = plan(t); s && s->holds(x, z, h)) {
                        stripHint_ = *s;
                        found(&stripHint_);
                        return true;
                    }
            }
        }
        for (const int k : {j - 1, j + 1})
            if (k >= 0 && k < pieces)
                if (onFan(k)) return true;
    }
    return false;
}

const PlanTriangle *RoadSurface::planFan(Branch &b, int j) const {
    const auto pj = static_cast<std::size_t>(j);
    const std::optional<PlanTriangle> t = plan(b.fanFirst + j);
    b.fanState[pj] = t ? kPlanned : kWithoutArea;
    if (!t) return nullptr;
    b.fan[pj] = *t;
    return &b.fan[pj];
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
