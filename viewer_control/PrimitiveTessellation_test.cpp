/*
 * Checks the triangle lists that the tessellation functions build for box, cone, cylinder and
 * sphere: how many vertices and indices there are, in what order the parts follow each other, and
 * where chosen corners and normals lie. The expected numbers depend on one layout: vertices are
 * not shared between faces, the index list counts straight up, and cone and cylinder always make
 * the vertices of their parts but index only the parts asked for. Reordering parts or corners in
 * the tessellation breaks the fixed positions used here.
 */
#include "viewer_control/PrimitiveTessellation.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

void ExpectPoint(const Float3& actual, const Float3& expected, float tolerance)
{
    // A tolerance of 0, used by many callers, demands exact equality; a NaN component fails at any
    // tolerance.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The vertex indices from first up to (not including) end.
std::vector<uint32_t> IndexRange(uint32_t first, uint32_t end)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = first; i < end; ++i) indices.push_back(i);
    return indices;
}

TEST(PrimitiveTessellation, CountsAreFixedByTheShape)
{
    struct CountCase {
        const char* name;
        TessellatedPrimitive primitive;
        size_t vertices;
    };
    // The counts follow from triangles per segment: a cone has two (side and bottom) and a
    // cylinder four (two side, top, bottom), so 600 / 6 and 1200 / 12 both mean 100 segments. The
    // two spheres differ only in radius, which must not change the count.
    const CountCase cases[] = {
        {"Box", TessellateBox(1, 2, 3), 36},
        {"Cone", TessellateCone(1000, 500, kTessellationSegments, true, true), 600},
        {"Cylinder", TessellateCylinder(500, 1000, kTessellationSegments, true, true, true), 1200},
        {"Sphere", TessellateSphere(1000), 6400},
        {"TinySphere", TessellateSphere(1), 6400},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.primitive.vertices.size(), c.vertices);
        EXPECT_EQ(c.primitive.normals.size(), c.vertices);
        EXPECT_EQ(c.primitive.indices, IndexRange(0, static_cast<uint32_t>(c.vertices)));
    }
}

// The builder weighs a shape by its size before it makes it.
TEST(PrimitiveTessellation, SizesAreThoseOfTheTessellations)
{
    const auto expectSize = [](const TessellationSize& size, const TessellatedPrimitive& primitive) {
        EXPECT_EQ(size.vertices, primitive.vertices.size());
        EXPECT_EQ(size.indices, primitive.indices.size());
        // Three 4-byte floats per position and per normal, 4 bytes per index: a box needs 36 * 12
        // + 36 * 12 + 36 * 4 = 1008 bytes.
        EXPECT_EQ(size.Bytes(), primitive.vertices.size() * 12 + primitive.normals.size() * 12 +
                                    primitive.indices.size() * 4);
    };
    expectSize(BoxTessellationSize(), TessellateBox(1, 2, 3));
    expectSize(SphereTessellationSize(), TessellateSphere(1));
    // The second segment count shows that the size functions follow their argument and not the
    // default.
    for (const int segments : {kTessellationSegments, 2}) {
        for (int parts = 0; parts < 8; ++parts) {
            // Each bit of parts switches one part, so the eight values cover every combination: 5
            // means first and third on, second off. The cone has two parts and ignores the third
            // bit, so its combinations run twice.
            const bool first = (parts & 1) != 0, second = (parts & 2) != 0, third = (parts & 4) != 0;
            SCOPED_TRACE(std::to_string(segments) + " segments, parts " + std::to_string(parts));
            expectSize(ConeTessellationSize(segments, first, second), TessellateCone(1, 1, segments, first, second));
            expectSize(CylinderTessellationSize(segments, first, second, third),
                       TessellateCylinder(1, 1, segments, first, second, third));
        }
    }
}

TEST(PrimitiveTessellation, BoxStartsWithTheFrontAndEndsWithTheTop)
{
    // Three different edge lengths make swapped axes show up; the corners lie at half of each,
    // 1000, 2000 and 3000.
    const TessellatedPrimitive box = TessellateBox(2000, 4000, 6000);
    ExpectPoint(box.vertices[0], {-1000, -2000, 3000}, 0);
    ExpectPoint(box.vertices[1], {1000, 2000, 3000}, 0);
    ExpectPoint(box.vertices[2], {-1000, 2000, 3000}, 0);
    for (size_t i = 0; i < 3; ++i) ExpectPoint(box.normals[i], {0, 0, 1}, 0);
    // Six faces of six vertices each: 33 to 35 are the second triangle of the last face.
    ExpectPoint(box.vertices[33], {1000, 2000, -3000}, 0);
    ExpectPoint(box.vertices[34], {-1000, 2000, 3000}, 0);
    ExpectPoint(box.vertices[35], {1000, 2000, 3000}, 0);
    for (size_t i = 33; i < 36; ++i) ExpectPoint(box.normals[i], {0, 1, 0}, 0);
}

TEST(PrimitiveTessellation, ConeIndexesOnlyThePartsAskedFor)
{
    // The height comes first here, so the apex lies at 1000 / 2 = 500; TessellateCylinder takes
    // the radius first.
    const TessellatedPrimitive cone = TessellateCone(1000, 500, kTessellationSegments, true, false);
    EXPECT_EQ(cone.vertices.size(), 600u);
    // The side's 300 vertices are still made, which keeps the bottom at 300 to 599 whichever parts
    // are on.
    EXPECT_EQ(cone.indices, IndexRange(300, 600));
    // Apex, next rim point, rim point; the bottom points down.
    ExpectPoint(cone.vertices[0], {0, 500, 0}, 0);
    ExpectPoint(cone.vertices[300], {0, -500, 0}, 0);
    ExpectPoint(cone.normals[300], {0, -1, 0}, 1e-6f);
}

TEST(PrimitiveTessellation, CylinderWithoutTopHasNoUpwardFace)
{
    const float height = 1000, radius = 500;
    const TessellatedPrimitive cylinder = TessellateCylinder(radius, height, kTessellationSegments, false, true, true);
    EXPECT_EQ(cylinder.indices.size(), 900u);
    // Side 0 to 599, top 600 to 899, bottom 900 to 1199: leaving out the top leaves a gap in the
    // indices, and the bottom keeps its numbers.
    std::vector<uint32_t> expected = IndexRange(0, 600);
    const std::vector<uint32_t> bottom = IndexRange(900, 1200);
    expected.insert(expected.end(), bottom.begin(), bottom.end());
    EXPECT_EQ(cylinder.indices, expected);
    for (uint32_t index : cylinder.indices) {
        // Height alone is not enough, as side triangles also have corners on the upper rim; only a
        // normal pointing up marks the top face.
        const bool upward = cylinder.vertices[index][1] == height / 2 && cylinder.normals[index][1] > 0.999f;
        ASSERT_FALSE(upward) << index;
    }
}

TEST(PrimitiveTessellation, CylinderSideStartsAtTheFirstStepAndCapsCloseTheFan)
{
    const float height = 1000, radius = 500;
    const TessellatedPrimitive cylinder = TessellateCylinder(radius, height, kTessellationSegments, true, true, true);
    const double step = 2 * M_PI / kTessellationSegments;
    // The angles are summed step by step in single precision, as the shapes
    // have always been cut.
    constexpr float kRimTolerance = 1e-2f;
    const auto rim = [&](int k, float y) {
        // Point 0 lies one step round from +z towards +x, hence k + 1: with 100 segments rim(0,
        // 500) is about (31.4, 500, 499.0), and k = 99 comes back to (0, 500, 500).
        const double angle = (k + 1) * step;
        return Float3{static_cast<float>(radius * std::sin(angle)), y, static_cast<float>(radius * std::cos(angle))};
    };
    // The first side triangle joins T1, T0 and B0; T0 lies one step round.
    ExpectPoint(cylinder.vertices[0], rim(1, 500), kRimTolerance);
    ExpectPoint(cylinder.vertices[1], rim(0, 500), kRimTolerance);
    ExpectPoint(cylinder.vertices[2], rim(0, -500), kRimTolerance);
    // T(N-1) lies at a full turn: the last top triangle is P1, T(N-1), T0.
    const size_t lastTop = 3 * (3 * kTessellationSegments - 1);
    ExpectPoint(cylinder.vertices[lastTop], {0, 500, 0}, 0);
    ExpectPoint(cylinder.vertices[lastTop + 1], {0, 500, radius}, kRimTolerance);
    ExpectPoint(cylinder.vertices[lastTop + 2], rim(0, 500), kRimTolerance);
    ExpectPoint(cylinder.normals[lastTop], {0, 1, 0}, 1e-6f);
    // The last bottom triangle is P0, B0, B(N-1).
    const size_t lastBottom = 3 * (4 * kTessellationSegments - 1);
    ExpectPoint(cylinder.vertices[lastBottom + 1], rim(0, -500), kRimTolerance);
    ExpectPoint(cylinder.normals[lastBottom], {0, -1, 0}, 1e-6f);
}

TEST(PrimitiveTessellation, SphereRunsFromPoleToPole)
{
    const TessellatedPrimitive sphere = TessellateSphere(1000);
    // Vertices come in groups of four, and the first two corners of the first group coincide at
    // the pole.
    ExpectPoint(sphere.vertices[0], {0, 1000, 0}, 0);
    ExpectPoint(sphere.vertices[1], {0, 1000, 0}, 0);
    ExpectPoint(sphere.normals[0], {0, 1, 0}, 0);
    // One of 40 steps from pole to pole is 4.5 degrees: 1000 * sin 4.5 = 78.459 and 1000 * cos 4.5
    // = 996.917.
    ExpectPoint(sphere.vertices[3], {78.4591f, 996.9173f, 0}, 1e-3f);
    ExpectPoint(sphere.vertices[6398], {0, -1000, 0}, 0);
    ExpectPoint(sphere.vertices[6399], {0, -1000, 0}, 0);
    ExpectPoint(sphere.normals[6399], {0, -1, 0}, 0);
    // The seam closes: the last column's far corners are the first column's near ones.
    ExpectPoint(sphere.vertices[4 * 39 + 1], sphere.vertices[4 * 0], 0);
    // These corners lie one step below the pole, off the axis, so the full turn has to give
    // exactly the same floats as the start.
    ExpectPoint(sphere.vertices[4 * 39 + 2], sphere.vertices[4 * 0 + 3], 0);
}

TEST(PrimitiveTessellation, ZeroSizesGiveZeroNormals)
{
    // Without any extent there is no direction to normalise; the normals must come out as zero,
    // not as the NaN of 0 / 0.
    for (const TessellatedPrimitive& primitive :
         {TessellateBox(0, 0, 0), TessellateCone(0, 0, kTessellationSegments, true, true), TessellateSphere(0)}) {
        ExpectPoint(primitive.normals.front(), {0, 0, 0}, 0);
        ExpectPoint(primitive.normals.back(), {0, 0, 0}, 0);
    }
}

}  // namespace
