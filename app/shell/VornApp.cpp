#include "app/shell/VornApp.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app_data/CDynRefConfiguration.h"
#include "app_data/CameraJump.h"
#include "app_data/CompanionLauncher.h"
#include "app/shell/LanguageSettings.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "archive/ZArchiveXML.h"
#include "command/CommandProcessorThread.h"
#include "core/AtomicFileWriter.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZCrashHandler.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZFileHandler.h"
#include "core/ZLogger.h"
#include "settings/CToolbarConfig.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZFileLocations.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSelection.h"

namespace {

constexpr uint32_t kUser = kVornGuiUserMessageBase;

// The texts of the boxes, as string table entries 1010 and 1047 to 1051,
// 1085, 1520, 1521 and 1007 read.
std::string WithPath(const char* format, const std::string& path)
{
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text = text.substr(0, at) + path + text.substr(at + 2);
    return text;
}

constexpr const char* kAppSettingsMissing =
    "The Vorn applications settings file %s \ndoes not exist.\n\nReinstall Vorn.";
constexpr const char* kSettingsMissing =
    "The Vorn settings file %s \ndoes not exist. A default settings file will be created.";
constexpr const char* kDefaultSettingsNotWritten = "Failed to write default Vorn settings \nin file %s.";
constexpr const char* kSettingsNotRead = "Failed to read Vorn settings \nin file %s.\nDefault settings will be used.";
constexpr const char* kLanguageNotWritten = "Failed to write language settings \nin file %s.";
constexpr const char* kFileNotWritten = "Failed to write file %s.";
constexpr const char* kInvalidFileType = "Invalid fileType specified";
constexpr const char* kLanguageMissing =
    "The selected language '%s' is not available. Vorn will use the default language instead.";
constexpr const char* kLanguageNotConfigured =
    "Failed to configure Vorn for the selected language '%s'. Some messages will be in the default language "
    "instead.";
// Ours: the lock that keeps a second copy from starting could not be made.
constexpr const char* kInstanceLockNotMade =
    "Vorn cannot start: it cannot make the lock that keeps a second copy from running\nin the folder %s";
// Ours: why the lock's folder is refused (another user could take the lock first).
constexpr const char* kInstanceLockFolderShared =
    "the folder is not this user's own, or others may write into it (it must be writable by its owner alone)";
// Ours: what a Vorn that ends leaves in its lock, and what a second Vorn
// started meanwhile says.
constexpr const char* kEndingNote = "ending";
constexpr const char* kStillEnding =
    "Vorn is still ending: it may be waiting for Ostrel or Dovan to end.\nStart Vorn again once it has ended.";
// Ours: a reconnection refused while the last connection's command processor,
// held by a command source that does not end, still runs.
constexpr const char* kCommandProcessorStillRuns =
    "Vorn cannot connect again yet: the command processor of the last connection has not ended (one of its "
    "command sources does not answer). Try again later, or end Vorn and start it again.";
// Ours: how many unreadable settings files are kept beside the settings file.
constexpr int kKeptSettingsFiles = 9;
constexpr const char* kPoorDynamicReference =
    "The shape of the current Dynamic Reference is not optimal.\nContinue anyway?";

bool IsEnglish(const std::string& language)
{
    if (language.size() != 7) return false;
    static constexpr char kEnglish[] = "english";
    for (size_t i = 0; i < language.size(); ++i) {
        const char c = language[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kEnglish[i]) return false;
    }
    return true;
}

// The toolbar buttons and their bits; no button has the bit 64.
struct ToolbarBit {
    int32_t (CToolbarConfig::*get)(int*) const;
    int bit;
};
constexpr ToolbarBit kToolbarBits[] = {
    {&CToolbarConfig::GetEnableStart, 1},       {&CToolbarConfig::GetEnableOstrel, 2},
    {&CToolbarConfig::GetEnableDovan, 4},       {&CToolbarConfig::GetEnableInitMarkers, 8},
    {&CToolbarConfig::GetEnableJump, 16},       {&CToolbarConfig::GetEnablePreTouch, 32},
    {&CToolbarConfig::GetEnableDynRef, 128},    {&CToolbarConfig::GetEnableWorkPiece, 256},
    {&CToolbarConfig::GetEnableImageMode, 512}, {&CToolbarConfig::GetEnableAssistant, 1024},
    {&CToolbarConfig::GetEnableExit, 2048},
};

}  // namespace

void ApplyControllerLinkSettings(const ControllerLinkSettings& settings, ZDoubleConnectionConnector::Options& connector)
{
    connector.scanAddress = settings.scanAddress;
    connector.scanPort = settings.scanPort;
    connector.replyGroup = settings.replyGroup;
    connector.primaryPort = settings.commandPort;
    connector.secondaryPort = settings.dataPort;
    // The settings decide the router helper, so an installation can switch
    // it off.
    connector.routerHelperEnabled = settings.routerHelperEnabled;
    connector.routerHelperAddress = settings.routerHelperAddress;
    connector.routerHelperPort = settings.routerHelperPort;
}

struct VornAppSharedWithWorker {
    explicit VornAppSharedWithWorker(std::function<void()> wakeMainWindow)
        : guiMessages(std::move(wakeMainWindow)), guiDocument(&guiMessages), workerBoundary(&guiDocument, &threadInterface)
    {
    }
    VornThreadInterface threadInterface;
    VornAppSettings appSettings;
    VornGuiMessageQueue guiMessages;
    VornGuiDocument guiDocument;
    VornWorkerThreadBoundary workerBoundary;
    std::unique_ptr<VornAppGuiBoundary> guiBoundary;
};

namespace {

// What one worker thread's parameters point into: the application's shared
// part and the thread's own source factory.
struct VornAppWorkerHold {
    std::shared_ptr<VornAppSharedWithWorker> application;
    std::unique_ptr<CommandSourceFactory> sourceFactory;
};

}  // namespace

VornApp::VornApp(VornAppWindows& windows, GuiBoundaryMaker makeGuiBoundary, SourceFactoryMaker makeSourceFactory,
                 VornAppOptions options)
    : m_windows(windows),
      m_options(std::move(options)),
      m_shared(std::make_shared<VornAppSharedWithWorker>(m_options.wakeMainWindow)),
      m_threadInterface(m_shared->threadInterface),
      m_appSettings(m_shared->appSettings),
      m_guiMessages(m_shared->guiMessages),
      m_guiDocument(m_shared->guiDocument),
      m_workerBoundary(m_shared->workerBoundary),
      m_guiBoundary(m_shared->guiBoundary),
      m_makeSourceFactory(std::move(makeSourceFactory))
{
    m_programFolder = m_options.programFolder;
    if (m_programFolder.empty()) BestEffort(GetDirectoryPart(ReadProgramPath(), m_programFolder));
    m_guiBoundary = makeGuiBoundary(&m_guiMessages);
}

VornApp::~VornApp()
{
    StopAutomaticReference(kOxdWaitInfinite);
    // A worker thread that did not end in time owns its share of what it
    // reads: it is left to end on its own, and frees that share then.
    if (m_workerThread) ZThread::Leave(std::move(m_workerThread));
}

void VornApp::Debug(const std::string& line) const
{
    if (m_options.debugOutput) {
        m_options.debugOutput(line);
    } else {
        DebugLine(line);
    }
}

bool VornApp::Guarded(const char* where, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const CSEHException& fault) {
        // A processor fault: reported, and from now on nothing is saved, so
        // that a damaged state never reaches a settings file.
        m_startupCompleted = false;
        Debug(std::string("CSEHException - VornApp::") + where + "\n");
        BestEffort(WriteCrashReport(fault.GetPointers()));
        Message("Vorn", kVornFaultText, VornAppWindows::Icon::kError);
        return false;
    }
}

void VornApp::Message(const char* caption, const std::string& text, VornAppWindows::Icon icon)
{
    m_windows.ShowMessage(caption, text, icon);
}

std::string VornApp::ProgramPath(const std::string& relative) const
{
    return MakeAbsolutePath(relative, m_programFolder);
}

std::string VornApp::SettingsTreePath() const
{
    return m_commandLine.settingsFile.empty() ? ProgramPath(kVornSettingsFile)
                                              : MakeAbsolutePath(m_commandLine.settingsFile, m_programFolder);
}

bool VornApp::WaitFor(const std::function<bool()>& done, uint32_t limitMs, std::chrono::milliseconds period)
{
    const auto start = m_options.clock.Now();
    while (!done()) {
        if (m_options.clock.Now() - start > std::chrono::milliseconds(limitMs)) return done();
        m_options.clock.SleepMs(static_cast<uint32_t>(period.count()));
    }
    return true;
}

void VornApp::SetStartingThreads(bool starting)
{
    {
        std::lock_guard<std::mutex> lock(m_startingSection);
        m_startingThreads = starting;
    }
    m_startingChanged.notify_all();
}

void VornApp::WaitWhileStartingThreads(uint32_t limitMs)
{
    if (!m_options.clock.IsSteady()) {
        if (m_startingThreads.load()) m_options.clock.SleepMs(limitMs);
        return;
    }
    std::unique_lock<std::mutex> lock(m_startingSection);
    m_startingChanged.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return !m_startingThreads.load(); });
}

// ---- Start-up ----

bool VornApp::InitInstance(const std::vector<std::string>& arguments)
{
    bool result = false;
    if (!Guarded("InitInstance", [&] { result = StartUp(arguments); })) return false;
    return result;
}

bool VornApp::StartUp(const std::vector<std::string>& arguments)
{
    Debug("VornApp::InitInstance()\n");
    m_scaleFactor = m_windows.ScreenScaleFactor();

    // One copy per user: a second one ends at once, silently, touching no
    // file; while the first one ends, it says so.
    // Any other failure is named with its folder and its reason: nothing else
    // would tell the user why Vorn does not start.
    if (const int locked = m_instanceLock.Acquire(kVornInstanceName, m_options.instanceLockFolder); locked != 0) {
        if (locked == EWOULDBLOCK) {
            m_secondInstance = true;
            if (m_instanceLock.HolderNote() == kEndingNote) {
                Message(kVornWarningCaption, kStillEnding, VornAppWindows::Icon::kInformation);
            }
            return false;
        }
        const std::string folder =
            m_options.instanceLockFolder.empty() ? InstanceLock::RuntimeFolder() : m_options.instanceLockFolder;
        Message(kVornErrorCaption,
                WithPath(kInstanceLockNotMade, (folder.empty() ? "(none: neither XDG_RUNTIME_DIR nor HOME is set)" : folder)) +
                    ":\n" + (locked == EPERM ? kInstanceLockFolderShared : std::strerror(locked)),
                VornAppWindows::Icon::kError);
        return false;
    }

    std::string commandLine;
    for (const std::string& argument : arguments) commandLine += (commandLine.empty() ? "" : " ") + argument;
    Debug(commandLine + "\n");
    m_commandLine = ParseVornCommandLine(arguments);
    if (m_commandLine.settingsFileRefused) Message(kVornErrorCaption, kInvalidFileType, VornAppWindows::Icon::kError);
    if (m_commandLine.exportErrorTexts) ExportErrorTexts();

    ChooseLanguage();
    m_windows.CreateMainWindow();
    if (!LoadAppSettings()) return false;

    if (ZScriptSettings* script = m_settings.GetScript(); script != nullptr) {
        m_scriptSnapshot.Copy(*script);
        if (m_commandLine.connection.mode == 2) {
            script->SetConnectionType(0);
            script->SetConnectionPort(m_commandLine.connection.port);
            script->SetQuenloCmdPort(m_commandLine.connection.quenloCommandPort);
            script->SetIPAddress(m_commandLine.connection.host);
        }
    }
    if (m_commandLine.connection.quenloCommandPort != -1) m_commandLine.splash = false;
    m_guiBoundary->SetSettings(m_settings);

    m_windows.ShowMainWindow();
    if (m_commandLine.splash) m_windows.ShowSplash(true);
    m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kDynamicReferenceList);
    m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kEnableToolbar);
    StartJumpThread();
    m_guiMessages.Post(kUser + 5, 0, 0);
    m_startupCompleted = true;
    return true;
}

void VornApp::ExportErrorTexts()
{
    // Into the data folder, whatever the working folder is.
    const std::string folder = ProgramPath("../data");
    ZErrorHandler* handler = GetThreadErrorHandler();
    if (ZErrorMap::GetInstance().WriteXml(folder + "/VORNErrorCodes.lmx") != 0) {
        Debug("VornApp: the error codes could not be exported\n");
    }
    handler->ResetUserMessagesFromErrorMap();
    if (!handler->WriteUserMessageFile(folder + "/ErrorMap.csv")) Debug("VornApp: ErrorMap.csv could not be written\n");
}

void VornApp::ChooseLanguage()
{
    m_languageFromCommandLine = !m_commandLine.language.empty();
    if (m_languageFromCommandLine) {
        m_language = m_commandLine.language;
    } else {
        LanguageSettings file;
        file.ReadFromFile(ProgramPath(kVornLanguageFile));
        m_language = file.GetLanguage();
    }
    if (m_language.empty()) return;

    if (!m_windows.LoadLanguage(m_language) && !IsEnglish(m_language)) {
        Message(kVornWarningCaption, WithPath(kLanguageMissing, m_language), VornAppWindows::Icon::kWarning);
    }
    // The error texts' table of the language, named for the error map.
    std::string table = "..\\settings\\Errormap";
    if (!IsEnglish(m_language)) table += " " + m_language;
    table += ".csv\n";
    if (WriteFileAtomically(ProgramPath(kVornErrorMapConfigurationFile), table) != 0) {
        Message(kVornWarningCaption, WithPath(kLanguageNotConfigured, m_language), VornAppWindows::Icon::kWarning);
    }
}

// ---- Settings files ----

bool VornApp::LoadAppSettings()
{
    bool result = false;
    if (!Guarded("LoadAppSettings", [&] { result = LoadSettingsFiles(); })) return false;
    return result;
}

bool VornApp::LoadSettingsFiles()
{
    Debug("VornApp::LoadAppSettings()\n");
    const std::string appPath = ProgramPath(kVornAppSettingsFile);
    {
        ZArchiveXML archive(appPath, 0, true, "");
        if (archive.Open(true) != 0 || m_appSettings.ReadObject(archive) != 0) {
            Message(kVornErrorCaption, WithPath(kAppSettingsMissing, appPath), VornAppWindows::Icon::kInformation);
            return false;
        }
        // The machine's settings beside them; missing keys keep the defaults.
        BestEffort(m_remoteSettings.Read(archive));
        BestEffort(m_linkSettings.Read(archive));
        BestEffort(m_companionSettings.Read(archive));
        // Before the settings tree below is read: its DiagnosticMode compares against it.
        BestEffort(VornSettings::ReadDiagnosticModeWord(archive));
    }

    const std::string path = SettingsTreePath();
    bool rewrite = false;
    if (!std::filesystem::exists(path)) {
        Message(kVornWarningCaption, WithPath(kSettingsMissing, path), VornAppWindows::Icon::kInformation);
        rewrite = true;
    } else if (m_settings.LoadSettingsFile(path) != 0) {
        // What could not be read is kept before the defaults replace it;
        // what cannot be kept is never replaced.
        std::string told;
        m_settingsFileLeftAlone = !KeepUnreadableFile(path, told);
        Message(kVornWarningCaption, WithPath(kSettingsNotRead, path) + "\n\n" + told,
                VornAppWindows::Icon::kInformation);
        rewrite = true;
    } else {
        RestoreUserProbeChoice(path);
    }
    if (ZFileLocations* locations = m_settings.GetFileLocations(); locations != nullptr && locations->ResolvePaths()) {
        rewrite = true;
    }
    if (rewrite && !m_settingsFileLeftAlone && !WriteSettingsTree(path)) {
        Message(kVornErrorCaption, WithPath(kDefaultSettingsNotWritten, path), VornAppWindows::Icon::kInformation);
    }

    m_settings.SetToolbarConfiguration(m_appSettings.GetToolbarConfiguration());
    if (ZImageModeSettings* imageMode = m_settings.GetImageMode(); imageMode != nullptr) {
        imageMode->SetImageModeActive(false);
    }
    return true;
}

void VornApp::RestoreUserProbeChoice(const std::string& settingsPath)
{
    ZProbeSelectionRedux stored;
    if (VornSettings::ReadStoredProbeSelection(settingsPath, stored) != 0) return;
    const std::string name = stored.GetSelectedUserDefinedProbe();
    if (stored.GetSelectedProbeType() != 1 || name.empty()) return;
    // The serial numbers and the models of the other probes stay as they are.
    ZProbeSelection& selection = *m_settings.GetProbeSelection();
    selection.SetSelectedProbeType(1);
    selection.LoadUserProbeModel(name, ProgramPath(m_appSettings.GetFileLocations().GetOstrelSearchPath()));
    selection.SetSelectedActiveProbe(name, ZProbeSelection::kUserDefined);
}

bool VornApp::KeepUnreadableFile(const std::string& path, std::string& told)
{
    namespace fs = std::filesystem;
    const std::string leftAlone = "\nVorn leaves it as it is: the settings of this session will not be saved.";
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // Through a link the defaults would replace the bytes it leads to.
    if (!error && fs::is_symlink(status)) {
        const fs::path target = fs::read_symlink(path, error);
        told = "It is a link to " + (error ? std::string("a file that cannot be named") : target.string()) +
               ".\nVorn leaves the link and the file it leads to as they are: the settings of this session will "
               "not be saved.";
        return false;
    }
    if (error || !fs::is_regular_file(status)) {
        told = "It is no regular file." + leftAlone;
        return false;
    }
    // Renamed, never copied: a file refused for its size would otherwise be
    // copied whole on the GUI thread, however large, and could fill the disk.
    // A file kept at an earlier start is never replaced: the next free name
    // of ".bak", ".bak2" ... ".bak9" takes it. One Vorn runs at a time (the
    // instance lock), so no other program of ours takes the name between the
    // look and the rename.
    for (int number = 1; number <= kKeptSettingsFiles; ++number) {
        const std::string kept = path + ".bak" + (number == 1 ? std::string() : std::to_string(number));
        std::error_code looked;
        if (fs::exists(fs::symlink_status(kept, looked)) && !looked) continue;
        fs::rename(path, kept, error);
        if (!error) {
            told = "It is kept as " + kept + ".";
            return true;
        }
        Debug("VornApp: " + path + " could not be kept as " + kept + ": " + error.message() + "\n");
        told = "It could not be kept as " + kept + ": " + error.message() + "." + leftAlone;
        return false;
    }
    told = "It could not be kept: " + path + ".bak to " + path + ".bak" + std::to_string(kKeptSettingsFiles) +
           " are all taken." + leftAlone;
    return false;
}

bool VornApp::WriteSettingsTree(const std::string& path)
{
    return m_settings.SaveSettingsFile(path) == 0;
}

void VornApp::SaveAppSettings()
{
    BestEffort(Guarded("SaveAppSettings", [&] { SaveSettingsFiles(); }));
}

void VornApp::SaveSettingsFiles()
{
    Debug("VornApp::SaveAppSettings()\n");
    // The box at the start told the user that nothing of this session is
    // saved: the application settings and the language are not stored
    // either, and the two settings files stay the matching pair they are.
    if (m_settingsFileLeftAlone) {
        Debug("VornApp: nothing is saved; " + SettingsTreePath() + " did not read and could not be kept\n");
        return;
    }
    if (!m_languageFromCommandLine) {
        const std::string languagePath = ProgramPath(kVornLanguageFile);
        LanguageSettings file;
        file.ReadFromFile(languagePath);
        file.SetLanguage(m_language);
        if (!file.WriteToFile(languagePath)) {
            Message(kVornErrorCaption, WithPath(kLanguageNotWritten, languagePath), VornAppWindows::Icon::kInformation);
        }
    }
    m_guiBoundary->GetSettings(m_settings);

    // Connection arguments of the command line are never saved.
    VornSettings saved;
    saved.Copy(m_settings);
    if (m_commandLine.connection.mode == 2) saved.SetScript(m_scriptSnapshot);
    // A settings tree that cannot be stored ends the save: the application
    // settings (whose toolbar is taken from this tree) are never stored ahead
    // of the tree they belong with, and both old files stay a matching pair.
    const std::string path = SettingsTreePath();
    if (saved.SaveSettingsFile(path) != 0) {
        Message(kVornErrorCaption, WithPath(kFileNotWritten, path), VornAppWindows::Icon::kInformation);
        return;
    }

    const std::string appPath = ProgramPath(kVornAppSettingsFile);
    ZArchiveXML archive(appPath, 0, true, "");
    if (archive.Open(false) != 0) {
        Message(kVornErrorCaption, WithPath(kFileNotWritten, appPath), VornAppWindows::Icon::kInformation);
        return;
    }
    if (const CToolbarConfig* toolbar = m_settings.GetToolbarConfiguration(); toolbar != nullptr) {
        m_appSettings.GetToolbarConfiguration().Copy(*toolbar);
    }
    int status = m_appSettings.WriteObject(archive);
    if (status == 0) status = m_remoteSettings.Write(archive);
    if (status == 0) status = m_linkSettings.Write(archive);
    if (status == 0) status = m_companionSettings.Write(archive);
    if (status == 0) status = archive.Close();
    if (status != 0) Message(kVornErrorCaption, WithPath(kFileNotWritten, appPath), VornAppWindows::Icon::kInformation);
}

void VornApp::AcquireSettings()
{
    m_guiBoundary->PushRequest(VornAppGuiBoundary::kRequestTakeSettingsLock);
}

void VornApp::ReleaseSettings(bool keepChanges)
{
    if (keepChanges) {
        m_guiBoundary->SetSettings(m_settings);
        m_guiBoundary->PushRequest(VornAppGuiBoundary::kRequestReleaseSettingsApplying);
    } else {
        m_guiBoundary->PushRequest(VornAppGuiBoundary::kRequestReleaseSettingsUnchanged);
    }
}

void VornApp::RequestCoreDump()
{
    m_guiBoundary->PushRequest(VornAppGuiBoundary::kRequestCoreDump);
}

void VornApp::OnProbeButtonPress(int button, int longPress)
{
    Debug("OnProbeButtonPress: button " + std::to_string(button) + (longPress != 0 ? " - long press\n" : " - short press\n"));
}

void VornApp::GetToolbarButtonMasks(VornSettings* settings, int& enabledMask, int& valueTwoMask)
{
    enabledMask = 0;
    valueTwoMask = 0;
    VornSettings copy;
    if (settings == nullptr) {
        m_guiBoundary->GetSettings(copy);
        settings = &copy;
    }
    const CToolbarConfig* toolbar = settings->GetToolbarConfiguration();
    if (toolbar == nullptr) return;
    for (const ToolbarBit& button : kToolbarBits) {
        const int32_t value = (toolbar->*button.get)(nullptr);
        if (value != 0) enabledMask |= button.bit;
        if (value == 2) valueTwoMask |= button.bit;
    }
}

void VornApp::RefreshFromGuiSettings()
{
    struct Seen {
        int32_t activePartialReference = 0;
        std::string dynamicReferenceFile, name, serial;
        int cameras = 0;
    };
    const auto look = [](VornSettings& settings) {
        Seen seen;
        if (ZDynRefSettings* reference = settings.GetDynamicReference(); reference != nullptr) {
            seen.activePartialReference = reference->GetActivePartialRef();
        }
        if (ZCameraSetup* setup = settings.GetCameraSetup(); setup != nullptr) {
            seen.cameras = setup->GetNumberOfCameras();
            if (ZCameraSpecificSettings* camera = setup->GetSelectedCamera(); camera != nullptr) {
                seen.dynamicReferenceFile = camera->GetDynReferenceFile();
                seen.name = camera->GetCameraName();
                seen.serial = camera->GetCameraSerialNumber();
            }
        }
        return seen;
    };
    const Seen before = look(m_settings);
    m_guiBoundary->GetSettings(m_settings);
    const Seen after = look(m_settings);

    int enabled = 0;
    int valueTwo = 0;
    GetToolbarButtonMasks(nullptr, enabled, valueTwo);
    if (enabled != m_lastToolbarMask || before.cameras != after.cameras) {
        m_lastToolbarMask = enabled;
        m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kRebuildButtons);
    }
    if (before.activePartialReference != after.activePartialReference ||
        before.dynamicReferenceFile != after.dynamicReferenceFile) {
        m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kDynamicReferenceList);
    }
    if (before.serial != after.serial || before.name != after.name) {
        m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kRebuildCameras);
    }
    m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kRedrawState);
}

// ---- Threads ----

void VornApp::StartThreads()
{
    if (Guarded("StartWorkerAndProtocol", [&] { StartAndWaitForThreads(); })) return;
    // Starting is given up: nothing of it may go on, and the program ends.
    m_workerBoundary.SetWorkerThreadRun(false);
    m_protocolParameters.RunState = kProtocolStopped;
    SetStartingThreads(false);
    m_windows.SetWaitCursor(false);
    m_windows.DestroyMainWindow();
}

void VornApp::StartAndWaitForThreads()
{
    Debug("VornApp::StartThreads()\n");
    m_windows.SetWaitCursor(true);
    SetStartingThreads(true);
    StartWorkerThread();
    StartProtocolThread();

    bool workerRunning = false;
    bool protocolRunning = false;
    while (!(workerRunning && protocolRunning)) {
        if (m_workerBoundary.IsWorkerThreadActive()) workerRunning = true;
        if (m_protocolParameters.ActiveEvent.IsSignalled()) protocolRunning = true;
        if (workerRunning && protocolRunning) break;
        // Starting was given up: the worker ended itself or the script failed.
        if (!m_workerBoundary.GetWorkerThreadRun() || m_protocolParameters.RunState.load() != kProtocolRun) break;
        m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kRedrawState);
        m_windows.ProcessEvents();
        m_options.clock.SleepMs(static_cast<uint32_t>(m_options.startPollPeriod.count()));
    }
    SetStartingThreads(false);
    m_windows.SetWaitCursor(false);
}

void VornApp::StartWorkerThread()
{
    if (m_workerBoundary.IsWorkerThreadActive()) return;
    // A thread that did not end in time is never followed by a second one
    // while it runs (above); once it signalled its end it is joined here.
    if (m_workerThread) {
        BestEffort(m_workerThread->Join());
        m_workerThread.reset();
    }
    if (!m_workerHold.expired()) {
        m_workerBoundary.SetWorkerThreadRun(false);   // the start's wait ends at once
        Debug("VornApp::StartWorkerThread(): the command processor of the last worker thread still runs\n");
        m_guiBoundary->PushPendingErrorMessage(kCommandProcessorStillRuns);
        return;
    }
    auto hold = std::make_shared<VornAppWorkerHold>();
    m_workerHold = hold;
    hold->application = m_shared;
    hold->sourceFactory = m_makeSourceFactory(*this);
    auto parameters = std::make_shared<WorkerThreadParameters>();
    parameters->threadBoundary = &m_workerBoundary;
    parameters->guiBoundary = m_guiBoundary->ForCommandSide();
    parameters->appSettings = &m_appSettings;
    parameters->startupControlFlag = m_commandLine.remoteControl ? 1 : 0;
    parameters->sourceFactory = hold->sourceFactory.get();
    parameters->settingsOperations.create = [] { return std::make_shared<VornSettings>(); };
    parameters->settingsOperations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
    parameters->workerOptions = m_options.workerOptions;
    parameters->commandProcessorEndLimitMs = m_options.commandProcessorEndLimitMs;
    ApplyControllerLinkSettings(m_linkSettings, parameters->workerOptions.link.connection.client.connector);
    parameters->workerOptions.companionLaunchLimitMs = m_companionSettings.launchLimitMs;
    parameters->productName = m_options.productName;
    parameters->versionText = m_options.versionText;
    // The boundary, not this object: the thread may outlive the application.
    VornAppGuiBoundary* guiBoundary = m_guiBoundary.get();
    parameters->showError = [guiBoundary](const std::string& caption, const std::string& text) {
        guiBoundary->PushPendingErrorMessage(caption + "\n" + text);
    };
    parameters->keepAlive = std::move(hold);
    m_workerBoundary.SetWorkerThreadRun(true);
    auto thread = std::make_unique<WorkerThreadRunner>(std::move(parameters));
    if (thread->Create() != 0) {
        m_workerBoundary.SetWorkerThreadRun(false);
        m_guiBoundary->PushPendingErrorMessage("The measurement worker thread could not be started.");
        return;
    }
    m_workerThread = std::move(thread);
}

void VornApp::StartProtocolThread()
{
    Debug("VornApp::StartProtocolThread()\n");
    if (!m_protocolThread) {
        ProtocolEngineOptions options;
        options.threadsStarting = [this] { return m_startingThreads.load(); };
        options.waitWhileThreadsStart = [this](uint32_t limitMs) { WaitWhileStartingThreads(limitMs); };
        options.pendingMessages = [this](const std::string& text) { m_guiBoundary->PushPendingErrorMessage(text); };
        options.debugLine = [this](const std::string& line) { Debug(line); };
        options.folders = ScriptFolders{ProgramPath("../data"), ProgramPath("../script")};
        m_protocolThread = std::make_unique<ProtocolThreadRunner>(std::move(options));
    }
    if (ZFileLocations* locations = m_settings.GetFileLocations(); locations != nullptr) {
        m_protocolParameters.SetScriptFile(locations->GetProtocolFile());
        m_protocolParameters.SetLogFile(locations->GetProtocolLogFile());
    }
    m_protocolParameters.SetThreadInterface(&m_threadInterface);
    if (ZScriptSettings* script = m_settings.GetScript(); script != nullptr) m_protocolParameters.SetScriptSettings(*script);
    // Refused while an earlier protocol thread has not ended.
    if (m_protocolThread->Start(m_protocolParameters) != 0) {
        Debug("VornApp::StartProtocolThread(): the output protocol was not started\n");
        return;
    }
    m_guiBoundary->PostProtocolRestarterAnswer(1);
}

void VornApp::StartJumpThread()
{
    if (m_jumpThread) return;
    CameraJumpThread::Options options;
    options.clock = m_options.clock;
    options.changed = m_options.cameraJumpChanged;
    options.debugOutput = [this](const std::string& line) { Debug(line); };
    m_jumpThread = std::make_unique<CameraJumpThread>(&m_threadInterface, std::move(options));
    if (m_jumpThread->Start() != 0) {
        m_guiBoundary->PushPendingErrorMessage("The camera-jump thread could not be started.");
    }
}

bool VornApp::EndVornWorkerThread()
{
    Debug("VornApp::EndVornWorkerThread()\n");
    if (!m_workerBoundary.IsWorkerThreadActive()) {
        if (m_workerThread) BestEffort(m_workerThread->Join());
        m_workerThread.reset();
        return true;
    }
    m_workerBoundary.SetWorkerThreadRun(false);
    if (!WaitFor([this] { return !m_workerBoundary.IsWorkerThreadActive(); }, m_options.workerEndLimitMs,
                 std::chrono::milliseconds(100))) {
        Debug("VornApp::EndVornWorkerThread(): the worker thread did not end in time\n");
        m_guiBoundary->PushPendingErrorMessage("The measurement worker did not end in time.");
        return false;
    }
    BestEffort(m_workerThread->Join());
    m_workerThread.reset();
    return true;
}

bool VornApp::EndProtocolThread()
{
    Debug("VornApp::EndProtocolThread()\n");
    if (!m_protocolThread) return true;
    if (m_protocolThread->Stop(m_options.protocolEndLimitMs, m_options.clock) != 0) {
        Debug("VornApp::EndProtocolThread(): the output-protocol thread did not end in time\n");
        m_guiBoundary->PushPendingErrorMessage("The output protocol did not end in time.");
        return false;
    }
    return true;
}

int VornApp::ExitInstance()
{
    if (!Guarded("ExitInstance", [&] { EndEverything(); })) m_windows.DestroyMainWindow();
    return 0;
}

void VornApp::EndEverything()
{
    Debug("VornApp::ExitInstance()\n");
    // The lock is held until the companions have ended: a second Vorn
    // started while this one waits would meet them on the same channel.
    if (m_instanceLock.IsHeld() && m_instanceLock.SetNote(kEndingNote) != 0) {
        Debug("VornApp::ExitInstance(): the lock does not tell that Vorn is ending\n");
    }
    StopAutomaticReference(30000);
    BestEffort(EndVornWorkerThread());
    BestEffort(EndProtocolThread());
    if (m_jumpThread && !m_jumpThread->Quit(m_options.jumpThreadEndLimitMs)) {
        Debug("VornApp::ExitInstance(): the camera-jump thread did not end in time\n");
        m_guiBoundary->PushPendingErrorMessage("The camera-jump thread did not end in time.");
    }
    if (m_startupCompleted) {
        SaveAppSettings();
    } else if (!m_secondInstance) {
        Debug("*** WARNING ***\n Settings not saved to prevent possible file corruption!!!\n");
    }
    // A thread left running may still post: from here on it reaches no window.
    m_guiMessages.DetachWake();
    m_windows.DestroyMainWindow();
    EndCompanions();
    m_instanceLock.Release();
}

void VornApp::EndCompanions()
{
    // The worker's end told a companion at work to abort, and Ostrel then
    // asks whether to keep a tip it fitted: cut off, the answer and the tip
    // would be lost. One that cannot hear the abort (stopped, hung, or come
    // up after its calibration gave up on it) would otherwise stay behind
    // with nothing left to end it; the user decides when to stop waiting.
    if (m_companions.WaitForAll(m_options.companionNoticeMs)) return;
    std::string names;
    for (const std::string& name : m_companions.RunningNames()) names += (names.empty() ? "" : ", ") + name;
    Debug("VornApp::ExitInstance(): waiting for " + names + " to end\n");
    const VornAppWindows::CompanionWait waited = m_windows.WaitForCompanions(
        "Vorn ends once " + names + " has ended.\n" + names +
            " may be asking you a question: answer it there.\n\nEnd now ends " + names + " without an answer.",
        [this] { return m_companions.WaitForAll(0); }, m_options.companionEndLimitMs);
    if (waited == VornAppWindows::CompanionWait::kEnded) return;
    if (waited == VornAppWindows::CompanionWait::kNobodyToAsk &&
        m_companions.WaitForAll(m_options.companionEndLimitMs)) {
        return;
    }
    Debug("VornApp::ExitInstance(): ending " + names + "\n");
    m_companions.EndAll(m_options.companionTermGraceMs);
}

bool VornApp::IsAnyThreadLeftRunning() const
{
    return IsWorkerThreadRunning() || !m_workerHold.expired() || (m_protocolThread && m_protocolThread->IsRunning()) ||
           (m_jumpThread && m_jumpThread->IsRunning()) || m_oxdThread.IsRunning();
}

// ---- Requests of the worker ----

bool VornApp::HandleMainWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    switch (message - kUser) {
    case 2:
        // The dynamic-reference file changed on disk: the toolbar lists it
        // anew, and a running measurement takes it again.
        m_windows.UpdateToolbar(VornAppWindows::ToolbarChange::kDynamicReferenceList);
        if (IsMeasuring()) m_guiBoundary->PostDynRefFileAnswer(0);
        return true;
    case 3:
    case 4:
    case 6:
        RefreshFromGuiSettings();
        return true;
    case 5:
        StartThreads();
        return true;
    case 7:
        BestEffort(EndProtocolThread());
        m_guiBoundary->PostProtocolRestarterAnswer(0);
        return true;
    case 50:
        LaunchNextApplication();
        return true;
    case 51:
        LaunchNextDialog();
        return true;
    case 52:
        CloseNextDialog();
        return true;
    case 53:
        OnProbeButtonPress(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    case 54:
        EndMissedApplication();
        return true;
    default:
        return false;
    }
}

void VornApp::LaunchNextApplication()
{
    std::string program;
    std::string arguments;
    m_guiDocument.PeekLaunchRequest(program, arguments);
    if (program.empty()) return;
    Debug("Launching " + program + " " + arguments + "\n");
    // The worker starts a calibration only from IDLE: a companion still
    // running belongs to one that has ended, and may still ask whether to
    // save it over what the new one writes. Both would speak on the one
    // channel.
    const std::vector<std::string> ended = m_companions.EndRunning(m_options.companionTermGraceMs, m_options.companionTermGraceMs);
    std::string why;
    const int launched = m_companions.Launch(program, arguments, why);
    // Served: the worker opens the channel only now, never the one of a
    // companion ended above.
    m_guiDocument.TakeLaunchRequest(program, arguments);
    if (!ended.empty()) TellEndedCompanions(ended);
    if (launched != 0) {
        Message(kVornErrorCaption, why, VornAppWindows::Icon::kWarning);
        return;
    }
    m_options.clock.SleepMs(10);
}

void VornApp::TellEndedCompanions(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    Debug("Ended " + list + " of a calibration that had ended\n");
    Message(kVornWarningCaption,
            list + " was still running for a calibration that had ended, and may have been asking whether to "
                   "save it.\nVorn ended it without saving before the new calibration: one Ostrel or Dovan runs "
                   "at a time, and a calibration that has ended writes nothing over a newer one.",
            VornAppWindows::Icon::kWarning);
}

void VornApp::EndMissedApplication()
{
    std::string program;
    m_guiDocument.TakeEndRequest(program);
    if (program.empty()) return;
    Debug("Ending " + program + ": it missed its launch\n");
    m_companions.EndLatestLaunch(program);
}

void VornApp::LaunchNextDialog()
{
    int dialog = 0;
    m_guiDocument.TakeOpenDialogRequest(dialog);
    Debug("VornApp::LaunchNextDialog() " + std::to_string(dialog) + "\n");
    switch (dialog) {
    case 1:
        // Emptied and reserved in one step: the jump thread takes no pose
        // measured before the dialog was shown.
        VornThreadInterface::ReserveProbeFramesForDialog();
        m_windows.ShowCameraJumpDialog(true);
        break;
    case 2:
        if (m_ledProgressOpen) break;
        m_windows.SetWaitCursor(true);
        m_ledProgressOpen = true;
        m_ledProgressFinished = false;
        m_windows.RunLedCalibrationProgress([this] { return m_ledProgressFinished; });
        m_ledProgressOpen = false;
        m_windows.SetWaitCursor(false);
        break;
    case 3:
        if (m_windows.AskYesNo(kVornWarningCaption, kPoorDynamicReference)) break;
        m_guiBoundary->GetSettings(m_settings);
        ClearInitialDynamicReference();
        m_guiBoundary->PushRequest(VornAppGuiBoundary::kRequestStop);
        break;
    case 5:
        StartAutomaticReference();
        break;
    default:
        break;
    }
}

bool VornApp::IsMeasuring()
{
    const int state = m_guiDocument.GetReportedState();
    return state != 0 && state != 1 && state != 2;
}

std::string VornApp::SelectedDynRefPath()
{
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    ZCameraSpecificSettings* camera = setup != nullptr ? setup->GetSelectedCamera() : nullptr;
    if (camera == nullptr) return {};
    const std::string name = camera->GetDynReferenceFile();
    if (!ZFileHandler::IsValidFileName(name, true)) {
        Debug("VornApp: the dynamic-reference file name " + name + " is refused\n");
        return {};
    }
    return ProgramPath(m_appSettings.GetFileLocations().GetDynReferenceSearchPath()) + "/" + name + ".dat";
}

void VornApp::ClearInitialDynamicReference()
{
    const std::string path = SelectedDynRefPath();
    if (path.empty()) return;
    ZArchiveXML archive(path);
    if (archive.Open(false) != 0) return;
    CDynRefConfiguration configuration;
    if (configuration.ReadObject(archive) != 0) return;   // a file that does not read is left as it is
    configuration.ClearInitialDynRef();
    if (configuration.WriteObject(archive) != 0 || archive.Close() != 0) {
        Debug("VornApp: " + path + " could not be written\n");
    }
}

DropDownContent VornApp::GetCameraDropDown()
{
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    return setup != nullptr ? CameraDropDownContent(*setup) : DropDownContent{};
}

bool VornApp::GetDynRefDropDown(bool reload, DropDownContent& content)
{
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    if (setup == nullptr || setup->GetNumberOfCameras() == 0) return false;
    if (reload) {
        const std::string path = SelectedDynRefPath();
        if (path.empty()) return false;
        ZArchiveXML archive(path);
        CDynRefConfiguration configuration;
        if (archive.Open(true) != 0 || configuration.ReadObject(archive) != 0) return false;   // the list stays
        BestEffort(archive.Close());
        m_dropDownDynRef = configuration;
    }
    const ZDynRefSettings* reference = m_settings.GetDynamicReference();
    content = DynRefDropDownContent(setup->GetSelectedCamera()->GetDynReferenceFile(), m_dropDownDynRef,
                                    reference != nullptr ? reference->GetActivePartialRef() : 0);
    return true;
}

void VornApp::CloseNextDialog()
{
    int dialog = 0;
    m_guiDocument.TakeCloseDialogRequest(dialog);
    Debug("VornApp::CloseNextDialog() " + std::to_string(dialog) + "\n");
    switch (dialog) {
    case 1:
        // A dialog busy with a new jump or a restart stays.
        if (m_windows.IsCameraJumpDialogBusy()) break;
        m_windows.ShowCameraJumpDialog(false);
        VornThreadInterface::SetDialogReservation(0);
        break;
    case 2:
        if (m_ledProgressOpen) m_ledProgressFinished = true;
        break;
    case 4:
        m_guiBoundary->PostProbeMonitorAnswer(2);
        break;
    case 5:
        StopAutomaticReference(kOxdWaitInfinite);
        break;
    default:
        break;
    }
}

void VornApp::StartAutomaticReference()
{
    AcquisitionWindowPort* windows = m_windows.AutomaticReferenceWindows();
    VornGuiBoundaryInterfaceForOxdGui* owner = m_guiBoundary->ForOxdGui();
    if (windows == nullptr || owner == nullptr) {
        // A program without these windows (or without the boundary's side) cannot run it.
        m_guiBoundary->PushPendingErrorMessage("The automatic reference procedure is not available.");
        return;
    }
    COxdUtility::Options options;
    options.owner = owner;
    options.port = windows;
    options.fileLocations = m_appSettings.GetFileLocations();
    options.programFolder = m_programFolder;
    // The procedure runs on threads of its own: it keeps its own clock and
    // the tree's debug output, which any thread may use, rather than this
    // object's, which the GUI thread uses alone.
    if (!m_oxdThread.Start(std::move(options), m_guiBoundary->PendingErrors())) {
        Debug("VornApp: the automatic reference procedure runs already\n");
    }
}

void VornApp::StopAutomaticReference(uint32_t limitMs)
{
    if (!m_oxdThread.IsRunning()) return;
    BestEffort(m_oxdThread.Stop(0));   // asks it to end; the wait follows
    const auto start = m_options.clock.Now();
    while (!m_oxdThread.WaitForEnd(10)) {
        if (limitMs != kOxdWaitInfinite && m_options.clock.Now() - start > std::chrono::milliseconds(limitMs)) {
            Debug("VornApp: the automatic reference procedure did not end in time\n");
            return;
        }
        m_windows.ProcessEvents();
    }
}

void VornApp::SelectCamera(int index)
{
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    if (setup == nullptr || index < 0 || index >= setup->GetNumberOfCameras()) return;
    if (setup->GetNumberOfCameras() == 2 && index == 1) TakeOverJumpFile();
    ZCameraSpecificSettings* camera = setup->GetCameraSpecificSettingsByIndex(index);
    if (camera == nullptr) return;
    m_guiBoundary->SetSelectedCameraSerial(camera->GetCameraSerialNumber());
    m_guiBoundary->PushRequest(VornAppGuiBoundary::kRequestSelectCamera);
}

void VornApp::TakeOverJumpFile()
{
    // With two cameras, the jump of camera 0 that holds one empty list (the
    // points measured, no jump made) becomes camera 1's, in one rename: a
    // failure keeps both files.
    ZCameraSetup* setup = m_settings.GetCameraSetup();
    ZCameraSpecificSettings* first = setup->GetCameraSpecificSettingsByIndex(0);
    ZCameraSpecificSettings* second = setup->GetCameraSpecificSettingsByIndex(1);
    if (first == nullptr || second == nullptr) return;
    const std::string folder = ProgramPath(m_appSettings.GetFileLocations().GetJumpFileSearchPath());
    const std::string firstName = first->GetCameraJumpFile();
    const std::string secondName = second->GetCameraJumpFile();
    if (!ZFileHandler::IsValidFileName(firstName, true) || !ZFileHandler::IsValidFileName(secondName, true)) return;
    const std::string from = folder + "/" + firstName + ".jmp";
    const std::string to = folder + "/" + secondName + ".jmp";

    std::string text;
    if (CameraJump::ReadFile(from, text) != 0) return;
    int emptyLists = 0;
    for (size_t begin = 0; begin < text.size();) {
        const size_t newline = text.find('\n', begin);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        // A line of more than 255 characters (its line end, "\n" or "\r\n", not
        // counted) ends the reading: a jump file's lines hold at most 255.
        const size_t length = end - begin - (end > begin && text[end - 1] == '\r' ? 1 : 0);
        if (length > 255) break;
        if (text.compare(begin, 2, "[]") == 0) ++emptyLists;
        begin = end + 1;
    }
    if (emptyLists != 1 || from == to) return;
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) Debug("VornApp: " + from + " could not become " + to + ": " + error.message() + "\n");
}
