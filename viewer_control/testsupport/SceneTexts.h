#pragma once
// VRML97 scene texts that ask the builder for much from a few bytes: USE
// copies of one shape, each built anew. For the tests of the budget a scene
// is weighed against.

#include <string>

namespace testsupport {

// A Group of copies of one Sphere: each is tessellated into 6400 vertices
// with their normals and 6400 indices, 6400 * (12 + 12 + 4) = 179,200 bytes.
inline std::string SphereCopies(int copies)
{
    std::string scene = "Group { children [ DEF S Shape { geometry Sphere { radius 1 } }";
    for (int i = 1; i < copies; ++i) scene += " USE S";
    return scene + " ] }";
}

// A Group of copies of one face set of n triangles along a strip of n + 2
// points: each copy lays out its points with their normals, (n + 2) * 24
// bytes, and n fans of 256 + 3 * 4 bytes.
inline std::string FaceSetCopies(int copies, int triangles)
{
    std::string points, indices;
    for (int i = 0; i < triangles + 2; ++i) points += std::to_string(i / 2) + " " + std::to_string(i % 2) + " 0, ";
    for (int i = 0; i < triangles; ++i) {
        indices += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " -1 ";
    }
    std::string scene = "Group { children [ DEF F Shape { geometry IndexedFaceSet { coord Coordinate { point [ " +
                        points + "] } coordIndex [ " + indices + "] } }";
    for (int i = 1; i < copies; ++i) scene += " USE F";
    return scene + " ] }";
}

}  // namespace testsupport
