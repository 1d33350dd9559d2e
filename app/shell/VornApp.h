#pragma once
// The main program's application object: it starts the program as one copy
// per user, reads the command line, chooses the language, loads the
// application settings and the settings tree, starts the worker thread (which
// starts the command-processor thread) and the output-protocol thread, does
// on the GUI thread what the worker asks of the windows (companion programs,
// dialogs), keeps the settings lock and the GUI requests, and at the end stops
// every thread, saves the settings and ends the companion programs it started
// that still run.
//
// It holds no window of its own: what it needs of them goes through
// VornAppWindows, and what it posts to the main window through the GUI
// message queue, which the window side drains on the GUI thread and hands
// back to HandleMainWindowMessage.
//
//   VornApp app(windows, boundaryFactory, options);
//   if (!app.InitInstance(arguments)) return app.ExitInstance();
//   ... the GUI's event loop; the window side calls HandleMainWindowMessage ...
//   return app.ExitInstance();
//
// Every operation runs on the GUI thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_data/CompanionLauncher.h"
#include "app_data/VornAppSettings.h"
#include "app_data/VornThreadInterface.h"
#include "app_data/CDynRefConfiguration.h"
#include "app/shell/CameraJumpThread.h"
#include "app/shell/ToolbarDropDown.h"
#include "app/shell/VornAppCommandLine.h"
#include "app/shell/VornAppWindows.h"
#include "app/shell/cOxdUtilityThread.h"
#include "command/protocol/ProtocolEngine.h"
#include "command/protocol/ProtocolThreadParameters.h"
#include "core/Clock.h"
#include "link/ZDoubleConnectionConnector.h"
#include "platform/InstanceLock.h"
#include "settings/CompanionLaunchSettings.h"
#include "settings/ControllerLinkSettings.h"
#include "settings/RemoteControlSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZScriptSettings.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornGuiMessageQueue.h"
#include "worker/VornWorkerThreadBoundary.h"
#include "worker/WorkerThread.h"

class CommandSourceFactory;
class VornAppGuiBoundary;
struct VornAppSharedWithWorker;

// The files of the application, relative to the program's folder.
inline constexpr const char* kVornAppSettingsFile = "../settings/VORN_App_settings.lmx";
inline constexpr const char* kVornLanguageFile = "../settings/language.xml";
inline constexpr const char* kVornErrorMapConfigurationFile = "../settings/VORN_errormap.cfg";
// The name of the single-instance lock, as the Windows program names its mutex.
inline constexpr const char* kVornInstanceName = "VORN-088FA840-B10D-11D3-BC36-006067709674";
// What the user reads after a processor fault on the GUI thread.
inline constexpr const char* kVornFaultText = "A serious program error occurred.\n The program will be terminated.";

// The installation's controller-link settings in the options of the
// connector that finds the controller service: scan address, port and reply
// group, the two ports, and the router helper's switch, address and port.
void ApplyControllerLinkSettings(const ControllerLinkSettings& settings, ZDoubleConnectionConnector::Options& connector);

struct VornAppOptions {
    // The folder the settings, data and script folders sit beside; empty:
    // the running program's.
    std::string programFolder;
    // Where the single-instance lock lies; empty: the user's runtime folder.
    std::string instanceLockFolder;
    // How the program presents itself to the controller service; empty:
    // from the program's version information.
    std::string productName;
    std::string versionText;
    // Waits while the threads start and end (the steady clock unless a test
    // hands in its own) and their limits.
    Clock clock;
    std::chrono::milliseconds startPollPeriod{100};
    uint32_t workerEndLimitMs = 30000;
    uint32_t protocolEndLimitMs = 30000;
    uint32_t jumpThreadEndLimitMs = 30000;
    // How long the worker thread waits for its command-processor thread at
    // its end before it leaves it running.
    uint32_t commandProcessorEndLimitMs = 30000;
    // The program's end and the companion programs still running: the
    // worker's end told them to abort, and a companion may then ask its user
    // whether to keep what it calibrated. For companionNoticeMs they end
    // unseen; then the windows say that the program waits for them, for as
    // long as they run, until the user (or another end signal) asks to end
    // them now. Where nobody can be asked (no display), and where an end
    // signal ended the program (a system's shut-down does not wait for
    // good), they get companionEndLimitMs more. A companion that is to end
    // is asked first (SIGTERM) and killed when it still runs
    // companionTermGraceMs later; so is one still running when the worker
    // asks for the next companion, after companionTermGraceMs to end by
    // itself.
    uint32_t companionNoticeMs = 3000;
    uint32_t companionEndLimitMs = 10000;
    uint32_t companionTermGraceMs = 2000;
    // The worker's cycle pause and link options beyond what the settings say
    // (tests shorten them).
    VornWorkerOptions workerOptions;
    // Where the debugger lines go; empty: the tree's debug output.
    std::function<void(const std::string&)> debugOutput;
    // Called, from any thread, after a message was posted to the main
    // window: the window side schedules the queue's draining on the GUI
    // thread. Empty: the window side polls.
    std::function<void()> wakeMainWindow;
    // Called, from the camera-jump thread, after its points changed or it
    // left a question for its dialog.
    std::function<void()> cameraJumpChanged;
};

class VornApp {
public:
    static constexpr int kClassNumber = 928;

    // Makes the GUI boundary for the application (called once, in the
    // constructor, with the GUI message queue the boundary posts through).
    using GuiBoundaryMaker = std::function<std::unique_ptr<VornAppGuiBoundary>(VornGuiMessagePort*)>;
    // Makes the command sources' factory for the worker thread's start.
    using SourceFactoryMaker = std::function<std::unique_ptr<CommandSourceFactory>(VornApp&)>;

    VornApp(VornAppWindows& windows, GuiBoundaryMaker makeGuiBoundary, SourceFactoryMaker makeSourceFactory,
            VornAppOptions options = {});
    ~VornApp();
    VornApp(const VornApp&) = delete;
    VornApp& operator=(const VornApp&) = delete;

    // ---- Start-up and shut-down ----
    // The start-up sequence; false ends the program (then ExitInstance).
    // arguments: the command line without the program's name.
    bool InitInstance(const std::vector<std::string>& arguments);
    // Stops every thread, saves the settings after a completed start-up and
    // gives the single-instance lock back; the program's exit code.
    int ExitInstance();
    bool IsStartupCompleted() const { return m_startupCompleted; }
    // True when InitInstance ended because another copy runs.
    bool IsSecondInstance() const { return m_secondInstance; }

    // ---- Threads ----
    void StartThreads();
    void StartWorkerThread();
    void StartProtocolThread();
    void StartJumpThread();
    [[nodiscard]] bool EndVornWorkerThread();
    [[nodiscard]] bool EndProtocolThread();
    bool IsWorkerThreadRunning() const { return m_workerBoundary.IsWorkerThreadActive(); }
    bool IsProtocolThreadRunning() const { return m_protocolParameters.ActiveEvent.IsSignalled(); }
    // The user acted (the settings sheet's OK): the output protocol tells
    // the next failure of each kind again, without a restart.
    void RenewProtocolGates() { m_protocolParameters.RenewGates(); }
    // What the output-protocol thread runs on.
    const ProtocolThreadParameters& GetProtocolParameters() const { return m_protocolParameters; }
    // True while a thread that reads the application's objects still runs:
    // the worker thread, a command-processor thread the worker left running,
    // the output-protocol thread, the camera-jump thread or the automatic
    // reference procedure. The
    // program must then end without taking the application, its windows or
    // the toolkit down beneath that thread.
    bool IsAnyThreadLeftRunning() const;
    bool IsStartingThreads() const { return m_startingThreads.load(); }
    // The worker is at work: any reported state but not connected (0), idle
    // (1) or error (2) - a measurement (3) or any calibration (4 to 8). The
    // windows ask it before they roll the toolbar away or let a press start
    // something, and a rewritten dynamic-reference file is passed on to it.
    bool IsMeasuring();

    // ---- Requests of the worker and of the main window ----
    // Hands a message the main window took from the GUI message queue to its
    // handler (user messages 2 to 10 and 50 to 54); false for one the
    // application does not handle.
    bool HandleMainWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
    // Ends the companions still running first and says so: never two at
    // once.
    void LaunchNextApplication();
    // Tells the companion of the latest launch, which missed it, to end.
    void EndMissedApplication();
    void LaunchNextDialog();
    void CloseNextDialog();
    void SelectCamera(int index);

    // ---- Settings ----
    [[nodiscard]] bool LoadAppSettings();
    void SaveAppSettings();
    void AcquireSettings();
    void ReleaseSettings(bool keepChanges);
    void RequestCoreDump();
    void OnProbeButtonPress(int button, int longPress);
    void RefreshFromGuiSettings();
    // The toolbar buttons switched on (value not 0) and those at value 2, as
    // bit masks; the settings given or, when null, the GUI boundary's copy.
    void GetToolbarButtonMasks(VornSettings* settings, int& enabledMask, int& valueTwoMask);
    // The toolbar's drop-down lists: the configured cameras, and the parts of
    // the selected camera's dynamic-reference file. With reload, that file is
    // read again; false (content untouched) when the set-up holds no camera,
    // or when reloading and the file is missing or does not read.
    DropDownContent GetCameraDropDown();
    [[nodiscard]] bool GetDynRefDropDown(bool reload, DropDownContent& content);

    // ---- What the windows read ----
    VornGuiDocument& GetGuiDocument() { return m_guiDocument; }
    VornGuiMessageQueue& GetGuiMessageQueue() { return m_guiMessages; }
    VornAppGuiBoundary& GetGuiBoundary() { return *m_guiBoundary; }
    VornAppSettings& GetAppSettings() { return m_appSettings; }
    VornSettings& GetSettings() { return m_settings; }
    VornThreadInterface& GetThreadInterface() { return m_threadInterface; }
    // Null before start-up made it.
    CameraJumpThread* GetCameraJumpThread() { return m_jumpThread.get(); }
    const VornCommandLine& GetCommandLine() const { return m_commandLine; }
    const std::string& GetLanguage() const { return m_language; }
    // The language the user chose in the settings sheet; saved with the
    // application settings, in effect at the next start.
    void SetLanguage(const std::string& language) { m_language = language; }
    // True when the language was given on the command line: the user cannot
    // choose another.
    bool IsLanguageFromCommandLine() const { return m_languageFromCommandLine; }
    double GetScreenScaleFactor() const { return m_scaleFactor; }
    const RemoteControlSettings& GetRemoteControlSettings() const { return m_remoteSettings; }
    const ControllerLinkSettings& GetControllerLinkSettings() const { return m_linkSettings; }
    const std::string& GetProgramFolder() const { return m_programFolder; }
    // A path of the program (such as "../settings/x") made absolute.
    std::string ProgramPath(const std::string& relative) const;
    // The settings tree's file: the "-i" file or the default one.
    std::string SettingsTreePath() const;
    // Set while the new-tip dialog runs; the toolbar reads it.
    bool newTipDialogShown = false;

private:
    // Runs the body; a processor fault in it (with the GUI thread's
    // translator installed) writes the crash report, tells the user, clears
    // the start-up flag and gives false.
    [[nodiscard]] bool Guarded(const char* where, const std::function<void()>& body);
    bool StartUp(const std::vector<std::string>& arguments);
    bool LoadSettingsFiles();
    // The user-defined probe the settings file names as the one measured
    // with becomes the live choice, the active probe, and its model is read
    // from the probe folder; any other stored choice changes nothing.
    void RestoreUserProbeChoice(const std::string& settingsPath);
    void SaveSettingsFiles();
    void StartAndWaitForThreads();
    void EndEverything();
    void EndCompanions();
    // Tells the user that the companions named were ended before a launch.
    void TellEndedCompanions(const std::vector<std::string>& names);
    void Debug(const std::string& line) const;
    void Message(const char* caption, const std::string& text, VornAppWindows::Icon icon);
    void ExportErrorTexts();
    void ChooseLanguage();
    [[nodiscard]] bool WriteSettingsTree(const std::string& path);
    // Moves the unreadable settings file aside under a free backup name and
    // gives true; told says where. False (told says why) when it stays where
    // it is: a link, no regular file, no free name, a failed rename; then
    // nothing may be written over it while Vorn runs.
    bool KeepUnreadableFile(const std::string& path, std::string& told);
    void ClearInitialDynamicReference();
    // The selected camera's dynamic-reference file, or empty when its name is refused.
    std::string SelectedDynRefPath();
    void StartAutomaticReference();
    // Asks the procedure to end and waits up to limitMs (kOxdWaitInfinite:
    // without limit) while the GUI thread's events go on: the procedure
    // closes its windows there on its way out.
    void StopAutomaticReference(uint32_t limitMs);
    void TakeOverJumpFile();
    bool WaitFor(const std::function<bool()>& done, uint32_t limitMs, std::chrono::milliseconds period);
    void SetStartingThreads(bool starting);
    // The output-protocol thread's wait while the threads start (at most limitMs).
    void WaitWhileStartingThreads(uint32_t limitMs);

    VornAppWindows& m_windows;
    VornAppOptions m_options;
    std::string m_programFolder;

    // What a worker thread reads of the application (the boundaries, the
    // GUI message queue and document, the application settings), shared
    // with the thread: one left running past the application's end keeps
    // it. The references below point into it.
    std::shared_ptr<VornAppSharedWithWorker> m_shared;
    VornThreadInterface& m_threadInterface;
    VornSettings m_settings;
    VornAppSettings& m_appSettings;
    CDynRefConfiguration m_dropDownDynRef;   // the dynamic-reference file the toolbar lists
    RemoteControlSettings m_remoteSettings;
    ControllerLinkSettings m_linkSettings;
    CompanionLaunchSettings m_companionSettings;
    VornCommandLine m_commandLine;
    std::string m_language;
    bool m_languageFromCommandLine = false;
    ProtocolThreadParameters m_protocolParameters;
    ZScriptSettings m_scriptSnapshot;
    double m_scaleFactor = 1.0;

    VornGuiMessageQueue& m_guiMessages;
    VornGuiDocument& m_guiDocument;
    VornWorkerThreadBoundary& m_workerBoundary;
    std::unique_ptr<VornAppGuiBoundary>& m_guiBoundary;
    SourceFactoryMaker m_makeSourceFactory;

    InstanceLock m_instanceLock;
    CompanionProcesses m_companions;   // Ostrel and Dovan as the worker asked for them
    bool m_secondInstance = false;
    bool m_startupCompleted = false;
    // The settings file did not read and could not be moved aside: it is
    // left as it is, and the settings are never saved into it.
    bool m_settingsFileLeftAlone = false;
    std::atomic<bool> m_startingThreads{false};   // read by the output-protocol thread
    std::mutex m_startingSection;                  // with the signal: the protocol thread waits for the start's end
    std::condition_variable m_startingChanged;
    bool m_ledProgressOpen = false;
    bool m_ledProgressFinished = false;
    int m_lastToolbarMask = 0;

    // The worker thread; it holds its parameters, which hold its source
    // factory and a share of m_shared. A thread that did not end in time is
    // never followed by a second one, and is left to end on its own when the
    // application goes.
    std::unique_ptr<WorkerThreadRunner> m_workerThread;
    // What the last worker thread's parameters keep alive; it lives on while
    // that thread, or a command-processor thread it left running, holds it.
    // No worker thread starts while it does: a second command processor
    // would serve the same GUI boundary and ports beside the left one.
    std::weak_ptr<void> m_workerHold;
    std::unique_ptr<ProtocolThreadRunner> m_protocolThread;
    std::unique_ptr<CameraJumpThread> m_jumpThread;
    // Last, so that it ends before the boundary it reads goes.
    cOxdUtilityThread m_oxdThread;
};
