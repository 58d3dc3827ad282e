// The road of a mesh seen from above: the height of the road at a point, from the road
// triangle under it (the verge is not road).
//
// A point counts as under a triangle when its weights in it are all above -1e-7, so that a
// point on a shared edge or on the square end of a branch is on the road. Where triangles
// overlap (a road folded over itself) the lowest-numbered one gives the height.
//
// Two ways find the triangle. The index files every road triangle by the directions in which
// it lies seen from the crossing's centre; building it costs more than all the questions a
// crossing's connectors ask. The walk asks only the triangles of the point's own direction
// in the fan and the strip of each branch, using that the road of a crossing is flat: every
// triangle under a point then gives the same height, so the first one found serves. The walk
// answers where it finds a triangle; elsewhere (off the road, a folded outline, a road that
// is not flat) the index, built on first need, gives the answer, so both ways give the same.
// That every road triangle is flat is checked when the surface is made; what the walk needs
// besides (the triangles in plan, the strip's order) is read when a point first needs it.
// A surface remembers where it found the last point: one thread asks it at a time.
#pragma once

#include "mesh/Mesh.h"

#include <memory>
#include <optional>
#include <vector>

namespace kw {

class RoadIndex;

// A point within this of a triangle's border, in its weights, is on the triangle.
inline constexpr double kOnTriangle = 1e-7;

// A triangle in plan with what finds a point's weights in it: the point's offset from the
// first corner, taken through the inverse of the two edges.
struct PlanTriangle {
    PlanTriangle() = default; // its numbers unset, for room to plan a triangle into
    PlanTriangle(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c, double det)
        : ax(a.x), az(a.z), ya(a.y), yb(b.y), yc(c.y), bx((c.z - a.z) / det), bz(-(c.x - a.x) / det),
          cx(-(b.z - a.z) / det), cz((b.x - a.x) / det) {}

    // Whether (x, z) is on the triangle; then `h` is the height there.
    bool holds(double x, double z, double &h) const {
        const double dx = x - ax, dz = z - az;
        const double wb = bx * dx + bz * dz, wc = cx * dx + cz * dz, wa = 1 - wb - wc;
        if (!(wa >= -kOnTriangle && wb >= -kOnTriangle && wc >= -kOnTriangle)) return false;
        h = wa * ya + wb * yb + wc * yc;
        return true;
    }
    // The height at (x, z), or nothing where the point is not on the triangle.
    std::optional<double> height(double x, double z) const {
        double h = 0;
        if (holds(x, z, h)) return h;
        return std::nullopt;
    }

    double ax, az;
    double ya, yb, yc;
    double bx, bz, cx, cz; // rows of the inverse of the edge matrix
};

class RoadSurface {
  public:
    explicit RoadSurface(const Mesh &mesh);
    ~RoadSurface();
    RoadSurface(const RoadSurface &) = delete;
    RoadSurface &operator=(const RoadSurface &) = delete;

    // Whether a road triangle lies at (x, z); then `h` is the road's height there. Asked
    // for every point of every connector: the answer comes back in registers.
    bool heightAt(double x, double z, double &h) const {
        // Most points of a crossing's connectors lie near its centre, where the road is sure.
        if (x * x + z * z < clearDisc_) {
            h = 0;
            return true;
        }
        // The points asked for follow a path: the triangle of the last one often holds the next.
        if (hint_ && hint_->holds(x, z, h)) return true;
        return heightBeyondHint(x, z, h);
    }
    // The road's height at (x, z), or nothing where no road triangle lies there.
    std::optional<double> height(double x, double z) const {
        double h = 0;
        if (heightAt(x, z, h)) return h;
        return std::nullopt;
    }
    // The same from the index alone.
    std::optional<double> heightFromIndex(double x, double z) const;
    // Whether a question so far has needed the index.
    bool indexBuilt() const { return index_ != nullptr; }

  private:
    // The fan and strip of one branch's road, its outline's directions seen from the centre
    // growing from one outline point to the next.
    struct Branch {
        int outlineFirst = 0, fanFirst = 0;
        const RoadPart *part = nullptr;
        double sign = 0; // the directions as stored are sign · direction
        std::vector<double> directions;
        // The piece at or before each of the equal steps from the first direction to the last,
        // so that a point's piece is a step or two from where the table puts it. It and the
        // room for the fan are made when the walk first enters the branch.
        std::vector<int> pieceAt;
        double pieceScale = 0; // table steps per direction unit
        // The fan's triangles in plan, asked most, made when first asked: fanState[j] is
        // kUnplanned, kWithoutArea or kPlanned for fan[j].
        std::unique_ptr<PlanTriangle[]> fan;
        std::vector<signed char> fanState;
        // The strip's order, found when a point first needs it; an edge row that does not
        // turn one way or a strip out of order leaves its points to the index.
        enum class Strip : signed char { Unread, Walkable, ForIndex } strip = Strip::Unread;
        std::vector<double> edgeDirections; // the edge row's: empty without one
        // The strip's triangles touching outline point j first: stripStart[j] .. stripStart[j + 1].
        std::vector<int> stripStart;
    };

    bool walkable(const RoadPart &part, Branch &b) const;
    void prepare(Branch &b) const;
    bool readStrip(Branch &b) const;
    bool directionsAlong(const IndexRange &row, std::vector<double> &out, double &sign,
                         std::optional<double> near = std::nullopt) const;
    bool heightBeyondHint(double x, double z, double &h) const;
    bool walk(double x, double z, double &h) const;
    // The triangle in plan, or nothing for one without area.
    std::optional<PlanTriangle> plan(int triangle) const;
    // Fan triangle j of a branch, planned when first asked; null for one without area.
    const PlanTriangle *fanTriangle(Branch &b, int j) const;
    const PlanTriangle *planFan(Branch &b, int j) const;
    const RoadIndex &index() const;

    // The square of the radius about the centre within which every point is on the flat
    // fan: 0 where the fans do not close around the centre once.
    double clearDisc(const std::vector<Branch> &branches) const;

    const Mesh &mesh_;
    mutable std::vector<Branch> branches_;
    double clearDisc_ = 0;
    mutable std::unique_ptr<RoadIndex> index_;
    // Where the last point was found: a fan triangle, or the copy of a strip triangle.
    mutable const PlanTriangle *hint_ = nullptr;
    mutable PlanTriangle stripHint_;
    mutable std::size_t hintBranch_ = 0;
};

} // namespace kw
