/*
 * Drives the scene-graph object from outside, through a window panel's holder, a component's
 * mappings and an XML description. The holder moves into the graph, so it writes what happens to
 * it into a log that the test keeps on its own stack. Most tests build a graph of their own and
 * call Initialize before anything that needs a root or a view; one uses the process-wide graph
 * instead. The last test follows one value the whole way: parse, mapping, transform, bounding
 * sphere.
 */
#include "viewer_control/scene/NVSGSceneGraph.h"

#include <osg/Group>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "viewer_control/ICamera.h"
#include "viewer_control/ZValueDecodingCallbackInterface.h"
#include "viewer_control/scene/RenderArea.h"

namespace {

// A window's panel as the scene graph sees it; records what it is asked.
struct HolderLog {
    // Stays null until the graph hands over a viewport, so null after CreateViewport means that no
    // view was made.
    IViewport* viewport = nullptr;
    int closes = 0;
    int redraws = 0;
};

class RecordingHolder final : public IViewportHolder {
public:
    // The flag picks the case to play: false for a panel that cannot be drawn into, true for one
    // that can.
    RecordingHolder(HolderLog& log, bool surface) : m_log(log), m_surface(surface) {}
    bool HasRenderSurface() override { return m_surface; }
    void SetViewport(IViewport* viewport) override { m_log.viewport = viewport; }
    // The argument is ignored, so both kinds of redraw count alike.
    void Redraw(bool) override { ++m_log.redraws; }
    void Close() override { ++m_log.closes; }
    void ShowNavigationControls(bool) override {}

private:
    HolderLog& m_log;
    bool m_surface;
};

TEST(NVSGSceneGraph, KeepsTheStandInCameraWithoutARenderSurface)
{
    NVSGSceneGraph graph;
    graph.Initialize();
    EXPECT_EQ(graph.GetCamera(), &nvsgFakeCamera::GetInstance());
    HolderLog log;
    graph.CreateViewport(std::make_unique<RecordingHolder>(log, false));
    EXPECT_EQ(graph.GetCamera(), &nvsgFakeCamera::GetInstance());
    EXPECT_EQ(log.viewport, nullptr);
    // With no view made, the request must end in the graph and never reach the holder.
    graph.Redraw(true);
    EXPECT_EQ(log.redraws, 0);
}

TEST(NVSGSceneGraph, MakesTheViewWithItsCameraAndClosesItAgain)
{
    NVSGSceneGraph graph;
    graph.Initialize();
    HolderLog log;
    ICamera* announced = nullptr;
    // Set before CreateViewport, because the camera is expected to be announced during that call.
    graph.SetViewportListener([&](IViewportHolder*, ICamera* camera) { announced = camera; });
    graph.CreateViewport(std::make_unique<RecordingHolder>(log, true));
    ICamera* camera = graph.GetCamera();
    // An assertion, as the distances and the headlight checked below belong to the real view's
    // camera.
    ASSERT_NE(camera, &nvsgFakeCamera::GetInstance());
    EXPECT_EQ(announced, camera);
    double nearDistance = 0, farDistance = 0, focus = 0;
    camera->GetNearDistance(nearDistance);
    camera->GetFarDistance(farDistance);
    camera->GetFocalDistance(focus);
    EXPECT_EQ(nearDistance, 0.5);
    EXPECT_EQ(farDistance, 10.0);
    EXPECT_EQ(focus, 5.0);
    const SceneCamera& view = *graph.GetRenderArea()->GetCamera();
    ASSERT_TRUE(view.HasHeadLight());
    EXPECT_EQ(view.GetHeadLight().intensity, 0.5f);
    EXPECT_EQ(view.GetHeadLight().position, (std::array<float, 3>{50, 50, 0}));
    EXPECT_EQ(graph.GetBackgroundColour(), (std::array<float, 4>{0.3f, 0.3f, 0.5f, 1.0f}));
    ASSERT_NE(log.viewport, nullptr);
    // Goes through the interface the holder was given, which shows that the pointer leads to a
    // working viewport.
    log.viewport->SetSize(640, 480);
    int width = 0, height = 0;
    log.viewport->GetSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    graph.Redraw(false);
    // The log counts from the holder's creation, so exactly 1 also means that neither
    // CreateViewport nor SetSize asked for a redraw.
    EXPECT_EQ(log.redraws, 1);
    graph.DestroyViewport();
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(graph.GetCamera(), &nvsgFakeCamera::GetInstance());
}

TEST(NVSGSceneGraph, GivesTheMeanOfTopAndBottomAsBackground)
{
    NVSGSceneGraph graph;
    // The two colours are (1, 0, 0) and (0, 0, 1), so the mean is (0.5, 0, 0.5), and alpha comes
    // out as 1.
    graph.SetBackgroundColour(1, 0, 0, 0, 0, 1);
    EXPECT_EQ(graph.GetBackgroundColour(), (std::array<float, 4>{0.5f, 0.0f, 0.5f, 1.0f}));
}

TEST(NVSGSceneGraph, BoundingSphereIsZeroWithoutAScene)
{
    NVSGSceneGraph graph;
    // Starts at 9 so that the zeros below can only come from the call.
    float x = 9, y = 9, z = 9, radius = 9;
    graph.GetBoundingSphere(x, y, z, radius);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(radius, 0);
}

TEST(NVSGSceneGraph, InitializeMakesAnEmptyRootGroup)
{
    NVSGSceneGraph graph;
    EXPECT_EQ(graph.GetRootNode(), nullptr);
    graph.Initialize();
    ASSERT_NE(graph.GetRootNode(), nullptr);
    EXPECT_NE(graph.GetRootNode()->asGroup(), nullptr);
    graph.Terminate();
    EXPECT_EQ(graph.GetRootNode(), nullptr);
}

TEST(NVSGSceneGraph, ProcessGraphIsMadeOnceAndInitialised)
{
    NVSGSceneGraph* graph = GetSceneGraph();
    EXPECT_EQ(graph, GetSceneGraph());
    // The root exists although the test never calls Initialize: GetSceneGraph has done it.
    EXPECT_NE(graph->GetRootNode(), nullptr);
}

}  // namespace

namespace {

// The component's side: keeps the mappings the reader hands over.
class KeepingComponent final : public ISceneMappingOwner {
public:
    void ClearSceneMappings() override { mappings.clear(); }
    // Takes ownership and keeps arrival order, so the description's single route is mappings[0].
    int RegisterInDecoder(const std::string&, int, int, std::unique_ptr<ZValueDecodingCallbackInterface> mapping) override
    {
        mappings.push_back(std::move(mapping));
        return 0;
    }
    std::vector<std::unique_ptr<ZValueDecodingCallbackInterface>> mappings;
};

TEST(NVSGSceneGraph, ShowsTheSceneOfADescriptionWithItsMappings)
{
    NVSGSceneGraph graph;
    graph.Initialize();
    osg::Node* empty = graph.GetRootNode();
    KeepingComponent component;
    ZXMLParser parser(graph);
    // Lengths in the description are a thousandth of the graph's: radius 0.01 becomes 10, and a
    // translation of 0.1 becomes 100.
    const std::string description =
        "<?xml version=\"1.0\"?>\n<Visualisation>\n  <Version>1.0</Version>\n"
        "  <Scene format=\"VRML97\">#VRML V2.0 utf8\n"
        "DEF Lamp Transform { children [ Shape { geometry Sphere { radius 0.01 } } ] }</Scene>\n"
        "  <ExternRoute from=\"Out[0][1](3D)\" to=\"Lamp.translation\"/>\n"
        "</Visualisation>\n";
    ASSERT_EQ(parser.Parse(&component, description, nullptr, nullptr), 0);
    ASSERT_EQ(component.mappings.size(), 1u);
    EXPECT_NE(graph.GetRootNode(), empty);
    EXPECT_EQ(graph.GetPropertyList().size(), 1u);   // the Transform's colouring material
    EXPECT_EQ(graph.GetVisibilityList().size(), 3u);  // root group, Transform, Shape
    // The Transform is hidden until its first value; the sphere is 10 mm.
    float x = 0, y = 0, z = 0, radius = 0;
    graph.GetBoundingSphere(x, y, z, radius);
    EXPECT_EQ(radius, 0.0f);
    ZValue3D value;
    value.SetValue(Vector(0.1, 0, 0, 1));
    value.SetStatus(0);
    // This cast is not checked at run time; it relies on the (3D) route having produced a 3D
    // mapping.
    static_cast<ZValueDecodingCallbackInterface3D&>(*component.mappings[0]).OnValue(&value);
    graph.GetBoundingSphere(x, y, z, radius);
    EXPECT_NEAR(x, 100.0f, 0.5f);
    // Bounds come from the sphere's box: between its radius and the box's half diagonal.
    EXPECT_GE(radius, 10.0f);
    // The box's half diagonal is 10 times the square root of 3, about 17.32, so 17.5 leaves a
    // little room for rounding.
    EXPECT_LE(radius, 17.5f);
}

}  // namespace
