/*
 * Checks the face set layout on one small fixture of five points and three triangles, from the
 * bare index split up to the measured sizes. The fixture's five values differ from each other and
 * serve both as per-face and as per-vertex attributes, so a value put on the wrong point shows.
 * Expected attributes follow from the rule that the last drawn polygon naming a point decides its
 * entry. The measuring test runs both functions over one table and holds them to the same sizes,
 * so a change to only one of them is noticed.
 */
#include "viewer_control/FaceSetLayout.h"

#include <gtest/gtest.h>

namespace {

using Polygons = std::vector<std::vector<int32_t>>;
using Fans = std::vector<std::vector<uint32_t>>;

TEST(SplitIndexList, SplitsAtMinusOneOnly)
{
    struct SplitCase {
        const char* name;
        std::vector<int32_t> indices;
        Polygons polygons;
    };
    // The cases pin down the edges of the split: a -1 directly after another closes an empty
    // polygon, {-1} alone gives one empty polygon rather than none, and -2 stays in its polygon as
    // an ordinary index for the range check to judge later.
    const SplitCase cases[] = {
        {"LastWithoutClosing", {0, 1, 2, -1, 2, 3, 0}, {{0, 1, 2}, {2, 3, 0}}},
        {"EmptyInTheMiddle", {0, 1, 2, -1, -1, 3, 4, 5}, {{0, 1, 2}, {}, {3, 4, 5}}},
        {"OnlyMinusOne", {-1}, {{}}},
        {"Empty", {}, {}},
        {"OtherNegativeExtends", {0, -2, 1, -1}, {{0, -2, 1}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitIndexList(c.indices), c.polygons);
    }
}

// A square of four points split into two triangles, and a third triangle
// sharing point 0 with the first.
const std::vector<Float3> kLayoutPoints{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
// Each triangle is closed, so the trailing -1 must not add a fourth polygon. All five points are
// named, which leaves no entry untouched in a full layout.
const std::vector<int32_t> kLayoutCoordIndex{0, 1, 2, -1, 0, 2, 3, -1, 4, 1, 0, -1};
// As many values as points, and two more than faces: without an index, the per-face tests on these
// three triangles use only the first three.
const std::vector<Float3> kLayoutValues{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};

// The points above with one colour per face, without a colour index.
FaceSetInput PerFaceColours(const std::vector<int32_t>& coordIndex)
{
    // The input holds only addresses, so the coordIndex passed in must outlive it; a temporary
    // would leave a dangling pointer.
    FaceSetInput input;
    input.points = &kLayoutPoints;
    input.coordIndex = &coordIndex;
    input.colours.values = &kLayoutValues;
    input.colours.perVertex = false;
    return input;
}

TEST(LayOutFaceSet, PerFaceValuesWithoutIndexFollowTheFacesAndLaterFacesWin)
{
    FaceSetInput input = PerFaceColours(kLayoutCoordIndex);
    FaceSetLayout layout;
    ASSERT_TRUE(LayOutFaceSet(input, layout));
    EXPECT_EQ(layout.fans, (Fans{{0, 1, 2}, {0, 2, 3}, {4, 1, 0}}));
    // Point 1 goes from colour 0 to colour 2 and point 2 from colour 0 to colour 1, each by the
    // later face naming it.
    EXPECT_TRUE(layout.normals.empty());
    // Point 0 belongs to faces 0, 1 and 2 and shows colour 2; point 3 only to face 1.
    EXPECT_EQ(layout.colours, (std::vector<Float3>{{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}}));
}

TEST(LayOutFaceSet, PerVertexValuesWithoutIndexUseTheCoordinatePolygons)
{
    FaceSetInput input;
    input.points = &kLayoutPoints;
    input.coordIndex = &kLayoutCoordIndex;
    // perVertex keeps its default of true and no index is set, so the coordinate indices pick the
    // values.
    input.normals.values = &kLayoutValues;
    FaceSetLayout layout;
    ASSERT_TRUE(LayOutFaceSet(input, layout));
    // With the coordinate list as index, point i takes value i in every polygon, so overwriting
    // changes nothing and the values come back in their own order.
    EXPECT_EQ(layout.normals, kLayoutValues);
}

TEST(LayOutFaceSet, RefusesWhatCannotBeBuilt)
{
    const std::vector<int32_t> empty;
    const std::vector<int32_t> onePolygon{0, 1, 2};
    struct RefuseCase {
        const char* name;
        const std::vector<int32_t>* coordIndex;
        const std::vector<int32_t>* normalIndex;
    };
    // The first two cases fail on the coordinates, before normals matter. The third has an index
    // that is present but empty, which is refused rather than treated as absent. The last pairs
    // one normal polygon with three coordinate polygons.
    const RefuseCase cases[] = {
        {"NoCoordIndex", nullptr, nullptr},
        {"EmptyCoordIndex", &empty, nullptr},
        {"EmptyNormalIndex", &kLayoutCoordIndex, &empty},
        {"OtherPolygonCount", &kLayoutCoordIndex, &onePolygon},
    };
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        FaceSetInput input;
        input.points = &kLayoutPoints;
        input.coordIndex = c.coordIndex;
        input.normals.values = &kLayoutValues;
        input.normals.index = c.normalIndex;
        FaceSetLayout layout;
        EXPECT_FALSE(LayOutFaceSet(input, layout));
        EXPECT_TRUE(layout.fans.empty());
    }
}

TEST(LayOutFaceSet, DropsPolygonsNamingMissingPoints)
{
    // Four polygons: the second names 99, past the five points, and the third names -7, which the
    // split keeps as an index. Only the first and the last can be drawn.
    const std::vector<int32_t> coordIndex{0, 1, 2, -1, 0, 2, 99, -1, 4, -7, 0, -1, 4, 1, 0};
    FaceSetInput input = PerFaceColours(coordIndex);
    FaceSetLayout layout;
    ASSERT_TRUE(LayOutFaceSet(input, layout));
    EXPECT_EQ(layout.fans, (Fans{{0, 1, 2}, {4, 1, 0}}));
    // The dropped faces still count: the last face takes colour 3.
    EXPECT_EQ(layout.colours[4], (Float3{1, 1, 1}));

    // The list splits into a polygon, but 7, 8 and 9 all lie past the last point, so no fan
    // remains and the layout is refused.
    const std::vector<int32_t> nothingLeft{7, 8, 9};
    input.coordIndex = &nothingLeft;
    EXPECT_FALSE(LayOutFaceSet(input, layout));
}

TEST(LayOutFaceSet, LeavesMissingOrStrayEntriesZero)
{
    const std::vector<int32_t> shortFaceList{1, 99};   // three faces, two entries, one out of range
    // Splits into {0, 1}, {2, 2, 2} and {4, 4, 40}: three polygons like the coordinates, so it is
    // accepted although the first is one entry short.
    const std::vector<int32_t> shortVertexIndex{0, 1, -1, 2, 2, 2, -1, 4, 4, 40};
    FaceSetInput input;
    input.points = &kLayoutPoints;
    input.coordIndex = &kLayoutCoordIndex;
    input.colours = {&kLayoutValues, &shortFaceList, false};
    input.normals = {&kLayoutValues, &shortVertexIndex, true};
    FaceSetLayout layout;
    ASSERT_TRUE(LayOutFaceSet(input, layout));
    // Face 0 does give colour 1 to points 0, 1 and 2, but faces 1 and 2 write zeros over all
    // three: a missing entry overwrites, it does not leave the earlier value standing.
    const Float3 zero{0, 0, 0};
    // Faces 1 and 2 have no usable colour; point 1 was last coloured by face 2.
    EXPECT_EQ(layout.colours, (std::vector<Float3>{zero, zero, zero, zero, zero}));
    // Point 2 of the first polygon has no normal entry; point 0 of the last one names 40.
    EXPECT_EQ(layout.normals, (std::vector<Float3>{zero, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}}));
}

// The sizes of a layout are counted as it would be made, without making it,
// so that a face set can be weighed before it is laid out.
TEST(MeasureFaceSetLayout, CountsWhatLayOutFaceSetMakes)
{
    const std::vector<int32_t> empty, onePolygon{0, 1, 2}, stray{0, 1, 2, -1, 0, 2, 99, -1, 4, -7, 0, -1, 4, 1, 0};
    // The first list splits into {0, 1, 2}, {} and {3, 4}: the empty polygon adds no fan, so two
    // fans with 3 + 2 = 5 indices are expected.
    const std::vector<int32_t> emptyPolygonAndOpenEnd{0, 1, 2, -1, -1, 3, 4}, nothingLeft{7, 8, 9};
    const std::vector<int32_t> faceList{1, 99};
    const std::vector<Float3> noPoints;
    struct MeasureCase {
        const char* name;
        const std::vector<Float3>* points;
        const std::vector<int32_t>* coordIndex;
        FaceSetAttribute normals, colours;
        // In the order laidOut, fans, fanIndices, normals, colours; {} stands for a refusal, with
        // all of them false or zero.
        FaceSetLayoutSize size;
    };
    // FaceListOfOnePolygon shows that a per-face index may have one polygon for three faces, where
    // a per-vertex index of another count is refused. NoPoints has a points array that is present
    // but empty, so every polygon is dropped.
    const MeasureCase cases[] = {
        {"ThreeTrianglesColouredPerFace", &kLayoutPoints, &kLayoutCoordIndex, {}, {&kLayoutValues, nullptr, false},
         {true, 3, 9, 0, 5}},
        {"StrayPolygonsDropped", &kLayoutPoints, &stray, {}, {&kLayoutValues, nullptr, false}, {true, 2, 6, 0, 5}},
        {"EmptyPolygonAndOpenEnd", &kLayoutPoints, &emptyPolygonAndOpenEnd, {&kLayoutValues, nullptr, true}, {},
         {true, 2, 5, 5, 0}},
        {"FaceListOfOnePolygon", &kLayoutPoints, &kLayoutCoordIndex, {&kLayoutValues, &kLayoutCoordIndex, true},
         {&kLayoutValues, &faceList, false}, {true, 3, 9, 5, 5}},
        {"NormalPolygonsOfAnotherCount", &kLayoutPoints, &kLayoutCoordIndex, {&kLayoutValues, &onePolygon, true}, {},
         {}},
        {"EmptyColourIndex", &kLayoutPoints, &kLayoutCoordIndex, {}, {&kLayoutValues, &empty, false}, {}},
        {"NoPointNamed", &kLayoutPoints, &nothingLeft, {}, {}, {}},
        {"NoPoints", &noPoints, &kLayoutCoordIndex, {}, {}, {}},
        {"EmptyCoordIndex", &kLayoutPoints, &empty, {}, {}, {}},
        {"NoCoordIndex", &kLayoutPoints, nullptr, {}, {}, {}},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FaceSetInput input;
        input.points = c.points;
        input.coordIndex = c.coordIndex;
        input.normals = c.normals;
        input.colours = c.colours;
        const FaceSetLayoutSize size = MeasureFaceSetLayout(input);
        EXPECT_EQ(size.laidOut, c.size.laidOut);
        EXPECT_EQ(size.fans, c.size.fans);
        EXPECT_EQ(size.fanIndices, c.size.fanIndices);
        EXPECT_EQ(size.normals, c.size.normals);
        EXPECT_EQ(size.colours, c.size.colours);
        // And as the layout itself comes out.
        FaceSetLayout layout;
        // Checking the real layout against the same expected row also guards the table: a row with
        // a wrong size fails here even if the measuring agrees with it.
        EXPECT_EQ(LayOutFaceSet(input, layout), c.size.laidOut);
        size_t indices = 0;
        for (const std::vector<uint32_t>& fan : layout.fans) indices += fan.size();
        EXPECT_EQ(layout.fans.size(), c.size.fans);
        EXPECT_EQ(indices, c.size.fanIndices);
        EXPECT_EQ(layout.normals.size(), c.size.normals);
        EXPECT_EQ(layout.colours.size(), c.size.colours);
    }
}

}  // namespace
