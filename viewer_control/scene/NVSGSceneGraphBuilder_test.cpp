/*
 * Parses short VRML texts, builds scenes from them and checks the resulting node tree, the
 * visibility and property lists, the byte counts and the route mappings. One fixture drives the
 * builder directly and keeps the scene in it; the other goes through the scene graph, where routes
 * get their mappings and the scene is handed over before a test looks at it. Both parse first,
 * since a build walks the records the parser left in the root group. The helpers at the top
 * collect nodes in depth-first order, so expectations can follow the order of the records in the
 * text.
 */
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Switch>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "math/testsupport/AllocationCounter.h"
#include "viewer_control/ZSceneMapping.h"
#include "viewer_control/testsupport/SceneTexts.h"
#include "viewer_control/scene/NVSGSceneGraph.h"
#include "viewer_control/scene/SceneGraphPlatform.h"
#include "viewer_control/scene/nvsgSceneMappingBuilder.h"

namespace {

// Every node below a root in depth-first order, as the tests walk the built
// tree without a GL context.
template <class T>
std::vector<T*> NodesOf(osg::Node* root)
{
    // The traversal mode matters: a visitor that follows active children stops at a switch that is
    // off, and several tests look for nodes that are hidden at that moment. A node reachable by
    // two paths would be listed once per path.
    struct Collector : osg::NodeVisitor {
        Collector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        // The visitor's overloads for derived node types fall back to this one by default, so a
        // single override sees groups, switches, transforms and geodes alike. Without the traverse
        // call the walk would end at the root.
        void apply(osg::Node& node) override
        {
            // Recorded before descending, so a parent precedes its children and siblings keep
            // their order. The cast also accepts types derived from T.
            if (auto* typed = dynamic_cast<T*>(&node)) found.push_back(typed);
            traverse(node);
        }
        std::vector<T*> found;
    } collector;
    // A null root gives an empty list, which lets a test ask for the nodes of a refused build
    // without checking first.
    if (root != nullptr) root->accept(collector);
    return collector.found;
}

// Goes through the geodes in tree order and then through the drawables of each, so the first
// geometry belongs to the first drawn record of the text. Drawables that are not geometries are
// passed over.
std::vector<osg::Geometry*> GeometriesOf(osg::Node* root)
{
    std::vector<osg::Geometry*> geometries;
    for (osg::Geode* geode : NodesOf<osg::Geode>(root)) {
        for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
            if (auto* geometry = geode->getDrawable(i)->asGeometry()) geometries.push_back(geometry);
        }
    }
    return geometries;
}

// Gives null both for a missing state set and for one without a material, so a test that must tell
// the two apart checks the state set itself first.
osg::Material* MaterialOf(osg::StateSet* stateSet)
{
    return stateSet == nullptr ? nullptr
                               : dynamic_cast<osg::Material*>(stateSet->getAttribute(osg::StateAttribute::MATERIAL));
}

// A scene read and built; with lists unless told otherwise.
struct BuiltScene {
    // The constructor can use only the non-fatal EXPECT checks, because gtest's ASSERT macros
    // return from the function and do not compile in a constructor. A text that fails to parse is
    // therefore still built, and tests repeat the checks they depend on with ASSERT. The body is
    // passed without the VRML header line, which is put in front here.
    explicit BuiltScene(const std::string& body, bool withLists = true)
    {
        EXPECT_EQ(root.ParseScene("#VRML V2.0 utf8\n" + body), 0);
        EXPECT_TRUE(builder.Build(&root, nullptr, withLists ? &visibility : nullptr, withLists ? &properties : nullptr));
    }
    // The builder owns the built root until it is handed over, which this fixture never does, so
    // the pointer stays good as long as the fixture lives and builds nothing else.
    osg::Group* Top() const { return builder.GetBuiltRoot(); }

    VRML::Group root;
    NVSGSceneGraphBuilder builder;
    // The builder keeps plain pointers to both lists after the build, so they live beside it here
    // and not in the constructor.
    SwitchPropertyList visibility;
    MaterialPropertyList properties;
};

TEST(NVSGSceneGraphBuilder, RefusesANullRoot)
{
    NVSGSceneGraphBuilder builder;
    EXPECT_FALSE(builder.Build(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(builder.GetBuiltRoot(), nullptr);
}

TEST(NVSGSceneGraphBuilder, WrapsTheRootRecordInAnUnnamedVisibilitySwitch)
{
    // Two nodes get attached, the Shape's geometry node and the group of the root record, and so
    // two switches are listed. The Box adds none, as it is drawn inside its Shape's node. The
    // root's entry comes last because a group is attached after its children have been walked, and
    // its name is empty because the root record has no DEF.
    BuiltScene scene("DEF Box1 Shape { geometry Box { size 2 2 2 } }");
    ASSERT_EQ(scene.Top()->getNumChildren(), 1u);
    auto* wrapper = dynamic_cast<osg::Switch*>(scene.Top()->getChild(0));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(wrapper->getValue(0));
    ASSERT_EQ(scene.visibility.size(), 2u);
    EXPECT_EQ(scene.visibility.front()->GetName(), "Box1");   // attached first, the Shape
    EXPECT_EQ(scene.visibility.back()->GetName(), "");
}

TEST(NVSGSceneGraphBuilder, GivesGeometryInAGroupItsOwnNamedGeoNode)
{
    // The Box sits in the Group with no Shape around it, so the builder has to supply a geometry
    // node, and the Box's own DEF name goes to the switch above that node.
    BuiltScene scene("Group { children [ DEF Lone Box { size 2 4 6 } ] }");
    const std::vector<osg::Geometry*> geometries = GeometriesOf(scene.Top());
    ASSERT_EQ(geometries.size(), 1u);
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometries[0]->getVertexArray());
    ASSERT_NE(vertices, nullptr);
    // Six faces of two triangles with three vertices each, 6 * 2 * 3 = 36; corners are not shared
    // between triangles.
    ASSERT_EQ(vertices->size(), 36u);
    // A size of 2 4 6 metres reaches half as far to either side of the centre: 1, 2 and 3 metres,
    // or 1000, 2000 and 3000 millimetres.
    EXPECT_EQ((*vertices)[0], osg::Vec3(-1000, -2000, 3000));
    ASSERT_FALSE(scene.visibility.empty());
    EXPECT_EQ(scene.visibility.front()->GetName(), "Lone");
}

TEST(NVSGSceneGraphBuilder, BuildsTheTransformsPartsInMillimetres)
{
    // Lengths are scaled and ratios are not: the translation 0.1 becomes 100 and the centre 0.5
    // becomes 500, while the scale stays 2. The rotation axis is deliberately two units long to
    // show that it is not normalised on the way.
    BuiltScene scene("Transform { translation 0.1 0 0 center 0 0.5 0 scale 2 2 2 rotation 0 0 2 3.14159265 }");
    const std::vector<osg::MatrixTransform*> transforms = NodesOf<osg::MatrixTransform>(scene.Top());
    ASSERT_EQ(transforms.size(), 1u);
    const Trafo trafo = SceneGraphPlatform::GetTrafo(*transforms[0]);
    EXPECT_EQ(trafo.translation, (Trafo::Vector3{100, 0, 0}));
    EXPECT_EQ(trafo.centre, (Trafo::Vector3{0, 500, 0}));
    EXPECT_EQ(trafo.scaling, (Trafo::Vector3{2, 2, 2}));
    // The expected numbers are those of a quaternion made from the axis and half the angle: half
    // of pi is 90 degrees, so the third part is 2 * sin 90 = 2 and the last is cos 90 = 0. The
    // angle in the text is rounded, hence the tolerance.
    EXPECT_NEAR(trafo.orientation[2], 2.0, 1e-6);   // the axis as written
    EXPECT_NEAR(trafo.orientation[3], 0.0, 1e-6);
}

TEST(NVSGSceneGraphBuilder, SwitchShowsTheChosenChoiceOnly)
{
    struct ChoiceCase {
        int whichChoice;
        std::vector<bool> shown;
    };
    // A negative choice shows nothing, whether it is -1 or -5; otherwise the value is the index,
    // from zero, of the one child shown.
    for (const ChoiceCase& c : {ChoiceCase{-1, {false, false}}, ChoiceCase{-5, {false, false}},
                                ChoiceCase{1, {false, true}}, ChoiceCase{0, {true, false}}}) {
        SCOPED_TRACE(c.whichChoice);
        // Built without lists, so no visibility switches are put above the nodes and the Switch
        // record's own node is the single switch in the tree. With lists the count below would
        // fail.
        BuiltScene scene("Switch { whichChoice " + std::to_string(c.whichChoice) +
                             " choice [ Transform { scale 1 1 1 } Transform { scale 1 1 1 } ] }",
                         false);
        const std::vector<osg::Switch*> switches = NodesOf<osg::Switch>(scene.Top());
        ASSERT_EQ(switches.size(), 1u);
        ASSERT_EQ(switches[0]->getNumChildren(), 2u);
        EXPECT_EQ(switches[0]->getValue(0), c.shown[0]);
        EXPECT_EQ(switches[0]->getValue(1), c.shown[1]);
    }
}

TEST(NVSGSceneGraphBuilder, MaterialBlendsOnlyWhenTransparent)
{
    struct MaterialCase {
        const char* fields;
        float opacity;
        bool blends;
        osg::Vec4 ambient;   // alpha aside
    };
    // Taken from a fresh material instead of being written out, so the cases that expect an
    // untouched ambient colour follow the library's own default.
    const osg::Vec4 osgDefaultAmbient = osg::ref_ptr<osg::Material>(new osg::Material)->getAmbient(osg::Material::FRONT);
    // Opacity is one minus the transparency, so 0.3 gives 0.7 and turns blending on. An ambient
    // intensity counts only together with a diffuse colour: 0.2 alone leaves the default ambient,
    // while 0.2 with white gives 0.2 * 1 in each channel.
    const MaterialCase cases[] = {
        {"transparency 0", 1.0f, false, osgDefaultAmbient},
        {"transparency 0.3", 0.7f, true, osgDefaultAmbient},
        {"ambientIntensity 0.2", 1.0f, false, osgDefaultAmbient},
        {"ambientIntensity 0.2 diffuseColor 1 1 1", 1.0f, false, osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f)},
    };
    for (const MaterialCase& c : cases) {
        SCOPED_TRACE(c.fields);
        BuiltScene scene(std::string("Shape { appearance Appearance { material Material { ") + c.fields +
                         " } } geometry Sphere { radius 1 } }");
        const std::vector<osg::Geometry*> geometries = GeometriesOf(scene.Top());
        ASSERT_EQ(geometries.size(), 1u);
        // The appearance ends up on the geometry's own state set and not on the node above it, so
        // this is where the material and the blend function are looked up.
        osg::StateSet* stateSet = geometries[0]->getStateSet();
        osg::Material* material = MaterialOf(stateSet);
        ASSERT_NE(material, nullptr);
        EXPECT_NEAR(material->getDiffuse(osg::Material::BACK).a(), c.opacity, 1e-6f);
        EXPECT_EQ(stateSet->getAttribute(osg::StateAttribute::BLENDFUNC) != nullptr, c.blends);
        const osg::Vec4 ambient = material->getAmbient(osg::Material::FRONT);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ambient[i], c.ambient[i], 1e-6f) << i;
        // One Material record gives one property, whether or not it blends.
        EXPECT_EQ(scene.properties.size(), 1u);
    }
}

TEST(NVSGSceneGraphBuilder, AppearanceWithNullMaterialHoldsOnlyTheFaceAttribute)
{
    BuiltScene scene("Shape { appearance Appearance { material NULL } geometry Box { size 2 2 2 } }");
    const std::vector<osg::Geometry*> geometries = GeometriesOf(scene.Top());
    ASSERT_EQ(geometries.size(), 1u);
    osg::StateSet* stateSet = geometries[0]->getStateSet();
    // An Appearance without a material still produces a state set, which must reach the geometry;
    // the light model below shows that it is not merely an empty one.
    ASSERT_NE(stateSet, nullptr);
    EXPECT_EQ(MaterialOf(stateSet), nullptr);
    EXPECT_NE(stateSet->getAttribute(osg::StateAttribute::LIGHTMODEL), nullptr);
}

TEST(NVSGSceneGraphBuilder, SkipsWhatCannotBeBuiltAndKeepsTheSiblings)
{
    struct SkipCase {
        const char* name;
        const char* geometry;
    };
    // Each case gives nothing to draw for a different reason: a type that is not drawn, a face set
    // without indices, indices 5 to 7 into a single point, a cone with both parts switched off,
    // and a cylinder of no height.
    const SkipCase cases[] = {
        {"LineSet", "IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] }"},
        {"FaceSetWithoutIndex", "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } }"},
        {"FaceSetOnlyStrayIndices", "IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } coordIndex [ 5 6 7 ] }"},
        {"ConeWithoutParts", "Cone { side FALSE bottom FALSE }"},
        {"FlatCylinder", "Cylinder { height 0 }"},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The good Box comes after the broken shape, so a count of one shows both that the broken
        // one added no geometry and that the walk went on to its sibling. The fixture also expects
        // the build as a whole to succeed.
        BuiltScene scene(std::string("Group { children [ Shape { geometry ") + c.geometry +
                         " } Shape { geometry Box { size 2 2 2 } } ] }");
        EXPECT_EQ(GeometriesOf(scene.Top()).size(), 1u);
    }
}

TEST(NVSGSceneGraphBuilder, SkipsARecordWhereItsTypeIsNotAllowed)
{
    // A Material directly in a Group, and a Shape inside a Shape's geometry slot.
    BuiltScene scene("Group { children [ Material { shininess 0.2 } Shape { geometry Shape { geometry Box { size 2 2 2 } } } ] }");
    // The inner Shape is skipped together with its sub-tree, so its Box, which could be drawn
    // elsewhere, does not appear either. The misplaced Material likewise leaves no property
    // behind.
    EXPECT_TRUE(GeometriesOf(scene.Top()).empty());
    EXPECT_TRUE(scene.properties.empty());
}

TEST(NVSGSceneGraphBuilder, DrawsAFaceSetWithoutItsStrayPolygons)
{
    // The index list holds four polygons: 0 1 2, then 0 2 9, then an empty one between two end
    // marks, then 0 2 3. There are four points, so the index 9 is out of range and its whole
    // polygon is dropped, not just that corner.
    BuiltScene scene(
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }"
        " coordIndex [ 0 1 2 -1 0 2 9 -1 -1 0 2 3 ] color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 1 ] }"
        " colorPerVertex FALSE } }");
    const std::vector<osg::Geometry*> geometries = GeometriesOf(scene.Top());
    ASSERT_EQ(geometries.size(), 1u);
    osg::Geometry& fans = *geometries[0];
    ASSERT_EQ(fans.getNumPrimitiveSets(), 1u);
    const osg::PrimitiveSet& triangles = *fans.getPrimitiveSet(0);
    // The two polygons that remain give three indices each, in the order 0 1 2 0 2 3. Position 3
    // is thus the first corner of the last polygon and position 5 its third.
    ASSERT_EQ(triangles.getNumIndices(), 6u);
    EXPECT_EQ(triangles.index(3), 0u);
    EXPECT_EQ(triangles.index(5), 3u);
    const auto* colours = dynamic_cast<const osg::Vec4Array*>(fans.getColorArray());
    ASSERT_NE(colours, nullptr);
    // Colours are looked up by a polygon's place in the index list, counting the dropped ones, so
    // the last polygon is number 3. The array has one colour per point, and point 3 belongs to
    // that polygon alone, which makes its colour a clear witness.
    EXPECT_EQ((*colours)[3], osg::Vec4(1, 1, 1, 1));   // the fourth face (after the empty one) takes colour 3
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(fans.getVertexArray());
    EXPECT_EQ((*vertices)[2], osg::Vec3(1000, 1000, 0));
    EXPECT_NE(fans.getNormalArray(), nullptr);   // generated
}

using testsupport::FaceSetCopies;
using testsupport::SphereCopies;

TEST(NVSGSceneGraphBuilder, RefusesASceneThatWouldMakeMoreThanItsBudget)
{
    struct BudgetCase {
        const char* name;
        int spheres;
        size_t budget;
        bool builds;
    };
    // A sphere's arrays take 179200 bytes. One fits a megabyte of 1048576 bytes with its records,
    // while ten need 1792000 for the arrays alone.
    const BudgetCase cases[] = {
        {"OneSphereInOneMegabyte", 1, size_t{1} << 20, true},
        {"TenSpheresBeyondOneMegabyte", 10, size_t{1} << 20, false},   // 1.79 MB of arrays
        {"TenSpheresInTheDefaultBudget", 10, kDefaultSceneBuildBudget, true},
    };
    // The refused case runs after a successful one on the same builder, so it also shows that a
    // refused build drops the scene kept from the build before.
    NVSGSceneGraphBuilder builder;   // one for all: each build counts afresh
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        VRML::Group root;
        ASSERT_EQ(root.ParseScene("#VRML V2.0 utf8\n" + SphereCopies(c.spheres)), 0);
        SwitchPropertyList visibility;
        MaterialPropertyList properties;
        builder.SetBuildBudget(c.budget);
        EXPECT_EQ(builder.Build(&root, nullptr, &visibility, &properties), c.builds);
        // After a refusal the built root is null, and the helper turns that into an empty list.
        EXPECT_EQ(GeometriesOf(builder.GetBuiltRoot()).size(), c.builds ? size_t(c.spheres) : 0u);
        EXPECT_EQ(visibility.empty(), !c.builds);   // nothing of a refused scene stays
        // The state stack must be empty after a refused build as well as after a successful one,
        // since its top is null outside a build.
        EXPECT_EQ(builder.GetTopState(), nullptr);
    }
}

// The weight a build is refused by before it starts is what the build itself
// counts: records under parents that do not take them, shapes that ask for
// nothing to draw, the parts a shape draws and the arrays a face set's fans
// make are weighed alike, a face set's arrays from its lists before they are
// laid out.
TEST(NVSGSceneGraphBuilder, WeighsAStoreAsItsBuildCountsIt)
{
    // Zero in the last field does not mean a weight of nothing: it leaves out the check against a
    // fixed number and keeps the comparison between the estimate and the build's count.
    struct WeightCase {
        const char* name;
        std::string scene;
        size_t bytes;   // 0: as much as the build counts
    };
    // 2048 bytes a record, the root's included; a Sphere's 6400 vertices with
    // their normals and 6400 indices, 6400 * 28; a Box's 36, 36 * 28.
    const size_t kRecord = 2048, kSphere = 179200, kBox = 1008;
    // A face set's fans: 12 bytes a point and as many for its normals, 16 a
    // colour, and 256 bytes a fan with 4 an index.
    const size_t kTriangleFan = 256 + 3 * 4;
    // Worked through for TwoTriangles: the root, Shape, face set and Coordinate are 4 * 2048 =
    // 8192, the four points with normals 4 * 24 = 96, and the two fans 2 * 268 = 536, together
    // 8824 bytes. In PassedOverUnderAParent the root, the first Shape's four records and the Group
    // with its Shape and Box make eight; the Coordinate and Material directly in the Group add
    // nothing.
    const WeightCase cases[] = {
        {"OneSphere", "Shape { geometry Sphere { radius 1 } }", 3 * kRecord + kSphere},
        {"TenCopies", SphereCopies(10), 2 * kRecord + 10 * (2 * kRecord + kSphere)},
        // A Coordinate and a Material take no Group for a parent.
        {"PassedOverUnderAParent",
         "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box { size 1 1 1 } }\n"
         "Group { children [ Coordinate { point [ 0 0 0 ] } Material { diffuseColor 1 0 0 }\n"
         " Shape { geometry Box { size 1 1 1 } } ] }",
         8 * kRecord + 2 * kBox},
        {"ConesAndCylinders",
         "Shape { geometry Cone { side FALSE } } Shape { geometry Cone { bottom FALSE } }\n"
         "Shape { geometry Cone { side FALSE bottom FALSE } } Shape { geometry Cylinder { top FALSE } }\n"
         "Transform { children [ Shape { geometry Cylinder { height 0 } } ] }", 0},
        {"SwitchAndLines",
         "Switch { whichChoice 0 choice [ Shape { geometry IndexedLineSet { coordIndex [ 0 1 ] } } ] }", 0},
        {"TwoTriangles",
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }"
         " coordIndex [ 0 1 2 -1 0 2 3 -1 ] } }",
         4 * kRecord + 4 * 24 + 2 * kTriangleFan},
        // The polygon naming point 9 and the empty one make no fan.
        {"StrayPolygonsAndColoursPerFace",
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }"
         " coordIndex [ 0 1 2 -1 0 2 9 -1 -1 0 2 3 ] color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 1 ] }"
         " colorPerVertex FALSE } }",
         5 * kRecord + 4 * 24 + 4 * 16 + 2 * kTriangleFan},
        {"GivenNormalsAndAQuad",
         "Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0,"
         " 0 1 0 ] } normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 0 0 -1 ] coordIndex [ 0 1 2 3 ] } } ] }",
         6 * kRecord + 4 * 24 + 256 + 4 * 4},
        // One normal polygon for two faces, per vertex: nothing is laid out.
        {"NormalIndexOfAnotherShape",
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }"
         " normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 0 ] coordIndex [ 0 1 2 -1 0 2 3 ] } }",
         5 * kRecord},
        {"CoordinatesUnderALineSet",
         "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] } }", 0},
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        VRML::Group root;
        ASSERT_EQ(root.ParseScene("#VRML V2.0 utf8\n" + c.scene), 0);
        NVSGSceneGraphBuilder builder;
        SwitchPropertyList visibility;
        // The build has to succeed even where nothing can be drawn, because the count it is
        // compared with exists only after a complete walk.
        ASSERT_TRUE(builder.Build(&root, nullptr, &visibility, nullptr));
        EXPECT_EQ(EstimateSceneBuild(root), builder.GetBytesMade());
        if (c.bytes != 0) {
            EXPECT_EQ(EstimateSceneBuild(root), c.bytes);
        }
        // The root weighs its own record and its top records, each weighed
        // alone, as the description reader weighs them while it reads.
        VRML::Group emptyRoot;
        // An empty group weighs just its own record, which is the starting value for the sum over
        // the top records.
        size_t topRecords = EstimateSceneBuild(emptyRoot);
        const auto* children = root.Slots().GetSlotValueAs<VRML::MFNode>(VRML::Group::kChildren);
        ASSERT_NE(children, nullptr);
        for (const std::unique_ptr<VRML::Node>& child : children->nodes) {
            if (child) topRecords += EstimateSceneBuild(*child);
        }
        // For OneSphere this is 2048 for the root plus 4096 + 179200 for the Shape, 185344 in all.
        // If a record weighed differently alone than under the root, a sum kept while reading
        // would no longer be a lower bound for the whole scene.
        EXPECT_EQ(topRecords, EstimateSceneBuild(root));
    }
}

// A scene beyond the budget by its weight is refused before anything is
// made, face sets as well as spheres: building up to the budget first would
// cost 512 MB and seconds of the viewer's thread for the default.
TEST(NVSGSceneGraphBuilder, RefusesASceneBeyondItsBudgetBeforeMakingIt)
{
    const struct {
        const char* name;
        std::string scene;
    } cases[] = {
        {"Spheres", SphereCopies(200)},            // some 57 of the 200 fit
        {"FaceSets", FaceSetCopies(200, 1000)},    // some 35 of the 200 fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VRML::Group root;
        ASSERT_EQ(root.ParseScene("#VRML V2.0 utf8\n" + c.scene), 0);
        NVSGSceneGraphBuilder builder;
        // Ten megabytes are 10485760 bytes, and a sphere with its two records takes 183296, so the
        // budget would run out after 57 copies if the scene were built until it no longer fitted.
        builder.SetBuildBudget(size_t{10} << 20);
        SwitchPropertyList visibility;
        MaterialPropertyList properties;
        // Starts as true so that the check below can pass only through the result of the build.
        bool built = true;
        size_t allocations = 0;
        {
            // The counter lives in a block of its own around the build, which keeps the parsing
            // before it and the checks after it out of the number.
            const AllocationCounter counter;
            built = builder.Build(&root, nullptr, &visibility, &properties);
            allocations = counter.GetCount();
        }
        EXPECT_FALSE(built);
        EXPECT_EQ(builder.GetRefusal(), SceneBuildRefusal::kBudget);
        // Tells the early refusal from a build stopped on the way, which would also report the
        // budget but would have counted bytes by then.
        EXPECT_EQ(builder.GetBytesMade(), 0u);
        EXPECT_LT(allocations, 10u);   // the log line's text; each copy took some 20
        EXPECT_EQ(builder.GetBuiltRoot(), nullptr);
        EXPECT_TRUE(visibility.empty());
    }
}

// A mapping builder whose every mapping runs out of memory.
struct ExhaustedMappingBuilder final : ISceneMappingBuilder {
    // Throws from inside the builder's walk, as a real allocation failure would, so the test
    // reaches the path on which Build must catch the exception, drop what it has made and return
    // false.
    bool BuildTransformMapping(SceneMappingRequest*, ISGBuilder*) override { throw std::bad_alloc(); }
    bool BuildMaterialMapping(SceneMappingRequest*, ISGBuilder*) override { throw std::bad_alloc(); }
    bool BuildSwitchMapping(SceneMappingRequest*, ISGBuilder*) override { throw std::bad_alloc(); }
    std::vector<SceneMappingRequest>* GetRequests() override { return nullptr; }
};

TEST(NVSGSceneGraphBuilder, FailsABuildThatRunsOutOfMemory)
{
    VRML::Group root;
    // The first Shape comes before the Transform whose mapping fails, so there is already a node
    // attached and listed when the exception arrives, and the clean-up has something to undo.
    ASSERT_EQ(root.ParseScene("#VRML V2.0 utf8\nGroup { children [ Shape { geometry Box { size 2 2 2 } }"
                              " DEF T Transform { children [ Shape { geometry Box { size 1 1 1 } } ] } ] }"),
              0);
    NVSGSceneGraphBuilder builder;
    ExhaustedMappingBuilder mappings;
    SwitchPropertyList visibility;
    EXPECT_FALSE(builder.Build(&root, &mappings, &visibility, nullptr));
    EXPECT_EQ(builder.GetBuiltRoot(), nullptr);
    EXPECT_TRUE(visibility.empty());
    EXPECT_EQ(builder.GetTopState(), nullptr);
    // The next build starts clean.
    EXPECT_TRUE(builder.Build(&root, nullptr, &visibility, nullptr));
    // Both boxes are there, so the failed build left the record tree intact and usable for another
    // walk.
    EXPECT_EQ(GeometriesOf(builder.GetBuiltRoot()).size(), 2u);
}

// A route as the description reader makes it.
SceneMappingRequest Route(const char* target, const char* field, int channelType, bool hide = true,
                          bool toChildren = false)
{
    SceneMappingRequest request;
    request.targetNode = target;
    request.targetField = field;
    request.channelType = channelType;
    request.hideInvalids = hide;
    request.toChildren = toChildren;
    // One row per colour: row 0 is black and row 1 white, so a driven material can be told by its
    // colour from one left alone.
    request.colourMap = FltMatrix(2, 3);
    for (int c = 0; c < 3; ++c) {
        request.colourMap(0, c) = 0.0;
        request.colourMap(1, c) = 1.0;
    }
    request.invalidColourMap = FltMatrix(1, 3);
    return request;
}

// Moves the requests into the vector one by one; a vector built from an initialiser list would
// copy them. The comma fold runs from left to right, so the first argument is request 0, which the
// tests rely on when they index. Called without arguments it gives an empty vector.
template <class... Requests>
std::vector<SceneMappingRequest> Routes(Requests&&... requests)
{
    std::vector<SceneMappingRequest> routes;
    (routes.push_back(std::move(requests)), ...);
    return routes;
}

// A scene built through the scene graph with its routes.
struct MappedScene {
    // The routes are moved into the member before the body runs, and the build works on that
    // member, because it stores the mapping it makes in each request and the tests fetch it from
    // there. The graph is initialised before the build, and the scene is handed over last.
    MappedScene(const std::string& body, std::vector<SceneMappingRequest> routes) : requests(std::move(routes))
    {
        graph.Initialize();
        EXPECT_EQ(root.ParseScene("#VRML V2.0 utf8\n" + body), 0);
        EXPECT_EQ(graph.BuildScene(root, requests), 0);
        graph.HandOverScene();
    }

    NVSGSceneGraph graph;
    VRML::Group root;
    // Declared last and so destroyed first: the mappings held by the requests are gone before the
    // graph they were built for.
    std::vector<SceneMappingRequest> requests;
};

TEST(NVSGSceneGraphBuilder, HideMappingHidesTheTransformUntilItsFirstValidValue)
{
    // A three-dimensional channel on the translation with hiding asked for selects the hiding kind
    // of mapping. The Shape has no appearance, so its geometry depends on the state set the
    // mapping supplies.
    MappedScene scene("DEF Probe Transform { children [ Shape { geometry Box { size 2 2 2 } } ] }",
                      Routes(Route("Probe", "translation", kChannel3D)));
    auto* mapping = dynamic_cast<ZSceneMapping3DHide*>(scene.requests[0].mapping.get());
    ASSERT_NE(mapping, nullptr);
    const std::vector<osg::MatrixTransform*> transforms = NodesOf<osg::MatrixTransform>(scene.graph.GetRootNode());
    ASSERT_EQ(transforms.size(), 1u);
    osg::Switch* hideSwitch = transforms[0]->getParent(0)->asSwitch();
    ASSERT_NE(hideSwitch, nullptr);
    // Off straight after the build, before a value has come in, so a probe without a known
    // position is not drawn at the place written in the file.
    EXPECT_FALSE(hideSwitch->getValue(0));
    // The Shape without a material draws with the mapping's state set.
    const std::vector<osg::Geometry*> geometries = GeometriesOf(transforms[0]);
    ASSERT_EQ(geometries.size(), 1u);
    osg::Material* material = MaterialOf(geometries[0]->getStateSet());
    ASSERT_NE(material, nullptr);
    // The text has no Material record; the one property belongs to the material the mapping
    // brought along, which makes it open to highlighting like the others.
    EXPECT_EQ(scene.graph.GetPropertyList().size(), 1u);

    ZValue3D value;
    // The value is in metres, so 0.001, 0.002 and 0.003 arrive as 1, 2 and 3 millimetres, which
    // the loop below writes as i + 1.
    value.SetValue(Vector(0.001, 0.002, 0.003, 1.0));
    value.SetStatus(0);
    mapping->OnValue(&value);
    EXPECT_TRUE(hideSwitch->getValue(0));
    const Trafo::Vector3 translation = SceneGraphPlatform::GetTrafo(*transforms[0]).translation;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(translation[i], i + 1.0, 1e-4) << i;
    // The valid value also recolours the mapping's material to green, which the Shape shows
    // through the shared state set.
    EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4(0, 1, 0, 1));
}

TEST(NVSGSceneGraphBuilder, FreezeMappingLeavesTheTransformVisible)
{
    // Hiding is turned off in this route, so the freezing kind is chosen and the switch above the
    // Transform stays on although no value has arrived.
    MappedScene scene("DEF Probe Transform { scale 1 1 1 }", Routes(Route("Probe", "translation", kChannel6D, false)));
    EXPECT_NE(dynamic_cast<ZSceneMapping6DFreeze*>(scene.requests[0].mapping.get()), nullptr);
    const std::vector<osg::MatrixTransform*> transforms = NodesOf<osg::MatrixTransform>(scene.graph.GetRootNode());
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_TRUE(transforms[0]->getParent(0)->asSwitch()->getValue(0));
}

TEST(NVSGSceneGraphBuilder, RouteToChildrenDrivesEveryMaterialBelow)
{
    const std::string material = "Shape { appearance Appearance { material Material { shininess 0.2 } } geometry Box { size 2 2 2 } }";
    // Three of the materials lie under the named Group, two of them one level deeper, and the
    // fourth stands beside it. The second route names a field that does not exist and has to stay
    // without a mapping while the first still works.
    MappedScene scene("DEF Tree Group { children [ " + material + " Group { children [ " + material + " " +
                          material + " ] } ] } " + material,
                      Routes(Route("Tree", "diffuseColor", kChannel1D, true, true),
                             Route("Tree", "noSuchField", kChannel1D, true, true)));
    auto* mapping = dynamic_cast<ZSceneMapping1DSFColor*>(scene.requests[0].mapping.get());
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(scene.requests[1].mapping, nullptr);
    ZValue1D value;
    value.SetValue(1.0);
    value.SetStatus(0);
    mapping->OnValue(&value);
    std::vector<osg::Vec4> diffuse;
    for (osg::Geometry* geometry : GeometriesOf(scene.graph.GetRootNode())) {
        diffuse.push_back(MaterialOf(geometry->getStateSet())->getDiffuse(osg::Material::FRONT));
    }
    const osg::Vec4 white(1, 1, 1, 1), grey(0.5f, 0.5f, 0.5f, 1);
    // The geometries come in the order of the text, so the last entry is the Shape outside the
    // Group. One value drove the three below to white, the colour of row 1 in the route's map, and
    // the outside one kept its grey.
    EXPECT_EQ(diffuse, (std::vector<osg::Vec4>{white, white, white, grey}));
}

TEST(NVSGSceneGraphBuilder, SwitchMappingShowsNothingUntilItsFirstValue)
{
    MappedScene scene("DEF Pick Switch { whichChoice 0 choice [ Transform { scale 1 1 1 } Transform { scale 1 1 1 } ] }",
                      Routes(Route("Pick", "whichChoice", kChannel1D)));
    auto* mapping = dynamic_cast<ZSceneMapping1DSFInt32*>(scene.requests[0].mapping.get());
    ASSERT_NE(mapping, nullptr);
    std::vector<osg::Switch*> switches;
    // The visibility switches are of the same class but have a single child, so the number of
    // children picks out the node of the Switch record.
    for (osg::Switch* node : NodesOf<osg::Switch>(scene.graph.GetRootNode())) {
        if (node->getNumChildren() == 2) switches.push_back(node);
    }
    ASSERT_EQ(switches.size(), 1u);
    ZValue1D value;
    value.SetValue(1.0);
    value.SetStatus(0);
    mapping->OnValue(&value);
    // The value 1 replaces the choice 0 written in the record; the value -1 afterwards takes the
    // shown child away again, as a negative choice in a file would.
    EXPECT_FALSE(switches[0]->getValue(0));
    EXPECT_TRUE(switches[0]->getValue(1));
    value.SetValue(-1.0);
    mapping->OnValue(&value);
    EXPECT_FALSE(switches[0]->getValue(1));
}

TEST(NVSGSceneGraphBuilder, ControlHidesByNameAndHighlightsThroughTheLists)
{
    MappedScene scene("DEF Part Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } }"
                      " geometry Box { size 2 2 2 } }",
                      Routes());
    EXPECT_FALSE(scene.graph.SetNodeVisibility("Nothing", false));
    // The root's switch is listed under an empty name, so a lookup that accepted one could hide
    // the whole scene.
    EXPECT_FALSE(scene.graph.SetNodeVisibility("", false));
    ASSERT_TRUE(scene.graph.SetNodeVisibility("Part", false));
    const std::vector<osg::Geode*> geodes = NodesOf<osg::Geode>(scene.graph.GetRootNode());
    ASSERT_EQ(geodes.size(), 1u);
    // The lookup by name acts on the switch directly above the geometry node. The node stays in
    // the tree, which is why the material can still be fetched below.
    EXPECT_FALSE(geodes[0]->getParent(0)->asSwitch()->getValue(0));
    osg::Material* material = MaterialOf(GeometriesOf(scene.graph.GetRootNode())[0]->getStateSet());
    scene.graph.ApplyHighlight(true, 1, 1, 0);
    EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4(1, 1, 0, 1));
    // Turning the highlight off brings back the material's own blue; the three zeros passed along
    // are not used as a colour.
    scene.graph.ApplyHighlight(false, 0, 0, 0);
    EXPECT_EQ(material->getDiffuse(osg::Material::FRONT), osg::Vec4(0, 0, 1, 1));
}

}  // namespace
