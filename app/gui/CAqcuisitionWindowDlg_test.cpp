// The acquisition window's 3D view as the user sees it: the example
// installation's automatic reference procedure (COxdUtility with its proxy
// and the window's port) configures the window with the real viewer control,
// and the bar rests where the installation's simulated operator puts it.
// Drawn on an X server with OpenGL (CTest app_gui_on_x11); skipped elsewhere.

#include "app/gui/CAqcuisitionWindowDlg.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gui/AcquisitionWindowQtPort.h"
#include "app/gui/testsupport/ProcedureRun.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/ChannelDataQueue.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/cAcquisitionWindowProxy.h"
#include "app/shell/testsupport/OxdProcedureBench.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "platform/ScenovaDispatch.h"
#include "sim/ControllerServiceScenario.h"
#include "sim/installation/ExampleInstallation.h"

namespace {

// The example installation in a temporary folder, its component table naming
// the viewer control this build made.
struct StagedInstallation {
    StagedInstallation()
    {
        RegisterAppShellLibrary();
        std::string why;
        EXPECT_TRUE(vornsim::WriteExampleInstallation(root.Path(), {}, why)) << why;
        WriteWholeFile(root / "settings/ComponentTable.txt",
                       std::string(kScenovaClassId) + " " + VORN_SCENOVA_LIBRARY + "\n");
        VornAppSettings application;
        ZArchiveXML archive(root / "settings/VORN_App_settings.lmx", 0, true, "");
        EXPECT_TRUE(archive.Open(true) == 0 && application.ReadObject(archive) == 0);
        locations = application.GetFileLocations();
        EXPECT_EQ(owner.settings.LoadSettingsFile(root / "settings/VORN_settings.xml"), 0);
        std::string error;
        EXPECT_TRUE(vornsim::ControllerServiceScenario::Parse(vornsim::ExampleScenarioText(), scenario, error))
            << error;
    }

    COxdUtility::Options ProcedureOptions(AcquisitionWindowPort& port)
    {
        return OxdProcedureOptions(owner, port, messages, locations, root.Path(), root / "settings/Dovan_settings.xml");
    }

    // The measurement of the bar at rest on its stop: its pose and its LEDs
    // where the simulated controller puts them (mm, camera coordinates).
    ZAutoDovanData BarAtStop(size_t stop) const
    {
        const vornsim::ControllerServiceStop& at = scenario.barPath.stops.at(stop);
        const vornsim::ControllerServicePose pose = scenario.BarPoseAt(at.end - 1);
        const double cosine = std::cos(pose.angle), sine = std::sin(pose.angle);
        ZAutoDovanData data;
        for (size_t led = 0; led < 6; ++led) {
            double x = 0, y = 0, z = 0;
            scenario.BarLedAt(pose, cosine, sine, led, x, y, z);
            data.m_ledValues[led].SetValue(Vector(x, y, z, 1.0));
            data.m_ledValues[led].SetStatus(0);
        }
        // The turn about one axis of the world, then the place.
        Frame frame;
        const int first = (pose.axis + 1) % 3, second = (pose.axis + 2) % 3;
        frame(first, first) = cosine;
        frame(first, second) = -sine;
        frame(second, first) = sine;
        frame(second, second) = cosine;
        frame(0, 3) = pose.x;
        frame(1, 3) = pose.y;
        frame(2, 3) = pose.z;
        data.m_barValue.SetValue(frame);
        data.m_barValue.SetStatus(0);
        return data;
    }

    TempFolder root;
    VornAppFileLocations locations;
    FakeOxdOwner owner;
    ChannelDataQueue queue;
    OxdThreadMessageQueue messages;
    vornsim::ControllerServiceScenario scenario;
};

// The view's pixels that the bar alone changes: the view with the bar at its
// place against the same view with the bar unseen (a status beyond the
// viewer's threshold hides it and its LEDs). Empty when the bar is not drawn.
QRect BarPixels(CAqcuisitionWindowDlg& window, QOpenGLWidget& view, const ZAutoDovanData& bar)
{
    ZAutoDovanData unseen = bar;
    unseen.m_barValue.SetStatus(255);
    for (ZValue3D& led : unseen.m_ledValues) led.SetStatus(255);
    window.UpdateDisplay(unseen);
    const QImage without = view.grabFramebuffer();
    window.UpdateDisplay(bar);
    const QImage with = view.grabFramebuffer();
    if (const char* folder = std::getenv("VORN_SCREENSHOTS")) {
        with.save(QString(folder) + "/acquisition view " + QString::number(view.width()) + " " +
                  QString::number(window.ViewpointIndex()) + " " + QString::number(bar.m_barValue.GetValue()(2, 3)) +
                  ".png");
    }
    QRect changed;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

// The bar is drawn inside the view, whole, at each of the three places where
// the operator rests it, from both viewpoints, at the window's first size and
// enlarged. The view showed the camera and its volume and never the bar: the
// window sent the six LEDs as points on channels that the scene routes as
// poses, and the viewer stopped reading the group there, before the bar; and
// the example put the bar and its targets behind the camera (+z), where
// neither viewpoint looks, its measuring volume in front (-z).
TEST(CAqcuisitionWindowDlg, ShowsTheExampleBarInsideTheView)
{
    TestApplication();
    QOpenGLContext probe;
    if (!probe.create()) GTEST_SKIP() << "no OpenGL on this platform (run under an X server with QT_QPA_PLATFORM=xcb)";
    StagedInstallation installation;
    AcquisitionWindowQtPort port(installation.root / "settings/ComponentTable.txt", installation.root / "bin", 1.0);
    std::atomic<COxdUtility*> shown{nullptr};
    ProcedureRun run([&](ProcedureRun& procedure) {
        COxdUtility utility(installation.ProcedureOptions(port));
        int action = 0;
        EXPECT_EQ(utility.Init(&action), 0);
        shown = &utility;
        procedure.Reach(1);
    });
    run.ServeUntil(1);
    auto* window = dynamic_cast<CAqcuisitionWindowDlg*>(shown.load()->GetProxy()->GetWindowThread().GetWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->HasViewer());
    auto* view = window->findChild<QOpenGLWidget*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The user's buttons work from the acquisition's start on.
    window->EnableWindowInput(true);

    ASSERT_EQ(installation.scenario.barPath.stops.size(), 3u);
    for (const bool enlarged : {false, true}) {
        if (enlarged) {
            window->resize(1200, 950);
            QCoreApplication::processEvents();
        }
        const QRect inside = view->rect().adjusted(1, 1, -1, -1);
        for (int viewpoint = 0; viewpoint < 2; ++viewpoint) {
            ASSERT_EQ(window->ViewpointIndex(), viewpoint);
            for (size_t stop = 0; stop < 3; ++stop) {
                SCOPED_TRACE(std::string(enlarged ? "enlarged" : "default size") + ", viewpoint " +
                             std::to_string(viewpoint) + ", stop " + std::to_string(stop));
                const QRect bar = BarPixels(*window, *view, installation.BarAtStop(stop));
                // A metre of bar a few metres away spans some 30 pixels of the
                // smallest view.
                EXPECT_GE(std::max(bar.width(), bar.height()), 20) << "the bar is not drawn";
                if (!bar.isEmpty()) {
                    EXPECT_TRUE(inside.contains(bar)) << "the bar is cut off at the view's edge";
                }
            }
            window->ViewpointButton()->click();
        }
    }
    run.Continue();
    run.ServeUntil(ProcedureRun::kDone);
}

}  // namespace
