// The host's side with the real control: the wrapper opens the Scenova
// library through a component table, as Vorn does, shows the reference
// procedure's scene in a window and moves it with channel groups.

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "archive/ZValue.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "math/testsupport/AllocationCounter.h"
#include "core/testsupport/TempFolder.h"
#include "reference/OxdAcquisitionScene.h"
#include "reference/ReferenceRegistration.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "reference/ScenovaWrapper.h"
#include "reference/ZWRLFileHelper.h"
#include "reference/testsupport/GoldenChannelGroups.h"
#include "viewer_control/gui/ScenovaControl.h"

namespace {

const std::vector<double> kScenovaTestBar = {1000, 1000, 1000};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The error tree's codes, root first, from its text form.
std::vector<std::string> Codes(const std::string& tree)
{
    std::vector<std::string> codes;
    size_t at = 0;
    for (bool code = true; at <= tree.size(); code = !code) {
        const size_t end = std::min(tree.find('\xA7', at), tree.size());
        if (code) codes.push_back(tree.substr(at, end - at));
        at = end + 1;
    }
    return codes;
}

// An installation folder with the component table and the reference
// procedure's template: a camera (box), an LED (sphere) and the measuring
// volume (cone), in metres.
struct ScenovaInstallation {
    ScenovaInstallation()
    {
        RegisterReferenceLibrary();
        EXPECT_EQ(::mkdir((root / "bin").c_str(), 0700), 0);
        EXPECT_EQ(::mkdir((root / "data").c_str(), 0700), 0);
        EXPECT_EQ(::mkdir((root / "settings").c_str(), 0700), 0);
        WriteWholeFile(root / "settings/ComponentTable.txt",
                       std::string(kScenovaClassId) + " " + VORN_SCENOVA_LIBRARY + "\n");
        ZWRLFileHelper store;
        const std::pair<const char*, const char*> nodes[] = {
            {"VornCamera", "DEF VornCamera Transform { children [ Shape { appearance Appearance { material "
                           "Material { diffuseColor 0.2 0.2 0.2 } } geometry Box { size 0.3 0.15 0.15 } } ] }"},
            {"VornLed", "DEF VornLed Transform { children [ Shape { appearance Appearance { material Material { "
                        "diffuseColor 1 0 0 } } geometry Sphere { radius 0.03 } } ] }"},
            {"Vorn_Z740_Volume", "DEF Vorn_Z740_Volume Transform { children [ Shape { appearance Appearance { "
                                 "material Material { diffuseColor 0 0.5 1 transparency 0.8 } } geometry Cone { "
                                 "bottomRadius 1 height 2 } } ] }"},
        };
        for (const auto& [name, text] : nodes) {
            WriteWholeFile(root / "node.wrl", text);
            EXPECT_TRUE(store.AddNodeFromFile(root / "node.wrl", name));
        }
        EXPECT_TRUE(store.Save(root / "data/t.zwrl"));
        EXPECT_EQ(BuildOxdVisualisationText("../data/t.zwrl", root / "bin", kScenovaTestBar, "Vorn_Z740_Volume",
                                            description),
                  0);
    }

    // Creates the control through the table, in the host's widget (640 x 480)
    // or, without window, in none.
    [[nodiscard]] bool Open(bool withWindow)
    {
        host.resize(640, 480);
        return viewer.Create(root / "settings/ComponentTable.txt", root / "bin", withWindow ? &host : nullptr);
    }

    QApplication& application = TestApplication();   // before any widget
    TempFolder root;
    std::string description;
    QWidget host;
    ScenovaWrapper viewer;   // after the widget: the control goes first
};

// One group of poses (std, the group number) at the origins in metres, as the
// host sends them, unturned, valid.
std::vector<uint8_t> PoseGroup(uint32_t group, const std::vector<std::array<double, 3>>& origins)
{
    std::vector<ZValue6D> poses(origins.size());
    std::vector<ZValue*> values;
    for (size_t i = 0; i < poses.size(); ++i) {
        const auto& [x, y, z] = origins[i];
        poses[i].SetValue(Frame(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0), Vector(x, y, z, 1.0)));
        poses[i].SetStatus(0);
        values.push_back(&poses[i]);
    }
    ScenovaChannelgroupEncoder encoder;
    const uint8_t* bytes = nullptr;
    uint16_t size = 0;
    EXPECT_EQ(encoder.EncodeChannelgroup(5, "std", group, &values, &bytes, &size), 0);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The six LEDs 10 cm apart along x and the bar (channel 6) beside them, all
// shifted by (dy, dz) metres.
std::vector<uint8_t> ProbeGroup(double dy, double dz)
{
    std::vector<std::array<double, 3>> origins;
    for (int i = 0; i < 6; ++i) origins.push_back({-0.25 + 0.1 * i, 0.2 + dy, dz});
    origins.push_back({0.0, 0.1 + dy, dz});
    return PoseGroup(4, origins);
}

// A group of the host encoder's golden samples, by its name there.
std::string GoldenGroup(const std::string& name)
{
    static const auto golden =
        testsupport::ReadGoldenChannelGroups(VORN_REFERENCE_TESTDATA_DIR "/ChannelGroups.hex");
    return golden.at(name);
}

std::string CameraPositionText(ScenovaWrapper& viewer)
{
    std::string position, orientation, nearDistance, farDistance, focalDistance, zoom;
    EXPECT_TRUE(viewer.GetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoom));
    return position;
}

TEST(ScenovaLibrary, HostShowsTheReferenceSceneAndMovesIt)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(true));
    ScenovaWrapper& viewer = installation.viewer;
    QWidget& host = installation.host;
    for (int dispid = 1; dispid <= 22; ++dispid) EXPECT_TRUE(viewer.IsSupported(dispid)) << dispid;
    EXPECT_FALSE(viewer.SupportsVersion(4));
    EXPECT_EQ(viewer.GetMinimalWindowWidth_v1(), 463);
    EXPECT_EQ(viewer.GetMinimalWindowHeight_v1(), 480);
    host.show();

    std::string annotated = "untouched", groups;
    ASSERT_EQ(Text(viewer.InitializeViewer_v1(installation.description, annotated, groups)), "")
        << installation.description;
    EXPECT_NE(groups.find("std"), std::string::npos) << groups;
    std::string led = "VornLed_4_0", none = "NoSuchNode", empty;
    EXPECT_TRUE(viewer.HideNode_v1(led));
    EXPECT_TRUE(viewer.UnhideNode_v1(led));
    EXPECT_FALSE(viewer.HideNode_v1(none));
    EXPECT_FALSE(viewer.HideNode_v1(empty));

    // Until its channels bring valid values, each routed object stays hidden.
    EXPECT_EQ(Text(viewer.SendChannels_v1(PoseGroup(static_cast<uint32_t>(-4), {{0, 0, -2.5}, {0, 0, 0}}))), "");
    EXPECT_EQ(Text(viewer.SendChannels_v1(PoseGroup(static_cast<uint32_t>(-5), {{0, -0.2, 0}, {0, -0.2, 0}}))), "");
    EXPECT_EQ(Text(viewer.SendChannels_v1(ProbeGroup(0, 0))), "");
    const std::string before = CameraPositionText(viewer);
    viewer.ViewAll_v2();
    const std::string fitted = CameraPositionText(viewer);
    EXPECT_NE(fitted, before);
    SaveScreenshot(host, "scenova-standard");
    // The probe moved up and towards the viewer: the whole scene is larger now.
    EXPECT_EQ(Text(viewer.SendChannels_v1(ProbeGroup(0.3, 1.5))), "");
    SaveScreenshot(host, "scenova-moved");
    viewer.ViewAll_v2();
    EXPECT_NE(CameraPositionText(viewer), fitted);

    // A group that no route uses changes nothing and reports nothing.
    EXPECT_EQ(Text(viewer.SendChannels_v1(Bytes(GoldenGroup("EmptyStdId4Mask5")))), "");
    EXPECT_EQ(Text(viewer.SendChannels_v1(Bytes(GoldenGroup("PoseStdId7Mask5")))), "");
    // A point on a pose channel: the decoder's root error, then the component's.
    EXPECT_EQ(Codes(Text(viewer.SendChannels_v1(Bytes(GoldenGroup("PointStdId4Mask5"))))),
              (std::vector<std::string>{"1290100", "1290302"}));

    // The view keeps filling the host's widget.
    host.resize(800, 600);
    const QWidget* window = host.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), host.rect());
}

// Older controls copied each group into a buffer that only grew and decoded
// the whole buffer: a group cut short was completed from the one before it.
TEST(ScenovaLibrary, DecodesExactlyTheBytesOfEachGroup)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    ScenovaWrapper& viewer = installation.viewer;
    const std::string pose = GoldenGroup("PoseStdId7Mask5");
    EXPECT_EQ(Text(viewer.SendChannels_v1(Bytes(pose))), "");
    EXPECT_EQ(Codes(Text(viewer.SendChannels_v1(Bytes(pose.substr(0, pose.size() - 9))))),
              (std::vector<std::string>{"1290107", "1290302"}));
    EXPECT_EQ(Text(viewer.SendChannels_v1(Bytes(GoldenGroup("EmptyStdId4Mask5")))), "");
}

TEST(ScenovaLibrary, ReportsARefusedDescriptionAsItsTree)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    ScenovaWrapper& viewer = installation.viewer;
    std::string description = "<Visualisation><Version>1.0</Version>", annotated, groups;   // not well formed
    EXPECT_EQ(Codes(Text(viewer.InitializeViewer_v1(description, annotated, groups))),
              (std::vector<std::string>{"1290800", "1290303", "1290302"}));
}

// A scene text that meets one of the viewer's limits reaches the host with
// that limit's code at the root of its tree. Each answered "no scene
// description found" (1290808), and the build's budget only after the scene
// had been built up to it (512 MB by default, seconds of the host's thread).
TEST(ScenovaLibrary, ReportsWhichLimitARefusedSceneMet)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    std::string deeper, moreNodes = "Group { children [ DEF L Group { children [",
                        moreCopies = "Group { children [ DEF P Coordinate { point [";
    for (int level = 0; level < 101; ++level) deeper += "Group { children [ ";
    deeper += "Sphere { radius 1 }";
    for (int level = 0; level < 101; ++level) deeper += " ] }";
    for (int i = 0; i < 999; ++i) moreNodes += " Sphere { radius 1 }";
    moreNodes += " ] }";
    for (int i = 0; i < 100; ++i) moreNodes += " USE L";   // 101,000 records
    moreNodes += " ] }";
    for (int i = 0; i < 20000; ++i) moreCopies += " 0 0 0";
    moreCopies += " ] }";
    for (int i = 0; i < 101; ++i) moreCopies += " USE P";   // 2,020,000 points copied
    moreCopies += " ] }";
    std::string beyondBudget = "Group { children [ DEF S Shape { geometry Sphere { radius 1 } }";
    for (int i = 1; i < 3000; ++i) beyondBudget += " USE S";   // 3000 spheres of 183 KB
    beyondBudget += " ] }";
    const struct {
        const char* name;
        const std::string& scene;
        const char* code;
    } cases[] = {
        {"Deeper", deeper, "1290831"},
        {"MoreNodes", moreNodes, "1290832"},
        {"MoreCopiedValues", moreCopies, "1290833"},
        {"BeyondTheBuildBudget", beyondBudget, "1290834"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string description = "<Visualisation><Version>1.0</Version><Scene format=\"VRML97\">#VRML V2.0 utf8\n" +
                                  c.scene + "</Scene></Visualisation>",
                    annotated, groups;
        EXPECT_EQ(Codes(Text(installation.viewer.InitializeViewer_v1(description, annotated, groups))),
                  (std::vector<std::string>{c.code, "1290303", "1290302"}));
    }
}

// The library's registries and pools live as long as the process: once
// opened, the library stays loaded when the host closes it with its control,
// and the next control finds them again.
TEST(ScenovaLibrary, StaysLoadedAfterTheHostClosedIt)
{
    {
        ScenovaInstallation installation;
        ASSERT_TRUE(installation.Open(true));
    }
    void* library = ::dlopen(VORN_SCENOVA_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    if (library != nullptr) ::dlclose(library);
}

// Memory that runs out inside the control reaches the host as the method's
// failure, never as an exception it could not catch.
TEST(ScenovaLibrary, MemoryRunningOutReachesTheHostAsAFailure)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    ScenovaWrapper& viewer = installation.viewer;
    // The reader joins the scene text's two stretches into a copy of 2 MB,
    // which fails.
    std::string description = "<Visualisation><Version>1.0</Version><Scene format=\"VRML97\">#VRML V2.0 utf8\n#" +
                              std::string(size_t{2} << 20, 'x') + "\n<![CDATA[ ]]></Scene></Visualisation>",
                annotated, groups;
    std::vector<uint8_t> refused;
    {
        AllocationFailure failure(size_t{1} << 20);
        refused = viewer.InitializeViewer_v1(description, annotated, groups);
    }
    EXPECT_EQ(Codes(Text(refused)), (std::vector<std::string>{"1290303", "1290302"}));
    // Every allocation fails: the camera's texts cannot be written.
    std::string position, orientation, nearDistance, farDistance, focalDistance, zoom;
    bool written = true;
    {
        AllocationFailure failure(1);
        written = viewer.GetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoom);
    }
    EXPECT_FALSE(written);
}

// With no memory left at all, the methods returning bytes still answer the
// host with the control's failure text: it was made beforehand, as nothing
// can be made then (a fallback that allocated ended the host through
// std::terminate). Each next call makes it again for the next failure.
TEST(ScenovaLibrary, AnswersAFailureWithoutMemoryLeft)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    ScenovaWrapper& viewer = installation.viewer;
    const std::string pose = GoldenGroup("PoseStdId7Mask5");
    const std::vector<uint8_t> truncated = Bytes(pose.substr(0, pose.size() - 9));   // refused, with a text to make
    const auto initialise = [&viewer] {
        std::string description = "<Visualisation>", annotated, groups;   // refused
        return viewer.InitializeViewer_v1(description, annotated, groups);
    };
    const auto send = [&viewer, &truncated] { return viewer.SendChannels_v1(truncated); };
    const struct {
        const char* name;
        std::function<std::vector<uint8_t>()> call;
        std::vector<std::string> ownCodes;
    } methods[] = {
        {"InitializeViewer", initialise, {"1290800", "1290303", "1290302"}},
        {"SendChannels", send, {"1290107", "1290302"}},
        {"InitializeViewerAgain", initialise, {"1290800", "1290303", "1290302"}},
    };
    for (const auto& method : methods) {
        SCOPED_TRACE(method.name);
        std::vector<uint8_t> answer;
        {
            AllocationFailure failure(1);
            answer = method.call();
        }
        EXPECT_EQ(Codes(Text(answer)), (std::vector<std::string>{"1290302"}));
        // With memory back, the call gives its own tree.
        EXPECT_EQ(Codes(Text(method.call())), method.ownCodes);
    }
}

// Failures in a row inside one shortage each reach the host as the control's
// failure, never as an empty answer, which the host reads as success: each
// takes one of the failure answers made beforehand, up to as many as the
// control keeps. Once memory is back, the answers handed over are made again.
TEST(ScenovaLibrary, AnswersEveryFailureInARowWithoutMemoryLeft)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    ScenovaWrapper& viewer = installation.viewer;
    const std::string pose = GoldenGroup("PoseStdId7Mask5");
    const std::vector<uint8_t> truncated = Bytes(pose.substr(0, pose.size() - 9));
    const auto initialise = [&viewer] {
        std::string description = "<Visualisation>", annotated, groups;   // refused
        return viewer.InitializeViewer_v1(description, annotated, groups);
    };
    const auto send = [&viewer, &truncated] { return viewer.SendChannels_v1(truncated); };
    for (int shortage = 0; shortage < 2; ++shortage) {
        SCOPED_TRACE(shortage);
        std::vector<std::vector<uint8_t>> answers(kScenovaFailureAnswers);   // made before the shortage
        {
            AllocationFailure failure(1);
            for (size_t i = 0; i < answers.size(); ++i) answers[i] = i % 2 == 0 ? initialise() : send();
        }
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(Codes(Text(answers[i])), (std::vector<std::string>{"1290302"})) << "call " << i;
        }
        EXPECT_EQ(Codes(Text(initialise())), (std::vector<std::string>{"1290800", "1290303", "1290302"}));
        EXPECT_EQ(Codes(Text(send())), (std::vector<std::string>{"1290107", "1290302"}));
    }
}

TEST(ScenovaLibrary, CameraTextsInMetres)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(true));
    ScenovaWrapper& viewer = installation.viewer;
    std::string position = "1.5 0 -0.25025", orientation = "0 1 0 0.5", nearDistance = "0.1", farDistance = "10.0",
                focalDistance = "5.0", zoom = "0.785";
    EXPECT_TRUE(viewer.SetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoom));
    EXPECT_EQ(position, "1.5 0 -0.25025");   // handed back unchanged
    ASSERT_TRUE(viewer.GetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoom));
    EXPECT_EQ(position, "1.500 0.000 -0.250");
    EXPECT_EQ(orientation, "0.000 1.000 0.000 0.500");
    EXPECT_EQ(nearDistance, "0.100");
    EXPECT_EQ(farDistance, "10.000");
    EXPECT_EQ(focalDistance, "5.000");
    EXPECT_EQ(zoom, "0.785");
    // Three numbers for the orientation: refused there, the position stays.
    std::string moved = "1 2 3", three = "0 0 1";
    EXPECT_FALSE(viewer.SetCameraPosition_v1(moved, three, nearDistance, farDistance, focalDistance, zoom));
    ASSERT_TRUE(viewer.GetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoom));
    EXPECT_EQ(position, "1.000 2.000 3.000");
    EXPECT_EQ(orientation, "0.000 1.000 0.000 0.500");
}

// Without a view the camera gives nothing: every number reads as zero, and
// setting one changes nothing to read back.
TEST(ScenovaLibrary, CameraTextsReadZerosWithoutAView)
{
    ScenovaInstallation installation;
    ASSERT_TRUE(installation.Open(false));
    std::string position = "1 2 3", orientation = "0 1 0 0.5", nearDistance = "1", farDistance = "2",
                focalDistance = "3", zoom = "0.5";
    EXPECT_TRUE(installation.viewer.SetCameraPosition_v1(position, orientation, nearDistance, farDistance,
                                                         focalDistance, zoom));
    ASSERT_TRUE(installation.viewer.GetCameraPosition_v1(position, orientation, nearDistance, farDistance,
                                                         focalDistance, zoom));
    EXPECT_EQ(position, "0.000 0.000 0.000");
    EXPECT_EQ(orientation, "0.000 0.000 0.000 0.000");
    EXPECT_EQ(nearDistance + " " + farDistance + " " + focalDistance + " " + zoom, "0.000 0.000 0.000 0.000");
}

}  // namespace
