#include "viewer_control/gui/ScenovaComponent.h"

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
#include "viewer_control/gui/ViewerGuiRegistration.h"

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

// The panel draws into Qt's off-screen framebuffer. The scene view selected
// the back buffer there, which such a framebuffer refuses: Mesa reported
// "invalid operation" for glDrawBuffer(GL_BACK), and the drawing library
// "OpenGL error 'invalid operation' at after RenderBin::draw". The panel's
// context is made a debug context, whose log keeps every error GL raised.
TEST_F(ScenovaComponentTest, DrawsTheSceneWithoutAnOpenGLError)
{
    QOpenGLContext probe;
    if (!probe.create()) GTEST_SKIP() << "no OpenGL on this platform (run under an X server with QT_QPA_PLATFORM=xcb)";
    QWidget host;
    host.resize(640, 480);
    component.CreateViewerWindow(&host);
    auto* panel = host.findChild<QOpenGLWidget*>();
    ASSERT_NE(panel, nullptr);
    QSurfaceFormat format = panel->format();
    format.setOption(QSurfaceFormat::DebugContext);
    panel->setFormat(format);
    host.show();
    std::string annotated, groups;
    const std::string description =
        "<?xml version=\"1.0\"?>\n<Visualisation>\n<Version>1.0</Version>\n<Scene format=\"VRML97\">"
        "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 1 0 0 "
        "emissiveColor 1 0 0 } } geometry Box { size 1 1 1 } }</Scene>\n</Visualisation>\n";
    ASSERT_TRUE(component.InitializeViewer(description, annotated, groups).empty());
    component.SetBackgroundColour(0, 0, 1, 0, 0, 1);
    component.ViewAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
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

}  // namespace
