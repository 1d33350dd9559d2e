#pragma once
// The four VRML97 primitive shapes as explicit geometry: Box, Cone and
// Cylinder as independent triangles, Sphere as independent quads. No vertex
// is shared between faces: each face has its own vertices, stored face after
// face, each with a normal (flat face normals, smooth ones for the Sphere),
// and the index list names the vertices drawn. Sizes are in scene units
// (millimetres). The counts are fixed by the shape: a Box has 36 vertices, a
// Cone 6N, a Cylinder 12N (N segments; the builder uses 100) and a Sphere
// 6400 (40 rings by 40 columns), whatever their size.
//
//   TessellatedPrimitive box = TessellateBox(2000, 4000, 6000);
//   // box.vertices[0] == {-1000, -2000, 3000}, box.normals[0] == {0, 0, 1}
//
// Pure functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using Float3 = std::array<float, 3>;

struct TessellatedPrimitive {
    std::vector<Float3> vertices;
    std::vector<Float3> normals;     // one per vertex
    std::vector<uint32_t> indices;   // the vertices drawn, three (four) per face
};

// The segments of the round shapes the builder makes.
inline constexpr int kTessellationSegments = 100;

// What a tessellation holds, known before it is made: its vertices (each
// with its normal) and its indices.
struct TessellationSize {
    size_t vertices = 0;
    size_t indices = 0;
    // The bytes of its three arrays.
    size_t Bytes() const { return vertices * 2 * sizeof(Float3) + indices * sizeof(uint32_t); }
};

TessellatedPrimitive TessellateBox(float sizeX, float sizeY, float sizeZ);
// Apex up at +height/2. The index list holds the side's triangles when side,
// then the bottom's when bottom; the vertices are always all 6N. segments
// below 3 are taken as 3.
TessellatedPrimitive TessellateCone(float height, float bottomRadius, int segments, bool bottom, bool side);
// From -height/2 to +height/2. Indices: side, then top, then bottom, each
// when asked for; the vertices are always all 12N.
TessellatedPrimitive TessellateCylinder(float radius, float height, int segments, bool top, bool bottom, bool side);
// Quads, north pole first.
TessellatedPrimitive TessellateSphere(float radius);

// The sizes of the tessellations above with the same segments and parts.
TessellationSize BoxTessellationSize();
TessellationSize ConeTessellationSize(int segments, bool bottom, bool side);
TessellationSize CylinderTessellationSize(int segments, bool top, bool bottom, bool side);
TessellationSize SphereTessellationSize();
