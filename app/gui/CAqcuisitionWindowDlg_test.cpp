// The acquisition window's 3D view as the user sees it: the example
// installation's automatic reference procedure (COxdUtility with its proxy
// and the window's port) configures the window with the real viewer control,
// and the bar rests where the installation's simulated operator puts it.
// Drawn on an X server with OpenGL (CTest app_gui_on_x11); skipped elsewhere.

#include "app/gui/CAqcuisitionWindowDlg.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "app/gui/AcquisitionWindowQtPort.h"
#include "app/gui/testsupport/ProcedureRun.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/gui/testsupport/walk/BarInView.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/cAcquisitionWindowProxy.h"
#include "app/shell/testsupport/OxdProcedureBench.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "platform/ScenovaDispatch.h"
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
    }

    COxdUtility::Options ProcedureOptions(AcquisitionWindowPort& port)
    {
        return OxdProcedureOptions(owner, port, messages, locations, root.Path(), root / "settings/Dovan_settings.xml");
    }

    TempFolder root;
    VornAppFileLocations locations;
    FakeOxdOwner owner;
    OxdThreadMessageQueue messages;
};

// The bar is drawn inside the view, whole, at each of the three places where
// the operator rests it, from both viewpoints, at the window's first size and
// enlarged, and with the camera turned. The view showed the camera and its volume and never the bar: the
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

    for (const bool enlarged : {false, true}) {
        if (enlarged) {
            window->resize(1200, 950);
            QCoreApplication::processEvents();
        }
        for (int viewpoint = 0; viewpoint < 2; ++viewpoint) {
            ASSERT_EQ(window->ViewpointIndex(), viewpoint);
            EXPECT_EQ(ExpectBarInView(*window), "");
            ClickButton(*window->ViewpointButton());
        }
    }
    // Turned by a quarter about the camera's axis, the bar stays in sight.
    ClickButton(*window->RotateButton());
    ASSERT_EQ(window->OrientationIndex(), 1);
    EXPECT_EQ(ExpectBarInView(*window), "");
    run.Continue();
    run.ServeUntil(ProcedureRun::kDone);
}

}  // namespace
