/*
 * Checks the SceneGraphPlatform functions against real OpenSceneGraph objects, without opening a
 * window. A typical test builds a node, material or geometry with a Create function, changes it
 * through the setters and reads the outcome back through OpenSceneGraph's own getters, so both
 * sides must agree on matrices, masks and bindings. Where the result must match another path to
 * the bit, as with a lone translation or generated normals, the test runs both paths on the same
 * input and compares exactly; elsewhere it may allow a small tolerance.
 */
#include "viewer_control/scene/SceneGraphPlatform.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osg/TriangleIndexFunctor>
#include <osgUtil/SmoothingVisitor>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace sgp = SceneGraphPlatform;

// The groups are temporaries here: once each statement ends, the count held by the switch is what
// keeps its child alive.
osg::ref_ptr<osg::Switch> SwitchWithTwoChildren()
{
    osg::ref_ptr<osg::Switch> node = sgp::CreateSwitch();
    sgp::AddChild(*node, sgp::CreateGroup().get());
    sgp::AddChild(*node, sgp::CreateGroup().get());
    return node;
}

TEST(SceneGraphPlatform, SwitchShowsOneChildOrNone)
{
    // The index asked for, and whether each of the two children should then show.
    struct ChoiceCase {
        int choice;
        bool first, second;
    };
    // With two children, 0 and 1 are the valid indices and 2 is the first one past the end. 1 <<
    // 30 stands for a wild value: osg::Switch::setValue grows its flag list to fit an index past
    // the end, so passing it on unchecked would ask for about a thousand million flags.
    const ChoiceCase cases[] = {{0, true, false}, {1, false, true}, {-1, false, false}, {-5, false, false},
                                {2, false, false}, {1 << 30, false, false}};
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.choice);
        osg::ref_ptr<osg::Switch> node = SwitchWithTwoChildren();
        // Both children are shown first, so the choice has to switch the others off. With none
        // shown beforehand, the out-of-range cases would pass even if the call did nothing.
        sgp::SetActive(*node);
        sgp::SetActive(*node, c.choice);
        EXPECT_EQ(node->getValue(0), c.first);
        EXPECT_EQ(node->getValue(1), c.second);
        // A choice from a channel is never a length to grow the flags to.
        EXPECT_EQ(node->getValueList().size(), 2u);
    }
}

TEST(SceneGraphPlatform, SwitchShowsAllOrNothing)
{
    // Shown first and hidden afterwards, so neither check can pass on the state the other one
    // needs.
    osg::ref_ptr<osg::Switch> node = SwitchWithTwoChildren();
    sgp::SetActive(*node);
    EXPECT_TRUE(node->getValue(0) && node->getValue(1));
    sgp::SetInactive(*node);
    EXPECT_FALSE(node->getValue(0) || node->getValue(1));
}

TEST(SceneGraphPlatform, TransformKeepsItsTrafoBesideTheMatrix)
{
    // The expected points follow from row vectors, point * matrix: take off the centre, turn, put
    // the centre back, add the translation.
    osg::ref_ptr<osg::MatrixTransform> node = sgp::CreateTransform();
    Trafo trafo;
    trafo.translation = {100, 0, 0};
    trafo.centre = {0, 500, 0};
    trafo.orientation = Trafo::FromAxisAngle(0, 0, 1, M_PI / 2);
    sgp::SetTrafo(*node, trafo);
    // The centre is read from the stored trafo. It can't be recovered from the matrix, where
    // centre, turn and translation are already merged into one last row.
    EXPECT_EQ(sgp::GetTrafo(*node).centre[1], 500);
    // The centre stays where it is under the turn, then moves by the translation.
    const osg::Vec3d moved = osg::Vec3d(0, 500, 0) * node->getMatrix();
    EXPECT_NEAR(moved.x(), 100, 1e-9);
    EXPECT_NEAR(moved.y(), 500, 1e-9);
    // One unit beside the centre: the offset (1, 0, 0) turns by 90 degrees into (0, 1, 0), and
    // adding the centre and the translation gives (100, 501, 0).
    const osg::Vec3d turned = osg::Vec3d(1, 500, 0) * node->getMatrix();
    EXPECT_NEAR(turned.x(), 100, 1e-9);
    EXPECT_NEAR(turned.y(), 501, 1e-9);

    // A second write replaces the translation whole, so x goes from 100 back to 0, while the
    // centre must survive.
    trafo.translation = {0, 0, 7};
    sgp::SetTrafo(*node, trafo);
    EXPECT_EQ(sgp::GetTrafo(*node).translation[2], 7);
    EXPECT_EQ(sgp::GetTrafo(*node).centre[1], 500);
}

TEST(SceneGraphPlatform, ANewTranslationAloneGivesTheMatrixOfTheWholeTrafo)
{
    // Off-centre, turned and unevenly scaled along tilted axes, so the last matrix row holds more
    // than the translation. Writing the bare translation there would fail. The axis (0.6, 0, 0.8)
    // already has length 1.
    Trafo trafo;
    trafo.translation = {100, -20, 3};
    trafo.centre = {15, 500, -40};
    trafo.orientation = Trafo::FromAxisAngle(0.6, 0, 0.8, 0.7);
    trafo.scaleOrientation = Trafo::FromAxisAngle(0, 1, 0, 0.3);
    trafo.scaling = {2, 0.5, 1.5};
    osg::ref_ptr<osg::MatrixTransform> moved = sgp::CreateTransform();
    sgp::SetTrafo(*moved, trafo);
    const Trafo::Vector3 translation{-7.25, 1234.5, 0.001};
    sgp::SetTrafoTranslation(*moved, translation);

    trafo.translation = translation;
    osg::ref_ptr<osg::MatrixTransform> whole = sgp::CreateTransform();
    sgp::SetTrafo(*whole, trafo);
    // EXPECT_EQ on doubles allows no rounding difference, so the short path has to add its terms
    // in a way that gives the same bits as the full one.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(moved->getMatrix()(r, c), whole->getMatrix()(r, c)) << r << "," << c;
    }
    const Trafo kept = sgp::GetTrafo(*moved);
    EXPECT_EQ(kept.translation, translation);
    EXPECT_EQ(kept.centre, trafo.centre);
    EXPECT_EQ(kept.scaling, trafo.scaling);

    // A transform made elsewhere counts as the identity moved by the translation.
    osg::ref_ptr<osg::MatrixTransform> foreign = new osg::MatrixTransform(osg::Matrixd::rotate(1.0, 0, 0, 1));
    // The rotation the node was made with is dropped: the expected matrix is the pure translation,
    // with nothing left of the turn by 1 radian.
    sgp::SetTrafoTranslation(*foreign, {1, 2, 3});
    EXPECT_EQ(foreign->getMatrix(), osg::Matrixd::translate(1, 2, 3));
}

// A new translation written into row 3 alone must leave the node as setMatrix
// would: its inverse and the bounds of the node and its parents follow it, or
// the viewer culls a moved point by where it was.
TEST(SceneGraphPlatform, ANewTranslationMovesTheBoundsAndTheInverse)
{
    // Two corners placed evenly about the origin put the centre of the bounds at 0, so after a
    // move the centre's x equals the translation's x.
    osg::ref_ptr<osg::Geometry> point = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    corners->push_back(osg::Vec3(-1, -1, -1));
    corners->push_back(osg::Vec3(1, 1, 1));
    point->setVertexArray(corners.get());
    point->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    osg::ref_ptr<osg::Geode> geode = sgp::CreateGeoNode();
    sgp::AddGeometry(*geode, point.get(), nullptr);
    osg::ref_ptr<osg::MatrixTransform> node = sgp::CreateTransform();
    sgp::AddChild(*node, geode.get());
    osg::ref_ptr<osg::Group> scene = sgp::CreateGroup();
    sgp::AddChild(*scene, node.get());

    // OpenSceneGraph caches bounds and inverse until they are marked dirty. The reads in each
    // round fill those caches, so the next round fails if the new translation leaves them
    // standing.
    for (const double x : {0.0, 1000.0, -250.0}) {
        SCOPED_TRACE(x);
        sgp::SetTrafoTranslation(*node, {x, 0, 0});
        // The parent is asked before the node, so its own cached bounds must have been invalidated
        // by a change made one level below.
        EXPECT_NEAR(scene->getBound().center().x(), x, 1e-9);
        EXPECT_NEAR(node->getBound().center().x(), x, 1e-9);
        EXPECT_EQ(node->getInverseMatrix(), osg::Matrixd::inverse(node->getMatrix()));
        EXPECT_EQ(sgp::GetTrafo(*node).translation, (Trafo::Vector3{x, 0, 0}));
    }
}

TEST(SceneGraphPlatform, MaterialColoursBothFacesAndKeepsTheOpacity)
{
    osg::ref_ptr<osg::Material> material = sgp::CreateMaterial();
    // The opacity goes in before the colours because it lives in their alpha channel: a colour
    // setter that wrote its own alpha would lose the 0.7.
    sgp::SetOpacity(*material, 0.7f);
    sgp::SetDiffuseColor(*material, {0.1f, 0.2f, 0.3f});
    sgp::SetEmissiveColor(*material, {0.4f, 0.5f, 0.6f});
    for (osg::Material::Face face : {osg::Material::FRONT, osg::Material::BACK}) {
        EXPECT_EQ(material->getDiffuse(face), osg::Vec4(0.1f, 0.2f, 0.3f, 0.7f));
        EXPECT_EQ(material->getEmission(face), osg::Vec4(0.4f, 0.5f, 0.6f, 0.7f));
    }
    EXPECT_EQ(sgp::GetDiffuseColor(*material), (sgp::Color3{0.1f, 0.2f, 0.3f}));
}

TEST(SceneGraphPlatform, StateSetLightsBothSidesCullsNothingAndBlends)
{
    osg::ref_ptr<osg::StateSet> stateSet = sgp::CreateStateSet();
    sgp::AddFaceAttribute(*stateSet, true, false, false);
    sgp::AddBlendAttribute(*stateSet);
    const auto* lightModel = dynamic_cast<const osg::LightModel*>(stateSet->getAttribute(osg::StateAttribute::LIGHTMODEL));
    ASSERT_NE(lightModel, nullptr);
    EXPECT_TRUE(lightModel->getTwoSided());
    // An unset mode reads as INHERIT, so OFF shows that culling was switched off explicitly and
    // not just left alone.
    EXPECT_EQ(stateSet->getMode(GL_CULL_FACE), static_cast<unsigned>(osg::StateAttribute::OFF));
    const auto* blend = dynamic_cast<const osg::BlendFunc*>(stateSet->getAttribute(osg::StateAttribute::BLENDFUNC));
    ASSERT_NE(blend, nullptr);
    // These factors weigh the new fragment by its alpha and what lies behind by the rest: opacity
    // 0.7 takes 0.7 of the one and 0.3 of the other.
    EXPECT_EQ(blend->getSource(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(blend->getDestination(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

// The triangles a geometry draws, as OpenSceneGraph hands them to its users.
struct CollectTriangles {
    // Where the triangles go. TriangleIndexFunctor derives from this struct and default-constructs
    // it, so the target can't be a constructor argument and must be set before the geometry is
    // visited.
    std::vector<std::array<unsigned, 3>>* triangles = nullptr;
    void operator()(unsigned a, unsigned b, unsigned c) const { triangles->push_back({a, b, c}); }
};

// Lets the geometry feed its primitive sets through the functor, which splits them into triangles
// of vertex indices in drawing order. The functor's pointer to the local vector is used during
// accept alone.
std::vector<std::array<unsigned, 3>> TrianglesOf(osg::Geometry& geometry)
{
    std::vector<std::array<unsigned, 3>> triangles;
    osg::TriangleIndexFunctor<CollectTriangles> collect;
    collect.triangles = &triangles;
    geometry.accept(collect);
    return triangles;
}

TEST(SceneGraphPlatform, FansDrawTheirTrianglesInOnePrimitiveSet)
{
    // The positions don't matter, as indices are compared; twelve points cover the highest index,
    // 11.
    const std::vector<Float3> points(12, Float3{0, 0, 0});
    // A triangle, a quad, a pentagon, and two fans that draw nothing.
    const std::vector<std::vector<uint32_t>> fans{{0, 1, 2}, {3, 4, 5, 6}, {}, {7, 8, 9, 10, 11}, {0, 1}};
    osg::ref_ptr<osg::Geometry> geometry = sgp::CreateTriFans(points, {}, {}, fans);
    // A fan of n points gives n - 2 triangles, each starting at the fan's first point: 7 to 11
    // give (7, 8, 9), (7, 9, 10) and (7, 10, 11).
    EXPECT_EQ(TrianglesOf(*geometry), (std::vector<std::array<unsigned, 3>>{
                                          {0, 1, 2}, {3, 4, 5}, {3, 5, 6}, {7, 8, 9}, {7, 9, 10}, {7, 10, 11}}));
    EXPECT_EQ(geometry->getNumPrimitiveSets(), 1u);

    // The number of primitive sets must not rise with the number of fans, and fans that draw
    // nothing must leave no set at all, not an empty one.
    std::vector<std::vector<uint32_t>> many(1000, std::vector<uint32_t>{0, 1, 2, 3});
    EXPECT_EQ(sgp::CreateTriFans(points, {}, {}, many)->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(sgp::CreateTriFans(points, {}, {}, {{}, {4, 5}})->getNumPrimitiveSets(), 0u);
}

// The generated normals are those of OpenSceneGraph's own smoothing, to the
// bit: points at one place (0 and -0 alike) share the faces around them, a
// face with no area adds nothing, a point that no face touches stays zero.
TEST(SceneGraphPlatform, GeneratesTheNormalsOfOpenSceneGraphsSmoothing)
{
    std::vector<Float3> points;
    std::vector<std::vector<uint32_t>> fans;
    // A bent strip of quads whose shared edges repeat their points, with
    // steps of irregular size so that sums round differently in any other order.
    const auto x = [](int i) { return 0.37f * static_cast<float>(i * i % 11 + 3 * i); };
    const auto z = [](int i) { return 0.21f * static_cast<float>(i % 7); };
    for (int i = 0; i < 40; ++i) {
        // Four new points per quad, none reused: the right edge of quad 0 (indices 1 and 2) lies
        // where the left edge of quad 1 (indices 4 and 7) does.
        const uint32_t first = static_cast<uint32_t>(points.size());
        points.push_back({x(i), 0.0f, z(i)});
        points.push_back({x(i + 1), 0.0f, z(i + 1)});
        points.push_back({x(i + 1), 1.3f, 0.5f * z(i + 1)});
        points.push_back({x(i), 1.3f, 0.5f * z(i)});
        fans.push_back({first, first + 1, first + 2, first + 3});
    }
    // These two compare equal but differ in their bits, so matching points by raw bytes would part
    // them. The first corner of the strip lies at the origin too and joins the same group.
    points.push_back({0.0f, 0.0f, 0.0f});
    points.push_back({-0.0f, 0.0f, -0.0f});
    points.push_back({0.0f, 2.0f, 1.0f});
    points.push_back({3.0f, 0.0f, 1.0f});
    points.push_back({9.0f, 9.0f, 9.0f});   // in no face
    // The strip gives 160 points and five follow, so last is 165 and last - 5 to last - 1 are the
    // indices 160 to 164.
    const uint32_t last = static_cast<uint32_t>(points.size());
    fans.push_back({last - 5, last - 2, last - 3});
    // Winds against the fan before it, so their face normals oppose: (2, 3, -6) against (-2, -3,
    // 6) before scaling. Returning to its first point adds a second triangle without area.
    fans.push_back({last - 4, last - 3, last - 2, last - 4});
    fans.push_back({last - 5, last - 5, last - 3});   // no area

    osg::ref_ptr<osg::Geometry> ours = sgp::CreateTriFans(points, {}, {}, fans);
    sgp::GenerateNormals(*ours);
    // A second geometry from the same input, since smoothing writes the normals into the geometry
    // it is given.
    osg::ref_ptr<osg::Geometry> theirs = sgp::CreateTriFans(points, {}, {}, fans);
    osgUtil::SmoothingVisitor::smooth(*theirs);
    const auto* ourNormals = dynamic_cast<const osg::Vec3Array*>(ours->getNormalArray());
    const auto* theirNormals = dynamic_cast<const osg::Vec3Array*>(theirs->getNormalArray());
    ASSERT_NE(ourNormals, nullptr);
    ASSERT_NE(theirNormals, nullptr);
    EXPECT_EQ(ours->getNormalBinding(), osg::Array::BIND_PER_VERTEX);
    // Sizes are asserted before the loop, which indexes both arrays by point.
    ASSERT_EQ(ourNormals->size(), points.size());
    ASSERT_EQ(theirNormals->size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*ourNormals)[i], (*theirNormals)[i]);
    }
    EXPECT_EQ((*ourNormals)[last - 1], osg::Vec3(0, 0, 0));
    EXPECT_EQ((*ourNormals)[last - 5], (*ourNormals)[last - 4]);
    EXPECT_EQ((*ourNormals)[1], (*ourNormals)[4]);   // one place, two quads
}

TEST(SceneGraphPlatform, FansCarryColoursAndGetNormalsWhenGenerated)
{
    const std::vector<Float3> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    osg::ref_ptr<osg::Geometry> fans =
        sgp::CreateTriFans(points, {}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {{0, 1, 2, 3}, {}});
    // One colour per point; the empty fan adds none.
    EXPECT_EQ(fans->getColorArray()->getNumElements(), 4u);
    EXPECT_EQ(fans->getColorArray()->getBinding(), osg::Array::BIND_PER_VERTEX);
    sgp::GenerateNormals(*fans);
    const auto* normals = dynamic_cast<const osg::Vec3Array*>(fans->getNormalArray());
    ASSERT_NE(normals, nullptr);
    // The square lies in the xy plane and runs anticlockwise: (1, 0, 0) x (1, 1, 0) = (0, 0, 1),
    // so the normal points along +z.
    EXPECT_NEAR((*normals)[0].z(), 1.0f, 1e-6f);
}

TEST(SceneGraphPlatform, BoundingSphereOfAnEmptyNodeIsZero)
{
    // Filled with 9 so that outputs left unwritten would show. An empty osg::BoundingSphere has
    // radius -1, which must come out as 0.
    std::array<float, 3> centre{9, 9, 9};
    float radius = 9;
    sgp::GetBoundingSphere(*sgp::CreateGroup(), centre, radius);
    EXPECT_EQ(centre, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(radius, 0.0f);
}

}  // namespace
