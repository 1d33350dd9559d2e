#include "viewer_control/gui/ScenovaComponent.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QOpenGLContext>
#include <QOpenGLDebugLogger>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "archive/ZValue.h"
#include "math/Vector.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "viewer_control/VRMLReader.h"
#include "viewer_control/gui/ViewerGuiRegistration.h"
#include "viewer_control/scene/NVSGSceneGraph.h"
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"
#include "viewer_control/testsupport/SceneTexts.h"

namespace {

struct ScenovaComponentTest : testing::Test {
    ScenovaComponentTest()
    {
        TestApplication();
        RegisterViewerControlGuiLibrary();
    }
    ScenovaComponent component;
};

TEST_F(ScenovaComponentTest, HostModesSelectZoomPanAndRotate)
{
    struct { unsigned int hostMode; int before, after; } cases[] = {
        {0, kModePan, kModeZoom}, {1, kModeZoom, kModePan}, {2, kModeZoom, kModeRotate},
        {3, kModeDolly, kModeDolly}, {7, kModeSetRotCentre, kModeSetRotCentre}, {255, kModePan, kModePan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostMode);
        component.GetManipulator().SetMode(c.before);
        component.SetViewportManipulationMode(c.hostMode);
        EXPECT_EQ(component.GetManipulator().GetMode(), c.after);
    }
}

TEST_F(ScenovaComponentTest, NodesAreFoundOnlyByANonEmptyName)
{
    EXPECT_FALSE(component.HideNode(""));
    EXPECT_FALSE(component.UnhideNode(""));
    EXPECT_FALSE(component.HideNode("NoSuchNode"));
}

TEST_F(ScenovaComponentTest, DecodesExactlyTheBytesPassed)
{
    // "std", group 4, no values (13 bytes), read from a longer buffer whose
    // tail would announce a channel: only the 13 bytes passed count.
    const std::vector<uint8_t> buffer = {0x05, 0x00, 0x03, 0x00, 's', 't', 'd', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x02, 0xFF, 0xFF};
    EXPECT_TRUE(component.SendChannels(buffer.data(), 13).empty());
    // Cut inside the channel count: the decoder's own refusal, as text.
    const std::vector<uint8_t> refused = component.SendChannels(buffer.data(), 12);
    const std::string tree(refused.begin(), refused.end());
    EXPECT_EQ(tree.substr(0, 8), "1290107\xA7");
    EXPECT_NE(tree.find("\xA7" "1290302\xA7"), std::string::npos);
}

// Group "std" 4 with payload and status: one nominal point at (x, 0, 0)
// metres; empty when it cannot be encoded.
std::vector<uint8_t> PointGroup(double x)
{
    ZValue3D point;
    point.SetValue(Vector(x, 0, 0, 1));
    point.SetStatus(0);
    std::vector<ZValue*> values{&point};
    ScenovaChannelgroupEncoder encoder;
    const uint8_t* bytes = nullptr;
    uint16_t size = 0;
    if (encoder.EncodeChannelgroup(5, "std", 4, &values, &bytes, &size) != 0) return {};
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The scene's panel as the process's scene graph sees it: counts the
// redraws it is asked for.
class CountingHolder final : public IViewportHolder {
public:
    explicit CountingHolder(int& redraws) : m_redraws(redraws) {}
    bool HasRenderSurface() override { return true; }
    void SetViewport(IViewport*) override {}
    void Redraw(bool) override { ++m_redraws; }
    void Close() override {}
    void ShowNavigationControls(bool) override {}

private:
    int& m_redraws;
};

// Every group the host sends asks for one new frame, whether it moved the
// scene, carried no values or was refused; a refusal comes back as the
// thread's error tree with the control's code on top, a success as nothing.
TEST_F(ScenovaComponentTest, RequestsOneRedrawPerGroupAndAnswersOnlyARefusal)
{
    std::string annotated, groups;
    ASSERT_TRUE(component
                    .InitializeViewer("<?xml version=\"1.0\"?>\n<Visualisation>\n<Version>1.0</Version>\n"
                                      "<Scene format=\"VRML97\">#VRML V2.0 utf8\n"
                                      "DEF Point Transform { children [ Shape { geometry Box { size 1 1 1 } } ] }"
                                      "</Scene>\n<ExternRoute from=\"std[4][0](3D)\" to=\"Point.translation\" "
                                      "scale=\"1\"/>\n</Visualisation>\n",
                                      annotated, groups)
                    .empty());
    const std::vector<uint8_t> moving = PointGroup(0.25);
    ASSERT_FALSE(moving.empty());
    // "std", group 4, the payload bit alone, no values.
    const std::vector<uint8_t> empty = {0x01, 0x00, 0x03, 0x00, 's', 't', 'd', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* rootCode;   // empty: accepted
    } cases[] = {
        {"moving point", moving, ""},
        {"no values", empty, ""},
        {"point cut short", std::vector<uint8_t>(moving.begin(), moving.end() - 4), "1290107"},
        {"header cut short", std::vector<uint8_t>(empty.begin(), empty.begin() + 5), "1290107"},
        {"moving point again", moving, ""},
    };

    int redraws = 0;
    GetSceneGraph()->CreateViewport(std::make_unique<CountingHolder>(redraws));
    struct EndView {
        ~EndView() { GetSceneGraph()->DestroyViewport(); }
    } endView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        redraws = 0;
        const std::vector<uint8_t> answer = component.SendChannels(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(redraws, 1);
        const std::string tree(answer.begin(), answer.end());
        if (std::string(c.rootCode).empty()) {
            EXPECT_EQ(tree, "");
        } else {
            EXPECT_EQ(tree.substr(0, 8), std::string(c.rootCode) + "\xA7");
            EXPECT_NE(tree.find("\xA7" "1290302\xA7"), std::string::npos);
        }
    }
}

// A description of the scene text alone.
std::string DescriptionOf(const std::string& scene)
{
    return "<?xml version=\"1.0\"?>\n<Visualisation>\n<Version>1.0</Version>\n<Scene format=\"VRML97\">"
           "#VRML V2.0 utf8\n" + scene + "</Scene>\n</Visualisation>\n";
}

TEST_F(ScenovaComponentTest, RefusesASceneBeyondTheBuildBudget)
{
    // Each USE copy of the Sphere is tessellated anew: 6400 vertices with
    // their normals and 6400 indices, 179,200 bytes; twenty make 3.5 MB.
    std::string copies = "Group { children [ DEF S Shape { geometry Sphere { radius 1 } }";
    for (int i = 1; i < 20; ++i) copies += " USE S";
    copies += " ] }";
    NVSGSceneGraph& graph = *GetSceneGraph();
    const size_t budget = graph.GetBuildBudget();
    graph.SetBuildBudget(size_t{1} << 20);
    std::string annotated, groups;
    const std::vector<uint8_t> refused = component.InitializeViewer(DescriptionOf(copies), annotated, groups);
    const std::vector<uint8_t> single = component.InitializeViewer(
        DescriptionOf("Shape { geometry Sphere { radius 1 } }"), annotated, groups);
    graph.SetBuildBudget(budget);
    const std::string tree(refused.begin(), refused.end());
    EXPECT_EQ(tree.substr(0, 8), "1290834\xA7");   // the scene was beyond the budget
    EXPECT_NE(tree.find("\xA7" "1290303\xA7"), std::string::npos);
    EXPECT_NE(tree.find("\xA7" "1290302\xA7"), std::string::npos);
    EXPECT_TRUE(single.empty());
}

// A scene of face sets beyond the budget is refused before any of it is
// built, as a scene of shapes is: each face set's arrays are weighed from its
// lists before anything is laid out, so that the host's thread neither builds
// nor holds any part of a scene it will not get.
TEST_F(ScenovaComponentTest, RefusesFaceSetsBeyondTheBuildBudgetBeforeBuildingThem)
{
    NVSGSceneGraph& graph = *GetSceneGraph();
    auto& builder = dynamic_cast<NVSGSceneGraphBuilder&>(*graph.GetSceneGraphBuilder());
    const size_t budget = graph.GetBuildBudget();
    graph.SetBuildBudget(size_t{1} << 20);
    std::string annotated, groups;
    // Twenty copies of 1000 triangles, some 290 KB each: three fit.
    const std::vector<uint8_t> refused =
        component.InitializeViewer(DescriptionOf(testsupport::FaceSetCopies(20, 1000)), annotated, groups);
    const size_t madeForRefused = builder.GetBytesMade();
    const std::vector<uint8_t> three =
        component.InitializeViewer(DescriptionOf(testsupport::FaceSetCopies(3, 1000)), annotated, groups);
    graph.SetBuildBudget(budget);
    const std::string tree(refused.begin(), refused.end());
    EXPECT_EQ(tree.substr(0, 8), "1290834\xA7");
    EXPECT_NE(tree.find("\xA7" "1290302\xA7"), std::string::npos);
    EXPECT_EQ(madeForRefused, 0u);   // nothing of it was built
    EXPECT_TRUE(three.empty());
    EXPECT_EQ(graph.GetSceneBytes(), builder.GetBytesMade());
    EXPECT_GT(graph.GetSceneBytes(), size_t{3} * 268000);
}

// A scene is refused for the budget as soon as the records read at the top
// of its text weigh more than the budget, without reading the rest: 70 MB of
// face sets took seconds to read before the build refused them. The text
// after the records read here nests deeper than the reader allows; read, it
// would refuse the scene for its depth (1290831).
TEST_F(ScenovaComponentTest, RefusesForTheBudgetBeforeReadingTheRestOfTheScene)
{
    std::string tooDeep;
    for (size_t i = 0; i <= VRML::kMaxSceneDepth; ++i) tooDeep += "Group { children [\n";
    tooDeep += "Shape { geometry Sphere { radius 1 } }";
    for (size_t i = 0; i <= VRML::kMaxSceneDepth; ++i) tooDeep += " ] }";
    // Some 290 KB each to build: three copies fit in 1 MB, six do not.
    const std::string three = testsupport::FaceSetCopies(3, 1000) + "\n";
    const struct {
        const char* name;
        std::string scene;
        const char* code;
    } cases[] = {
        {"FirstRecordBeyond", testsupport::FaceSetCopies(20, 1000) + "\n" + tooDeep, "1290834"},
        {"SecondRecordBeyond", three + three + tooDeep, "1290834"},
        {"WithinUntilTheDeepText", three + tooDeep, "1290831"},
    };
    NVSGSceneGraph& graph = *GetSceneGraph();
    const size_t budget = graph.GetBuildBudget();
    graph.SetBuildBudget(size_t{1} << 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string annotated, groups;
        const std::vector<uint8_t> answer = component.InitializeViewer(DescriptionOf(c.scene), annotated, groups);
        const std::string tree(answer.begin(), answer.end());
        EXPECT_EQ(tree.substr(0, tree.find('\xA7')), c.code);
    }
    // Within the budget the same records are built.
    std::string annotated, groups;
    const std::vector<uint8_t> built = component.InitializeViewer(DescriptionOf(three), annotated, groups);
    graph.SetBuildBudget(budget);
    EXPECT_TRUE(built.empty());
}

// This process's resident memory in bytes.
size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The memory of a large scene goes back to the system when a small one
// replaces it. The allocator kept it for the process: two scenes of 2,900
// spheres replaced by one of a single sphere left a gigabyte resident.
TEST_F(ScenovaComponentTest, GivesALargeScenesMemoryBackWhenItIsReplaced)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's allocator keeps freed memory";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the thread sanitizer's allocator keeps freed memory";
#endif
#endif
    std::string annotated, groups;
    const std::string small = DescriptionOf("Shape { geometry Sphere { radius 1 } }");
    ASSERT_TRUE(component.InitializeViewer(small, annotated, groups).empty());
    const size_t before = ResidentBytes();
    // 250 spheres: 45 MB of arrays, more with their nodes.
    ASSERT_TRUE(component.InitializeViewer(DescriptionOf(testsupport::SphereCopies(250)), annotated, groups).empty());
    const size_t large = GetSceneGraph()->GetSceneBytes();
    ASSERT_GT(large, size_t{40} << 20);
    ASSERT_TRUE(component.InitializeViewer(small, annotated, groups).empty());
    const size_t after = ResidentBytes();
    // Kept, the freed scene stayed resident (some 2.7 times its weight under
    // the address sanitizer, which holds freed blocks back).
    EXPECT_LT(after, before + large / 2) << "large " << large << ", resident before " << before << ", after " << after;
}

// The viewer in a shown window on an X server with OpenGL; skipped on a
// platform without it (the off-screen one).
struct ScenovaPanelTest : ScenovaComponentTest {
    void SetUp() override
    {
        QOpenGLContext probe;
        if (!probe.create()) GTEST_SKIP() << "no OpenGL on this platform (run under an X server with QT_QPA_PLATFORM=xcb)";
        host.resize(640, 480);
        component.CreateViewerWindow(&host);
        panel = host.findChild<QOpenGLWidget*>();
        ASSERT_NE(panel, nullptr);
    }
    // Shows the VRML scene with the description's elements after it (its
    // routes), framed, on a blue background of the given strength.
    void Show(const std::string& sceneAndRoutes, float blue)
    {
        host.show();
        std::string annotated, groups;
        const std::string description = "<?xml version=\"1.0\"?>\n<Visualisation>\n<Version>1.0</Version>\n"
                                        "<Scene format=\"VRML97\">#VRML V2.0 utf8\n" +
                                        sceneAndRoutes + "\n</Visualisation>\n";
        ASSERT_TRUE(component.InitializeViewer(description, annotated, groups).empty());
        component.SetBackgroundColour(0, 0, blue, 0, 0, blue);
        component.ViewAll();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    QWidget host;
    QOpenGLWidget* panel = nullptr;
};

// The panel draws into Qt's off-screen framebuffer. The scene view selected
// the back buffer there, which such a framebuffer refuses: Mesa reported
// "invalid operation" for glDrawBuffer(GL_BACK), and the drawing library
// "OpenGL error 'invalid operation' at after RenderBin::draw". The panel's
// context is made a debug context, whose log keeps every error GL raised.
TEST_F(ScenovaPanelTest, DrawsTheSceneWithoutAnOpenGLError)
{
    QSurfaceFormat format = panel->format();
    format.setOption(QSurfaceFormat::DebugContext);
    panel->setFormat(format);
    ASSERT_NO_FATAL_FAILURE(Show("Shape { appearance Appearance { material Material { diffuseColor 1 0 0 "
                                 "emissiveColor 1 0 0 } } geometry Box { size 1 1 1 } }</Scene>",
                                 1.0f));
    const QImage frame = panel->grabFramebuffer();

    panel->makeCurrent();
    QOpenGLDebugLogger logger;
    ASSERT_TRUE(logger.initialize()) << "no debug context";
    std::string errors;
    for (const QOpenGLDebugMessage& message : logger.loggedMessages()) {
        if (message.type() == QOpenGLDebugMessage::ErrorType) errors += message.message().toStdString() + "\n";
    }
    panel->doneCurrent();
    EXPECT_EQ(errors, "");
    // The red box fills the middle: the scene reached the panel's buffer.
    ASSERT_FALSE(frame.isNull());
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(middle.red(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 50) << middle.name().toStdString();
}

// The centre, in x, of the frame's green pixels (the colour of a nominal
// point); -1 for none.
double GreenCentreX(const QImage& frame)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QColor pixel = frame.pixelColor(x, y);
            if (pixel.green() > 120 && pixel.red() < 80 && pixel.blue() < 80) {
                sum += x;
                ++count;
            }
        }
    }
    return count == 0 ? -1 : sum / static_cast<double>(count);
}

// What the user sees of a moving point: the box its channel moves is drawn,
// green, where each group puts it, left of the two fixed boxes' middle and
// then right of it - also once the drawing has computed its bounds, which
// a new position must make stale for the box to be drawn at all.
TEST_F(ScenovaPanelTest, DrawsAMovedPointWhereItsChannelPutsIt)
{
    ASSERT_NO_FATAL_FAILURE(
        Show("Transform { translation -0.5 0 0 children [ Shape { geometry Box { size 0.02 0.02 0.02 } } ] }\n"
             "Transform { translation 0.5 0 0 children [ Shape { geometry Box { size 0.02 0.02 0.02 } } ] }\n"
             "DEF Point Transform { children [ Shape { geometry Box { size 0.1 0.1 0.1 } } ] }</Scene>\n"
             "<ExternRoute from=\"std[4][0](3D)\" to=\"Point.translation\" scale=\"1\"/>",
             0.5f));
    const double middle = panel->grabFramebuffer().width() / 2.0;
    for (const double metres : {-0.3, 0.3, -0.3}) {
        SCOPED_TRACE(metres);
        const std::vector<uint8_t> group = PointGroup(metres);
        ASSERT_FALSE(group.empty());
        ASSERT_TRUE(component.SendChannels(group.data(), group.size()).empty());
        const QImage frame = panel->grabFramebuffer();
        if (const char* folder = std::getenv("VORN_SCREENSHOTS")) {
            frame.save(QString::fromStdString(std::string(folder) + "/scenova point " + std::to_string(metres) + ".png"));
        }
        const double at = GreenCentreX(frame);
        ASSERT_GE(at, 0) << "the point is not drawn";
        if (metres < 0) {
            EXPECT_LT(at, middle - 50);
        } else {
            EXPECT_GT(at, middle + 50);
        }
    }
}

}  // namespace
