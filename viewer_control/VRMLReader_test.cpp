/*
 * Feeds scene texts to Group::ParseScene and checks its result, the tree left under the root and
 * the limit a refused text met. The table cases go through one parameterised test; tests that
 * build their text in a loop, read a scene file or pass a watcher stand alone. Trees are compared
 * as strings: Children takes the root's children slot and the VRMLDump helper writes it, so an
 * expected tree depends on the dump's spelling as well as on the reader. Each parse starts from a
 * new root Group, so that no tree mixes with the one before. The limit tests build their texts
 * from the constants in VRMLReader.h and move with them.
 */
#include "viewer_control/VRMLReader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "viewer_control/VRMLNode.h"
#include "viewer_control/testsupport/VRMLDump.h"

namespace {

// The line feed at the end is needed: the header's whole line is a comment, so a scene appended
// without it would be swallowed and the text refused, as RestOfHeaderLineIsAComment shows.
const std::string kHeader = "#VRML V2.0 utf8\n";

struct SceneCase {
    // Becomes the end of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string text;
    // What ParseScene returns: 0 for a text that was read, even if some of its nodes failed and
    // left NULL entries, and 1 for a refused one.
    int result;
    std::string tree;   // the root's children, as testsupport::DumpVRML writes them
};

// An absent list and an empty one are written differently: "-" when the slot holds no value, as
// after a refused text, and "[]" for a list without entries.
std::string Children(const VRML::Group& root)
{
    return testsupport::DumpVRMLField(root.Slots().GetSlotValue(VRML::Group::kChildren));
}

class ParseSceneTest : public testing::TestWithParam<SceneCase> {};

TEST_P(ParseSceneTest, BuildsTheTree)
{
    VRML::Group root;
    // Both checks are EXPECT, so a case with the wrong result still shows the tree that was built.
    EXPECT_EQ(root.ParseScene(GetParam().text), GetParam().result);
    EXPECT_EQ(Children(root), GetParam().tree);
    root.ClearFields();
}

// The header must start at the first byte: a blank, a line feed or a byte order mark before the
// "#" refuses the text, while a blank after the "#" is accepted. A header followed by no record
// gives 1, but a node that is passed over counts as a record, so "Viewpoint {}" gives 0 and one
// NULL. In the byte order mark the escape \xBF ends at the "#", which is no hexadecimal digit; a
// digit or a letter from a to f there would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Header, ParseSceneTest,
    testing::Values(
        SceneCase{"Plain", kHeader + "Sphere { radius 2 }", 0, "[Sphere{radius=2}]"},
        SceneCase{"BlankAfterHash", "# VRML V2.0 utf8\nSphere { radius 2 }", 0, "[Sphere{radius=2}]"},
        SceneCase{"RestOfHeaderLineIsAComment", "#VRML V2.0 utf8 Sphere { radius 2 }", 1, "-"},
        SceneCase{"Utf8WithDash", "#VRML V2.0 utf-8\nSphere { radius 2 }", 1, "-"},
        SceneCase{"OldVersion", "#VRML V1.0 utf8\nSphere { radius 2 }", 1, "-"},
        SceneCase{"LeadingBlank", " #VRML V2.0 utf8\nSphere { radius 2 }", 1, "-"},
        SceneCase{"LeadingLineFeed", "\n#VRML V2.0 utf8\nSphere { radius 2 }", 1, "-"},
        SceneCase{"ByteOrderMark", "\xEF\xBB\xBF#VRML V2.0 utf8\nSphere { radius 2 }", 1, "-"},
        SceneCase{"Empty", "", 1, "-"},
        SceneCase{"HeaderAlone", kHeader, 1, "-"},
        SceneCase{"OnlyComments", kHeader + "# nothing\n# here\n", 1, "-"},
        SceneCase{"EmptyViewpoint", kHeader + "Viewpoint {}", 0, "[NULL]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dump has its own field order: translation stands before children in the first text and after
// it in the tree. In BooleanLeftOut the word after side is "height"; ReadSFBool puts the cursor
// back before it, so height 3 is still read as a field. A repeated field does not always end
// alike: the Cylinder with two heights becomes NULL, while the IndexedFaceSet with two crease
// angles stays, without one in its tree. Numbers that do not convert give defaults, such as radius
// 1 for "abc".
INSTANTIATE_TEST_SUITE_P(
    Nodes, ParseSceneTest,
    testing::Values(
        SceneCase{"TransformWithShape",
                  kHeader + "Transform { translation 1 2 3 children [ Shape { geometry Box { size 1 1 1 } } ] }", 0,
                  "[Transform{children=[Shape{geometry=Box{size=1 1 1}}]; translation=1 2 3}]"},
        SceneCase{"NoBlanksBetweenNodes", kHeader + "Box{size 1 1 1}Sphere{radius 2}", 0,
                  "[Box{size=1 1 1}, Sphere{radius=2}]"},
        SceneCase{"RadiusThatIsNoNumber", kHeader + "Sphere { radius abc }", 0, "[Sphere{radius=1}]"},
        SceneCase{"BooleanLeftOut", kHeader + "Cone { side height 3 }", 0, "[Cone{height=3}]"},
        SceneCase{"ConeFields", kHeader + "Cone { bottomRadius 0.5 height 4 side FALSE bottom FALSE }", 0,
                  "[Cone{bottomRadius=0.5; height=4; side=FALSE; bottom=FALSE}]"},
        SceneCase{"CylinderHeightTwice", kHeader + "Cylinder { height 1 height 2 }", 0, "[NULL]"},
        SceneCase{"CreaseAngleTwice",
                  kHeader + "IndexedFaceSet { creaseAngle 1 creaseAngle 2 coordIndex [ 0 1 2 -1 ] }", 0,
                  "[IndexedFaceSet{coordIndex=[0 1 2 -1]}]"},
        SceneCase{"MaterialWithTwoFields", kHeader + "Material { diffuseColor 1 0 0 ambientIntensity 0.5 }", 0,
                  "[Material{ambientIntensity=0.5; diffuseColor=1 0 0}]"},
        SceneCase{"MaterialWithAllFields",
                  kHeader + "Material { ambientIntensity 0.1 diffuseColor 1 0 0 emissiveColor 0 1 0 "
                            "shininess 0.3 specularColor 0 0 1 transparency 0.4 }",
                  0,
                  "[Material{ambientIntensity=0.1; diffuseColor=1 0 0; emissiveColor=0 1 0; shininess=0.3; "
                  "specularColor=0 0 1; transparency=0.4}]"},
        SceneCase{"MaterialNumbersThatAreNoNumbers",
                  kHeader + "Material { ambientIntensity x shininess y transparency z }", 0,
                  "[Material{ambientIntensity=0.2; shininess=0.2; transparency=0}]"},
        SceneCase{"SwitchWithChoice", kHeader + "Switch { whichChoice 1 choice [ Sphere { radius 1 } NULL ] }", 0,
                  "[Switch{choice=[Sphere{radius=1}, NULL]; whichChoice=1}]"},
        SceneCase{"GroupBoundsAndEvents",
                  kHeader + "Group { bboxCenter 0 0 0 bboxSize 1 1 1 addChildren removeChildren children [] }", 0,
                  "[Group{children=[]}]"},
        SceneCase{"InterfaceStyleKindWithoutType", kHeader + "Sphere { field radius 3 }", 0, "[Sphere{radius=3}]"},
        SceneCase{"TypeWithoutKind", kHeader + "Sphere { SFFloat radius 3 }", 0, "[Sphere{radius=3}]"},
        SceneCase{"KindWithTypeOfAnotherKind", kHeader + "Group { field MFNode children [] }", 0, "[NULL]"},
        SceneCase{"TransformRefusesAddChildren", kHeader + "Transform { addChildren [] }", 0, "[NULL]"},
        SceneCase{"FixedReaderIgnoresTheTypeWord",
                  kHeader + "Appearance { material Anything { diffuseColor 0 1 0 } }", 0,
                  "[Appearance{material=Material{diffuseColor=0 1 0}}]"},
        SceneCase{"GeometryOfAnUnbuiltType", kHeader + "Shape { geometry Text { string \"x\" } }", 0,
                  "[Shape{geometry=NULL}]"},
        SceneCase{"EmptyBox", kHeader + "Box {}", 0, "[Box{}]"},
        SceneCase{"EmptyGroup", kHeader + "Group { # nothing }\n}", 0, "[Group{}]"},
        SceneCase{"BillboardIsPassedOver",
                  kHeader + "Billboard { children [ Shape { geometry Sphere {radius 1} } Shape {} ] }", 0, "[NULL]"},
        SceneCase{"FieldsAfterTheLimitAreNotRead",
                  kHeader + "Shape { appearance NULL geometry NULL geometry NULL }", 0,
                  "[Shape{appearance=NULL; geometry=NULL}]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dump writes a DEF name after "#", so a copy made by USE shows the same fields without it. A
// name counts once its node is complete: inside its own body, USE A finds nothing and gives NULL.
// Of two nodes with one name the first is copied, here radius 1 and not 2. At the top, NULL is
// just a word that names no type and leaves an empty entry like any other.
INSTANTIATE_TEST_SUITE_P(
    DefAndUse, ParseSceneTest,
    testing::Values(
        SceneCase{"UseCopiesWithoutName",
                  kHeader + "Group { children [ DEF A Shape { geometry Sphere { radius 2 } } USE A USE B ] }", 0,
                  "[Group{children=[Shape#A{geometry=Sphere{radius=2}}, Shape{geometry=Sphere{radius=2}}, NULL]}]"},
        SceneCase{"UseOfATopLevelTransform",
                  kHeader + "DEF A Transform { translation 1 0 0 }\nGroup { children [ USE A ] }", 0,
                  "[Transform#A{translation=1 0 0}, Group{children=[Transform{translation=1 0 0}]}]"},
        SceneCase{"FirstDefinitionWins",
                  kHeader + "DEF A Sphere { radius 1 } DEF A Sphere { radius 2 } Group { children [ USE A ] }", 0,
                  "[Sphere#A{radius=1}, Sphere#A{radius=2}, Group{children=[Sphere{radius=1}]}]"},
        SceneCase{"UseCopiesAtTheTopNullIsNoKeyword", kHeader + "DEF A Sphere { radius 1 } USE A { } NULL", 0,
                  "[Sphere#A{radius=1}, Sphere{radius=1}, NULL]"},
        SceneCase{"NodeCannotUseItself", kHeader + "DEF A Group { children [ USE A ] }", 0,
                  "[Group#A{children=[NULL]}]"},
        // A node freed with its failed parent takes its name with it: a later
        // USE of that name finds nothing rather than the freed node.
        SceneCase{"NameOfAFreedNodeIsForgotten",
                  kHeader + "Group { children [ Shape { geometry DEF A Box { size 1 1 1 } bogus 1 } ] }\n"
                            "Group { children [ USE A ] }",
                  0, "[Group{children=[NULL]}, Group{children=[NULL]}]"},
        SceneCase{"NameOfADiscardedValueIsForgotten",
                  kHeader + "IndexedFaceSet { texCoord DEF A Sphere { radius 3 } coordIndex [ 0 ] }\n"
                            "Group { children [ USE A ] }",
                  0, "[IndexedFaceSet{coordIndex=[0]}, Group{children=[NULL]}]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VRMLReader, UseFindsALongDefNameWhereverEitherStands)
{
    // A record keeps the first 255 characters of its name; a DEF and a USE
    // of the same name agree on them at the top as in a list.
    for (const size_t length : {size_t{254}, size_t{255}, size_t{256}, size_t{1022}, size_t{1023}}) {
        // Lengths 254 and 255 are kept whole, the others are cut. With 256, the dump shows 255
        // letters, yet the USE written with 256 must still find the node, which works only if both
        // names are cut alike before they are compared.
        const std::string name(length, 'n');
        const std::string kept(std::min<size_t>(length, 255), 'n');
        // Covers the four pairings of a DEF and a USE at the top or in a list, for each length.
        // The scenes that end in a USE close with a line feed, because ReadWord leaves the cursor
        // lost after a word that runs up to the end of the text.
        const struct {
            const char* where;
            std::string scene;
            std::string tree;
        } cases[] = {
            {"TopThenTop", "DEF " + name + " Sphere { radius 1 }\nUSE " + name + "\n",
             "[Sphere#" + kept + "{radius=1}, Sphere{radius=1}]"},
            {"TopThenList", "DEF " + name + " Sphere { radius 1 }\nGroup { children [ USE " + name + " ] }",
             "[Sphere#" + kept + "{radius=1}, Group{children=[Sphere{radius=1}]}]"},
            {"ListThenTop", "Group { children [ DEF " + name + " Sphere { radius 1 } ] }\nUSE " + name + "\n",
             "[Group{children=[Sphere#" + kept + "{radius=1}]}, Sphere{radius=1}]"},
            {"ListThenList", "Group { children [ DEF " + name + " Sphere { radius 1 } USE " + name + " ] }",
             "[Group{children=[Sphere#" + kept + "{radius=1}, Sphere{radius=1}]}]"},
        };
        for (const auto& c : cases) {
            // The scenes differ mostly in the length of a run of one letter, so a failure is
            // labelled with the length and the place instead of the text.
            SCOPED_TRACE(std::to_string(length) + " " + c.where);
            VRML::Group root;
            EXPECT_EQ(root.ParseScene(kHeader + c.scene), 0);
            EXPECT_EQ(Children(root), c.tree);
            root.ClearFields();
        }
    }
}

TEST(VRMLReader, UseTellsLongNamesApartByEveryKeptCharacter)
{
    // The names differ in their 255th character only.
    const std::string defined = std::string(254, 'n') + "a";
    // Both names have exactly 255 characters, so neither is cut. A comparison that stopped at 254
    // would take them for the same name and give a Sphere where NULL is expected.
    const std::string used = std::string(254, 'n') + "b";
    // The second scene uses the undefined name both in the list that holds the similar one and at
    // the top, and expects NULL in both places.
    const struct {
        std::string scene;
        std::string tree;
    } cases[] = {
        {"DEF " + defined + " Sphere { radius 1 }\nUSE " + used + "\n", "[Sphere#" + defined + "{radius=1}, NULL]"},
        {"Group { children [ DEF " + defined + " Sphere { radius 1 } USE " + used + " ] }\nUSE " + used + "\n",
         "[Group{children=[Sphere#" + defined + "{radius=1}, NULL]}, NULL]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        VRML::Group root;
        EXPECT_EQ(root.ParseScene(kHeader + c.scene), 0);
        EXPECT_EQ(Children(root), c.tree);
        root.ClearFields();
    }
}

// In the first case ReadFloats takes 1 and 1, passes the closing braces as separators and reads
// "Shape" as the third number; the size stays absent, yet the second Shape must still be read
// whole. A Material that fails on an unknown field costs the rest of the enclosing list, and
// reading goes on after it with the Sphere of radius 5. A Cylinder that fails at the top has no
// enclosing list to resume after, so the Sphere behind it is not read, though the result is still
// 0. Passed-over statements leave one NULL each and keep what follows.
INSTANTIATE_TEST_SUITE_P(
    Recovery, ParseSceneTest,
    testing::Values(
        SceneCase{"ShortVectorTakesAWordBeyondItsBody",
                  kHeader + "Group { children [ Shape { geometry Box { size 1 1 } } Shape { geometry Sphere { radius 4 } } ] }",
                  0, "[Group{children=[Shape{geometry=Box{size=-}}, Shape{geometry=Sphere{radius=4}}]}]"},
        SceneCase{"FailedMaterialEndsTheList",
                  kHeader + "Group { children [ Shape { appearance Appearance { material Material { colour 1 } } } "
                            "Shape { geometry Sphere { radius 4 } } ] }\nSphere { radius 5 }",
                  0, "[Group{children=[Shape{appearance=Appearance{material=NULL}}]}, Sphere{radius=5}]"},
        SceneCase{"LostCursorEndsTheTopLevel", kHeader + "Sphere { radius 1 } Cylinder { height 1 height 2 } Sphere { radius 2 }",
                  0, "[Sphere{radius=1}, NULL]"},
        SceneCase{"RouteKeepsTheNodeAfterIt",
                  kHeader + "DEF T Transform { scale 2 2 2 }\nROUTE A.value_changed TO T.set_translation\n"
                            "Shape { geometry Sphere { radius 1 } }",
                  0, "[Transform#T{scale=2 2 2}, NULL, Shape{geometry=Sphere{radius=1}}]"},
        SceneCase{"RouteAtTheEnd", kHeader + "Sphere { radius 1 }\nROUTE A.value_changed TO T.set_translation", 0,
                  "[Sphere{radius=1}, NULL]"},
        SceneCase{"ProtoAtTheEnd", kHeader + "Sphere { radius 1 }\nPROTO P [ field SFFloat r 1 ] { Sphere { } }", 0,
                  "[Sphere{radius=1}, NULL]"},
        SceneCase{"ExternProtoAtTheEnd", kHeader + "Sphere { radius 1 }\nEXTERNPROTO P [ ] \"p.wrl\"", 0,
                  "[Sphere{radius=1}, NULL]"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string ReadTestFile(const char* name)
{
    // Binary mode hands the bytes to the reader as they are in the file. A file that cannot be
    // opened gives an empty string, which ParseScene refuses, so the caller's ASSERT on the result
    // fails.
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(VRMLReader, ReadsEveryNodeTypeOfAWrittenScene)
{
    VRML::Group root;
    ASSERT_EQ(root.ParseScene(ReadTestFile("AllNodeTypes.wrl")), 0);
    // The adjacent literals form one string. The five NULL entries at the top are part of the
    // expectation, since whatever is passed over leaves an empty entry; a statement or node added
    // to the scene file changes this list even if the reader builds nothing from it.
    EXPECT_EQ(Children(root),
              "[NULL, NULL, NULL, "
              "Transform#Table{children=[Shape{appearance=Appearance{material=Material{ambientIntensity=0.3; "
              "diffuseColor=0.8 0.8 0.8; emissiveColor=0 0 0; shininess=0.5; specularColor=1 1 1; "
              "transparency=0.25}}; geometry=Box{size=2 1 2}}]; rotation=0 1 0 1.5708; scale=1 0.1 1; "
              "translation=0 -0.5 0}, "
              "Group#Probe{children=[Shape#Tip{appearance=Appearance{material=Material#Red{diffuseColor=1 0 0}}; "
              "geometry=Sphere{radius=0.05}}, "
              "Shape{geometry=Cone{bottomRadius=0.1; height=0.4; bottom=FALSE}}, "
              "Shape{geometry=Cylinder{bottom=FALSE; height=1.2; radius=0.02; top=FALSE}}]}, "
              "Switch#Leds{choice=[Shape{geometry=IndexedFaceSet{color=Color{color=[1 0 0, 0 1 0, 0 0 1, 1 1 0]}; "
              "coord=Coordinate{point=[0 0 0, 1 0 0, 1 1 0, 0 1 0]}; normal=Normal{vector=[0 0 1]}; "
              "colorIndex=[0 1 2 3 -1]; coordIndex=[0 1 2 3 -1]; normalIndex=[0 0 0 0 -1]; "
              "normalPerVertex=FALSE}}, "
              "Shape{geometry=IndexedLineSet{color=Color{color=[0 1 0]}; coord=Coordinate{point=[0 0 0, 0 0 1]}; "
              "colorIndex=[0 -1]; colorPerVertex=FALSE; coordIndex=[0 1 -1]}}]; whichChoice=0}, "
              "NULL, "
              "Transform{children=[Shape{appearance=Appearance{material=Material{diffuseColor=1 0 0}}; "
              "geometry=Sphere{radius=0.05}}]; translation=0 2 0}, "
              "NULL]");
    root.ClearFields();
}

// The kind and type words of an interface declaration leave no trace: the tree must look just as
// it would for plainly written fields.
TEST(VRMLReader, ReadsInterfaceStyleFields)
{
    VRML::Group root;
    ASSERT_EQ(root.ParseScene(ReadTestFile("InterfaceStyle.wrl")), 0);
    EXPECT_EQ(Children(root),
              "[Transform{children=[Shape{appearance=Appearance{material=Material{diffuseColor=0 0 1}}; "
              "geometry=Sphere{radius=2}}]; translation=1 2 3}]");
}

TEST(VRMLReader, RefusesAnyTreeDeeperThanItsLimit)
{
    for (const size_t depth : {VRML::kMaxSceneDepth, VRML::kMaxSceneDepth + 1}) {
        SCOPED_TRACE(depth);
        std::string text = kHeader;
        // Starts at 1 because the Sphere is a level too: for a depth of 100 there are 99 Groups
        // around it, which is accepted, and for 101 there are 100, which is refused.
        for (size_t i = 1; i < depth; ++i) text += "Group { children [\n";
        text += "Sphere { radius 1 }";
        for (size_t i = 1; i < depth; ++i) text += " ] }";
        VRML::Group root;
        EXPECT_EQ(root.ParseScene(text), depth <= VRML::kMaxSceneDepth ? 0 : 1);
    }
}

TEST(VRMLReader, RefusesCopiesThatWouldGoBeyondTheLimits)
{
    // Each level holds two copies of the one before: 2^20 spheres from 21 lines.
    std::string doubling = kHeader + "DEF L0 Sphere { radius 1 }\n";
    // A tree at level n has 2^(n+1) - 1 records, so the levels up to 14 add up to 65,519 records
    // and those up to 15 to 131,054, beyond kMaxSceneRecords. The nesting stays at 21 at most, so
    // the depth limit plays no part.
    for (int level = 1; level <= 20; ++level) {
        doubling += "DEF L" + std::to_string(level) + " Group { children [ USE L" + std::to_string(level - 1) +
                    " USE L" + std::to_string(level - 1) + " ] }\n";
    }
    // A chain of copies, each one level deeper than the one it copies.
    std::string deepening = kHeader + "DEF L0 Sphere { radius 1 }\n";
    // The last level, 100, is a Group around a copy that is itself 100 deep, which makes 101. The
    // text never nests more than two records, so only a depth that counts the copied levels can
    // refuse it; the 5,151 records in all are far below their limit.
    for (size_t level = 1; level <= VRML::kMaxSceneDepth; ++level) {
        deepening += "DEF L" + std::to_string(level) + " Group { children [ USE L" + std::to_string(level - 1) +
                     " ] }\n";
    }
    // Only the refusal is checked here, not which limit caused it, so each text has to stay clear
    // of the other limits by its own numbers.
    for (const std::string& text : {doubling, deepening}) {
        VRML::Group root;
        EXPECT_EQ(root.ParseScene(text), 1);
    }
}


// A named Coordinate of 20,000 points, then uses Shapes that each USE it: a
// 163 KB text of 1,000 uses took 235 MB, 20,000 uses several gigabytes.
std::string SharedCoordinateScene(int uses)
{
    // The one Shape that holds the points itself. They are read and not copied, so they do not
    // count against the budget.
    std::string text = kHeader + "Shape { geometry IndexedFaceSet { coord DEF A Coordinate { point [";
    for (int i = 0; i < 20000; ++i) text += " " + std::to_string(i) + " 0 0";
    text += " ] } coordIndex [0 1 2 -1] } }\n";
    // These face sets have no coordIndex of their own, so each use adds the 20,000 copied points
    // and nothing else to the count.
    for (int i = 0; i < uses; ++i) text += "Shape { geometry IndexedFaceSet { coord USE A } }\n";
    return text;
}

TEST(VRMLReader, RefusesCopiedArraysBeyondTheirBudget)
{
    // The divisor must equal the number of points that SharedCoordinateScene writes. It gives 100
    // uses, which reach the budget of 2,000,000 exactly and are accepted; one more makes 2,020,000
    // and is refused. Even 1,000 uses make only about 3,000 records, so the record limit cannot be
    // what refuses them.
    constexpr int kUsesWithinBudget = static_cast<int>(VRML::kMaxSceneCopiedElements / 20000);
    const struct {
        int uses;
        int result;
    } cases[] = {{kUsesWithinBudget, 0}, {kUsesWithinBudget + 1, 1}, {1000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uses);
        VRML::Group root;
        ASSERT_EQ(root.ParseScene(SharedCoordinateScene(c.uses)), c.result);
        // A refused text leaves no list of children to count.
        if (c.result != 0) continue;
        // The cast gives null both for an absent slot value and for one of another type; the
        // ASSERT after it stops the test before the pointer is used.
        const auto* children = dynamic_cast<const VRML::MFNode*>(root.Slots().GetSlotValue(VRML::Group::kChildren));
        ASSERT_NE(children, nullptr);
        // One more than the uses, for the Shape that defines A.
        EXPECT_EQ(children->GetCount(), static_cast<size_t>(c.uses) + 1);
    }
}

// Refuses the top record it is told of after the given number, and keeps
// the types of those it is told of.
class StopAfterTopRecords final : public VRML::ISceneReadWatcher {
public:
    explicit StopAfterTopRecords(size_t kept) : m_kept(kept) {}
    bool KeepReading(VRML::Node& topRecord) override
    {
        // Through the reference, typeid gives the type of the actual node, such as Sphere, and not
        // Node.
        told.emplace_back(typeid(topRecord).name());
        // The record is added before the comparison, so the size includes it. With 1 kept, the
        // first call compares 1 with 1 and goes on, the second compares 2 with 1 and stops.
        return told.size() <= m_kept;
    }
    std::vector<std::string> told;

private:
    size_t m_kept;
};

TEST(VRMLReader, StopsWhereTheWatcherRefusesATopRecord)
{
    // What follows the second record nests deeper than the limit: read, it
    // refuses the text for its depth.
    std::string deep;
    // Counts from 0 up to and including the limit, which makes 101 Groups and, with the Sphere,
    // 102 levels: too deep under any count of the innermost one.
    for (size_t i = 0; i <= VRML::kMaxSceneDepth; ++i) deep += "Group { children [\n";
    deep += "Sphere { radius 1 }";
    for (size_t i = 0; i <= VRML::kMaxSceneDepth; ++i) deep += " ] }";
    const std::string text = kHeader + "Sphere { radius 1 }\nWorldInfo { }\nBox { size 1 1 1 }\n" + deep;
    // With 0 kept the Sphere itself is refused. With 1 the Sphere passes, WorldInfo is not
    // reported and the Box is refused. With 2 both pass and reading reaches the deep Groups, which
    // fail before their top record is complete, so the watcher still has two entries but the limit
    // is kDepth.
    const struct {
        size_t kept;
        size_t told;
        VRML::SceneLimit limit;
    } cases[] = {{0, 1, VRML::SceneLimit::kBuildBudget},
                 {1, 2, VRML::SceneLimit::kBuildBudget},
                 {2, 2, VRML::SceneLimit::kDepth}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        StopAfterTopRecords watcher(c.kept);
        VRML::Group root;
        // Starts as kNone, so the limit compared below can only come from ParseScene.
        VRML::SceneLimit limit = VRML::SceneLimit::kNone;
        EXPECT_EQ(root.ParseScene(text, &limit, &watcher), 1);
        EXPECT_EQ(limit, c.limit);
        // Told of the records read, the passed-over node not among them.
        ASSERT_EQ(watcher.told.size(), c.told);
        // The ASSERT on the count guards the index: each case expects at least one entry, and the
        // second is looked at only where two are expected.
        EXPECT_EQ(watcher.told[0], typeid(VRML::Sphere).name());
        if (c.told > 1) {
            EXPECT_EQ(watcher.told[1], typeid(VRML::Box).name());
        }
        root.ClearFields();
    }
}

}  // namespace
