#include "app/shell/VornApp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "core/ZFileHandler.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/CTipDatabaseDlg.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "app/shell/testsupport/FakeAcquisitionWindow.h"
#include "app/shell/testsupport/OxdProcedureBench.h"
#include "app/shell/testsupport/UserProbeFile.h"
#include "archive/ZArchiveXML.h"
#include "command/CommandProcessorThread.h"
#include "command/testsupport/CommandFakes.h"
#include "core/Status.h"
#include "core/ZCrashHandler.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/ScratchFolder.h"
#include "core/testsupport/SpawnProgram.h"
#include "core/testsupport/TempFolder.h"
#include "settings/CToolbarConfig.h"
#include "settings/ZCameraSetup.h"

namespace {

namespace fs = std::filesystem;

class RecordingWindows : public VornAppWindows {
public:
    void ShowMessage(const std::string& caption, const std::string& text, Icon) override
    {
        messages.push_back(caption + "|" + text);
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        messages.push_back(caption + "|" + text);
        return answer;
    }
    double ScreenScaleFactor() override { return 1.25; }
    bool LoadLanguage(const std::string& language) override
    {
        languages.push_back(language);
        return languageFound;
    }
    void CreateMainWindow() override { calls.push_back("create"); }
    void ShowMainWindow() override { calls.push_back("show"); }
    void ShowSplash(bool timed) override { calls.push_back(timed ? "splash timed" : "splash"); }
    void UpdateToolbar(ToolbarChange change) override { toolbar.push_back(change); }
    void SetWaitCursor(bool) override {}
    void RunLedCalibrationProgress(const std::function<bool()>&) override { calls.push_back("led progress"); }
    void ShowCameraJumpDialog(bool show) override { calls.push_back(show ? "jump shown" : "jump hidden"); }
    bool IsCameraJumpDialogBusy() override { return jumpBusy; }
    void ProcessEvents() override {}
    void DestroyMainWindow() override { calls.push_back("destroy"); }
    AcquisitionWindowPort* AutomaticReferenceWindows() override { return referenceWindows; }
    CompanionWait WaitForCompanions(const std::string& text, const std::function<bool()>& ended,
                                    uint32_t signalLimitMs) override
    {
        companionWaits.push_back(text);
        companionSignalLimits.push_back(signalLimitMs);
        return companionWait ? companionWait(ended) : CompanionWait::kNobodyToAsk;
    }

    std::vector<std::string> messages;
    std::vector<std::string> languages;
    std::vector<std::string> calls;
    std::vector<ToolbarChange> toolbar;
    bool languageFound = false;
    bool answer = true;
    bool jumpBusy = false;
    AcquisitionWindowPort* referenceWindows = nullptr;   // borrowed
    std::vector<std::string> companionWaits;
    std::vector<uint32_t> companionSignalLimits;
    // What the user does while the notice shows; none: nobody sees it.
    std::function<CompanionWait(const std::function<bool()>& ended)> companionWait;
};

class RecordingGuiBoundary : public VornAppGuiBoundary {
public:
    void PushRequest(int request) override { requests.push_back(request); }
    void SetSettings(const VornSettings& from) override { settings.Copy(from); }
    void GetSettings(VornSettings& to) override { to.Copy(settings); }
    void SetSelectedCameraSerial(const std::string& serial) override { selectedSerial = serial; }
    void PostProbeMonitorAnswer(int answer) override { probeMonitorAnswers.push_back(answer); }
    void PostProtocolRestarterAnswer(int answer) override { restarterAnswers.push_back(answer); }
    void PostDynRefFileAnswer(int answer) override { dynRefFileAnswers.push_back(answer); }
    void PushPendingErrorMessage(const std::string& text) override { pending.push_back(text); }
    bool TakePendingErrorMessage(std::string&) override { return false; }
    VornGuiControllerBoundaryForCommandSide* ForCommandSide() override { return nullptr; }
    VornGuiBoundaryInterfaceForOxdGui* ForOxdGui() override { return oxd; }

    VornGuiBoundaryInterfaceForOxdGui* oxd = nullptr;   // borrowed
    VornSettings settings;
    std::vector<int> requests;
    std::string selectedSerial;
    std::vector<int> probeMonitorAnswers;
    std::vector<int> restarterAnswers;
    std::vector<int> dynRefFileAnswers;
    std::vector<std::string> pending;
};

struct HeldSources;

// An installation in a temporary folder: bin/ (the program's folder),
// settings/, data/ and script/, with a default application settings file.
class VornAppTest : public testing::Test {
protected:
    VornAppTest()
    {
        RegisterAppShellLibrary();
        for (const char* sub : {"bin", "settings", "data", "script", "lock"}) fs::create_directories(root / sub);
        fs::permissions(root / "lock", fs::perms::owner_all, fs::perm_options::replace);
        options.programFolder = root / "bin";
        options.instanceLockFolder = root / "lock";
        options.debugOutput = [this](const std::string& line) { debugLines.push_back(line); };
        WriteAppSettings();
    }

    void WriteAppSettings()
    {
        VornAppSettings defaults;
        VornAppSettings settings;
        settings.Assign(defaults);   // four sets per series
        settings.SetFileLocations(FileLocations());
        ZArchiveXML archive(root / "settings/VORN_App_settings.lmx", 0, true, "");
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(settings.WriteObject(archive), 0);
        // A controller service looked for on this machine only, where none runs.
        ControllerLinkSettings link;
        link.scanAddress = "127.0.0.1";
        link.replyGroup.clear();
        ASSERT_EQ(link.Write(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }

    // The default paths lie beside the test program itself; an installation's
    // file names them beside its own program folder, here the test's.
    VornAppFileLocations FileLocations() const
    {
        const std::string bin = root / "bin";
        VornAppFileLocations paths;
        paths.SetOstrelExe(MakeAbsolutePath("../bin/Ostrel", bin));
        paths.SetCameraCalibrationPath(MakeAbsolutePath("../data/calib", bin));
        paths.SetDynReferenceSearchPath(MakeAbsolutePath("../data/dynRef", bin));
        paths.SetJumpFileSearchPath(MakeAbsolutePath("../data/jump", bin));
        paths.SetDovanExe(MakeAbsolutePath("../bin/Dovan", bin));
        paths.SetOstrelSearchPath(MakeAbsolutePath("../data", bin));
        paths.SetAutoDovanVRMLTemplate(MakeAbsolutePath("../data/Oxd_%s_Template.xml", bin));
        return paths;
    }

    // The dynamic-reference folder, with the one camera "101" selected and
    // naming the file "bench" in the settings given.
    std::string AddBenchCamera(VornApp& vorn, ZCameraSetup& cameras)
    {
        const std::string folder =
            vorn.ProgramPath(vorn.GetAppSettings().GetFileLocations().GetDynReferenceSearchPath());
        fs::create_directories(folder);
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber("101");
        camera.SetSelected(true);
        camera.SetDynReferenceFile("bench");
        cameras.SetCameraSpecificSettings(camera);
        return folder;
    }
    static void WriteDynRefFile(const std::string& path, CDynRefConfiguration& configuration)
    {
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(configuration.WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }

    // An application whose worker thread runs with its first command source
    // held in a pass, and a short limit for the worker's end.
    VornApp& StartHeldWorker(HeldSources& held, uint32_t workerEndLimitMs = 50);

    // An application that has started a companion which asks its user (it
    // ends once the answer file is there) and a short notice; the user
    // answers while the end waits, after doing whatever meanwhile gives.
    VornApp& StartWithACompanionThatAsks(const std::function<void()>& meanwhile = {});

    VornApp& MakeApp(VornApp::SourceFactoryMaker makeSources = [](VornApp&) {
        return std::unique_ptr<CommandSourceFactory>();
    })
    {
        app = std::make_unique<VornApp>(
            windows,
            [this](VornGuiMessagePort* port) {
                guiPort = port;
                auto made = std::make_unique<RecordingGuiBoundary>();
                boundary = made.get();
                return made;
            },
            std::move(makeSources), options);
        return *app;
    }

    // Waits for a thread of the application, with a generous deadline.
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::string SettingsPath() const { return root / "settings/VORN_settings.xml"; }
    bool Debugged(const std::string& text) const
    {
        for (const std::string& line : debugLines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    TempFolder root;
    VornAppOptions options;
    RecordingWindows windows;
    RecordingGuiBoundary* boundary = nullptr;
    VornGuiMessagePort* guiPort = nullptr;   // the application's GUI message queue
    std::unique_ptr<VornApp> app;
    std::vector<std::string> debugLines;
};

TEST_F(VornAppTest, StartsWithoutASettingsFileAndCreatesOne)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    EXPECT_TRUE(vorn.IsStartupCompleted());
    EXPECT_EQ(windows.messages, std::vector<std::string>{"Vorn - Warning|The Vorn settings file " + SettingsPath() +
                                                         " \ndoes not exist. A default settings file will be created."});
    VornSettings read;
    EXPECT_EQ(read.LoadSettingsFile(SettingsPath()), 0);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"create", "show"}));
    EXPECT_DOUBLE_EQ(vorn.GetScreenScaleFactor(), 1.25);
    // The threads start once the main window takes its first message.
    const auto posted = vorn.GetGuiMessageQueue().TakeAll();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kVornGuiUserMessageBase + 5);
}

// The word that switches the diagnostic mode on is the installation's: the
// application settings name it, and the settings tree is read against it.
TEST_F(VornAppTest, TheInstallationNamesTheDiagnosticModeWord)
{
    {
        ZArchiveXML archive(root / "settings/VORN_App_settings.lmx", 0, true, "");
        ASSERT_EQ(archive.Open(false), 0);
        ASSERT_EQ(archive.WriteObject("DiagnosticModeWord", std::string("quarrel")), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    VornSettings tree;
    tree.SetDiagnosticMode(true);   // written with the built-in word
    ASSERT_EQ(tree.SaveSettingsFile(SettingsPath()), 0);
    std::string text = ReadWholeFile(SettingsPath());
    const size_t at = text.find("<DiagnosticMode>vemblor</DiagnosticMode>");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("<DiagnosticMode>vemblor</DiagnosticMode>").size(),
                 "<DiagnosticMode>quarrel</DiagnosticMode>");
    WriteWholeFile(SettingsPath(), text);

    VornApp& vorn = MakeApp();
    const bool started = vorn.InitInstance({"-nosplash"});
    const bool on = vorn.GetSettings().GetDiagnosticMode();
    VornSettings::SetDiagnosticModeWord("vemblor");   // the process-wide word, for the tests after this one
    ASSERT_TRUE(started);
    EXPECT_TRUE(on);
}

TEST_F(VornAppTest, WithoutApplicationSettingsTheProgramEndsAndWritesNothing)
{
    fs::remove(root / "settings/VORN_App_settings.lmx");
    VornApp& vorn = MakeApp();
    EXPECT_FALSE(vorn.InitInstance({}));
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(windows.messages[0], "Vorn -  Error|The Vorn applications settings file " +
                                       (root / "settings/VORN_App_settings.lmx") + " \ndoes not exist.\n\nReinstall Vorn.");
    EXPECT_EQ(vorn.ExitInstance(), 0);
    EXPECT_FALSE(fs::exists(SettingsPath()));
    EXPECT_FALSE(fs::exists(root / "settings/VORN_App_settings.lmx"));
    EXPECT_TRUE(Debugged("Settings not saved to prevent possible file corruption"));
}

TEST_F(VornAppTest, AnUnreadableSettingsFileIsKeptBeforeTheDefaultsReplaceIt)
{
    const std::string damaged = "<ZArchiveXML version=\"2.0\">\r\n<SETTINGS type=\"VornSett";
    {
        std::ofstream(SettingsPath(), std::ios::binary) << damaged;
    }
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({}));
    EXPECT_EQ(windows.messages, std::vector<std::string>{"Vorn - Warning|Failed to read Vorn settings \nin file " +
                                                         SettingsPath() + ".\nDefault settings will be used.\n\nIt "
                                                         "is kept as " + SettingsPath() + ".bak."});
    EXPECT_EQ(ReadWholeFile(SettingsPath() + ".bak"), damaged);
    VornSettings read;
    EXPECT_EQ(read.LoadSettingsFile(SettingsPath()), 0);
}

// A settings file far beyond the loaders' cap is refused, kept as it is
// under the ".bak" name (the same file, not a copy) and replaced by the
// defaults, with no byte of it copied.
TEST_F(VornAppTest, ASettingsFileBeyondTheCapIsKeptWithoutACopy)
{
    constexpr off_t kSparseBytes = off_t{100} << 30;
    struct stat before {};
    {
        const int fd = ::open(SettingsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, kSparseBytes), 0);
        EXPECT_EQ(::fstat(fd, &before), 0);
        ::close(fd);
    }
    ASSERT_EQ(before.st_size, kSparseBytes);
    VornApp& vorn = MakeApp();
    {
        const FileSizeLimit limit(rlim_t{16} << 20);
        ASSERT_TRUE(vorn.InitInstance({}));
    }
    EXPECT_EQ(windows.messages, std::vector<std::string>{"Vorn - Warning|Failed to read Vorn settings \nin file " +
                                                         SettingsPath() + ".\nDefault settings will be used.\n\nIt "
                                                         "is kept as " + SettingsPath() + ".bak."});
    struct stat kept {};
    ASSERT_EQ(::stat((SettingsPath() + ".bak").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_dev, before.st_dev);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(kept.st_size, kSparseBytes);
    VornSettings read;
    EXPECT_EQ(read.LoadSettingsFile(SettingsPath()), 0);
}

// An unreadable settings file at the edges: kept under the next free
// backup name beside an earlier one, or, where it cannot be moved aside (a
// link, a folder, a rename that fails, every backup name taken), left byte
// for byte as it is through the start and the end, and then the end saves
// nothing else either (the application settings stay as they were, the
// pair's other half). The box says which.
TEST_F(VornAppTest, AnUnreadableSettingsFileIsKeptOrLeftAloneAndTheBoxSaysWhich)
{
    std::string half;
    {
        VornSettings defaults;
        ASSERT_EQ(defaults.SaveSettingsFile(root / "whole.xml"), 0);
        const std::string whole = ReadWholeFile(root / "whole.xml");
        half = whole.substr(0, whole.size() / 2);
    }
    const std::string leftAlone = "\nVorn leaves it as it is: the settings of this session will not be saved.";
    // A name the folder takes, that no backup name fits beside.
    const std::string longName = std::string(251, 'n') + ".xml";
    struct EdgeCase {
        const char* name;
        std::string settingsFile;               // below settings/
        std::function<void(const std::string& path)> prepare;
        std::string told;                       // below the box's first text; @ stands for the file's path
        std::map<std::string, std::string> files;   // what is there at the end, below settings/
        fs::file_type stays = fs::file_type::regular;   // what the settings file's name holds at the end
    };
    const EdgeCase cases[] = {
        {"ALinkToAFileCutInHalf", "VORN_settings.xml",
         [&](const std::string& path) {
             fs::create_directory(root / "elsewhere");
             WriteWholeFile(root / "elsewhere/real.xml", half);
             fs::create_symlink("../elsewhere/real.xml", path);
         },
         "It is a link to ../elsewhere/real.xml.\nVorn leaves the link and the file it leads to as they are: the "
         "settings of this session will not be saved.",
         {{"../elsewhere/real.xml", half}}, fs::file_type::symlink},
        {"AFolder", "VORN_settings.xml", [](const std::string& path) { fs::create_directory(path); },
         "It is no regular file." + leftAlone, {}, fs::file_type::directory},
        {"AFolderInTheBackupsPlace", "VORN_settings.xml",
         [&](const std::string& path) {
             WriteWholeFile(path, half);
             fs::create_directory(path + ".bak");
         },
         "It is kept as @.bak2.", {{"VORN_settings.xml.bak2", half}}},
        {"AnEarlierBackup", "VORN_settings.xml",
         [&](const std::string& path) {
             WriteWholeFile(path, half);
             WriteWholeFile(path + ".bak", "kept at an earlier start");
         },
         "It is kept as @.bak2.",
         {{"VORN_settings.xml.bak", "kept at an earlier start"}, {"VORN_settings.xml.bak2", half}}},
        {"EveryBackupNameTaken", "VORN_settings.xml",
         [&](const std::string& path) {
             WriteWholeFile(path, half);
             WriteWholeFile(path + ".bak", "one");
             for (int n = 2; n <= 9; ++n) fs::create_directory(path + ".bak" + std::to_string(n));
         },
         "It could not be kept: @.bak to @.bak9 are all taken." + leftAlone,
         {{"VORN_settings.xml", half}, {"VORN_settings.xml.bak", "one"}}},
        {"ARenameThatFails", longName, [&](const std::string& path) { WriteWholeFile(path, half); },
         "It could not be kept as @.bak: " + std::string(std::strerror(ENAMETOOLONG)) + "." + leftAlone,
         {{longName, half}}},
    };
    const std::string appSettings = ReadWholeFile(root / "settings/VORN_App_settings.lmx");
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(edge.name);
        WriteWholeFile(root / "settings/VORN_App_settings.lmx", appSettings);
        fs::remove_all(root / "elsewhere");
        for (const auto& entry : fs::directory_iterator(root / "settings")) {
            if (entry.path().filename() != "VORN_App_settings.lmx") fs::remove_all(entry.path());
        }
        const std::string path = root / ("settings/" + edge.settingsFile);
        edge.prepare(path);
        windows.messages.clear();
        VornApp& vorn = MakeApp();
        ASSERT_TRUE(vorn.InitInstance({"-nosplash", "-i", "../settings/" + edge.settingsFile}));
        boundary->settings.SetMeasurementFrequency(40);   // a change the end would save
        boundary->settings.GetToolbarConfiguration()->SetEnableOstrel(2);   // and one of the application settings
        EXPECT_EQ(vorn.ExitInstance(), 0);
        app.reset();
        std::string told = edge.told;
        for (size_t at = told.find('@'); at != std::string::npos; at = told.find('@', at + path.size())) {
            told.replace(at, 1, path);
        }
        EXPECT_EQ(windows.messages, std::vector<std::string>{"Vorn - Warning|Failed to read Vorn settings \nin file " +
                                                             path + ".\nDefault settings will be used.\n\n" + told});
        for (const auto& [name, bytes] : edge.files) EXPECT_EQ(ReadWholeFile(root / ("settings/" + name)), bytes) << name;
        if (edge.told.find("will not be saved") != std::string::npos) {
            EXPECT_EQ(ReadWholeFile(root / "settings/VORN_App_settings.lmx"), appSettings);
        }
        EXPECT_EQ(fs::symlink_status(path).type(), edge.stays);
        if (edge.stays == fs::file_type::symlink) {
            EXPECT_EQ(fs::read_symlink(path), "../elsewhere/real.xml");
        }
        if (edge.files.count(edge.settingsFile) == 0 && edge.stays == fs::file_type::regular) {
            VornSettings read;   // moved aside: the defaults, then the end's save, took its place
            ASSERT_EQ(read.LoadSettingsFile(path), 0);
            EXPECT_EQ(read.GetMeasurementFrequency(), 40);
        }
    }
}

TEST_F(VornAppTest, ASettingsFileThatCannotBeWrittenStopsTheSaveBeforeTheApplicationSettings)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    const std::string appSettings = ReadWholeFile(root / "settings/VORN_App_settings.lmx");
    // A folder where the settings file should be: it cannot be replaced.
    fs::remove(SettingsPath());
    fs::create_directory(SettingsPath());
    windows.messages.clear();
    vorn.SaveAppSettings();
    EXPECT_EQ(windows.messages, std::vector<std::string>{"Vorn -  Error|Failed to write file " + SettingsPath() + "."});
    EXPECT_EQ(ReadWholeFile(root / "settings/VORN_App_settings.lmx"), appSettings);
    EXPECT_TRUE(fs::is_directory(SettingsPath()));
}

TEST_F(VornAppTest, ExportsTheErrorTextsIntoTheDataFolder)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-d"}));
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"create", "show"}));   // no splash
    ZArchiveXML exported(root / "data/VORNErrorCodes.lmx", 0, true, "");   // enciphered, default key
    EXPECT_EQ(exported.Open(true), 0);
    EXPECT_NE(exported.GetContents().find("errorCodes"), std::string::npos);
    EXPECT_NE(ReadWholeFile(root / "data/ErrorMap.csv").find("VornApp"), std::string::npos);
}

TEST_F(VornAppTest, AProcessorFaultInStartUpIsReportedAndNothingIsSaved)
{
    // A fault as the GUI thread's translator delivers it.
    class FaultingWindows : public RecordingWindows {
    public:
        void ShowMainWindow() override { throw CSEHException(0xC0000005u, nullptr); }
    };
    SetCrashDumpFolder(root / "data");
    FaultingWindows faulting;
    VornApp vorn(
        faulting, [](VornGuiMessagePort*) { return std::make_unique<RecordingGuiBoundary>(); },
        [](VornApp&) { return std::unique_ptr<CommandSourceFactory>(); }, options);
    EXPECT_FALSE(vorn.InitInstance({"-nosplash"}));
    EXPECT_FALSE(vorn.IsStartupCompleted());
    ASSERT_FALSE(faulting.messages.empty());
    EXPECT_EQ(faulting.messages.back(), std::string("Vorn|") + kVornFaultText);
    EXPECT_TRUE(Debugged("CSEHException - VornApp::InitInstance"));
    EXPECT_TRUE(fs::exists(root / "data/crashdump.txt"));
    fs::remove(SettingsPath());
    EXPECT_EQ(vorn.ExitInstance(), 0);
    EXPECT_FALSE(fs::exists(SettingsPath()));
    SetCrashDumpFolder("");
}

// Command sources that do nothing; the first one's passes can be held.
class HeldSourceFactory : public CommandSourceFactory {
public:
    ~HeldSourceFactory() override
    {
        if (destroyed) *destroyed = true;
    }
    std::unique_ptr<VornCommandSource> Make()
    {
        auto source = std::make_unique<RecordingSource>("source", journal);
        if (!held) {
            held = true;
            source->m_onHandleEvents = [this] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    released.wait(lock, [this] { return release; });
                }
                if (afterRelease) afterRelease();
            };
        }
        return source;
    }
    std::unique_ptr<VornCommandSource> CreateGuiController(VornGuiBoundaryInterfaceForGUIController*) override
    {
        return Make();
    }
    std::unique_ptr<VornCommandSource> CreateTcpServer() override { return Make(); }
    std::unique_ptr<VornCommandSource> CreateProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor*) override
    {
        return Make();
    }
    std::unique_ptr<VornCommandSource> CreateAutoStarter() override { return Make(); }
    std::unique_ptr<VornCommandSource> CreateDynamicReferenceFileMonitor(
        VornGuiBoundaryInterfaceForDynRefFileMonitor*) override
    {
        return Make();
    }
    std::unique_ptr<VornCommandSource> CreateQuenloClient() override { return Make(); }
    std::unique_ptr<VornCommandSource> CreateProtocolRestarter(VornGuiBoundaryInterfaceForProtocolRestarter*) override
    {
        return Make();
    }
    std::unique_ptr<VornCommandSource> CreateAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor*) override
    {
        return Make();
    }
    // Notifies under the lock: a worker thread left running frees this
    // factory as soon as its held pass returns.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        released.notify_all();
    }

    Journal journal;
    bool held = false;
    std::function<void()> afterRelease;   // on the held source's thread, each pass after the release
    std::atomic<bool>* destroyed = nullptr;   // the test's, which outlives the factory
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
};

// An application whose worker thread's command sources can be held in a
// pass: how many factories it made, the last one, and whether that one went.
struct HeldSources {
    VornApp::SourceFactoryMaker Maker()
    {
        return [this](VornApp&) {
            auto factory = std::make_unique<HeldSourceFactory>();
            ++made;
            last = factory.get();
            factory->destroyed = &lastDestroyed;
            factory->afterRelease = afterRelease;
            return std::unique_ptr<CommandSourceFactory>(std::move(factory));
        };
    }
    std::function<void()> afterRelease;   // handed to each factory made
    int made = 0;
    HeldSourceFactory* last = nullptr;
    std::atomic<bool> lastDestroyed{false};
};

VornApp& VornAppTest::StartHeldWorker(HeldSources& held, uint32_t workerEndLimitMs)
{
    options.workerEndLimitMs = workerEndLimitMs;
    options.workerOptions.diagnosticsFolder = root / "data";
    options.workerOptions.link.programFolder = root / "data";
    VornApp& vorn = MakeApp(held.Maker());
    EXPECT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.StartWorkerThread();
    EXPECT_TRUE(WaitUntil([&] { return vorn.IsWorkerThreadRunning(); }));
    return vorn;
}

TEST_F(VornAppTest, AWorkerThreadThatDoesNotEndInTimeIsReportedAndNeverStartedTwice)
{
    HeldSources held;
    VornApp& vorn = StartHeldWorker(held);
    ASSERT_FALSE(HasFailure());

    // The command-processor thread is held in a pass: the worker cannot end.
    EXPECT_FALSE(vorn.EndVornWorkerThread());
    EXPECT_EQ(boundary->pending, std::vector<std::string>{"The measurement worker did not end in time."});
    // While it runs no second worker thread starts beside it.
    vorn.StartWorkerThread();
    EXPECT_EQ(held.made, 1);

    held.last->Release();
    EXPECT_TRUE(WaitUntil([&] { return !vorn.IsWorkerThreadRunning(); }));
    EXPECT_TRUE(vorn.EndVornWorkerThread());   // the thread that ended by itself is joined
    EXPECT_EQ(held.made, 1);
    EXPECT_EQ(vorn.ExitInstance(), 0);
}

// The application ends before a worker thread held in a pass: the thread
// runs on over what it shares (the boundaries, the settings, its factory,
// its clock) and frees it when it ends.
TEST_F(VornAppTest, AWorkerThreadLeftRunningOutlivesTheApplication)
{
    HeldSources held;
    VornApp& vorn = StartHeldWorker(held);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(vorn.EndVornWorkerThread());
    app.reset();
    boundary = nullptr;

    EXPECT_FALSE(held.lastDestroyed.load());
    held.last->Release();   // the factory lives while the thread holds it
    EXPECT_TRUE(WaitUntil([&] { return held.lastDestroyed.load(); }));
}

// The worker thread ends, but its command-processor thread, held in a pass,
// does not end in time and is left running. It still shares the GUI message
// queue: the program must not take down the application beneath it, nor may
// a post after the end wake windows that are gone; and a restart starts no
// second command processor beside it, and says so.
TEST_F(VornAppTest, ACommandProcessorLeftRunningReachesNothingTheEndTakesDown)
{
    auto wakes = std::make_shared<std::atomic<int>>(0);   // the wake may outlive the test's body
    options.wakeMainWindow = [wakes] { ++*wakes; };
    options.commandProcessorEndLimitMs = 50;
    HeldSources held;
    held.afterRelease = [this] { guiPort->Post(kVornGuiUserMessageBase + 2, 0, 0); };
    VornApp& vorn = StartHeldWorker(held, 30000);
    ASSERT_FALSE(HasFailure());

    EXPECT_TRUE(vorn.EndVornWorkerThread());
    EXPECT_FALSE(vorn.IsWorkerThreadRunning());
    EXPECT_TRUE(vorn.IsAnyThreadLeftRunning());
    boundary->pending.clear();
    vorn.StartWorkerThread();
    EXPECT_EQ(held.made, 1);
    EXPECT_FALSE(vorn.IsWorkerThreadRunning());
    // The user is told why Vorn does not connect.
    EXPECT_EQ(boundary->pending,
              std::vector<std::string>{"Vorn cannot connect again yet: the command processor of the last connection "
                                       "has not ended (one of its command sources does not answer). Try again later, "
                                       "or end Vorn and start it again."});

    EXPECT_EQ(vorn.ExitInstance(), 0);
    EXPECT_TRUE(vorn.IsAnyThreadLeftRunning());
    const int wakesAtTheEnd = wakes->load();
    held.last->Release();   // the left thread posts on its way out
    EXPECT_TRUE(WaitUntil([&] { return held.lastDestroyed.load(); }));
    EXPECT_EQ(wakes->load(), wakesAtTheEnd);
    EXPECT_FALSE(vorn.IsAnyThreadLeftRunning());
}

// A camera-jump thread that does not end in time (held here in its call to
// the windows, as a jump file that does not answer would hold it) is left
// running and reported: the end goes on, and the program knows that a thread
// is left.
TEST_F(VornAppTest, ACameraJumpThreadThatDoesNotEndInTimeIsLeftRunningAndReported)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // Its first call is held until released; an end that waits for the
    // thread for good waits half a minute.
    auto first = std::make_shared<std::atomic<bool>>(true);
    options.cameraJumpChanged = [released, first] {
        if (first->exchange(false)) released.wait_for(std::chrono::seconds(30));
    };
    options.jumpThreadEndLimitMs = 50;
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));

    EXPECT_EQ(vorn.ExitInstance(), 0);
    EXPECT_TRUE(vorn.IsAnyThreadLeftRunning());
    EXPECT_NE(std::find(boundary->pending.begin(), boundary->pending.end(),
                        "The camera-jump thread did not end in time."),
              boundary->pending.end());
    release.set_value();
    EXPECT_TRUE(WaitUntil([&] { return !vorn.IsAnyThreadLeftRunning(); }));
}

TEST_F(VornAppTest, ASecondCopyEndsSilentlyAndTouchesNoFile)
{
    InstanceLock first;
    ASSERT_EQ(first.Acquire(kVornInstanceName, root / "lock"), 0);
    VornApp& vorn = MakeApp();
    EXPECT_FALSE(vorn.InitInstance({"-LANG=German"}));
    EXPECT_TRUE(vorn.IsSecondInstance());
    EXPECT_EQ(vorn.ExitInstance(), 0);
    EXPECT_TRUE(windows.messages.empty());
    EXPECT_FALSE(fs::exists(SettingsPath()));
    EXPECT_FALSE(fs::exists(root / "settings/VORN_errormap.cfg"));
    EXPECT_FALSE(fs::exists(root / "settings/language.xml"));
}

// The environment variable set for one scope (unset for nullptr), as it was afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name); old != nullptr) m_old = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A lock that cannot be made is no second copy: its folder missing, or a
// folder that others may write into (a runtime folder open to all, a cache
// folder open to the group), where another user could take the lock first.
// The user is told which folder and why, and no file is touched.
TEST_F(VornAppTest, ALockThatCannotBeMadeIsNamedAndTouchesNoFile)
{
    struct LockCase {
        const char* name;
        const char* runtime;   // XDG_RUNTIME_DIR below the test's folder, or none
        const char* home;      // HOME below the test's folder
        const char* folder;    // the folder given to the application, or "" for the user's own
        fs::perms mode;        // of the folder that is there
        std::string named;     // the folder the box names, below the test's folder
        std::string reason;
    };
    const std::string shared =
        "the folder is not this user's own, or others may write into it (it must be writable by its owner alone)";
    const LockCase cases[] = {
        {"MissingFolder", nullptr, "home", "no-such-folder", fs::perms::owner_all, "no-such-folder",
         std::strerror(ENOENT)},
        {"RuntimeFolderWritableByAll", "run", "home", "", fs::perms::all, "run", shared},
        {"CacheFolderWritableByTheGroup", nullptr, "home", "", fs::perms::owner_all | fs::perms::group_all |
                                                                    fs::perms::others_read | fs::perms::others_exec,
         "home/.cache", shared},
    };
    for (const LockCase& lock : cases) {
        SCOPED_TRACE(lock.name);
        const std::string there = root / "there";
        fs::remove_all(there);
        const std::string named = there + "/" + lock.named;
        if (lock.named != lock.folder) {
            fs::create_directories(named);
            fs::permissions(named, lock.mode, fs::perm_options::replace);
        }
        const std::string runtime = lock.runtime != nullptr ? there + "/" + lock.runtime : std::string();
        const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", lock.runtime != nullptr ? runtime.c_str() : nullptr);
        const std::string home = there + "/" + lock.home;
        const ScopedEnvironment homeFolder("HOME", home.c_str());
        options.instanceLockFolder = *lock.folder != '\0' ? there + "/" + lock.folder : std::string();
        windows.messages.clear();

        VornApp& vorn = MakeApp();
        EXPECT_FALSE(vorn.InitInstance({}));
        EXPECT_FALSE(vorn.IsSecondInstance());
        EXPECT_EQ(vorn.ExitInstance(), 0);
        app.reset();
        ASSERT_EQ(windows.messages.size(), 1u);
        EXPECT_EQ(windows.messages[0], "Vorn -  Error|Vorn cannot start: it cannot make the lock that keeps a second "
                                        "copy from running\nin the folder " +
                                            named + ":\n" + lock.reason);
        EXPECT_FALSE(fs::exists(SettingsPath()));
        EXPECT_FALSE(fs::exists(root / "settings/language.xml"));
        EXPECT_FALSE(fs::exists(named + "/" + kVornInstanceName + ".lock"));
    }
}

TEST_F(VornAppTest, ExitSavesTheSettingsAndGivesTheLockBack)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    boundary->settings.SetMeasurementFrequency(40);   // the GUI controller's copy is what is saved
    EXPECT_EQ(vorn.ExitInstance(), 0);
    VornSettings read;
    ASSERT_EQ(read.LoadSettingsFile(SettingsPath()), 0);
    EXPECT_EQ(read.GetMeasurementFrequency(), 40);
    EXPECT_TRUE(fs::exists(root / "settings/language.xml"));
    InstanceLock next;
    EXPECT_EQ(next.Acquire(kVornInstanceName, root / "lock"), 0);
}

// The toolbar's button switches, changed in the settings tree, reach the
// application settings file and the next start's toolbar.
TEST_F(VornAppTest, TheToolbarsButtonSwitchesAreKeptForTheNextStart)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    CToolbarConfig& changed = *boundary->settings.GetToolbarConfiguration();
    ASSERT_EQ(changed.GetEnableExit(), 1);
    ASSERT_EQ(changed.GetEnablePreTouch(), 0);
    changed.SetEnableExit(0);
    changed.SetEnablePreTouch(1);
    EXPECT_EQ(vorn.ExitInstance(), 0);

    VornAppSettings stored;
    ZArchiveXML archive(root / "settings/VORN_App_settings.lmx", 0, true, "");
    ASSERT_EQ(archive.Open(true), 0);
    ASSERT_EQ(stored.ReadObject(archive), 0);
    EXPECT_EQ(stored.GetToolbarConfiguration().GetEnableExit(), 0);
    EXPECT_EQ(stored.GetToolbarConfiguration().GetEnablePreTouch(), 1);

    app.reset();
    VornApp& next = MakeApp();
    ASSERT_TRUE(next.InitInstance({"-nosplash"}));
    EXPECT_EQ(next.GetSettings().GetToolbarConfiguration()->GetEnableExit(), 0);
    EXPECT_EQ(next.GetSettings().GetToolbarConfiguration()->GetEnablePreTouch(), 1);
    EXPECT_EQ(next.ExitInstance(), 0);
}

// The probe page as the settings sheet makes it: its files listed from the
// probe folder of the application settings, found beside the program.
std::unique_ptr<CTipDatabaseDlg> ProbePage(VornApp& vorn, const VornSettings& settings)
{
    VornAppFileLocations locations = vorn.GetAppSettings().GetFileLocations();
    locations.SetOstrelSearchPath(vorn.ProgramPath(locations.GetOstrelSearchPath()));
    auto page = std::make_unique<CTipDatabaseDlg>(settings, locations);
    page->Initialize();
    return page;
}

// "User defined probe" with "Wand" chosen on the probe page, OK, Vorn ended
// and started again: the worker measures with Wand, its model loaded, and
// the page shows it chosen.
TEST_F(VornAppTest, TheChosenUserProbeIsMeasuredWithAfterTheNextStart)
{
    ASSERT_EQ(WriteUserProbeFile(root / "data/Stylus.probe", "Stylus"), 0);
    ASSERT_EQ(WriteUserProbeFile(root / "data/Wand.probe", "Wand"), 0);
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    {
        VornSettings worker;
        boundary->GetSettings(worker);
        const std::unique_ptr<CTipDatabaseDlg> page = ProbePage(vorn, worker);
        ASSERT_EQ(page->m_userProbes, (std::vector<std::string>{"Stylus", "Wand"}));
        page->SetProbeType(1);
        page->StoreUserProbeSelection(1);
        PreferenceWriteBack back(worker, vorn.GetAppSettings());
        page->StoreSettings(back);
        ASSERT_TRUE(back.changed);
        boundary->SetSettings(worker);
    }
    EXPECT_EQ(vorn.ExitInstance(), 0);

    app.reset();
    VornApp& next = MakeApp();
    ASSERT_TRUE(next.InitInstance({"-nosplash"}));
    VornSettings worker;
    boundary->GetSettings(worker);
    const ZProbeSelection& used = *worker.GetProbeSelection();
    EXPECT_EQ(used.GetSelectedProbeType(), 1);
    EXPECT_EQ(used.GetSelectedUserDefinedProbe(), "Wand");
    EXPECT_EQ(used.GetSelectedActiveProbeSerialNumber(), "Wand");
    EXPECT_EQ(used.GetProbeModelType(), ZProbeSelection::kUserDefined);
    EXPECT_NE(used.GetProbeModel(ZProbeSelection::kUserDefined), nullptr);
    EXPECT_EQ(used.GetProbeModelsLocation(ZProbeSelection::kUserDefined), 0);
    const std::unique_ptr<CTipDatabaseDlg> page = ProbePage(next, worker);
    EXPECT_EQ(page->m_probeType, 1);
    ASSERT_EQ(page->m_userProbeIndex, 1);
    EXPECT_EQ(page->m_userProbes[1], "Wand");
    EXPECT_EQ(next.ExitInstance(), 0);
}

// A settings file that names a user-defined probe without choosing it, or
// chooses one without a name, leaves the probe selection as the worker
// starts with it.
TEST_F(VornAppTest, NoUserProbeChoiceStoredChangesNoProbe)
{
    struct Stored {
        int type;
        const char* name;
    };
    ASSERT_EQ(WriteUserProbeFile(root / "data/Wand.probe", "Wand"), 0);
    for (const Stored& stored : {Stored{0, "Wand"}, Stored{1, ""}}) {
        SCOPED_TRACE(stored.name);
        VornApp& vorn = MakeApp();
        ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
        ZProbeSelection& chosen = *boundary->settings.GetProbeSelection();
        chosen.SetSelectedProbeType(stored.type);
        chosen.SetSelectedUserDefinedProbe(stored.name);
        EXPECT_EQ(vorn.ExitInstance(), 0);

        app.reset();
        VornApp& next = MakeApp();
        ASSERT_TRUE(next.InitInstance({"-nosplash"}));
        const ZProbeSelection& used = *next.GetSettings().GetProbeSelection();
        EXPECT_EQ(used.GetSelectedProbeType(), 0);
        EXPECT_EQ(used.GetSelectedUserDefinedProbe(), "");
        EXPECT_EQ(used.GetSelectedActiveProbeSerialNumber(), "");
        EXPECT_EQ(used.GetProbeModelType(), ZProbeSelection::kNone);
        EXPECT_EQ(next.ExitInstance(), 0);
        app.reset();
    }
}

TEST_F(VornAppTest, ConnectionArgumentsOfTheCommandLineAreNeverSaved)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"127.0.0.1", "4000", "4001"}));
    // The splash is left out with a Quenlo command port.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"create", "show"}));
    ZScriptSettings* used = boundary->settings.GetScript();
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->GetConnectionType(), 0);
    EXPECT_EQ(used->GetConnectionPort(), 4000);
    EXPECT_EQ(used->GetQuenloCmdPort(), 4001);
    EXPECT_EQ(used->GetIPAddress(), "127.0.0.1");
    EXPECT_EQ(vorn.ExitInstance(), 0);

    VornSettings read;
    ASSERT_EQ(read.LoadSettingsFile(SettingsPath()), 0);
    VornSettings defaults;
    EXPECT_EQ(read.GetScript()->GetConnectionPort(), defaults.GetScript()->GetConnectionPort());
    EXPECT_EQ(read.GetScript()->GetQuenloCmdPort(), defaults.GetScript()->GetQuenloCmdPort());
}

TEST_F(VornAppTest, LanguageChoiceAndItsErrorTable)
{
    struct LanguageCase {
        std::vector<std::string> arguments;
        bool found;
        bool warned;
        std::string table;
        bool languageFileWritten;
    };
    const LanguageCase cases[] = {
        {{"-LANG=German"}, false, true, "..\\settings\\Errormap German.csv\n", false},
        {{"-LANG=German"}, true, false, "..\\settings\\Errormap German.csv\n", false},
        {{"-LANG=english"}, false, false, "..\\settings\\Errormap.csv\n", false},
        {{}, false, false, "..\\settings\\Errormap.csv\n", true},   // from language.xml: english
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments[0]);
        fs::remove(root / "settings/language.xml");
        windows = RecordingWindows();
        windows.languageFound = c.found;
        VornApp& vorn = MakeApp();
        ASSERT_TRUE(vorn.InitInstance(c.arguments));
        const std::string warning = "Vorn - Warning|The selected language 'German' is not available. Vorn will use the "
                                    "default language instead.";
        EXPECT_EQ(std::count(windows.messages.begin(), windows.messages.end(), warning), c.warned ? 1 : 0);
        EXPECT_EQ(ReadWholeFile(root / "settings/VORN_errormap.cfg"), c.table);
        EXPECT_EQ(vorn.ExitInstance(), 0);
        EXPECT_EQ(fs::exists(root / "settings/language.xml"), c.languageFileWritten);
        app.reset();
    }
}

TEST_F(VornAppTest, ToolbarButtonMasks)
{
    VornApp& vorn = MakeApp();
    VornSettings settings;
    CToolbarConfig toolbar;
    for (auto set : {&CToolbarConfig::SetEnableStart, &CToolbarConfig::SetEnableOstrel, &CToolbarConfig::SetEnableDovan,
                     &CToolbarConfig::SetEnableInitMarkers, &CToolbarConfig::SetEnableJump,
                     &CToolbarConfig::SetEnablePreTouch, &CToolbarConfig::SetEnableDynRef,
                     &CToolbarConfig::SetEnableWorkPiece, &CToolbarConfig::SetEnableImageMode,
                     &CToolbarConfig::SetEnableAssistant, &CToolbarConfig::SetEnableSettings,
                     &CToolbarConfig::SetEnableExit}) {
        (toolbar.*set)(1, nullptr);
    }
    settings.SetToolbarConfiguration(toolbar);
    int enabled = -1;
    int valueTwo = -1;
    vorn.GetToolbarButtonMasks(&settings, enabled, valueTwo);
    EXPECT_EQ(enabled, 4031);
    EXPECT_EQ(valueTwo, 0);

    CToolbarConfig onlyImageMode;
    for (auto set : {&CToolbarConfig::SetEnableStart, &CToolbarConfig::SetEnableOstrel, &CToolbarConfig::SetEnableDovan,
                     &CToolbarConfig::SetEnableInitMarkers, &CToolbarConfig::SetEnableJump,
                     &CToolbarConfig::SetEnablePreTouch, &CToolbarConfig::SetEnableDynRef,
                     &CToolbarConfig::SetEnableWorkPiece, &CToolbarConfig::SetEnableAssistant,
                     &CToolbarConfig::SetEnableSettings, &CToolbarConfig::SetEnableExit}) {
        (onlyImageMode.*set)(0, nullptr);
    }
    onlyImageMode.SetEnableImageMode(2);
    settings.SetToolbarConfiguration(onlyImageMode);
    vorn.GetToolbarButtonMasks(&settings, enabled, valueTwo);
    EXPECT_EQ(enabled, 512);
    EXPECT_EQ(valueTwo, 512);
}

TEST_F(VornAppTest, SettingsLockAndRequests)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.AcquireSettings();
    vorn.GetSettings().SetMeasurementFrequency(25);
    vorn.ReleaseSettings(true);
    EXPECT_EQ(boundary->settings.GetMeasurementFrequency(), 25);
    vorn.AcquireSettings();
    vorn.ReleaseSettings(false);
    vorn.RequestCoreDump();
    EXPECT_EQ(boundary->requests, (std::vector<int>{16, 17, 16, 18, 20}));
}

TEST_F(VornAppTest, DialogsOpenInTheOrderTheWorkerQueuedThem)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    windows.calls.clear();
    vorn.GetGuiDocument().RequestOpenDialog(2);
    vorn.GetGuiDocument().RequestOpenDialog(1);
    vorn.LaunchNextDialog();
    vorn.LaunchNextDialog();
    vorn.LaunchNextDialog();   // none left: nothing
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"led progress", "jump shown"}));
    EXPECT_EQ(VornThreadInterface::GetDialogReservation(), 1);
    // A busy camera-jump dialog stays, and keeps the probe frames.
    windows.jumpBusy = true;
    vorn.GetGuiDocument().RequestCloseDialog(1);
    vorn.CloseNextDialog();
    EXPECT_EQ(VornThreadInterface::GetDialogReservation(), 1);
    windows.jumpBusy = false;
    vorn.GetGuiDocument().RequestCloseDialog(1);
    vorn.GetGuiDocument().RequestCloseDialog(4);
    vorn.CloseNextDialog();
    vorn.CloseNextDialog();
    EXPECT_EQ(windows.calls.back(), "jump hidden");
    EXPECT_EQ(VornThreadInterface::GetDialogReservation(), 0);
    EXPECT_EQ(boundary->probeMonitorAnswers, std::vector<int>{2});
}

TEST_F(VornAppTest, TheAutomaticReferenceProcedureRunsInTheWindowsItIsGiven)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.GetGuiDocument().RequestOpenDialog(5);
    vorn.LaunchNextDialog();
    EXPECT_EQ(boundary->pending, std::vector<std::string>{"The automatic reference procedure is not available."});

    FakeAcquisitionPort port;
    FakeOxdOwner owner;
    ChannelDataQueue queue;
    owner.queue = &queue;
    windows.referenceWindows = &port;
    boundary->oxd = &owner;
    vorn.GetGuiDocument().RequestOpenDialog(5);
    vorn.LaunchNextDialog();
    EXPECT_EQ(port.journal.WaitFor(1, std::chrono::seconds(20)).front(), "window created");
    // Closing waits until the procedure has ended and let its window go.
    vorn.GetGuiDocument().RequestCloseDialog(5);
    vorn.CloseNextDialog();
    const std::vector<std::string> events = port.journal.WaitFor(0, std::chrono::seconds(0));
    EXPECT_EQ(events.back(), "window destroyed");
    EXPECT_EQ(boundary->pending.size(), 1u);
}

TEST_F(VornAppTest, ACompanionThatDoesNotStartIsReported)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    windows.messages.clear();
    vorn.GetGuiDocument().RequestLaunchApplication(root / "bin/NoSuchCompanion", "-i \"probe 7.probe\" -t 3");
    vorn.LaunchNextApplication();
    EXPECT_EQ(windows.messages, std::vector<std::string>{"Vorn -  Error|No such file or directory"});
    vorn.LaunchNextApplication();   // none queued: nothing
    EXPECT_EQ(windows.messages.size(), 1u);
    EXPECT_TRUE(Debugged("Launching " + (root / "bin/NoSuchCompanion") + " -i \"probe 7.probe\" -t 3\n"));
}

// The children of this test process that keep() takes, given each one's
// folder under /proc and its state letter ('Z': ended and not reaped).
std::vector<pid_t> ChildrenWhere(const std::function<bool(const fs::path& folder, char state)>& keep)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
        // "pid (name) state parent ...": the name may hold anything but the last ")".
        const std::string stat = ReadWholeFile(entry.path() / "stat");
        const size_t end = stat.rfind(')');
        if (end == std::string::npos || end + 4 >= stat.size()) continue;
        pid_t parent = 0;
        const char* first = stat.data() + end + 4;
        if (std::from_chars(first, stat.data() + stat.size(), parent).ec == std::errc() && parent == ::getpid() &&
            keep(entry.path(), stat[end + 2])) {
            children.push_back(pid);
        }
    }
    return children;
}

// The processes this test process started from the program file that still
// run (an ended one that is not yet reaped has no program file any more).
std::vector<pid_t> RunningChildren(const std::string& program)
{
    std::error_code error;
    const fs::path wanted = fs::canonical(program, error);
    return ChildrenWhere([&wanted](const fs::path& folder, char) {
        std::error_code unreadable;
        return fs::read_symlink(folder / "exe", unreadable) == wanted && !unreadable;
    });
}

// The children of this test process that ended and were not reaped.
std::vector<pid_t> ZombieChildren()
{
    return ChildrenWhere([](const fs::path&, char state) { return state == 'Z'; });
}

// A companion that does not end with the calibration that started it (a
// stopped or hung program does not hear the abort) does not outlive Vorn.
TEST_F(VornAppTest, ACompanionLeftRunningEndsWithTheProgram)
{
    options.companionNoticeMs = 100;
    options.companionEndLimitMs = 100;
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.GetGuiDocument().RequestLaunchApplication(VORN_ARGV_ECHO, "--wait");
    vorn.LaunchNextApplication();
    ASSERT_EQ(RunningChildren(VORN_ARGV_ECHO).size(), 1u);
    EXPECT_EQ(vorn.ExitInstance(), 0);
    const std::vector<pid_t> left = RunningChildren(VORN_ARGV_ECHO);
    EXPECT_TRUE(left.empty());
    for (const pid_t pid : left) ::kill(pid, SIGKILL);   // not to outlive the test either
}

// Waits (a generous deadline) until the condition holds.
template <class Condition>
bool AppEventually(Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Ostrel told to abort by the end asks whether to keep the tip it fitted:
// the end says that it waits and waits for the answer, which ends Ostrel on
// its own; it is neither asked to end nor killed.
VornApp& VornAppTest::StartWithACompanionThatAsks(const std::function<void()>& meanwhile)
{
    options.companionNoticeMs = 100;
    options.companionEndLimitMs = 100;
    options.companionTermGraceMs = 100;
    const fs::path answer = root / "answered";
    windows.companionWait = [answer, meanwhile](const std::function<bool()>& ended) {
        if (meanwhile) meanwhile();
        WriteWholeFile(answer, "yes");   // the user answers the companion
        const bool gone = AppEventually(ended);
        return gone ? VornAppWindows::CompanionWait::kEnded : VornAppWindows::CompanionWait::kEndNow;
    };
    VornApp& vorn = MakeApp();
    EXPECT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.GetGuiDocument().RequestLaunchApplication(
        VORN_ARGV_ECHO, "--until-file " + QuoteArgument(answer) + " " + QuoteArgument(root.Path()));
    vorn.LaunchNextApplication();
    EXPECT_TRUE(AppEventually([&] { return fs::exists(root / "ready.txt"); }));
    return vorn;
}

TEST_F(VornAppTest, TheEndWaitsForACompanionThatAsksItsUser)
{
    VornApp& vorn = StartWithACompanionThatAsks();
    EXPECT_EQ(vorn.ExitInstance(), 0);
    const std::string name = fs::path(VORN_ARGV_ECHO).filename().string();
    EXPECT_EQ(windows.companionWaits,
              std::vector<std::string>{"Vorn ends once " + name + " has ended.\n" + name +
                                       " may be asking you a question: answer it there.\n\nEnd now ends " + name +
                                       " without an answer."});
    EXPECT_EQ(ReadWholeFile(root / "ended.txt"), "on its own\n");
    EXPECT_TRUE(RunningChildren(VORN_ARGV_ECHO).empty());
    // Where an end signal ended the program, the notice waits so long.
    EXPECT_EQ(windows.companionSignalLimits, std::vector<uint32_t>{100});
}

// Vorn keeps its lock while it waits for a companion that asks its user: a
// second Vorn started meanwhile says that Vorn is still ending and touches
// no file; once the wait has ended, Vorn can start again.
TEST_F(VornAppTest, ASecondVornStartedWhileTheFirstWaitsForItsCompanionSaysItIsStillEnding)
{
    RecordingWindows secondWindows;
    std::optional<bool> secondStarted;
    bool secondIsSecond = false;
    VornApp& vorn = StartWithACompanionThatAsks([&] {
        VornApp second(
            secondWindows, [](VornGuiMessagePort*) { return std::make_unique<RecordingGuiBoundary>(); },
            [](VornApp&) { return std::unique_ptr<CommandSourceFactory>(); }, options);
        secondStarted = second.InitInstance({"-nosplash"});
        secondIsSecond = second.IsSecondInstance();
        EXPECT_EQ(second.ExitInstance(), 0);
    });
    EXPECT_EQ(vorn.ExitInstance(), 0);
    ASSERT_EQ(windows.companionWaits.size(), 1u);
    ASSERT_TRUE(secondStarted.has_value());
    EXPECT_FALSE(*secondStarted);
    EXPECT_TRUE(secondIsSecond);
    EXPECT_EQ(secondWindows.messages,
              std::vector<std::string>{"Vorn - Warning|Vorn is still ending: it may be waiting for Ostrel or Dovan to "
                                       "end.\nStart Vorn again once it has ended."});
    EXPECT_EQ(secondWindows.calls, std::vector<std::string>{"destroy"}) << "it made no window";
    EXPECT_EQ(ReadWholeFile(root / "ended.txt"), "on its own\n");
    InstanceLock next;
    EXPECT_EQ(next.Acquire(kVornInstanceName, root / "lock"), 0);
}

// The user does not wait any longer, or nobody can be asked: the companion
// is asked to end (SIGTERM) before anything kills it.
TEST_F(VornAppTest, AtTheEndACompanionIsAskedToEndBeforeItIsKilled)
{
    for (const auto wait : {VornAppWindows::CompanionWait::kEndNow, VornAppWindows::CompanionWait::kNobodyToAsk}) {
        SCOPED_TRACE(wait == VornAppWindows::CompanionWait::kEndNow ? "end now" : "nobody to ask");
        options.companionNoticeMs = 100;
        options.companionEndLimitMs = 100;
        options.companionTermGraceMs = 60000;   // it ends as soon as it is asked
        windows.companionWait = [wait](const std::function<bool()>&) { return wait; };
        TempFolder notes;
        VornApp& vorn = MakeApp();
        ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
        vorn.GetGuiDocument().RequestLaunchApplication(VORN_ARGV_ECHO, "--until-term " + QuoteArgument(notes.Path()));
        vorn.LaunchNextApplication();
        ASSERT_TRUE(AppEventually([&] { return fs::exists(notes / "ready.txt"); }));
        EXPECT_EQ(vorn.ExitInstance(), 0);
        EXPECT_EQ(ReadWholeFile(notes / "term.txt"), "asked to end\n");
        EXPECT_TRUE(RunningChildren(VORN_ARGV_ECHO).empty());
        app.reset();
    }
}

// Noted by the interrupt's handler, as the program's end signals note it.
volatile std::sig_atomic_t g_interruptSeen = 0;

void NoteInterrupt(int)
{
    g_interruptSeen = 1;
}

// The program's part of TheTerminalsInterruptEndsTheCompanionsAsTheEndDoes:
// it does something only as that test's child, in a process group of its
// own, with the folder for the notes in its environment. It starts a
// companion, as the worker's request does, waits for the interrupt with the
// program's own handling of it (noted, never the default end) and then ends
// as the program does after it.
class VornAppInterruptedChild : public VornAppTest {};

TEST_F(VornAppInterruptedChild, StartsACompanionAndEndsOnTheInterrupt)
{
    const char* notes = std::getenv("VORN_INTERRUPT_NOTES");
    if (notes == nullptr) GTEST_SKIP() << "runs only as the child of the interrupt test";
    struct sigaction noted {};
    noted.sa_handler = &NoteInterrupt;
    sigemptyset(&noted.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &noted, nullptr), 0);
    options.companionNoticeMs = 100;
    options.companionEndLimitMs = 100;
    options.companionTermGraceMs = 60000;   // it ends as soon as it is asked
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.GetGuiDocument().RequestLaunchApplication(VORN_ARGV_ECHO, "--until-term " + QuoteArgument(notes));
    vorn.LaunchNextApplication();
    ASSERT_TRUE(AppEventually([&] { return fs::exists(fs::path(notes) / "ready.txt"); }));
    WriteWholeFile(fs::path(notes) / "program-ready.txt", "ready");
    ASSERT_TRUE(AppEventually([] { return g_interruptSeen != 0; }));
    EXPECT_EQ(vorn.ExitInstance(), 0);
}

// Ctrl-C in the terminal where Vorn runs reaches Vorn's whole process group,
// the companions it started among them. Vorn's own end ends a companion in
// order, as it does on its Exit (here, asked to end, as a companion that
// does not hear its channel's abort is); the interrupt itself never ends it.
TEST_F(VornAppTest, TheTerminalsInterruptEndsTheCompanionsAsTheEndDoes)
{
    const fs::path notes = root / "notes";
    fs::create_directories(notes);
    const std::string log = root / "program.log";
    const pid_t child = SpawnProgram(
        {"/proc/self/exe", "--gtest_filter=VornAppInterruptedChild.StartsACompanionAndEndsOnTheInterrupt"},
        {"VORN_INTERRUPT_NOTES=" + notes.string()}, {}, log, -1, true);
    ASSERT_GT(child, 0);

    int status = 0;
    const auto ended = [&] { return ::waitpid(child, &status, WNOHANG) == child; };
    bool gone = false;
    ASSERT_TRUE(AppEventually([&] { return fs::exists(notes / "program-ready.txt") || (gone = ended()); }))
        << ReadWholeFile(log);
    ASSERT_FALSE(gone) << ReadWholeFile(log);
    ASSERT_EQ(::kill(-child, SIGINT), 0);   // the terminal's Ctrl-C
    if (!AppEventually(ended)) {
        ::kill(-child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the program did not end\n" << ReadWholeFile(log);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(notes / "term.txt"), "asked to end\n") << "the companion was not asked to end";
}

// The worker asks for the next calibration's companion while the one of a
// calibration that has ended still runs (it may be asking its user whether
// to save over what the new one writes): that one is ended first and the
// user told why, and the new one runs alone. One that ended on its own is
// nothing to tell.
TEST_F(VornAppTest, ALaunchEndsTheCompanionOfAnEndedCalibrationFirstAndSaysWhy)
{
    struct Case {
        const char* name;
        bool endsOnItsOwn;
    };
    for (const Case c : {Case{"StillRunning", false}, Case{"EndedOnItsOwn", true}}) {
        SCOPED_TRACE(c.name);
        options.companionNoticeMs = 100;
        options.companionEndLimitMs = 100;
        options.companionTermGraceMs = 60000;   // it ends as soon as it is asked
        TempFolder first;
        TempFolder second;
        VornApp& vorn = MakeApp();
        ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
        windows.messages.clear();   // the start-up's
        const fs::path answer = first / "answered";
        vorn.GetGuiDocument().RequestLaunchApplication(
            VORN_ARGV_ECHO, "--until-file " + QuoteArgument(answer) + " " + QuoteArgument(first.Path()));
        vorn.LaunchNextApplication();
        ASSERT_TRUE(AppEventually([&] { return fs::exists(first / "ready.txt"); }));
        if (c.endsOnItsOwn) {
            WriteWholeFile(answer, "yes");
            ASSERT_TRUE(AppEventually(
                [&] { return RunningChildren(VORN_ARGV_ECHO).empty() && ZombieChildren().empty(); }));
        }
        vorn.GetGuiDocument().RequestLaunchApplication(VORN_ARGV_ECHO,
                                                       "--until-term " + QuoteArgument(second.Path()));
        vorn.LaunchNextApplication();
        EXPECT_FALSE(vorn.GetGuiDocument().HasLaunchRequest());   // served, then taken
        ASSERT_TRUE(AppEventually([&] { return fs::exists(second / "ready.txt"); }));
        EXPECT_EQ(RunningChildren(VORN_ARGV_ECHO).size(), 1u);
        EXPECT_EQ(ReadWholeFile(first / "ended.txt"), c.endsOnItsOwn ? "on its own\n" : "");
        const std::string name = fs::path(VORN_ARGV_ECHO).filename().string();
        if (c.endsOnItsOwn) {
            EXPECT_TRUE(windows.messages.empty());
        } else {
            EXPECT_EQ(windows.messages,
                      std::vector<std::string>{
                          "Vorn - Warning|" + name +
                          " was still running for a calibration that had ended, and may have been asking whether "
                          "to save it.\nVorn ended it without saving before the new calibration: one Ostrel or "
                          "Dovan runs at a time, and a calibration that has ended writes nothing over a newer one."});
        }
        EXPECT_EQ(vorn.ExitInstance(), 0);
        EXPECT_EQ(ReadWholeFile(second / "term.txt"), "asked to end\n");
        app.reset();
    }
}

// The worker gave up on a companion that did not open its channel in time:
// the companion of that launch is told to end (it takes it as soon as it
// runs), and one that has ended is reaped at once, not at the next launch.
TEST_F(VornAppTest, ACompanionThatMissedItsLaunchIsToldToEndAndReaped)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    vorn.GetGuiDocument().RequestLaunchApplication(VORN_ARGV_ECHO, "--until-term " + QuoteArgument(root.Path()));
    vorn.LaunchNextApplication();
    ASSERT_TRUE(AppEventually([&] { return fs::exists(root / "ready.txt"); }));
    vorn.GetGuiDocument().RequestEndApplication(VORN_ARGV_ECHO);
    EXPECT_TRUE(vorn.HandleMainWindowMessage(kVornGuiUserMessageBase + 54, 0, 0));
    EXPECT_TRUE(AppEventually([&] { return fs::exists(root / "term.txt"); }));
    EXPECT_TRUE(AppEventually([&] { return RunningChildren(VORN_ARGV_ECHO).empty() && ZombieChildren().empty(); }));
    EXPECT_TRUE(Debugged("Ending " + std::string(VORN_ARGV_ECHO) + ": it missed its launch\n"));
    EXPECT_EQ(vorn.ExitInstance(), 0);
    EXPECT_TRUE(windows.companionWaits.empty());
}

TEST_F(VornAppTest, APoorDynamicReferenceRefusedLosesItsInitialPointsAndStops)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    const std::string folder = AddBenchCamera(vorn, *boundary->settings.GetCameraSetup());
    {
        CDynRefConfiguration configuration;
        VectorArray points(3, 1.0);
        for (int i = 0; i < 3; ++i) {
            points(0, i) = 1 + 3 * i;
            points(1, i) = 2 + 3 * i * i;
            points(2, i) = 3 + 5 * i;
        }
        configuration.SetInitialDynRef(points);
        ASSERT_TRUE(configuration.HasInitialDynRef());
        WriteDynRefFile(folder + "/bench.dat", configuration);
    }
    windows.answer = false;
    vorn.GetGuiDocument().RequestOpenDialog(3);
    vorn.LaunchNextDialog();
    EXPECT_EQ(boundary->requests, std::vector<int>{1});
    ZArchiveXML archive(folder + "/bench.dat");
    ASSERT_EQ(archive.Open(true), 0);
    CDynRefConfiguration read;
    ASSERT_EQ(read.ReadObject(archive), 0);
    EXPECT_FALSE(read.HasInitialDynRef());
}

TEST_F(VornAppTest, TheDynamicReferenceListShowsThePartsOfTheSelectedCamerasFile)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    DropDownContent content;
    vorn.GetSettings().GetCameraSetup()->RemoveAllCameras();
    EXPECT_FALSE(vorn.GetDynRefDropDown(true, content));   // no camera, no list
    const std::string folder = AddBenchCamera(vorn, *vorn.GetSettings().GetCameraSetup());
    EXPECT_FALSE(vorn.GetDynRefDropDown(true, content));   // the file is not there yet
    {
        CDynRefConfiguration configuration;
        configuration.SetDynRef1Description("frame");
        configuration.SetDynRef2Description("arm");
        configuration.SetDynRef2Activated(true);
        WriteDynRefFile(folder + "/bench.dat", configuration);
    }
    vorn.GetSettings().GetDynamicReference()->SetActivePartialRef(1);
    ASSERT_TRUE(vorn.GetDynRefDropDown(true, content));
    EXPECT_EQ(content.entries, (std::vector<std::string>{"frame", "arm"}));
    EXPECT_EQ(content.selected, 1);
    EXPECT_EQ(content.title, "bench");

    // A file that no longer reads leaves the list as it was read last.
    WriteWholeFile(folder + "/bench.dat", "not a reference file");
    DropDownContent unchanged;
    EXPECT_FALSE(vorn.GetDynRefDropDown(true, unchanged));
    EXPECT_TRUE(unchanged.entries.empty());
    ASSERT_TRUE(vorn.GetDynRefDropDown(false, content));
    EXPECT_EQ(content.entries, (std::vector<std::string>{"frame", "arm"}));
}

TEST_F(VornAppTest, AChangedDynamicReferenceFileIsListedAndTakenAgainByTheWorkerAtWork)
{
    VornApp& vorn = MakeApp();
    ASSERT_TRUE(vorn.InitInstance({"-nosplash"}));
    struct Case {
        const char* name;
        int reportedState;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"not connected", 0, {}},         {"idle", 1, {}},
        {"error", 2, {}},                 {"measuring", 3, {0}},
        {"camera calibration", 4, {0}},   {"automatic camera calibration", 5, {0}},
        {"Aerotip calibration", 6, {0}},  {"jump calibration", 7, {0}},
        {"LED calibration", 8, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.toolbar.clear();
        boundary->dynRefFileAnswers.clear();
        vorn.GetGuiDocument().SetReportedState(c.reportedState);
        EXPECT_TRUE(vorn.HandleMainWindowMessage(kVornGuiUserMessageBase + 2, 0, 0));
        EXPECT_EQ(windows.toolbar, std::vector<VornAppWindows::ToolbarChange>{
                                       VornAppWindows::ToolbarChange::kDynamicReferenceList});
        EXPECT_EQ(boundary->dynRefFileAnswers, c.answers);
    }
}

TEST_F(VornAppTest, SelectingTheSecondOfTwoCamerasTakesOverAMeasuredJump)
{
    struct JumpCase {
        const char* name;
        int cameras;
        int index;
        std::string firstFile;   // empty: none
        bool takenOver;
        bool requested;
        bool pastTheCap = false;   // the loaders' cap lies one byte below the first file
    };
    const std::string oneEmpty = "[]\n[1.000000 2.000000 3.000000 1 ]\n\n[Point 1]\n";
    const std::string twoEmpty = "[]\n[]\n[]\n";
    const std::string noneEmpty = "[1.000000 2.000000 3.000000 1 ]\n\n[1.000000 2.000000 3.000000 1 ]\n\n[Point 1]\n";
    const JumpCase cases[] = {
        {"one empty list", 2, 1, oneEmpty, true, true},
        {"two empty lists", 2, 1, twoEmpty, false, true},
        {"no empty list", 2, 1, noneEmpty, false, true},
        {"no file", 2, 1, "", false, true},
        {"three cameras", 3, 1, oneEmpty, false, true},
        {"first camera", 2, 0, oneEmpty, false, true},
        {"index past the cameras", 2, 2, oneEmpty, false, false},
        {"past the loaders' cap", 2, 1, oneEmpty, false, true, true},
        {"after a line of 255 characters", 2, 1, std::string(255, 'x') + "\n" + oneEmpty, true, true},
        {"after a line of 255 characters and CR LF", 2, 1, std::string(255, 'x') + "\r\n" + oneEmpty, true, true},
        {"after a line of 256 characters", 2, 1, std::string(256, 'x') + "\n" + oneEmpty, false, true},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        VornApp& vorn = MakeApp();
        vorn.GetAppSettings().SetFileLocations(FileLocations());   // no settings file read here
        const std::string folder = vorn.ProgramPath(vorn.GetAppSettings().GetFileLocations().GetJumpFileSearchPath());
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < c.cameras; ++i) {
            ZCameraSpecificSettings camera;
            camera.SetCameraSerialNumber(std::to_string(101 + i));
            camera.SetCameraJumpFile("jump" + std::to_string(i));
            vorn.GetSettings().GetCameraSetup()->SetCameraSpecificSettings(camera);
        }
        if (!c.firstFile.empty()) std::ofstream(folder + "/jump0.jmp", std::ios::binary) << c.firstFile;
        std::ofstream(folder + "/jump1.jmp", std::ios::binary) << "old";
        boundary->requests.clear();
        std::optional<LoadedFileCap> cap;
        if (c.pastTheCap) cap.emplace(c.firstFile.size() - 1);
        vorn.SelectCamera(c.index);
        EXPECT_EQ(ReadWholeFile(folder + "/jump1.jmp"), c.takenOver ? c.firstFile : "old");
        EXPECT_EQ(fs::exists(folder + "/jump0.jmp"), !c.firstFile.empty() && !c.takenOver);
        EXPECT_EQ(boundary->requests, c.requested ? std::vector<int>{21} : std::vector<int>{});
        if (c.requested) {
            EXPECT_EQ(boundary->selectedSerial, std::to_string(101 + c.index));
        }
        app.reset();
    }
}

// The connector takes the router helper's keys from the controller-link
// settings, so a settings file can switch the helper off.
TEST(ApplyControllerLinkSettings, TheSettingsFileSwitchesAndMovesTheRouterHelper)
{
    struct Case {
        const char* name;
        const char* keys;   // in the application's settings file
        bool enabled;
        const char* address;
        uint16_t port;
    };
    const Case cases[] = {
        {"NoKeys", "", true, "127.0.0.1", 22022},
        {"SwitchedOff", "<RouterHelperEnabled>0</RouterHelperEnabled>\r\n", false, "127.0.0.1", 22022},
        {"Elsewhere",
         "<RouterHelperAddress>127.0.0.2</RouterHelperAddress>\r\n<RouterHelperPort>23000</RouterHelperPort>\r\n",
         true, "127.0.0.2", 23000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZArchiveXML archive("", 0, false, "");
        ASSERT_EQ(archive.SetContents(std::string("<ZArchiveXML version=\"2.0\">\r\n") +
                                          "<ControllerScanAddress>127.0.0.1</ControllerScanAddress>\r\n" + c.keys +
                                          "</ZArchiveXML>\r\n",
                                      true),
                  0);
        ControllerLinkSettings link;
        static_cast<void>(link.Read(archive));   // the keys not in the file keep their defaults
        ZDoubleConnectionConnector::Options connector;
        connector.routerHelperEnabled = !c.enabled;   // so that a value left alone shows
        ApplyControllerLinkSettings(link, connector);
        EXPECT_EQ(connector.scanAddress, "127.0.0.1");
        EXPECT_EQ(connector.routerHelperEnabled, c.enabled);
        EXPECT_EQ(connector.routerHelperAddress, c.address);
        EXPECT_EQ(connector.routerHelperPort, c.port);
    }
}

}  // namespace
