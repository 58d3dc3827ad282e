// The camera of the 3D view, without any toolkit: a perspective camera that orbits a target
// point, with the projection of world points to widget pixels, the ray through a pixel, and
// the moves a user makes (orbit, pan, zoom about a point, fit). World axes are the mesh's:
// y up, x east, -z north (the top view shows -z up). Widget pixels run right and down from
// the top-left corner of a viewport of width × height pixels.
#pragma once

#include "mesh/Mesh.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace kw {

// Points, directions and matrices: GLM's, in doubles; matrices in OpenGL's column-major
// order (m[column][row]).
using Vec3 = glm::dvec3;
using Mat4 = glm::dmat4;
using glm::cross;
using glm::dot;
using glm::length;
Vec3 normalized(Vec3 a); // a itself when it has no length

struct Ray {
    Vec3 origin{};
    Vec3 direction{}; // unit length
};

// Where a world point appears: widget pixels and the depth OpenGL would store (0 near .. 1 far).
struct ScreenPoint {
    double x = 0, y = 0, depth = 0;
};

class OrbitCamera {
  public:
    // The first view: from the south-east (compass bearing of the eye seen from the target),
    // looking down at 40 degrees.
    static constexpr double kStartAzimuthDeg = 135;
    static constexpr double kStartElevationDeg = 40;
    // Never from below the ground, never straight down (where "up" on the screen would be
    // undefined and the view would spin).
    static constexpr double kMinElevationDeg = 5;
    static constexpr double kMaxElevationDeg = 89;
    static constexpr double kFovYDeg = 35;
    // Part of the view's height and width a fitted scene may fill at most; the rest leaves
    // room for the arrows and numbers at the branch ends.
    static constexpr double kFitFill = 0.85;
    // Degrees the camera turns per pixel the mouse moves.
    static constexpr double kOrbitDegPerPixel = 0.4;
    // Zoom stays between these multiples of the scene's radius (distance eye – target).
    static constexpr double kMinDistanceFactor = 0.02;
    static constexpr double kMaxDistanceFactor = 50;

    void setViewport(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // The box that must fit into the view; it also sets how near and far the camera may go.
    // Keeps the camera where it is.
    void setScene(const MeshBounds &bounds);

    // Target on the centre of the scene and the least distance at which the whole scene box
    // lies within kFitFill of the view, seen from the current direction.
    void fit();
    // The same for `points` (what is drawn, which may fill its box only in part); the target
    // still goes to the centre of the scene box. The distance is at least `atLeast` (before
    // the zoom limits), so that points measured once with fitDistance() need not be measured
    // again: fit(b, fitDistance(a)) is fit() of a and b together.
    void fit(const std::vector<Vec3> &points, double atLeast = 0);
    // The distance fit() would take for `points` from the current direction, before the zoom
    // limits; the distance itself plays no part.
    double fitDistance(const std::vector<Vec3> &points) const;
    // The first view: start direction, then fit().
    void reset();

    // Turns about the target as if the mouse held the scene on a turntable: a drag to the right
    // carries the near side of the scene to the right, a drag down tips its top towards the
    // viewer (the camera rises). The elevation stays within its limits.
    void orbit(double dxPixels, double dyPixels);
    // Moves target and eye sideways so that what lies at the target's depth follows the
    // mouse by (dx, dy) pixels.
    void pan(double dxPixels, double dyPixels);
    // Moves closer by `factor` (> 1 nearer, < 1 farther), keeping `point` where it appears on
    // the screen. The distance stays within its limits; the factor applied is returned.
    double zoomAbout(Vec3 point, double factor);

    double azimuthDeg() const { return azimuthDeg_; }
    double elevationDeg() const { return elevationDeg_; }
    double distance() const { return distance_; }
    Vec3 target() const { return target_; }
    void setOrientation(double azimuthDeg, double elevationDeg); // clamps the elevation
    void setTarget(Vec3 t) { target_ = t; }
    void setDistance(double d); // clamps to the zoom limits

    Vec3 eye() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    // Where `p` appears; empty when it lies behind the eye or on its plane.
    std::optional<ScreenPoint> project(Vec3 p) const;
    // The ray from the eye through the pixel (x, y).
    Ray rayThrough(double x, double y) const;
    // World units per pixel at the target's depth.
    double unitsPerPixel() const;

    double nearPlane() const;
    double farPlane() const;

  private:
    double aspect() const { return static_cast<double>(width_) / height_; }
    void clampDistance();
    // Unit vector from the target to the eye.
    Vec3 towardsEye() const;

    int width_ = 1, height_ = 1;
    MeshBounds scene_;
    double sceneRadius_ = 1;
    double azimuthDeg_ = kStartAzimuthDeg;
    double elevationDeg_ = kStartElevationDeg;
    double distance_ = 10;
    Vec3 target_{};
};

// Distance along `ray` to the triangle (a, b, c), seen from either side; empty when the ray
// misses it or the triangle has no area.
std::optional<double> rayHitsTriangle(const Ray &ray, Vec3 a, Vec3 b, Vec3 c);
// Where `ray` meets the level plane at height y, in front of its origin.
std::optional<Vec3> rayHitsLevel(const Ray &ray, double y);

} // namespace kw
