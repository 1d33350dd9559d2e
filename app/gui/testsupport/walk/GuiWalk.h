#pragma once
// The walk of the first run, step by step: the driver that Vorn runs beside
// its windows (VornGuiWalkMain.cpp starts it once the program's threads
// run). Each step is a function that does what the user does and returns
// why it failed, empty when it passed; Run reports each as it goes.
//
// The steps live by area, each area in a file of its own:
//   GuiWalk.cpp                  the order of the steps, and what every step
//                                uses: waits, clicks on the band, states,
//                                boxes, pictures, the asks of the outside
//   MeasuringSteps.cpp           measuring, the cameras' drop-down, image
//                                mode, the dynamic reference
//   CalibrationSteps.cpp         the calibration buttons and their companion
//                                programs, Ostrel's box, a failed start
//   PeerSteps.cpp                the controller stopped and started again
//   SettingsSteps.cpp            the settings sheet
//   ReferenceProcedureSteps.cpp  the automatic reference procedure
//   DovanSteps.cpp               Dovan's camera check
//   CameraJumpSteps.cpp          the camera jump
//   EndSteps.cpp                 Ctrl+Alt+Enter, the end of both runs
//
// Lives and is called on the GUI thread; borrows the program's objects,
// which outlive it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QDialogButtonBox>

class CAqcuisitionWindowDlg;
class QWidget;
class VornApp;
class VornQtWindows;
class VornSettingsSheet;
class VornToolbarWindow;

namespace vornwalk {

namespace fs = std::filesystem;

class WalkReport;
class XTopWindows;

// Reported worker states.
inline constexpr int kStateNotConnected = 0;
inline constexpr int kStateIdle = 1;
inline constexpr int kStateError = 2;
inline constexpr int kStateMeasuring = 3;
inline constexpr int kStateCalibratingFirst = 4;   // the camera's, the probe's, the jump's, the LEDs'
inline constexpr int kStateCalibratingProbe = 6;

class GuiWalk {
public:
    GuiWalk(VornApp& app, VornQtWindows& windows, WalkReport& report);

    // The steps in their order, each reported as it passes or fails; then
    // the line that asks the outside for the end.
    void Run();
    // The steps' names in the order Run takes them, as the report gives them.
    static std::vector<std::string> StepNames();

private:
    struct NamedStep {
        const char* name;
        std::function<std::string(GuiWalk&)> body;
    };
    // Where the controller is, as the walk asked the outside for it.
    enum class Controller { Example, Stopped, CameraCheck };
    static const std::vector<NamedStep>& Steps();

    // ---- GuiWalk.cpp: what every step uses
    int State();
    // Runs the step, or says why it is skipped; after a failure puts Vorn
    // back as the user leaves it (Recover).
    void Step(const std::string& name, const std::function<std::string()>& body);
    // After a failed step: closes what the step left open (boxes, dialogs,
    // the settings sheet, the procedure's windows, the companions), brings
    // the example's controller back, stops a measurement and puts back the
    // camera, image mode and the dynamic reference. Empty once Vorn is idle
    // as before the step, else why it is not.
    std::string Recover(const std::set<QWidget*>& shownBefore, int stateAtFailure);
    std::string CloseWindowsOpenedSince(const std::set<QWidget*>& shownBefore);
    std::string CloseCompanion(const std::string& windowName);
    std::set<QWidget*> ShownWindows() const;
    void Skip(const std::string& name, const std::string& why);
    void Fail(const std::string& name, const std::string& why);
    void Note(const std::string& text);
    bool WaitFor(const std::function<bool()>& done);
    // As WaitFor, but the deadline counts from the last change of what
    // progress() shows: a long acquisition on a loaded machine is given the
    // time it needs while it moves on, and one that stalls still fails.
    bool WaitWhileProgressing(const std::function<bool()>& done, const std::function<std::string()>& progress);
    // The user clicks the button once it is enabled and, with shows given,
    // once it shows what the click is for. The look and the click come in
    // one turn of the event loop: the click does what the button shows.
    std::string ClickToolbar(int commandId, const std::function<bool()>& shows = {},
                             const std::string& notShown = {});
    std::string BandUp();
    std::string WaitForState(int state);
    void Screenshot(QWidget& widget, const std::string& name);
    void ScreenScreenshot(const std::string& name);
    std::string ClickStart();
    std::string ClickStop();
    std::string StopMeasuring();
    std::string VornBox(std::string why);
    std::string CloseErrorBox();
    std::string IdleOrMeasuring(const std::string& when);
    // With AutoStart on, the installation starts measuring by itself once
    // the probe's model is stored, and again after every calibration begun
    // while idle (a calibration begun while measuring goes on measuring):
    // the band shows that measurement, which the user then stops. Without
    // AutoStart nothing comes and nothing is awaited.
    std::string StopMeasuringThatFollows(const std::string& after);
    bool AutoStart();
    std::string AskOutside(const std::string& what);

    // ---- MeasuringSteps.cpp
    std::string Connects();
    std::string MeasuresAndStops();
    std::string SelectedCamera();
    std::string PickCamera(int row, const std::string& shot);
    std::string PickEntry(int commandId, const std::string& what, int row, const std::string& shot);
    std::string SecondCamera();
    bool ImageModeActive();
    std::string ImageMode();
    std::string DynRefPath();
    std::string LedInitialisation();

    // ---- CalibrationSteps.cpp
    std::string Companion(int commandId, const std::string& windowName, const std::string& shot);
    std::string OstrelBox();
    std::string OstrelBoxWithBar(const fs::path& probe, const fs::path& kept);
    std::string CloseOstrel(const std::string& why);
    std::string FailureThenMeasurement();

    // ---- PeerSteps.cpp
    std::string ControllerLostWhileMeasuring(const std::string& shot);
    std::string ControllerRestartedUnderItsBox();
    std::string ControllerRestartedAfterItsBox();
    std::string SwitchController(const char* start);

    // ---- SettingsSteps.cpp
    // Opens the sheet with its button; act does what the user does on it
    // inside the sheet's own loop and returns why it failed. The sheet is
    // then closed with closeWith, or with Cancel after a failure.
    std::string UseSettingsSheet(QDialogButtonBox::StandardButton closeWith,
                                 const std::function<std::string(VornSettingsSheet&)>& act);
    std::string SettingsSheet();
    std::string SettingsOkKeepsEveryFile(bool measuring);
    std::string ImageModeAfterSettingsOk();
    std::string ChooseBar(bool ledBar);

    // ---- ReferenceProcedureSteps.cpp
    std::string AutomaticReference();
    std::string AcquisitionView(CAqcuisitionWindowDlg& acquisition);

    // ---- DovanSteps.cpp
    std::string DovanVerification();
    std::string DovanVerificationWithPlan(const fs::path& plan);

    // ---- CameraJumpSteps.cpp
    std::string CameraJumpSteps();
    std::string PressUntil(const std::function<int()>& reached, int target);

    // ---- EndSteps.cpp
    std::string CoreDump();
    std::string ReadyForTheEnd();

    VornApp& m_app;
    VornQtWindows& m_windows;
    WalkReport& m_report;
    fs::path m_root;
    VornToolbarWindow* m_toolbar = nullptr;
    int m_asked = 0;
    Controller m_controller = Controller::Example;
    // Why every later step is skipped: Vorn could not be put back after a
    // failure, or the walk's time is up; empty while the steps go on.
    std::string m_skipAll;
    bool m_connected = false;
    std::chrono::steady_clock::duration m_failureTime{};
};

// The second run: a box of the start-up, reported as soon as it shows
// (EndSteps.cpp).
void WatchForStartupBox(WalkReport& report);

}  // namespace vornwalk
