/*
 * Drives ZXMLParser::Parse with sound and faulty descriptions and checks the status, the annotated
 * copy, the group list and the calls that reach the scene side and the component. One Recorder
 * plays both of those sides, so its single log shows the order in which Parse calls them.
 * Descriptions are put together as strings from small constants wrapped by Document. Table-driven
 * suites cover scene constructs, header lines, marked faults and route attributes; in the fault
 * suite one marked text yields both the input and the expected copy. Scene constructs and header
 * lines are also read by VRML::Group::ParseScene directly, so a difference between the two
 * readings shows.
 */
#include "viewer_control/ZXMLParser.h"

#include <clocale>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ThreadErrors.h"
#include "viewer_control/VRMLNode.h"
#include "viewer_control/ViewerControlRegistration.h"
#include "viewer_control/testsupport/VRMLDump.h"

namespace {

// A mapping that does nothing. Its presence is what counts: a request that holds one is registered
// with the component, and a request left without one is not.
class FakeMapping final : public ZValueDecodingCallbackInterface {
public:
    int AttachToDecoder(const std::string&, int, unsigned int, ScenovaChannelgroupDecoder*) override { return 0; }
};

// Collects the DEF names of a record tree.
void CollectNames(const VRML::Node& node, std::vector<std::string>& names)
{
    // The name is taken before the slots are walked, so a parent comes before its children and
    // siblings keep the order of the text. Records without a DEF name are walked but add nothing.
    if (!node.GetDefName().empty()) names.push_back(node.GetDefName());
    const VRML::FieldSlots& slots = node.Slots();
    for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
        // A record hangs either in a single-node slot or in a list slot; slots of other value
        // types match neither branch and are passed over. An empty single-node slot fails the
        // first test and then the list test as well.
        if (const auto* single = slots.GetSlotValueAs<VRML::SFNode>(i); single != nullptr && single->node) {
            CollectNames(*single->node, names);
        } else if (const auto* list = slots.GetSlotValueAs<VRML::MFNode>(i)) {
            for (const auto& child : list->nodes) {
                // Lists can hold null entries: a PROTO statement leaves one among the root's
                // children, as the NULL in the dumps of the construct cases shows.
                if (child) CollectNames(*child, names);
            }
        }
    }
}

// The scene side and the component, recording what the reader asks of them
// in one log. The scene maps every 1D, 3D and 6D request whose target node
// carries a DEF name in the tree.
class Recorder final : public IVisualisationScene, public ISceneMappingOwner {
public:
    // Calls of both interfaces go into the same list, because the order between them matters: the
    // old mappings must be cleared after the build has succeeded and before new ones are
    // registered.
    std::vector<std::string> log;
    std::vector<SceneMappingRequest> requests;   // copies of what BuildScene saw, without mappings
    std::vector<std::string> builtNames;         // the DEF names of the tree BuildScene saw
    std::string builtTree;                       // the root's children BuildScene saw, as DumpVRML writes them
    // What BuildScene returns. Zero lets the loading go on; a value other than the budget code
    // makes the reader raise ZVISUALISATIONXMLREADER_PARSE_NOSCENE.
    int buildResult = 0;

    void DiscardScene() override { log.push_back("discard"); }
    // Takes its snapshots while the tree is at hand: the names as strings, the children as dumped
    // text and the requests as copies. The tests compare these after Parse has returned and need
    // no access to the records themselves.
    int BuildScene(VRML::Group& root, std::vector<SceneMappingRequest>& built) override
    {
        log.push_back("build");
        std::vector<std::string> names;
        CollectNames(root, names);
        builtNames = names;
        builtTree = testsupport::DumpVRMLField(root.Slots().GetSlotValue(VRML::Group::kChildren));
        // Copied field by field so that the mapping stays with the request the reader owns. A
        // field added to SceneMappingRequest has to be added here too, or the tests would see its
        // default value instead of what the reader set.
        for (SceneMappingRequest& request : built) {
            SceneMappingRequest copy;
            copy.targetNode = request.targetNode;
            copy.targetField = request.targetField;
            copy.controlPathName = request.controlPathName;
            copy.groupNumber = request.groupNumber;
            copy.channelNumber = request.channelNumber;
            copy.scale = request.scale;
            copy.hideInvalids = request.hideInvalids;
            copy.toChildren = request.toChildren;
            copy.channelType = request.channelType;
            copy.colourMap = request.colourMap;
            copy.invalidColourMap = request.invalidColourMap;
            requests.push_back(std::move(copy));
            // Time requests and requests for an unknown node keep an empty mapping. That gives the
            // tests both outcomes: the reader must register the mapped requests and leave out the
            // others without treating them as a fault.
            if (request.channelType != kChannelTime &&
                std::find(names.begin(), names.end(), request.targetNode) != names.end()) {
                request.mapping = std::make_unique<FakeMapping>();
            }
        }
        return buildResult;
    }
    void HandOverScene() override { log.push_back("hand over"); }
    void ClearSceneMappings() override { log.push_back("clear"); }
    // Writes path, group and channel separated by blanks, such as "register Out 0 1". The suffix
    // for a null mapping makes the log comparison fail if the reader ever registers a request that
    // the scene could not serve.
    int RegisterInDecoder(const std::string& path, int group, int channel,
                          std::unique_ptr<ZValueDecodingCallbackInterface> mapping) override
    {
        log.push_back("register " + path + " " + std::to_string(group) + " " + std::to_string(channel) +
                      (mapping ? "" : " without mapping"));
        return 0;
    }
};

// The smallest scene the routes can aim at: Lamp is the DEF name that most routes here target. The
// line break after the header is needed, since the whole header line is a comment and would
// swallow the Transform.
const std::string kScene = "<Scene format=\"VRML97\">#VRML V2.0 utf8\nDEF Lamp Transform { scale 1 1 1 }</Scene>";

// Adds the XML declaration and the root element around the content. It adds no marks of its own,
// so fault cases can pass content holding [B] and [E] and still get the positions they wrote.
std::string Document(const std::string& content)
{
    return "<?xml version=\"1.0\"?>\n<Visualisation>\n" + content + "</Visualisation>\n";
}

// Flattens the matrix row by row, so "[0, 0, 1; 1, 0, 0]" gives 0, 0, 1, 1, 0, 0. The shape is
// lost: a row of three and a column of three give the same list.
std::vector<double> Elements(const FltMatrix& matrix)
{
    std::vector<double> rows;
    for (int r = 0; r < matrix.GetRows(); ++r) {
        for (int c = 0; c < matrix.GetColumns(); ++c) rows.push_back(matrix(r, c));
    }
    return rows;
}

// One description with each optional part, written with oddities the reader accepts: text after a
// matrix, a transposed column and letters after a number. Two of its four routes can be served,
// which separates what is asked of the build from what is registered.
TEST(ZXMLParser, LoadsASoundDescriptionAndHandsOverItsMappings)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    const std::string description = Document(
        "  <Label>Table</Label>\n  <Version>1.0</Version>\n"
        "  <Settings>\n    <RenderInvalids>freeze</RenderInvalids>\n"
        "    <ColourMap>[0, 0, 1; 1, 0, 0] ignored</ColourMap>\n"
        "    <InvalidColourMap>[1; 0.5; 0]'</InvalidColourMap>\n  </Settings>\n  " + kScene + "\n"
        "  <ExternRoute from=\"Out[0][1](3D)\" to=\"Lamp.translation\" scale=\"2.5abc\"/>\n"
        "  <ExternRouteToChildren from=\"Out[0][2](1D)\" to=\"Lamp\">"
        "<ColourMap>[0, 1, 0]</ColourMap><InvalidColourMap>[0, 0, 0]</InvalidColourMap></ExternRouteToChildren>\n"
        "  <ExternRouteToChildren from=\"Side[-3][0](Time)\" to=\"Lamp.scale\"/>\n"
        "  <ExternRouteToChildren from=\"Out[7][4](6D)\" to=\"Missing.rotation\"/>\n");
    // Both strings start with a value the reader would not write. The annotated copy must keep it,
    // as no fault is marked, while the group list must lose it, as Parse starts that list afresh.
    std::string annotated = "untouched";
    std::string groups = "stale";
    ASSERT_EQ(parser.Parse(&recorder, description, &annotated, &groups), 0);
    EXPECT_EQ(annotated, "untouched");
    // One entry for each route in the order read: the two routes of group 0 give two equal
    // entries. The Time route and the route to a missing node are listed too, because the list
    // depends on the route's checks and not on whether the scene can serve it.
    EXPECT_EQ(groups, "[Out, 0][Out, 0][Side, -3][Out, 7]");
    // The order is the contract: the scene is discarded and built first, the component is cleared
    // once the build has succeeded, the mappings are registered, and the scene is shown last. Side
    // and Missing do not appear, since Recorder gave them no mapping.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"discard", "build", "clear", "register Out 0 1", "register Out 0 2",
                                                      "hand over"}));
    // The build is asked about all four routes, including the two it cannot serve. The indexes
    // below follow the order of the routes in the description.
    ASSERT_EQ(recorder.requests.size(), 4u);
    const SceneMappingRequest& first = recorder.requests[0];
    EXPECT_EQ(first.targetNode, "Lamp");
    EXPECT_EQ(first.targetField, "translation");
    EXPECT_EQ(first.controlPathName, "Out");
    EXPECT_EQ(first.groupNumber, 0);
    EXPECT_EQ(first.channelNumber, 1);
    // The text is "2.5abc": the leading number is used and the letters after it are ignored.
    EXPECT_EQ(first.scale, 2.5);
    // The settings say "freeze", which switches off the hiding that applies without settings.
    EXPECT_FALSE(first.hideInvalids);
    EXPECT_FALSE(first.toChildren);
    EXPECT_EQ(first.channelType, kChannel3D);
    // This route has no colour maps of its own, so it takes those of the settings. The text after
    // the closing bracket is ignored, and the transposed column for invalid values counts as a row
    // of three.
    EXPECT_EQ(Elements(first.colourMap), (std::vector<double>{0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(Elements(first.invalidColourMap), (std::vector<double>{1, 0.5, 0}));
    const SceneMappingRequest& second = recorder.requests[1];
    // The target "Lamp" has no dot, so the whole text is the node name and the field stays empty.
    EXPECT_EQ(second.targetField, "");
    EXPECT_TRUE(second.toChildren);
    EXPECT_EQ(second.channelType, kChannel1D);
    EXPECT_EQ(second.scale, 1.0);
    // Maps written inside a route replace the ones of the settings for that route. Its scale
    // attribute is absent, which gave the 1.0 checked above.
    EXPECT_EQ(Elements(second.colourMap), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(Elements(second.invalidColourMap), (std::vector<double>{0, 0, 0}));
    // Group numbers may be negative, and the sign must survive the reading.
    EXPECT_EQ(recorder.requests[2].groupNumber, -3);
    EXPECT_EQ(recorder.requests[2].channelType, kChannelTime);
    EXPECT_EQ(recorder.requests[3].channelType, kChannel6D);
}

// Fixes the values that hold when the description has no Settings element: invalid values are
// hidden, and both colour maps come from the reader.
TEST(ZXMLParser, UsesTheDefaultsWithoutSettings)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    const std::string description =
        Document("<Version>1.0</Version>" + kScene + "<ExternRoute from=\"Out[0][0](1D)\" to=\"Lamp\"/>");
    // Component, annotated copy and group list may each be null. Without a component the log has
    // neither "clear" nor "register", though the scene is still built and handed over.
    ASSERT_EQ(parser.Parse(nullptr, description, nullptr, nullptr), 0);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_TRUE(recorder.requests[0].hideInvalids);
    // The default map has 27 values, nine rows of three; the default for invalid values is the
    // single row 1, 0, 0.
    EXPECT_EQ(Elements(recorder.requests[0].colourMap),
              (std::vector<double>{0, 0, 1, 0, 1, 0.5, 0.5, 1, 0, 0, 0.5, 1, 0, 1, 0, 1, 0.5, 0, 0, 1, 0.5, 0.5, 1, 0,
                                   1, 0, 0}));
    EXPECT_EQ(Elements(recorder.requests[0].invalidColourMap), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"discard", "build", "hand over"}));
}

// A description without routes still clears the component, since mappings of the previous
// description would otherwise outlive the scene they belong to. The group list must end up empty
// and not keep its old text.
TEST(ZXMLParser, LoadsTheSceneOfADescriptionWithoutRoutes)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string groups = "stale";
    ASSERT_EQ(parser.Parse(&recorder, Document("<Version>1.0</Version>" + kScene), nullptr, &groups), 0);
    EXPECT_EQ(groups, "");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"discard", "build", "clear", "hand over"}));
}

TEST(ZXMLParser, ReadsADescriptionOfMegabytesAsASmallOne)
{
    // A large description is read from a copy of its own; entities resolve
    // and the scene reads as in a small one.
    std::string scene = "<Scene format=\"VRML97\">#VRML V2.0 utf8\n";
    // Forty thousand lines of 60 bytes make 2,400,000 bytes, above the 2 MiB (2,097,152) that the
    // assertion below demands. Each line holds an entity, so resolving them is exercised all
    // through the text.
    for (int line = 0; line < 40000; ++line) scene += "# a comment line of the scene &amp; its text, 64 bytes long\n";
    // The one node comes after the bulk, and its name holds an entity. Finding "L&mp" afterwards
    // shows that the text was read to its end and that the entity was resolved there too.
    scene += "DEF L&amp;mp Transform { scale 1 1 1 }</Scene>";
    // Guards the test itself: if the text were shortened, it would pass without reaching the large
    // case it is meant for.
    ASSERT_GT(scene.size(), size_t{2} << 20);
    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string groups = "stale";
    ASSERT_EQ(parser.Parse(&recorder, Document("<Version>1.0</Version>" + scene), nullptr, &groups), 0);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"discard", "build", "clear", "hand over"}));
    EXPECT_EQ(recorder.builtNames, std::vector<std::string>{"L&mp"});
}

TEST(ZXMLParser, ReadsTheSceneTextAroundAComment)
{
    // The text before the comment and the text after it form the scene.
    Recorder recorder;
    ZXMLParser parser(recorder);
    // The comment and the CDATA section split the element's content into several pieces. The names
    // A, B and C in this order show that the pieces were joined without losing or reordering one,
    // and that the comment's words did not get into the scene.
    const std::string scene = "<Scene format=\"VRML97\">#VRML V2.0 utf8\nDEF A Box { }<!-- between -->\n"
                              "DEF B Sphere { }<![CDATA[ DEF C Box { }]]></Scene>";
    ASSERT_EQ(parser.Parse(&recorder, Document("<Version>1.0</Version>" + scene), nullptr, nullptr), 0);
    EXPECT_EQ(recorder.builtNames, (std::vector<std::string>{"A", "B", "C"}));
}

// Valid VRML97 that other tools write, one construct a case: the records,
// points and indices each gives, read alone and as a description's scene.
struct ConstructCase {
    // Used as the test's name by the generator at the end of the suite, so it has to be unique
    // there and made of letters and digits that GoogleTest accepts.
    const char* name;
    std::string scene;   // after the header
    std::string tree;    // the root's children, as testsupport::DumpVRML writes them
};

class SceneConstructTest : public testing::TestWithParam<ConstructCase> {};

// Reads the same text twice, first straight through ParseScene and then as the Scene element of a
// description. Both must give the same dump, so a failure in the second part alone points at the
// XML side.
TEST_P(SceneConstructTest, ReadsTheConstructWhole)
{
    const std::string text = "#VRML V2.0 utf8\n" + GetParam().scene;
    VRML::Group root;
    EXPECT_EQ(root.ParseScene(text), 0);
    EXPECT_EQ(testsupport::DumpVRMLField(root.Slots().GetSlotValue(VRML::Group::kChildren)), GetParam().tree);
    root.ClearFields();

    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string groups;
    const std::string scene = "<Version>1.0</Version><Scene format=\"VRML97\">" + text + "</Scene>";
    ASSERT_EQ(parser.Parse(&recorder, Document(scene), nullptr, &groups), 0);
    EXPECT_EQ(recorder.builtTree, GetParam().tree);
}

// In the dumps, NULL stands for a place without a record: a PROTO or EXTERNPROTO statement gives
// one and so does each use of it, hence "[NULL, Sphere{radius=2}, NULL]". A USE appears as a copy
// without the DEF name. Numbers are printed with six digits, so 0.12345678901234567 shows as
// 0.123457. Many cases end with a plain node, which would be missing or misplaced if a brace,
// bracket or quote inside a string or comment were counted. The float maximum cases lie slightly
// above the largest float when read as double, yet must be accepted.
INSTANTIATE_TEST_SUITE_P(
    Constructs, SceneConstructTest,
    testing::Values(
        ConstructCase{"OneChildWithoutBrackets",
                      "Transform { translation 1 0 0 children Shape { geometry Box { size 1 2 3 } } }\n"
                      "Group { children [ Sphere { radius 4 } ] }",
                      "[Transform{children=[Shape{geometry=Box{size=1 2 3}}]; translation=1 0 0}, "
                      "Group{children=[Sphere{radius=4}]}]"},
        ConstructCase{"OneUseWithoutBrackets",
                      "DEF B Box { size 1 1 1 } Group { children USE B } Group { children [ Sphere { } ] }",
                      "[Box#B{size=1 1 1}, Group{children=[Box{size=1 1 1}]}, Group{children=[Sphere{}]}]"},
        ConstructCase{"PointAndIndexWithoutBrackets",
                      "IndexedFaceSet { coord Coordinate { point 1 2 3 } coordIndex 0 }\n"
                      "Coordinate { point [ 4 5 6, 7 8 9 ] }",
                      "[IndexedFaceSet{coord=Coordinate{point=[1 2 3]}; coordIndex=[0]}, "
                      "Coordinate{point=[4 5 6, 7 8 9]}]"},
        ConstructCase{"FieldsWithNoValue",
                      "IndexedFaceSet { coord Coordinate { point } coordIndex solid FALSE colorIndex }\n"
                      "Group { children }\nCoordinate { point [ 4 5 6 ] }",
                      "[IndexedFaceSet{coord=Coordinate{point=[]}; colorIndex=[]; coordIndex=[]}, "
                      "Group{children=[]}, Coordinate{point=[4 5 6]}]"},
        ConstructCase{"EmptyBodies",
                      "Shape { appearance Appearance { material Material { } } geometry Sphere { } }\n"
                      "Shape { appearance Appearance { } geometry Box { size 1 1 1 } }\nGroup { }",
                      "[Shape{appearance=Appearance{material=Material{}}; geometry=Sphere{}}, "
                      "Shape{appearance=Appearance{}; geometry=Box{size=1 1 1}}, Group{}]"},
        ConstructCase{"ProtoWithNodesInItsInterface",
                      "PROTO P [ field SFNode n Box { } field MFVec3f v [ 0 0 0 ] ] { Group { children IS n } }\n"
                      "Sphere { radius 2 } P { }",
                      "[NULL, Sphere{radius=2}, NULL]"},
        ConstructCase{"ExternProtoWithOneUrl",
                      "EXTERNPROTO E [ field SFFloat r ] \"e.wrl#E\"\nSphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"ExternProtoWithUrls",
                      "EXTERNPROTO E [ ] [ \"a.wrl\" \"b.wrl\" ] Box { size 1 1 1 } E { }",
                      "[NULL, Box{size=1 1 1}, NULL]"},
        ConstructCase{"NumbersReadWhole",
                      "Coordinate { point [ -4.3709481e-017 1.000000000000e5 2, 0.12345678901234567 3 4 ] }",
                      "[Coordinate{point=[-4.37095e-17 100000 2, 0.123457 3 4]}]"},
        ConstructCase{"FloatMaximumAsExportersPrintIt",
                      "Coordinate { point [ 3.4028235e38 0 0, 0 -3.40282347e+38 1 ] }\nSphere { radius 2 }",
                      "[Coordinate{point=[3.40282e+38 0 0, 0 -3.40282e+38 1]}, Sphere{radius=2}]"},
        ConstructCase{"BraceInAStringOfAProtoBody",
                      "PROTO P [ ] { WorldInfo { info \"{\" } }\nSphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"BraceInACommentOfAProtoBody",
                      "PROTO P [ ] { Group { } # {\n }\nSphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"BracketInAStringOfAProtoInterface",
                      "PROTO P [ field MFString s [ \"[\" ] ] { Group { } }\nSphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"BracketInACommentOfAProtoInterface",
                      "PROTO P [ # the [x\n field SFFloat r 1 ] { Group { } }\nSphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"BracketInAnExternProtoUrl",
                      "EXTERNPROTO E [ ] [ \"e.wrl#[1\" ] Sphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"EscapedQuoteInAnExternProtoUrl",
                      "EXTERNPROTO E [ ] \"e\\\"{.wrl\" Sphere { radius 2 }",
                      "[NULL, Sphere{radius=2}]"},
        ConstructCase{"BracketInAStringOfAChildrenList",
                      "Group { children [ Shape { geometry Text { string \"]\" } } Sphere { radius 2 } ] }\n"
                      "Box { size 1 1 1 }",
                      "[Group{children=[Shape{geometry=NULL}, Sphere{radius=2}]}, Box{size=1 1 1}]"},
        ConstructCase{"BracketInACommentOfAChildrenList",
                      "Group { children [ Sphere { radius 1 } # [ old\n Sphere { radius 2 } ] }\n"
                      "Box { size 1 1 1 }",
                      "[Group{children=[Sphere{radius=1}, Sphere{radius=2}]}, Box{size=1 1 1}]"},
        ConstructCase{"UseAtTheTop",
                      "DEF A Sphere { radius 1 }\nUSE A\nBox { size 1 1 1 }",
                      "[Sphere#A{radius=1}, Sphere{radius=1}, Box{size=1 1 1}]"},
        ConstructCase{"UseOfAnUnknownNameAtTheTop",
                      "USE Z Box { size 1 1 1 }",
                      "[NULL, Box{size=1 1 1}]"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene of three Shapes under header lines as exporters write them: the
// whole header line is a comment, whatever it holds after "utf8".
struct HeaderCase {
    const char* name;
    std::string header;    // the header line with its line end
    std::string lineEnd;   // of the scene's own lines
    // When false, the text is the header and nothing else, which is a refused scene: ParseScene
    // gives 1 and Parse gives ZVISUALISATIONXMLREADER_PARSE_NOSCENE.
    bool withShapes;       // the three Shapes follow the header
};

class SceneHeaderTest : public testing::TestWithParam<HeaderCase> {};

// Three Shapes must come out whatever the header line holds, and none when nothing follows it. As
// in the construct suite, the text is read directly and then through a description.
TEST_P(SceneHeaderTest, ReadsEveryShapeAfterTheHeaderLine)
{
    std::string text = GetParam().header;
    if (GetParam().withShapes) {
        // Each entry gets the case's own line end, so a carriage return alone or with a line feed
        // is met both after the header and between the fields. The first Shape is spread over four
        // lines, the other two take one each.
        for (const char* line : {"Shape {", "  appearance Appearance { material Material { diffuseColor 1 0 0 } }",
                                 "  geometry Box { size 146 41 203 }", "}",
                                 "DEF Screw Shape { geometry Sphere { radius 2 } }",
                                 "Shape { geometry Box { size 1 1 1 } }"}) {
            text += line + GetParam().lineEnd;
        }
    }
    const std::string tree = "[Shape{appearance=Appearance{material=Material{diffuseColor=1 0 0}}; "
                             "geometry=Box{size=146 41 203}}, Shape#Screw{geometry=Sphere{radius=2}}, "
                             "Shape{geometry=Box{size=1 1 1}}]";
    VRML::Group root;
    // The dump "-" is what the children field gives when nothing was read into it, as opposed to
    // "[]" for a list that is present but empty.
    EXPECT_EQ(root.ParseScene(text), GetParam().withShapes ? 0 : 1);
    EXPECT_EQ(testsupport::DumpVRMLField(root.Slots().GetSlotValue(VRML::Group::kChildren)),
              GetParam().withShapes ? tree : "-");
    root.ClearFields();

    Recorder recorder;
    ZXMLParser parser(recorder);
    const std::string scene = "<Version>1.0</Version><Scene format=\"VRML97\">" + text + "</Scene>";
    // An assertion that stops the test, because the comparison of the built tree below makes sense
    // only after the expected status.
    ASSERT_EQ(parser.Parse(&recorder, Document(scene), nullptr, nullptr),
              GetParam().withShapes ? 0 : ZVISUALISATIONXMLREADER_PARSE_NOSCENE);
    if (GetParam().withShapes) {
        EXPECT_EQ(recorder.builtTree, tree);
    }
}

// The remarks hold what would mislead a reader that scanned the header line as scene text: an open
// quote, a second hash, unclosed braces, or a whole Sphere. That Sphere must not show up in the
// tree, and as the sole content it must not count as a scene. Headers with and without a line end
// are both covered.
INSTANTIATE_TEST_SUITE_P(
    HeaderLines, SceneHeaderTest,
    testing::Values(HeaderCase{"Plain", "#VRML V2.0 utf8\n", "\n", true},
                    HeaderCase{"QuoteInARemark", "#VRML V2.0 utf8 3.5\" drive bay\n", "\n", true},
                    HeaderCase{"HashInARemark", "#VRML V2.0 utf8 # exported by a CAD tool\n", "\n", true},
                    HeaderCase{"BracesInARemark", "#VRML V2.0 utf8 bay { 1 [ 2\n", "\n", true},
                    HeaderCase{"NodeOnTheHeaderLine", "#VRML V2.0 utf8 Sphere { radius 9 }\n", "\n", true},
                    HeaderCase{"CrLf", "#VRML V2.0 utf8\r\n", "\r\n", true},
                    HeaderCase{"QuoteInARemarkCrLf", "#VRML V2.0 utf8 3.5\" drive bay\r\n", "\r\n", true},
                    HeaderCase{"CarriageReturnOnly", "#VRML V2.0 utf8 3.5\" drive bay\r", "\r", true},
                    HeaderCase{"HeaderAlone", "#VRML V2.0 utf8", "\n", false},
                    HeaderCase{"HeaderLineAlone", "#VRML V2.0 utf8\n", "\n", false},
                    HeaderCase{"QuoteInARemarkAlone", "#VRML V2.0 utf8 3.5\" drive bay\n", "\n", false},
                    HeaderCase{"NodeOnTheHeaderLineAlone", "#VRML V2.0 utf8 Sphere { radius 9 }", "\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two failures that give the same code but come at different moments. A scene text without its
// header is refused before the scene side is touched; a failed build comes after the old scene was
// discarded, yet the component's mappings are still left alone.
TEST(ZXMLParser, KeepsTheSceneShownWhenTheSceneOrItsBuildFails)
{
    for (const bool buildFails : {false, true}) {
        SCOPED_TRACE(buildFails);
        Recorder recorder;
        // The value 1 is not the budget code, so the reader has to turn it into
        // ZVISUALISATIONXMLREADER_PARSE_NOSCENE instead of passing it on.
        recorder.buildResult = buildFails ? 1 : 0;
        ZXMLParser parser(recorder);
        const std::string scene = buildFails ? kScene : "<Scene format=\"VRML97\">Box { }</Scene>";
        // Neither failure marks an element, so the copy must stay unwritten.
        std::string annotated = "untouched";
        EXPECT_EQ(parser.Parse(&recorder, Document("<Version>1.0</Version>" + scene), &annotated, nullptr),
                  ZVISUALISATIONXMLREADER_PARSE_NOSCENE);
        EXPECT_EQ(RootCode(), ZVISUALISATIONXMLREADER_PARSE_NOSCENE);
        EXPECT_EQ(annotated, "untouched");
        // Neither "clear" nor "hand over" may follow a failed build. For the unreadable scene the
        // log is empty, since reading the text comes before the discard.
        const std::vector<std::string> expected =
            buildFails ? std::vector<std::string>{"discard", "build"} : std::vector<std::string>{};
        EXPECT_EQ(recorder.log, expected);
    }
}

// A faulty description: its text with [B] and [E] where the annotated copy
// holds the begin and end comments (none: the copy is not written).
struct FaultCase {
    const char* name;
    // Either both marks are present or neither. Around an element they frame the offender; side by
    // side as "[B][E]" they give an empty range at the place where the reader noticed the fault,
    // for instance where a version was expected.
    std::string marked;
    int code;
};

// Replaces each occurrence and resumes the search behind the inserted text, so a replacement that
// held the mark would not be replaced again. For example "[B]x[E]" with mark "[B]" and an empty
// replacement gives "x[E]". The mark must not be empty, as an empty one is found at once at any
// position.
std::string Without(std::string text, const std::string& mark, const std::string& replacement)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + replacement.size())) {
        text.replace(at, mark.size(), replacement);
    }
    return text;
}

class ParseFaultTest : public testing::TestWithParam<FaultCase> {};

// Derives input and expectation from the same marked text: the marks are removed for the input and
// replaced by the two comments for the expected copy. The copy is therefore compared byte for byte
// with what the user wrote, including blanks and line ends.
TEST_P(ParseFaultTest, StopsWithTheCodeAndMarksTheFault)
{
    const std::string& marked = GetParam().marked;
    const std::string input = Without(Without(marked, "[B]", ""), "[E]", "");
    const bool marks = marked.find("[B]") != std::string::npos;
    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string annotated = "untouched";
    std::string groups;
    EXPECT_EQ(parser.Parse(&recorder, input, &annotated, &groups), GetParam().code);
    // The thread's error tree must hold this one code and nothing else, so a fault is neither
    // reported twice nor wrapped in a further error.
    EXPECT_EQ(ErrorCodeSequence(), std::vector<int>{GetParam().code});
    // Each comment is followed by a carriage return and a line feed, whatever line ends the
    // description uses.
    const std::string expected = marks ? Without(Without(marked, "[B]", "<!--begin_offending_input-->\r\n"), "[E]",
                                                 "<!--end_offending_input-->\r\n")
                                       : "untouched";
    EXPECT_EQ(annotated, expected);
    // A faulty description must leave the scene shown and the component's mappings as they were:
    // no call reaches either side, not even the discard.
    EXPECT_TRUE(recorder.log.empty());
}

// The shortest sound version and route elements. The cases put them around a fault so that the
// faulty element is the first thing wrong; checking stops at the first fault, so another one
// before it would hide the code under test.
const std::string kV = "<Version>1.0</Version>";
const std::string kR = "<ExternRoute from=\"Out[0][1](3D)\" to=\"Lamp\"/>";

INSTANTIATE_TEST_SUITE_P(
    Document, ParseFaultTest,
    testing::Values(
        FaultCase{"NotWellFormed", "<Visualisation><Version>1.0</Version>", 1290800},
        FaultCase{"NoRootElement", "<!-- nothing -->", 1290800},
        FaultCase{"Empty", "", 1290800},
        FaultCase{"SceneTextUntilTheEnd", "<Visualisation>" + kV + "<Scene format=\"VRML97\">#VRML V2.0 utf8\n",
                  1290800},
        FaultCase{"ZeroByteInTheScene",
                  Document(kV + "<Scene format=\"VRML97\">#VRML V2.0 utf8\nBox { }" + std::string(1, '\0') +
                           "</Scene>"),
                  1290800},
        FaultCase{"OtherRoot", "<Other>" + kV + "</Other>", 1290805},
        FaultCase{"SecondVisualisation",
                  "[B]<Visualisation>" + kV + kScene + "<Visualisation></Visualisation></Visualisation>[E]\n", 1290818},
        FaultCase{"SecondLabel", Document("<Label>a</Label>\n[B]<Label>b</Label>[E]\n" + kV + kScene), 1290819},
        // Megabytes before the fault: a large description is read from a copy
        // of its own, and the marks still fall where the fault is.
        FaultCase{"SecondLabelAfterMegabytes",
                  Document("<!--" + std::string(size_t{3} << 20, 'x') +
                           "-->\n<Label>a</Label>\n[B]<Label>b</Label>[E]\n" + kV + kScene),
                  1290819},
        FaultCase{"NotWellFormedAfterMegabytes",
                  "<Visualisation><!--" + std::string(size_t{3} << 20, 'x') + "--><Version>1.0</Version>", 1290800},
        FaultCase{"NoVersion", "<Visualisation>[B][E]" + kScene + "</Visualisation>", 1290827},
        FaultCase{"NoVersionAfterLabel", "<Visualisation>\n[B][E]<Label>a</Label>\n" + kScene + "</Visualisation>",
                  1290827},
        FaultCase{"LabelAfterVersion", Document(kV + "\n[B][E]<Label>a</Label>\n" + kScene), 1290827},
        FaultCase{"SecondVersion", Document(kV + "\n[B]<Version>1.0</Version>[E]\n" + kScene), 1290825},
        FaultCase{"VersionWithBlank", Document("[B]<Version>1.0 </Version>[E]\n" + kScene), 1290826},
        FaultCase{"SecondSettings",
                  Document(kV + "\n<Settings></Settings>\n  [B]<Settings><RenderInvalids>hide</RenderInvalids>"
                                "</Settings>[E]\n" + kScene),
                  1290820},
        FaultCase{"SecondRenderInvalids",
                  Document(kV + "<Settings><RenderInvalids>hide</RenderInvalids>"
                                "[B]<RenderInvalids>hide</RenderInvalids>[E]</Settings>" + kScene),
                  1290821},
        FaultCase{"RenderInvalidsWithLineBreak",
                  Document(kV + "<Settings>[B]<RenderInvalids>\nhide</RenderInvalids>[E]</Settings>" + kScene), 1290812},
        FaultCase{"RenderInvalidsOther",
                  Document(kV + "<Settings>[B]<RenderInvalids>show</RenderInvalids>[E]</Settings>" + kScene), 1290812},
        FaultCase{"SettingsColourMapOfFourColumns",
                  Document(kV + "<Settings>[B]<ColourMap>[0, 0, 1, 1]</ColourMap>[E]</Settings>" + kScene), 1290806},
        FaultCase{"SettingsColourMapUnreadable",
                  Document(kV + "<Settings>[B]<ColourMap>red</ColourMap>[E]</Settings>" + kScene), 1290806},
        FaultCase{"SecondSettingsColourMap",
                  Document(kV + "<Settings><ColourMap>[0, 0, 1]</ColourMap>[B]<ColourMap>[0, 0, 1]</ColourMap>[E]"
                                "</Settings>" + kScene),
                  1290822},
        FaultCase{"SettingsInvalidColourMapOfTwoRows",
                  Document(kV + "<Settings>[B]<InvalidColourMap>[1, 0, 0; 0, 1, 0]</InvalidColourMap>[E]</Settings>" +
                           kScene),
                  1290807},
        FaultCase{"SecondSettingsInvalidColourMap",
                  Document(kV + "<Settings><InvalidColourMap>[1, 0, 0]</InvalidColourMap>"
                                "[B]<InvalidColourMap/>[E]</Settings>" + kScene),
                  1290823},
        FaultCase{"NoSceneAfterSettings",
                  Document(kV + "\n<Settings></Settings>\n[B][E]" + kR + "\n"), 1290808},
        FaultCase{"SettingsAfterScene",
                  Document(kV + kScene + "<Settings></Settings>[B][E]"), 1290808},
        FaultCase{"SecondScene", Document(kV + kScene + "\n[B]" + kScene + "[E]"), 1290824},
        FaultCase{"SceneWithoutFormat", Document(kV + "[B]<Scene>#VRML V2.0 utf8\nBox {}</Scene>[E]"), 1290830},
        FaultCase{"SceneOfOtherFormat",
                  Document(kV + "[B]<Scene format=\"vrml97\">#VRML V2.0 utf8\nBox {}</Scene>[E]"), 1290830},
        FaultCase{"EmptyScene", Document(kV + "[B]<Scene format=\"VRML97\"></Scene>[E]"), 1290808},
        FaultCase{"SceneWithElements",
                  Document(kV + "[B]<Scene format=\"VRML97\">#VRML V2.0 utf8<Box/></Scene>[E]"), 1290808},
        FaultCase{"SceneWithoutHeader", Document(kV + "<Scene format=\"VRML97\">Box { size 1 1 1 }</Scene>"),
                  1290808}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the marks must land correctly after things that shift or hide positions: a byte order mark,
// a ">" inside a quoted value, a "<Scene" tag inside a comment, or a scene of 3 MiB. An unreadable
// route colour map gets an empty range in front of it, whereas an unreadable map for invalid
// values is framed, and a target ending in a dot gives no marks. In "BadScale" the route before
// the fault is sound, so the marks must pick the second one.
INSTANTIATE_TEST_SUITE_P(
    Routes, ParseFaultTest,
    testing::Values(
        // The copy keeps the user's layout: quotes, blanks, line ends, a ">" in a value.
        FaultCase{"LayoutKept",
                  Document(kV + kScene + "\r\n  [B]<ExternRoute  to='L>amp'\r\n     from=\"Out[1][x](1D)\" />[E]\r\n"),
                  1290803},
        FaultCase{"AfterByteOrderMark",
                  "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Visualisation>[B]<Version>2.0</Version>[E]" + kScene +
                      "</Visualisation>",
                  1290826},
        FaultCase{"NoFrom", Document(kV + kScene + "[B]<ExternRoute to=\"Lamp\"/>[E]"), 1290801},
        FaultCase{"BadFrom", Document(kV + kScene + "[B]<ExternRoute from=\"Out[1][x](1D)\" to=\"Lamp\"/>[E]"),
                  1290803},
        FaultCase{"NoTo", Document(kV + kScene + "[B]<ExternRoute from=\"Out[1][2](1D)\" to=\"\"/>[E]"), 1290802},
        FaultCase{"ToWithBlank",
                  Document(kV + kScene + "[B]<ExternRoute from=\"Out[1][2](1D)\" to=\"Box diffuseColor\"/>[E]"),
                  1290804},
        FaultCase{"ToEndingInDot", Document(kV + kScene + "<ExternRoute from=\"Out[1][2](1D)\" to=\"Box.\"/>"),
                  1290816},
        FaultCase{"SecondRouteColourMap",
                  Document(kV + kScene + "<ExternRoute from=\"Out[1][2](1D)\" to=\"Lamp\"><ColourMap>[0, 0, 1]"
                                         "</ColourMap>\n[B]<ColourMap>[0, 0, 1]</ColourMap>[E]</ExternRoute>"),
                  1290828},
        FaultCase{"BadRouteColourMap",
                  Document(kV + kScene + "<ExternRoute from=\"Out[1][2](1D)\" to=\"Lamp\">\n"
                                         "  [B][E]<ColourMap>[0, 0]</ColourMap>\n</ExternRoute>"),
                  1290806},
        FaultCase{"SecondRouteInvalidColourMap",
                  Document(kV + kScene + "<ExternRouteToChildren from=\"Out[1][2](1D)\" to=\"Lamp\">"
                                         "<InvalidColourMap>[1, 0, 0]</InvalidColourMap>"
                                         "[B]<InvalidColourMap>[1, 0, 0]</InvalidColourMap>[E]"
                                         "</ExternRouteToChildren>"),
                  1290829},
        FaultCase{"BadRouteInvalidColourMap",
                  Document(kV + kScene + "<ExternRoute from=\"Out[1][2](1D)\" to=\"Lamp\">"
                                         "<ColourMap>[0, 0, 1]</ColourMap>"
                                         "[B]<InvalidColourMap>[1, 0]</InvalidColourMap>[E]</ExternRoute>"),
                  1290807},
        // A "<Scene" tag inside a comment is no scene: the comment, the
        // scene after it and the marks read as written.
        FaultCase{"SceneTagInACommentBefore",
                  Document("<!-- <Scene a> -->\n" + kV + kScene + "\n[B]<ExternRoute from=\"Out[1][x](1D)\" "
                           "to=\"Lamp\"/>[E]\n"),
                  1290803},
        FaultCase{"SceneTagInACommentBeforeAnother",
                  Document("<!-- <Scene a> -->\n" + kV + kScene + "<!-- a second comment -->\n"
                           "[B]<ExternRoute from=\"Out[1][x](1D)\" to=\"Lamp\"/>[E]\n"),
                  1290803},
        FaultCase{"LongSceneBefore",
                  Document(kV + "<Scene format=\"VRML97\">#VRML V2.0 utf8\n" + std::string(size_t{3} << 20, ' ') +
                           "Box { }\n</Scene>\n[B]<ExternRoute from=\"Out[1][x](1D)\" to=\"Lamp\"/>[E]\n"),
                  1290803},
        FaultCase{"BadScale",
                  Document(kV + kScene + kR + "\n[B]<ExternRoute scale=\"0,5\" from=\"Out[1][2](1D)\" to=\"Lamp\">"
                                              "</ExternRoute>[E]\n"),
                  1290810}),
    [](const auto& info) { return std::string(info.param.name); });

struct AttributeCase {
    const char* name;
    // An empty scale means that the attribute is left out, not that it is written with an empty
    // value.
    std::string from, to, scale;
    int code;
};

class RouteAttributeTest : public testing::TestWithParam<AttributeCase> {};

// Checks the status alone, without component, copy or group list. The values go into the
// attributes unescaped, so a case must not use a double quote, an ampersand or a "<", which would
// break the XML instead of testing the route.
TEST_P(RouteAttributeTest, AcceptsOrRefusesTheRoute)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string route = "<ExternRoute from=\"" + GetParam().from + "\" to=\"" + GetParam().to + "\"";
    if (!GetParam().scale.empty()) route += " scale=\"" + GetParam().scale + "\"";
    EXPECT_EQ(parser.Parse(nullptr, Document(kV + kScene + route + "/>"), nullptr, nullptr), GetParam().code);
}

// The path may not be missing, start with a digit or be followed by a blank, while text between
// the bracketed parts is tolerated. A channel of "0.0" passes, but "-0" and nine digits do not; a
// group may be negative. Scales that come to zero pass as "0.0" or "." and fail as "-0", "+0" or a
// word, and doubled signs are refused. "Box.diffuseColor" is accepted although the scene defines
// only Lamp, so a missing node is no fault of the route.
INSTANTIATE_TEST_SUITE_P(
    Values, RouteAttributeTest,
    testing::Values(AttributeCase{"Pose", "Out[0][1](6D)", "Lamp", "", 0},
                    AttributeCase{"NegativeGroup", "Out[-3][2](Time)", "Lamp", "", 0},
                    AttributeCase{"ZerosWithPoint", "Out[00][0.0](1D)", "Lamp", "", 0},
                    AttributeCase{"TextBetweenParts", "Out[1]ab[2]cd(3D)ef", "Lamp", "", 0},
                    AttributeCase{"NegativeZeroChannel", "Out[1][-0](1D)", "Lamp", "", 1290803},
                    AttributeCase{"LetterChannel", "Out[1][x](1D)", "Lamp", "", 1290803},
                    AttributeCase{"LongChannel", "Out[1][123456789](1D)", "Lamp", "", 1290803},
                    AttributeCase{"Blank", "Out [1][2](1D)", "Lamp", "", 1290803},
                    AttributeCase{"NoPath", "[1][2](1D)", "Lamp", "", 1290803},
                    AttributeCase{"DigitFirst", "1Out[1][2](1D)", "Lamp", "", 1290803},
                    AttributeCase{"UnknownType", "Out[1][2](2D)", "Lamp", "", 1290803},
                    AttributeCase{"NoChannel", "Out[1](1D)", "Lamp", "", 1290803},
                    AttributeCase{"NoType", "Out_2[1][2]", "Lamp", "", 1290803},
                    AttributeCase{"FieldGiven", "Out[1][2](1D)", "Box.diffuseColor", "", 0},
                    AttributeCase{"TwoDots", "Out[1][2](1D)", "Box.a.b", "", 1290804},
                    AttributeCase{"NoNode", "Out[1][2](1D)", ".color", "", 1290804},
                    AttributeCase{"ScaleZero", "Out[1][2](1D)", "Lamp", "0.0", 0},
                    AttributeCase{"ScaleDot", "Out[1][2](1D)", "Lamp", ".", 0},
                    AttributeCase{"ScaleMinusZero", "Out[1][2](1D)", "Lamp", "-0", 1290810},
                    AttributeCase{"ScalePlusZero", "Out[1][2](1D)", "Lamp", "+0", 1290810},
                    AttributeCase{"ScaleWord", "Out[1][2](1D)", "Lamp", "x", 1290810},
                    AttributeCase{"ScaleNegative", "Out[1][2](1D)", "Lamp", "-2", 0},
                    AttributeCase{"ScaleMinusMinus", "Out[1][2](1D)", "Lamp", "--2", 1290810},
                    AttributeCase{"ScalePlusMinus", "Out[1][2](1D)", "Lamp", "+-2", 1290810},
                    AttributeCase{"ScalePlusPlus", "Out[1][2](1D)", "Lamp", "++2", 1290810},
                    AttributeCase{"GroupPlusMinus", "Out[+-1][2](1D)", "Lamp", "", 1290803},
                    AttributeCase{"ChannelPlusPlus", "Out[1][++2](1D)", "Lamp", "", 1290803}),
    [](const auto& info) { return std::string(info.param.name); });

// Complements the attribute cases, which look only at the status: here the value that reaches the
// build is checked. A scale of "-2" keeps its sign, and a lone "." is accepted and counts as 0.
TEST(ZXMLParser, ReadsScaleAndColourMapsAsWritten)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    const std::string description =
        Document(kV + kScene + "<ExternRoute from=\"Out[0][0](1D)\" to=\"Lamp\" scale=\"-2\"/>"
                               "<ExternRoute from=\"Out[0][1](1D)\" to=\"Lamp\" scale=\".\"/>");
    ASSERT_EQ(parser.Parse(nullptr, description, nullptr, nullptr), 0);
    ASSERT_EQ(recorder.requests.size(), 2u);
    EXPECT_EQ(recorder.requests[0].scale, -2.0);
    EXPECT_EQ(recorder.requests[1].scale, 0.0);
}

// With a German locale the decimal separator is a comma, so a reader that followed the locale
// would stop at the point and take "2.5" as 2 and "0.5" as 0. Scale, colour map and scene text are
// each checked.
TEST(ZXMLParser, NumbersIgnoreTheLocale)
{
    // Copied into a string at once, because the text returned by setlocale may be overwritten by
    // the next call to it.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    // Sets the C++ global locale as well, since streams take theirs from it and not from the C
    // library's setting alone. By now the locale is known to be installed; constructing an unknown
    // one would throw.
    const std::locale oldGlobal = std::locale::global(std::locale("de_DE.utf8"));
    Recorder recorder;
    ZXMLParser parser(recorder);
    const std::string description =
        Document(kV + "<Settings><ColourMap>[0.5, 0, 1]</ColourMap></Settings>" + kScene +
                 "<ExternRoute from=\"Out[0][0](1D)\" to=\"Lamp\" scale=\"2.5\"/>");
    // The results are kept and checked further down. A failing ASSERT here would leave the
    // function with the German locale still set, and later tests would run under it.
    const int status = parser.Parse(nullptr, description, nullptr, nullptr);
    VRML::Group root;
    const int sceneStatus = root.ParseScene("#VRML V2.0 utf8\nSphere { radius 1.5 }");
    // The C++ locale goes back first, because setting a named global locale also changes the C
    // locale. The setlocale call after it then puts back exactly the C setting that was saved.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, oldLocale.c_str());

    ASSERT_EQ(status, 0);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0].scale, 2.5);
    EXPECT_EQ(Elements(recorder.requests[0].colourMap), (std::vector<double>{0.5, 0, 1}));
    ASSERT_EQ(sceneStatus, 0);
    const auto* children = root.Slots().GetSlotValueAs<VRML::MFNode>(VRML::Group::kChildren);
    ASSERT_TRUE(children != nullptr && children->GetCount() == 1 && children->nodes[0] != nullptr);
    // Exact comparison is fine here, as 1.5 has an exact float representation. Read with a decimal
    // comma, the radius would have come out as 1.
    EXPECT_EQ(children->nodes[0]->Slots().GetSlotValueAs<VRML::SFFloat>(VRML::Sphere::kRadius)->value, 1.5f);
}

// The two kinds of route are read in two runs: first the ExternRoute elements, then the
// ExternRouteToChildren elements that follow the last of them. B stands before C, the last
// ExternRoute, so it is passed over without a fault and its group is missing from the list.
TEST(ZXMLParser, ReadsRoutesToChildrenOnlyAfterTheLastRoute)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string groups;
    const std::string description =
        Document(kV + kScene + "<ExternRoute from=\"A[1][0](1D)\" to=\"Lamp\"/>"
                               "<ExternRouteToChildren from=\"B[2][0](1D)\" to=\"Lamp\"/>"
                               "<ExternRoute from=\"C[3][0](1D)\" to=\"Lamp\"/>"
                               "<ExternRouteToChildren from=\"D[4][0](1D)\" to=\"Lamp\"/>");
    ASSERT_EQ(parser.Parse(nullptr, description, nullptr, &groups), 0);
    EXPECT_EQ(groups, "[A, 1][C, 3][D, 4]");
}

// The group list is filled route by route and is not taken back when a later route fails, so a
// caller can get a non-empty list together with an error code.
TEST(ZXMLParser, KeepsTheGroupsOfRoutesReadBeforeAFault)
{
    Recorder recorder;
    ZXMLParser parser(recorder);
    std::string groups;
    const std::string description =
        Document(kV + kScene + "<ExternRoute from=\"A[1][0](1D)\" to=\"Lamp\"/>"
                               "<ExternRoute from=\"B[2][0](1D)\" to=\"Lamp\" scale=\"x\"/>");
    EXPECT_EQ(parser.Parse(nullptr, description, nullptr, &groups), 1290810);
    // B is missing although its from attribute is sound: a route is listed only after its scale
    // has passed too.
    EXPECT_EQ(groups, "[A, 1]");
}

}  // namespace
