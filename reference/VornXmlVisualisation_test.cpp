/*
 * Builds scenes from small template files and compares the resulting text and error codes with
 * exact expectations. SceneFolder writes the template through ZWRLFileHelper, and the scene reads
 * it back by a path relative to that folder's bin/. Two generators stand in for callers:
 * MarkerOnce counts its calls and gives its definition once, GivesNothing gives empty text.
 * Failures are checked by the returned code and, in several tests, also by the calling thread's
 * error tree.
 */
#include "reference/VornXmlVisualisation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/ReferenceRegistration.h"
#include "reference/ZWRLFileHelper.h"
#include "setup_model/ZXmlVisualisation.h"

namespace {

// A program folder with bin/ and data/, and a template in data/ that defines
// the named base nodes as "DEF <name> Group {}".
class SceneFolder {
public:
    explicit SceneFolder(const std::vector<std::string>& baseNodes)
    {
        RegisterReferenceLibrary();
        ::mkdir((m_root / "bin").c_str(), 0700);
        ::mkdir((m_root / "data").c_str(), 0700);
        ZWRLFileHelper store;
        for (const std::string& name : baseNodes) {
            WriteWholeFile(m_root / "node.wrl", "DEF " + name + " Group {}");
            EXPECT_TRUE(store.AddNodeFromFile(m_root / "node.wrl", name));
        }
        // Without base nodes no template file is written, which is how a test gets a scene whose
        // template is missing.
        if (!baseNodes.empty()) {
            EXPECT_TRUE(store.Save(m_root / "data/t.zwrl"));
        }
    }
    // Given to the scene as program folder, so that "../data/t.zwrl" leads to the template of this
    // temporary folder.
    std::string Bin() const { return m_root / "bin"; }
    const TempFolder& Root() const { return m_root; }

private:
    TempFolder m_root;
};

// Shared between the test and the generator through the untyped param; it has to outlive the
// generating calls.
struct MarkerParam {
    int calls = 0;
};

std::string MarkerOnce(void* param)
{
    auto* marker = static_cast<MarkerParam*>(param);
    // The increment comes after the comparison: the first call sees 0 and gives the definition,
    // later ones give empty text.
    return marker->calls++ == 0 ? "DEF VornTargetPos Shape {}\n" : "";
}

TEST(VornXmlVisualisation, WritesSceneAndRoutes)
{
    SceneFolder folder({"VornCamera"});
    VornXmlVisualisation scene("../data/t.zwrl", folder.Bin());
    MarkerParam marker;
    // Added before the camera on purpose: the Transforms below still start with the camera. Not
    // routed, so no ExternRoute names it.
    ASSERT_EQ(scene.AddTargetPosition(-5, 0, "VornTargetPos", false, &MarkerOnce, &marker), 0);
    ASSERT_EQ(scene.AddCamera(-4, 0, "VornCamera", true, nullptr, nullptr), 0);
    ZXmlVisualisation out(nullptr, nullptr);
    ASSERT_EQ(scene.GenerateVisualisation(out), 0);
    std::string xml;
    out.AppendXml(xml);
    // The generated marker node stands before the template's camera node. The two empty lines
    // after the camera come from the line end GenerateTemplateVRML adds and the one
    // GenerateVisualisation adds.
    EXPECT_EQ(xml,
              "<Visualisation>\n"
              "<Version>1.0</Version>\n"
              "<Settings>\n\n</Settings>\n"
              "<Scene format=\"VRML97\">#VRML V2.0 utf8\n"
              "Group { children [\n"
              "  DEF Header Switch { # contains reusable nodes\n"
              "   whichChoice -1\n"
              "   choice\n"
              "    [\n"
              "DEF VornTargetPos Shape {}\n"
              "#Definition of VornCamera node\n"
              "DEF VornCamera Group {}\n"
              "\n"
              "\n"
              "]\n"
              "}]\n"
              "\n"
              "}\n"
              "\n"
              "DEF VornCamera_-4_0 Transform { children [ USE VornCamera ] } \n"
              "DEF VornTargetPos_-5_0 Transform { children [ USE VornTargetPos ] } \n"
              "\n</Scene>\n"
              "<ExternRoute from=\"std[-4][0](6D)\" to=\"VornCamera_-4_0\" scale=\"1\"/>\n"
              "</Visualisation>\n");
    // A second run calls the generator again, which now gives nothing.
    ASSERT_EQ(scene.GenerateVisualisation(out), 0);
    // Just the template's node is left, which shows that the text was rebuilt and not appended to
    // the first run's.
    EXPECT_EQ(scene.GetVrmlText(), "#Definition of VornCamera node\nDEF VornCamera Group {}\n\n");
    // One call per run: a generated definition does not enter the template store, so the next run
    // has to ask again.
    EXPECT_EQ(marker.calls, 2);
}

TEST(VornXmlVisualisation, RefusesNodeNamesThatAreNoVrmlNames)
{
    SceneFolder folder({"VornLed"});
    // The first case has a minus inside the node name, "VornLed_-4_0", and the second a byte above
    // 127; both are accepted. The rest have a bad first character or a refused one further on.
    struct { const char* baseName; int32_t group; int result; } cases[] = {
        {"VornLed", -4, 0}, {"Led\xE4", 4, 0}, {"9Led", 4, 1340400}, {"-Led", 4, 1340400}, {"+Led", 4, 1340400},
        {"Vorn Led", 4, 1340400}, {"Vorn.Led", 4, 1340400}, {"Vorn\tLed", 4, 1340400},
        {"Vorn{Led", 4, 1340400}, {"Vorn\"Led", 4, 1340400}, {"Vorn#Led", 4, 1340400}, {"Vorn,Led", 4, 1340400},
        {"Vorn[Led", 4, 1340400}, {"Vorn\\Led", 4, 1340400}, {"Vorn'Led", 4, 1340400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseName);
        VornXmlVisualisation scene("../data/t.zwrl", folder.Bin());
        // Adding does not look into the template, so a base name that the template lacks still
        // gives 0.
        EXPECT_EQ(scene.AddLed(c.group, 0, c.baseName, true, nullptr, nullptr), c.result);
        if (c.result != 0) {
            EXPECT_EQ(RootCode(), c.result);
        }
    }
}

TEST(VornXmlVisualisation, KeepsOneCameraVolumeAndBar)
{
    SceneFolder folder({"A"});
    VornXmlVisualisation scene("../data/t.zwrl", folder.Bin());
    ASSERT_EQ(scene.AddCamera(-4, 0, "A", true, nullptr, nullptr), 0);
    ASSERT_EQ(scene.AddVolume(-4, 1, "A", true, nullptr, nullptr), 0);
    ASSERT_EQ(scene.AddEzq(4, 6, "A", true, nullptr, nullptr), 0);
    // The channel differs from the first camera's and the call is still refused: the occupied slot
    // counts, not the numbers.
    EXPECT_EQ(scene.AddCamera(-4, 9, "A", true, nullptr, nullptr), 1340401);
    EXPECT_EQ(scene.AddVolume(-4, 9, "A", true, nullptr, nullptr), 1340402);
    EXPECT_EQ(scene.AddEzq(4, 9, "A", true, nullptr, nullptr), 1340403);
    // Three refusals have been raised by now, and the root is the latest one.
    EXPECT_EQ(RootCode(), 1340403);
    // Lists take the same numbers twice.
    EXPECT_EQ(scene.AddLed(4, 0, "A", true, nullptr, nullptr), 0);
    EXPECT_EQ(scene.AddLed(4, 0, "A", true, nullptr, nullptr), 0);
}

// Its mere presence lets an object count as one that can be generated, so a scene using it gets
// past 1340406.
std::string GivesNothing(void*)
{
    return "";
}

TEST(VornXmlVisualisation, ReportsWhyNoSceneCameOut)
{
    struct GenerateCase {
        const char* name;
        std::vector<std::string> templateNodes;  // none: no template file
        bool addObject;
        DefinitionGenerator generator;
        std::vector<int> errors;  // root first
    };
    // The first case also lacks a generator, yet reports 1340404, because the template is checked
    // first. In the last case the template defines "B" while the LED needs "A" and brings no
    // generator.
    const GenerateCase cases[] = {
        {"NoTemplate", {}, true, nullptr, {1340404, 1340408}},
        {"NoObjects", {"A"}, false, nullptr, {1340405, 1340408}},
        {"BaseNodeNowhere", {"B"}, true, nullptr, {1340406, 1340408}},
    };
    for (const GenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFolder folder(c.templateNodes);
        VornXmlVisualisation scene("../data/t.zwrl", folder.Bin());
        if (c.addObject) {
            ASSERT_EQ(scene.AddLed(4, 0, "A", true, c.generator, nullptr), 0);
        }
        ZXmlVisualisation out(nullptr, nullptr);
        EXPECT_EQ(scene.GenerateVisualisation(out), 1340408);
        // The cause comes first and 1340408 follows it, as GenerateVisualisation puts its own
        // error on top.
        EXPECT_EQ(ErrorCodeSequence(), c.errors);
        std::string xml;
        out.AppendXml(xml);
        // Even the version is still empty; a successful run would have set it to "1.0".
        EXPECT_EQ(xml, "<Visualisation>\n<Version></Version>\n</Visualisation>\n");
    }
}

// An archive template whose only name has no text loads as an empty store.
TEST(VornXmlVisualisation, ReportsTemplateWithoutDefinitions)
{
    // Creates the data folder but no template, which leaves the place for the archive written
    // below.
    SceneFolder folder({});
    {
        ZArchiveXML archive(folder.Root() / "data/t.xml");
        ASSERT_EQ(archive.OpenNew(), 0);
        const std::string contents = "Gone;";
        ASSERT_EQ(archive.WriteArray("contents", &contents, 1), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    VornXmlVisualisation scene("../data/t.xml", folder.Bin());
    ASSERT_EQ(scene.AddLed(4, 0, "A", true, &GivesNothing, nullptr), 0);
    // The store did load and the LED has a generator, so 1340404 and 1340406 are ruled out and the
    // failure comes from appending the definitions. The direct call returns that code itself,
    // without 1340408 on top.
    EXPECT_EQ(scene.GenerateTemplateVRML(), 1340407);
}

// Template and generator define the same name with different nodes, Group and Shape, so the text
// shows which one was taken.
TEST(VornXmlVisualisation, TemplateDefinitionsWinOverGenerators)
{
    SceneFolder folder({"VornTargetPos"});
    VornXmlVisualisation scene("../data/t.zwrl", folder.Bin());
    MarkerParam marker;
    ASSERT_EQ(scene.AddTargetPosition(-5, 0, "VornTargetPos", true, &MarkerOnce, &marker), 0);
    ASSERT_EQ(scene.GenerateTemplateVRML(), 0);
    // The generator is not even called when the template has the base node.
    EXPECT_EQ(marker.calls, 0);
    EXPECT_EQ(scene.GetVrmlText(), "#Definition of VornTargetPos node\nDEF VornTargetPos Group {}\n\n");
}

// Finding the template leaves the working directory as it was, so no
// relative path of the process moves.
TEST(VornXmlVisualisation, LeavesTheWorkingDirectory)
{
    SceneFolder folder({"A"});
    char before[PATH_MAX];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    // Written with backslashes, so the path has to be converted as well as taken from bin/.
    VornXmlVisualisation scene("..\\data\\t.zwrl", folder.Bin());
    char after[PATH_MAX];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_EQ(std::string(after), std::string(before));
    ASSERT_EQ(scene.AddLed(4, 0, "A", true, nullptr, nullptr), 0);
    // Success proves that the template was really found; otherwise the unchanged working directory
    // would say little.
    EXPECT_EQ(scene.GenerateTemplateVRML(), 0);
}

}  // namespace
