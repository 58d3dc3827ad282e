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
    PlanTriangle(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c, double det)
        : ax(a.x), az(a.z), ya(a.y), yb(b.y), yc(c.y), bx((c.z - a.z) / det), bz(-(c.x - a.x) / det),
          cx(-(b.z - a.z) / det), cz((b.x - a.x) / det) {}

    // The height at (x, z), or nothing where the point is not on the triangle.
    std::optional<double> height(double x, double z) const {
        const double dx = x - ax, dz = z - az;
        const double wb = bx * dx + bz * dz, wc = cx * dx + cz * dz, wa = 1 - wb - wc;
        if (wa >= -kOnTriangle && wb >= -kOnTriangle && wc >= -kOnTriangle)
            return wa * ya + wb * yb + wc * yc;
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

    // The road's height at (x, z), or nothing where no road triangle lies there.
    std::optional<double> height(double x, double z) const;
    // The same from the index alone.
    std::optional<double> heightFromIndex(double x, double z) const;
    // Whether a question so far has needed the index.
    bool indexBuilt() const { return index_ != nullptr; }

  private:
    // The fan and strip of one branch's road, its outline's directions seen from the centre
    // growing from one outline point to the next.
    struct Branch {
        int outlineFirst = 0, fanFirst = 0;
        double sign = 0;                                // the directions as stored are sign · direction
        std::vector<double> directions, edgeDirections; // the edge row's: empty without one
        // The strip's triangles touching outline point j first: stripStart[j] .. stripStart[j + 1].
        std::vector<int> stripStart;
        // The fan's triangles in plan, asked most: nothing for one without area.
        std::vector<std::optional<PlanTriangle>> fan;
    };

    bool walkable(const RoadPart &part, Branch &b) const;
    bool directionsAlong(const IndexRange &row, std::vector<double> &out, double &sign,
                         std::optional<double> near = std::nullopt) const;
    std::optional<double> walk(double x, double z) const;
    // The triangle in plan, or nothing for one without area.
    std::optional<PlanTriangle> plan(int triangle) const;
    const RoadIndex &index() const;

    const Mesh &mesh_;
    bool flat_ = true;
    std::vector<Branch> branches_;
    mutable std::unique_ptr<RoadIndex> index_;
    // Where the last point was found.
    mutable std::optional<PlanTriangle> hint_;
    mutable std::size_t hintBranch_ = 0;
    mutable int hintPiece_ = 0;
};

} // namespace kw
