#pragma once
// How an IndexedFaceSet of a scene becomes triangle fans over its points:
// the coordinate index list is split into polygons at -1, and the normals and
// colours (per vertex or per face, through their own index lists or the
// coordinate ones) are rearranged to one entry per point, so that each fan
// draws with the point's normal and colour. Later polygons overwrite the
// entries of points they share with earlier ones.
//
// Scene files are outside input: a polygon that names a point that does not
// exist is dropped (it is not drawn, and it still counts when per-face
// entries are matched to faces), and a normal or colour that an index list
// does not provide, or names out of range, is left as zeros.
//
//   FaceSetInput input;
//   input.points = &points;
//   input.coordIndex = &coordIndex;        // e.g. 0 1 2 -1 2 3 0
//   FaceSetLayout layout;
//   if (LayOutFaceSet(input, layout)) { /* layout.fans: {0 1 2} {2 3 0} */ }
//
// A face set's layout can be weighed before it is made: MeasureFaceSetLayout
// gives the sizes LayOutFaceSet would give, without allocating, so that a
// scene too large to draw is refused before any of it is laid out.
//
// Pure functions.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "viewer_control/PrimitiveTessellation.h"

// Splits at each value of exactly -1 (also closing an empty polygon); other
// values, negative ones too, extend the current polygon; a last polygon
// without a closing -1 counts when it is not empty. An empty list gives none.
std::vector<std::vector<int32_t>> SplitIndexList(const std::vector<int32_t>& indices);

// One of the two attribute arrays of a face set; values null when absent.
struct FaceSetAttribute {
    const std::vector<Float3>* values = nullptr;    // null or empty: the face set has none
    const std::vector<int32_t>* index = nullptr;    // null when the index field is absent
    bool perVertex = true;
};

struct FaceSetInput {
    const std::vector<Float3>* points = nullptr;
    const std::vector<int32_t>* coordIndex = nullptr;
    FaceSetAttribute normals;
    FaceSetAttribute colours;
};

struct FaceSetLayout {
    std::vector<std::vector<uint32_t>> fans;   // the polygons drawn, each around its first index
    std::vector<Float3> normals;               // one per point, or empty
    std::vector<Float3> colours;               // one per point, or empty
};

// False when nothing is to be built: no points or coordinate indices, an
// index list that splits into no polygon, a per-vertex index list with
// another number of polygons than the coordinates have, an index list that
// is present but empty, or no polygon left to draw.
[[nodiscard]] bool LayOutFaceSet(const FaceSetInput& input, FaceSetLayout& layout);

// The sizes of the layout LayOutFaceSet makes of an input.
struct FaceSetLayoutSize {
    bool laidOut = false;     // what LayOutFaceSet gives
    size_t fans = 0;          // layout.fans.size()
    size_t fanIndices = 0;    // their indices together
    size_t normals = 0;       // layout.normals.size()
    size_t colours = 0;       // layout.colours.size()
};

// The sizes of LayOutFaceSet(input), all zero where it gives false; reads the
// lists once each and allocates nothing.
[[nodiscard]] FaceSetLayoutSize MeasureFaceSetLayout(const FaceSetInput& input);
