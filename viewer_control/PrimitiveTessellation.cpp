/*
 * Cuts the four shapes into faces that share no vertices, so every vertex can carry the normal of
 * its own face. The box, cone and cylinder compute corner or rim points first and pass them to
 * AddFlatTriangle, which appends three vertices with one normal; the sphere appends its quads
 * itself. All parts of a shape are stored in a fixed order, and the index ranges then select the
 * wanted ones. The size functions repeat that arithmetic without building anything, so both must
 * change together.
 */
#include "viewer_control/PrimitiveTessellation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A full turn as the shapes have always been cut: the single-precision 2 pi.
constexpr float kTessellationFullTurn = 6.2831855f;
constexpr float kSphereLatitudeStep = 0.07853982f;    // pi / 40
constexpr float kSphereLongitudeStep = 0.15707964f;   // 2 pi / 40
// Used for the bands from pole to pole and also for the columns around, so both angle steps depend
// on it.
constexpr int kSphereRings = 40;
// Fewer than three segments enclose no area, and 0 would make RimAngles divide by zero.
constexpr int kSegmentsAtLeast = 3;

// Divides by the length (computed in double) when it is above the double
// epsilon; a degenerate face keeps its zero normal.
Float3 TessellationNormalised(const Float3& v)
{
    const double length = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                                    static_cast<double>(v[2]) * v[2]);
    // Written as a negated "greater than" so that a NaN length also returns the vector unchanged
    // instead of being divided.
    if (!(length > std::numeric_limits<double>::epsilon())) return v;
    return {static_cast<float>(v[0] / length), static_cast<float>(v[1] / length), static_cast<float>(v[2] / length)};
}

Float3 FaceNormal(const Float3& p0, const Float3& p1, const Float3& p2)
{
    // The cross product of the two edges from p0 points to the side from which p0, p1, p2 run
    // counter-clockwise, so swapping two points flips the normal. For the first triangle of a 2000
    // x 4000 x 6000 box the edges are (2000, 4000, 0) and (0, 4000, 0), which gives (0, 0, 1).
    const Float3 a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const Float3 b{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    return TessellationNormalised({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
}

void AddFlatTriangle(TessellatedPrimitive& primitive, const Float3& p0, const Float3& p1, const Float3& p2)
{
    const Float3 normal = FaceNormal(p0, p1, p2);
    for (const Float3* p : {&p0, &p1, &p2}) {
        primitive.vertices.push_back(*p);
        primitive.normals.push_back(normal);
    }
}

void AddIndexRange(TessellatedPrimitive& primitive, size_t first, size_t end)
{
    // The range excludes end. Indices are appended, so the order of the calls is the drawing
    // order.
    for (size_t i = first; i < end; ++i) primitive.indices.push_back(static_cast<uint32_t>(i));
}

// The rim angles (k+1) * step, accumulated in single precision as the
// shapes have always been cut, so that neighbouring segments meet exactly.
std::vector<float> RimAngles(int segments)
{
    std::vector<float> angles(static_cast<size_t>(segments));
    const float step = kTessellationFullTurn / static_cast<float>(segments);
    float angle = 0.0f;
    for (float& a : angles) {
        // The first angle is one step, not 0; the last is about a full turn and stands for the
        // start of the circle.
        angle += step;
        a = angle;
    }
    return angles;
}

}  // namespace

TessellatedPrimitive TessellateBox(float sizeX, float sizeY, float sizeZ)
{
    const float a = sizeX / 2.0f, b = sizeY / 2.0f, c = sizeZ / 2.0f;
    // Corners 0 to 3 lie on the +z face, and corner 7 - i lies directly behind corner i; the
    // triangle table depends on this order.
    const Float3 corners[8] = {{-a, -b, +c}, {-a, +b, +c}, {+a, +b, +c}, {+a, -b, +c},
                               {+a, -b, -c}, {+a, +b, -c}, {-a, +b, -c}, {-a, -b, -c}};
    // Two triangles per face, counter-clockwise from outside: front, right,
    // back, left, bottom, top.
    static constexpr int kBoxTriangles[12][3] = {{0, 2, 1}, {2, 0, 3}, {3, 5, 2}, {5, 3, 4}, {4, 6, 5}, {6, 4, 7},
                                                 {7, 1, 6}, {1, 7, 0}, {0, 4, 3}, {4, 0, 7}, {1, 5, 6}, {5, 1, 2}};
    TessellatedPrimitive box;
    for (const auto& t : kBoxTriangles) AddFlatTriangle(box, corners[t[0]], corners[t[1]], corners[t[2]]);
    AddIndexRange(box, 0, box.vertices.size());
    return box;
}

TessellatedPrimitive TessellateCone(float height, float bottomRadius, int segments, bool bottom, bool side)
{
    const int n = std::max(segments, kSegmentsAtLeast);
    const size_t count = static_cast<size_t>(n);
    const std::vector<float> angles = RimAngles(n);
    std::vector<Float3> rim(count);
    for (size_t k = 0; k < count; ++k) {
        rim[k] = {bottomRadius * std::sin(angles[k]), -height / 2.0f, bottomRadius * std::cos(angles[k])};
    }
    const Float3 apex{0.0f, height / 2.0f, 0.0f};
    const Float3 middle{0.0f, -height / 2.0f, 0.0f};
    TessellatedPrimitive cone;
    for (size_t k = 0; k < count; ++k) AddFlatTriangle(cone, apex, rim[(k + 1) % count], rim[k]);
    for (size_t k = 0; k < count; ++k) AddFlatTriangle(cone, middle, rim[(k + 1) % count], rim[k]);
    // The first 3N vertices are the side and the next 3N the bottom, as the two loops above stored
    // them; an unwanted part is only left out of the indices.
    if (side) AddIndexRange(cone, 0, 3 * count);
    if (bottom) AddIndexRange(cone, 3 * count, 6 * count);
    return cone;
}

TessellatedPrimitive TessellateCylinder(float radius, float height, int segments, bool top, bool bottom, bool side)
{
    const int n = std::max(segments, kSegmentsAtLeast);
    const size_t count = static_cast<size_t>(n);
    const std::vector<float> angles = RimAngles(n);
    std::vector<Float3> upper(count), lower(count);
    for (size_t k = 0; k < count; ++k) {
        const float x = radius * std::sin(angles[k]);
        const float z = radius * std::cos(angles[k]);
        upper[k] = {x, height, z};
        lower[k] = {x, 0.0f, z};
    }
    const Float3 bottomCentre{0.0f, 0.0f, 0.0f};
    const Float3 topCentre{0.0f, height, 0.0f};
    TessellatedPrimitive cylinder;
    // The modulo joins the last segment to rim point 0. Two triangles per segment make the side
    // wall.
    for (size_t k = 0; k < count; ++k) AddFlatTriangle(cylinder, upper[(k + 1) % count], upper[k], lower[k]);
    for (size_t k = 0; k < count; ++k) {
        AddFlatTriangle(cylinder, upper[(k + 1) % count], lower[k], lower[(k + 1) % count]);
    }
    for (size_t k = 0; k < count; ++k) AddFlatTriangle(cylinder, topCentre, upper[k], upper[(k + 1) % count]);
    // The rim points are taken in the opposite order to the top cap, so this normal points down
    // and the top one up.
    for (size_t k = 0; k < count; ++k) AddFlatTriangle(cylinder, bottomCentre, lower[(k + 1) % count], lower[k]);
    // Built standing on y = 0 so that the normals come from the plain
    // points; then centred on the origin.
    for (Float3& v : cylinder.vertices) v[1] -= height / 2.0f;
    // The ranges follow the order of the loops above. With 100 segments the side is 0 to 599, the
    // top 600 to 899 and the bottom 900 to 1199.
    if (side) AddIndexRange(cylinder, 0, 6 * count);
    if (top) AddIndexRange(cylinder, 6 * count, 9 * count);
    if (bottom) AddIndexRange(cylinder, 9 * count, 12 * count);
    return cylinder;
}

TessellatedPrimitive TessellateSphere(float radius)
{
    // Latitude boundaries from the north pole down, longitudes around.
    std::array<float, kSphereRings + 1> heights{}, ringRadii{};
    float latitude = 0.0f;
    // 40 bands need 41 boundaries. The angle is measured from the north pole, so boundary 20 lies
    // at about the equator.
    for (int b = 0; b <= kSphereRings; ++b) {
        heights[b] = radius * std::cos(latitude);
        ringRadii[b] = radius * std::sin(latitude);
        latitude += kSphereLatitudeStep;
    }
    // The poles are set outright because the summed angle only comes near pi, and its sine would
    // leave a small ring instead of a point.
    heights[0] = radius;
    ringRadii[0] = 0.0f;
    heights[kSphereRings] = -radius;
    ringRadii[kSphereRings] = 0.0f;
    std::array<float, kSphereRings + 1> cosines{}, sines{};
    float longitude = 0.0f;
    for (int t = 0; t <= kSphereRings; ++t) {
        cosines[t] = std::cos(longitude);
        sines[t] = std::sin(longitude);
        longitude += kSphereLongitudeStep;
    }
    cosines[0] = 1.0f;
    sines[0] = 0.0f;
    cosines[kSphereRings] = 1.0f;   // the seam closes exactly
    sines[kSphereRings] = 0.0f;
    const auto vertex = [&](int b, int t) {
        return Float3{ringRadii[b] * cosines[t], heights[b], ringRadii[b] * sines[t]};
    };

    TessellatedPrimitive sphere;
    const size_t total = static_cast<size_t>(kSphereRings) * kSphereRings * 4;
    sphere.vertices.reserve(total);
    sphere.normals.reserve(total);
    for (int i = 0; i < kSphereRings; ++i) {
        for (int j = 0; j < kSphereRings; ++j) {
            // The corners run counter-clockwise seen from outside. In the first and last band two
            // of them meet at the pole, so the quad is really a triangle but still counts as four
            // vertices.
            for (const Float3& v : {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j)}) {
                sphere.vertices.push_back(v);
                // The sphere is centred on the origin, so a point's own direction is its smooth
                // normal; with radius 0 the normals stay zero.
                sphere.normals.push_back(TessellationNormalised(v));
            }
        }
    }
    AddIndexRange(sphere, 0, total);
    return sphere;
}

TessellationSize BoxTessellationSize()
{
    // Six faces of two triangles with three vertices each, all of them drawn.
    return {36, 36};
}

TessellationSize ConeTessellationSize(int segments, bool bottom, bool side)
{
    // The same lower limit as in TessellateCone, so that the size still matches when fewer than 3
    // segments are asked for.
    const size_t count = static_cast<size_t>(std::max(segments, kSegmentsAtLeast));
    // Leaving out a part reduces the indices only: 100 segments with just the side give 600
    // vertices and 300 indices.
    return {6 * count, (side ? 3 * count : 0) + (bottom ? 3 * count : 0)};
}

TessellationSize CylinderTessellationSize(int segments, bool top, bool bottom, bool side)
{
    const size_t count = static_cast<size_t>(std::max(segments, kSegmentsAtLeast));
    // With 100 segments and all parts this is 1200 vertices and 1200 indices, or 33600 bytes.
    return {12 * count, (side ? 6 * count : 0) + (top ? 3 * count : 0) + (bottom ? 3 * count : 0)};
}

TessellationSize SphereTessellationSize()
{
    // 40 x 40 quads of four vertices give 6400, the same total that TessellateSphere reserves.
    const size_t total = static_cast<size_t>(kSphereRings) * kSphereRings * 4;
    return {total, total};
}
