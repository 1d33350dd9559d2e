// The user's walk through Vorn (CTest vorn_gui_walk): under a real X server
// (xvfb-run, the xcb platform) an installation is laid out in a temporary
// folder against the simulated controller, and Vorn is started from it and
// used as a user uses it: synthetic clicks and keys on its real windows, made
// by Qt's test library inside the program (this program runs the very same
// Vorn with a driver beside it). The walk checks what the user sees - the
// worker's state, the boxes, the companion programs' windows - and the
// programs' ends.
//
//   vorn-gui-walk            the walk; 0 when every step passed
//
// Two runs of the program:
//   1. the settings sheet closed with OK without a change (every file of
//      the settings folder keeps its bytes, Vorn stays idle); start and
//      stop a measurement; the second camera picked in the start
//      button's drop-down, a measurement with it, the first picked again;
//      image mode switched on (it measures) and stopped, again after an OK
//      on the settings sheet's Image Mode page (which shows its LEDs); the dynamic
//      reference switched on, LED initialisation to its points, the second
//      part picked in its drop-down, switched off; each calibration button to its
//      companion program (Ostrel, Dovan) and back; Ostrel showing a box
//      inside its probe button's action during a calibration ("The probe was
//      not saved": its bar set to the origin calibration and Save, the
//      probe's file a folder meanwhile), open over three of Vorn's life
//      ticks, then the box and Ostrel closed: Vorn idle without an error box;
//      a failing action (the companion program missing), its error box
//      closed, then a measurement that works; the controller stopped while
//      Vorn measures and started again while the box of the lost link is
//      open, the box closed, then a measurement that works; the same with the
//      box closed while the controller is down; the settings sheet opened and
//      closed; Ctrl+Alt+Enter and the log dump; the LED bar chosen on the
//      settings sheet's Dovan page, the automatic reference procedure from the
//      reference button through its acquisition window (the bar's scene) to
//      its results, their report saved and OK (the camera's calibration file
//      written again); the controller started with the installation's
//      camera-check scenario, Dovan's camera check from the reference button
//      to OK in Dovan's window (positions Z and D1 accepted with Next), Vorn
//      keeping Dovan's results, the example's controller started again;
//      the camera jump: three points measured with the probe's button, NEW
//      JUMP, the three measured again, OK (the jump file written);
//      then, with Ostrel running and
//      the Ctrl+Alt+Enter question open, SIGTERM: Vorn ends with 0 and so does
//      every companion.
//   2. a start-up box (the settings file named by -i does not exist) open
//      when SIGTERM comes: Vorn ends with 0.
// The installation's Dovan is the walk's: the same program with a driver
// that presses Next and OK in its window when the walk leaves it a plan
// (testsupport/walk/DovanWalkMain.cpp).
// The controller runs in this program, outside Vorn: the walk inside asks
// for each press of the probe's button, and for the controller's stop and
// start, with a line of its report, and waits for the answer.
//
// The files of the walk:
//   VornGuiWalkMain.cpp   this: which side runs, and the inside's start
//   WalkHarness.h         the outside: the installation, the controller, the runs
//   WalkReport.h          the report between the two sides, line by line
//   XTopWindows.h         the X server's top-level windows (the companions')
//   GuiWalk.h             the inside's steps, one file per area (listed there)
//   DovanWalkMain.cpp     the walk's Dovan
// With VORN_SCREENSHOTS naming a folder, each window of the walk is kept
// there as a picture. Deadlines are generous (a loaded two-core machine);
// nothing is timed: each step waits for what the user sees, also for the
// measurement the installation starts by itself (AutoStart), whenever it
// comes. After a failed step the walk puts Vorn back as the user leaves it,
// so that each later step reports its own fault; when it cannot, the later
// steps are skipped. VORN_GUI_WALK_LATE_PROBE_SECONDS (WalkHarness.h) has
// the probe come late, the walk's check of its own waits.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>

#include <QApplication>
#include <QTimer>

#include "app/gui/VornProgram.h"
#include "app/gui/testsupport/walk/GuiWalk.h"
#include "app/gui/testsupport/walk/WalkHarness.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/shell/VornApp.h"

namespace vornwalk {
namespace {

// The acquisition window's viewer control draws with GL: the GL vendor
// library and its DRI driver (swrast_dri.so under Xvfb) are unloaded again
// when the window's GL goes, and the leak checker then finds their caches
// with no module left to name in a suppression. Loaded here first and never
// unloaded, they stay to the end, where the vendor library's are suppressed
// (testsupport/LeakSuppressions.cpp).
void KeepGlDriversLoaded()
{
    for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        static_cast<void>(::dlopen(library, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE));
    }
}

int RunInside(int argc, char** argv, const std::string& walk, const std::string& reportPath)
{
    KeepGlDriversLoaded();
    static WalkReport report(reportPath);
    VornProgramHooks hooks;
    if (walk == "startup-box") hooks.afterApplication = [] { WatchForStartupBox(report); };
    static std::unique_ptr<GuiWalk> driver;
    if (walk == "walk") {
        hooks.beforeEventLoop = [](VornApp& app, VornQtWindows& windows) {
            driver = std::make_unique<GuiWalk>(app, windows, report);
            // The threads start inside a loop of their own, which runs the
            // program's events meanwhile; the user's walk begins once that
            // loop is left, as the user's first click comes after it.
            auto* ready = new QTimer(qApp);
            QObject::connect(ready, &QTimer::timeout, [ready, &app] {
                if (app.IsStartingThreads() || !app.IsWorkerThreadRunning()) return;
                ready->stop();
                QTimer::singleShot(0, [] { driver->Run(); });
            });
            ready->start(100);
        };
    }
    return RunVornProgram(argc, argv, hooks);
}

}  // namespace
}  // namespace vornwalk

int main(int argc, char** argv)
{
    const char* inside = std::getenv(vornwalk::kWalkVariable);
    const char* report = std::getenv(vornwalk::kReportVariable);
    if (inside != nullptr && report != nullptr) return vornwalk::RunInside(argc, argv, inside, report);

    vornwalk::WalkHarness walk;
    if (!walk.SetUp()) return 1;
    walk.Run("walk", {"-nosplash"}, vornwalk::GuiWalk::StepNames());
    walk.Run("startup-box", {"-nosplash", "-i", (walk.Root() / "settings/missing.xml").string()}, {});
    std::printf(walk.Failures() == 0 ? "the walk passed\n" : "the walk failed\n");
    return walk.Failures() == 0 ? 0 : 1;
}
