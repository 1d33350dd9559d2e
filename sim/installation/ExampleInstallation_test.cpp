// The example installation is one that Vorn can use whole: its settings name
// the companion programs, the camera files and the script where the stage
// puts them, and the reference check finds its files.

#include "sim/installation/ExampleInstallation.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/CImageSettings.h"
#include "app/shell/LanguageSettings.h"
#include "app/shell/COxdUtility.h"
#include "app/shell/ChannelDataQueue.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/testsupport/FakeAcquisitionWindow.h"
#include "app/shell/testsupport/OxdProcedureBench.h"
#include "app/shell/OxdCameraInfoLookup.h"
#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/CameraModel.h"
#include "reference/OxdAcquisitionScene.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/DovanSettingsFile.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "settings/DovanSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZFileLocations.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "sim/ControllerServiceScenario.h"

namespace {

class ExampleInstallationTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterAppShellLibrary();
        std::string why;
        ASSERT_TRUE(vornsim::WriteExampleInstallation(root, vornsim::ExampleInstallationPorts{}, why)) << why;
    }

    // The application settings as Vorn reads them (enciphered).
    void ReadAppSettings(VornAppSettings& app)
    {
        ZArchiveXML archive(root + "/settings/VORN_App_settings.lmx", 0, true, "");
        ASSERT_EQ(archive.Open(true), 0);
        ASSERT_EQ(app.ReadObject(archive), 0);
    }

    TempFolder folder;
    const std::string root = folder.Path();
};

TEST_F(ExampleInstallationTest, LocatesEveryFileUnderItsRoot)
{
    VornAppSettings app;
    ASSERT_NO_FATAL_FAILURE(ReadAppSettings(app));
    const VornAppFileLocations& locations = app.GetFileLocations();
    EXPECT_EQ(locations.GetOstrelExe(), root + "/bin/Ostrel");
    EXPECT_EQ(locations.GetDovanExe(), root + "/bin/Dovan");
    for (const std::string& path : {locations.GetCameraCalibrationPath(), locations.GetOstrelSearchPath(),
                                    locations.GetDynReferenceSearchPath(), locations.GetJumpFileSearchPath(),
                                    locations.GetAutoDovanVRMLTemplate()}) {
        EXPECT_EQ(path.rfind(root + "/data/", 0), 0u) << path;
    }

    VornSettings settings;
    ASSERT_EQ(settings.LoadSettingsFile(root + "/settings/VORN_settings.xml"), 0);
    EXPECT_TRUE(RegularFileExists(settings.GetFileLocations()->GetProtocolFile()))
        << settings.GetFileLocations()->GetProtocolFile();
    EXPECT_TRUE(RegularFileExists(root + "/script/Echo.script"));

    // The selected camera's dynamic reference, with the two parts its
    // drop-down offers.
    const std::string dynRef = locations.GetDynReferenceSearchPath() + "/" +
                               settings.GetCameraSetup()->GetSelectedCamera()->GetDynReferenceFile() + ".dat";
    ZArchiveXML dynRefArchive(dynRef);
    CDynRefConfiguration reference;
    ASSERT_EQ(dynRefArchive.Open(true), 0) << dynRef;
    ASSERT_EQ(reference.ReadObject(dynRefArchive), 0);
    EXPECT_TRUE(reference.IsDynRef2Activated());
    EXPECT_FALSE(reference.IsDynRef3Activated());
}

// The companions' launch limit beside the application settings: the one
// asked for (the walk's, for programs built with run-time checks), or the
// ten seconds a user's installation has.
TEST_F(ExampleInstallationTest, GivesTheCompanionsTheLaunchLimitAskedFor)
{
    TempFolder slow;
    std::string why;
    ASSERT_TRUE(vornsim::WriteExampleInstallation(slow.Path(), vornsim::ExampleInstallationPorts{}, why, 120000)) << why;
    const struct {
        std::string root;
        uint32_t limitMs;
    } cases[] = {{root, 10000}, {slow.Path(), 120000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        ZArchiveXML archive(c.root + "/settings/VORN_App_settings.lmx", 0, true, "");
        ASSERT_EQ(archive.Open(true), 0);
        VornAppSettings app;
        ASSERT_EQ(app.ReadObject(archive), 0);
        CompanionLaunchSettings companions;
        companions.launchLimitMs = 1;   // so that a key left unread shows
        ASSERT_EQ(companions.Read(archive), 0);
        EXPECT_EQ(companions.launchLimitMs, c.limitMs);
    }
}

TEST_F(ExampleInstallationTest, HoldsWhatTheReferenceCheckAndTheErrorBoxesRead)
{
    double h = 0.0, tgAlfa0 = 0.0;
    EXPECT_EQ(LoadCameraParameters(root + "/settings/ZCameraParams.xml", 101, h, tgAlfa0), 0);
    EXPECT_EQ(h, 900.0);
    EXPECT_EQ(tgAlfa0, 0.1579);
    // The cameras' calibration files agree: the reference checks write the
    // camera parameters' constants into the file they correct.
    for (const char* camera : {"Z740-101", "Z740-102"}) {
        FltMatrix model;
        double fileH = 0.0, fileTgAlfa0 = 0.0;
        ASSERT_TRUE(ReadTPCParameters(root + "/data/calib/" + camera + "_1.tpc", model, fileH, fileTgAlfa0)) << camera;
        EXPECT_EQ(fileH, h) << camera;
        EXPECT_EQ(fileTgAlfa0, tgAlfa0) << camera;
    }

    ZArchiveXML archive(root + "/settings/Dovan_settings.xml");
    DovanSettings dovan;
    ASSERT_EQ(archive.Open(true), 0);
    EXPECT_EQ(dovan.ReadObject(archive), 0);

    // Error texts of the worker, the output protocol and the shell, as the error
    // boxes show them.
    const std::string table = ReadWholeFile(root + "/settings/Errormap.csv");
    EXPECT_NE(table.find("\n97935;0;"), std::string::npos);
    EXPECT_NE(table.find("\n93000;0;"), std::string::npos);
    EXPECT_NE(table.find("\n1340602;0;"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(root + "/settings/VORN_errormap.cfg"), "..\\settings\\Errormap.csv\n");
}

// The Image Mode page shows and stores the LEDs of the inputs 3 and 4 only:
// the staged image-mode LEDs sit where it shows them, so that the page,
// shown and closed with OK, keeps them and image mode still has LEDs to
// measure.
TEST_F(ExampleInstallationTest, KeepsItsImageModeLedsThroughTheImageModePage)
{
    VornSettings settings;
    ASSERT_EQ(settings.LoadSettingsFile(root + "/settings/VORN_settings.xml"), 0);
    EXPECT_EQ(settings.GetImageMode()->GetMarkerList()->GetTotal(), 4);
    EXPECT_FALSE(settings.GetImageMode()->GetImageModeActive());
    const CImageSettings page(settings);
    EXPECT_FALSE(page.Store(settings));
    EXPECT_EQ(settings.GetImageMode()->GetMarkerList()->GetTotal(), 4);
}

// The settings files are staged as Vorn writes them back when it saves (at
// every OK of its settings sheet and at its end): read and written again,
// each keeps every byte, so that a user who changed nothing finds the
// installation as it was.
TEST_F(ExampleInstallationTest, StagesItsSettingsAsVornWritesThemBack)
{
    const std::string tree = root + "/settings/VORN_settings.xml";
    const std::string stagedTree = ReadWholeFile(tree);
    VornSettings settings;
    ASSERT_EQ(settings.LoadSettingsFile(tree), 0);
    ASSERT_EQ(settings.SaveSettingsFile(tree), 0);
    EXPECT_EQ(ReadWholeFile(tree), stagedTree);

    const std::string language = root + "/settings/language.xml";
    const std::string stagedLanguage = ReadWholeFile(language);
    LanguageSettings file;
    file.ReadFromFile(language);
    EXPECT_EQ(file.GetLanguage(), "english");
    ASSERT_TRUE(file.WriteToFile(language));
    EXPECT_EQ(ReadWholeFile(language), stagedLanguage);
}

// The reference procedure's 3D view is built as the procedure builds it:
// the bar's model from its probe file, the template the file locations lead
// to for the bar, the volume of the selected camera's model.
TEST_F(ExampleInstallationTest, HoldsTheReferenceBarAndItsScene)
{
    VornAppSettings app;
    ASSERT_NO_FATAL_FAILURE(ReadAppSettings(app));
    VornSettings settings;
    ASSERT_EQ(settings.LoadSettingsFile(root + "/settings/VORN_settings.xml"), 0);
    const std::string serial = settings.GetAutoDovanBar()->GetSerialNumber();
    EXPECT_FALSE(settings.GetAutoDovanBar()->GetAutoZoltSelected());

    ZUnifiedProbeModelArchive file;
    ASSERT_EQ(file.ReadFromFile(app.GetFileLocations().GetOstrelSearchPath() + "/" + serial + ".probe"), 0);
    EXPECT_EQ(file.GetProbeSerialNumber(), serial);
    const int index = file.FindFirstModel<ZUnifiedEzqModel>();
    ASSERT_NE(index, ZUnifiedProbeModelArchive::kNoModel);
    const auto* bar = static_cast<const ZUnifiedEzqModel*>(file.GetProbeModel(index));
    EXPECT_EQ(bar->GetExposureIndices(), (std::vector<int>{1, 4, 2, 5, 3, 6}));

    DovanSettings dovan;
    ZArchiveXML dovanArchive(root + "/settings/Dovan_settings.xml");
    ASSERT_EQ(dovanArchive.Open(true), 0);
    ASSERT_EQ(dovan.ReadObject(dovanArchive), 0);
    const std::string camera = settings.GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
    const std::string templatePath =
        MakeOxdTemplatePath(app.GetFileLocations().GetAutoDovanVRMLTemplate(), serial, root + "/bin");
    EXPECT_EQ(templatePath, root + "/data/Oxd_" + serial + "_Template.xml");
    std::string description;
    ASSERT_EQ(BuildOxdVisualisationText(templatePath, root + "/bin", bar->GetLengthValues(),
                                        GetOxdVolumeNodeName(camera, dovan), description),
              0)
        << ErrorCodeList();
    for (const char* shape : {"DEF VornCamera Transform", "DEF VornLed Transform", "DEF Vorn_Z740_Volume Transform",
                              "DEF VornEzq Transform"}) {
        EXPECT_NE(description.find(shape), std::string::npos) << shape;
    }
}

// The automatic reference procedure starts from the installation as it
// stands: the selected camera's calibration and target positions, the bar's
// model and its scene, up to its acquisition window (the window side here is
// the test's).
TEST_F(ExampleInstallationTest, StartsTheAutomaticReferenceProcedure)
{
    VornAppSettings app;
    ASSERT_NO_FATAL_FAILURE(ReadAppSettings(app));
    FakeOxdOwner owner;
    ASSERT_EQ(owner.settings.LoadSettingsFile(root + "/settings/VORN_settings.xml"), 0);
    ChannelDataQueue queue;
    owner.queue = &queue;
    FakeAcquisitionPort port;
    OxdThreadMessageQueue messages;
    COxdUtility::Options options;
    options.owner = &owner;
    options.port = &port;
    options.messages = &messages;
    options.fileLocations = app.GetFileLocations();
    options.programFolder = root + "/bin";
    options.settingsPath = root + "/settings/Dovan_settings.xml";
    options.dumpFolder = root + "/data/datadump";
    options.debugOutput = [](const std::string&) {};
    COxdUtility procedure(options);
    int action = kOxdActionAcquire;
    ASSERT_EQ(procedure.Init(&action), 0) << ErrorCodeList();
    EXPECT_EQ(action, kOxdActionAcquire);
    // Init returns once the window has taken its set-up: everything is
    // written down by then.
    const std::vector<std::string> events = port.journal.WaitFor(1, std::chrono::seconds(10));
    for (const char* event : {"targets 3", "show 1"}) {
        EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;
    }
}

// Dovan's camera check from the installation: the controller started with
// the staged camera-check scenario, whose operator rests the probe's tip on
// the bar's ends. The camera check sends the first twenty samples of every
// thirty cycles that hold twenty the cameras saw, so each rest must fill
// exactly one such window wherever the windows begin (39 cycles: 40 could
// fill two, 38 none), and no window may reach two rests (at least 30 cycles
// out of sight between them). The first two rests, each as twenty samples,
// make Dovan's position Z of the staged settings; any two rests in a row
// after them make D1 (the user may accept Z late); the measured length is
// the bar's, and Dovan then offers OK.
TEST_F(ExampleInstallationTest, HoldsAnOperatorForDovansCameraCheck)
{
    vornsim::ControllerServiceScenario example;
    vornsim::ControllerServiceScenario check;
    std::string error;
    ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(vornsim::ExampleScenarioText(), example, error)) << error;
    ASSERT_TRUE(vornsim::ControllerServiceScenario::Load(root + "/data/camera-check-scenario.txt", check, error))
        << error;
    EXPECT_EQ(check.DescribeHardware(), example.DescribeHardware());

    // The rests of the operator's first round, up to the next round's first
    // rest (the first end of Z, which the round holds once).
    struct Rest {
        uint64_t first = 0;
        uint64_t cycles = 0;
        Vector point;
    };
    std::vector<Rest> rests;
    for (uint64_t cycle = 0; cycle < 100000; ++cycle) {
        const vornsim::ControllerServicePose pose = check.PoseAt(cycle);
        if (pose.status != 0) continue;
        const Vector point(pose.x, pose.y, pose.z, 1.0);
        const bool same = !rests.empty() && rests.back().point[0] == pose.x && rests.back().point[1] == pose.y &&
                          rests.back().point[2] == pose.z;
        if (same && rests.back().first + rests.back().cycles == cycle) {
            ++rests.back().cycles;
            continue;
        }
        if (!rests.empty() && pose.x == rests[0].point[0] && pose.y == rests[0].point[1] && pose.z == rests[0].point[2]) {
            break;
        }
        rests.push_back({cycle, 1, point});
    }
    ASSERT_GE(rests.size(), 6u);
    // Dovan starts and opens its channel while the operator picks the probe
    // up: as long as Vorn waits for it (10 s).
    EXPECT_GE(rests[0].first, 1000u);
    for (size_t k = 0; k < rests.size(); ++k) {
        EXPECT_EQ(rests[k].cycles, 39u) << "rest " << k;
        if (k > 0) {
            EXPECT_GE(rests[k].first - (rests[k - 1].first + rests[k - 1].cycles), 30u) << "before rest " << k;
        }
    }
    // Half a minute of D1 at least.
    EXPECT_GE(rests.back().first - rests[2].first, 3000u);

    DovanSettings settings;
    ASSERT_TRUE(LoadDovanSettings(root + "/settings/Dovan_settings.xml", settings));
    FltMatrix model;
    double h = 0.0, tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(root + "/data/calib/Z740-101_1.tpc", model, h, tgAlfa0));
    const auto take = [&settings](DovanProcedure& procedure, const Rest& first, const Rest& second) {
        const double temperatures[3] = {24.0, 24.5, 25.0};
        const VectorArray leds(9, 1.0);
        for (const Rest* rest : {&first, &second}) {
            for (int sample = 0; sample < DovanProcedure::kSamplesPerPoint; ++sample) {
                procedure.AddSample(temperatures, rest->point, leds);
            }
        }
        ASSERT_TRUE(procedure.IsPending());
        EXPECT_EQ(procedure.Warning(), DovanPositionWarning::None);
        EXPECT_NEAR(procedure.Current().measuredDistance, settings.m_nominalLength, 1e-6);
    };
    for (size_t k = 2; k + 1 < rests.size(); ++k) {
        DovanProcedure procedure(settings, model, h, tgAlfa0);
        ASSERT_NO_FATAL_FAILURE(take(procedure, rests[0], rests[1]));
        EXPECT_EQ(procedure.Current().name, "Z");
        procedure.AcceptPosition();
        ASSERT_NO_FATAL_FAILURE(take(procedure, rests[k], rests[k + 1])) << "rests " << k << " and " << k + 1;
        EXPECT_EQ(procedure.Current().name, "D1") << "rests " << k << " and " << k + 1;
        procedure.AcceptPosition();
        EXPECT_TRUE(procedure.IsOkEnabled()) << "rests " << k << " and " << k + 1;
    }
}

// A folder named relative to the working directory, as a user types it
// ("stage-installation stage/"): the settings still name every file by its
// whole path, so that Vorn finds its script and companions wherever it is
// started from.
TEST(ExampleInstallation, NamesEveryFileByItsWholePathFromARelativeFolder)
{
    RegisterAppShellLibrary();
    TempFolder folder;
    struct WorkingFolder {
        explicit WorkingFolder(const std::filesystem::path& path) { std::filesystem::current_path(path); }
        ~WorkingFolder() { std::filesystem::current_path(before); }
        const std::filesystem::path before = std::filesystem::current_path();
    };
    std::string root;
    {
        const WorkingFolder inside(folder.Path());
        root = (std::filesystem::current_path() / "stage").string();
        std::string why;
        ASSERT_TRUE(vornsim::WriteExampleInstallation("stage/", vornsim::ExampleInstallationPorts{}, why)) << why;
    }

    VornSettings settings;
    ASSERT_EQ(settings.LoadSettingsFile(root + "/settings/VORN_settings.xml"), 0);
    const ZFileLocations& files = *settings.GetFileLocations();
    EXPECT_EQ(files.GetProtocolFile(), root + "/script/Echo.script");
    EXPECT_TRUE(RegularFileExists(files.GetProtocolFile()));
    VornAppSettings app;
    ZArchiveXML archive(root + "/settings/VORN_App_settings.lmx", 0, true, "");
    ASSERT_EQ(archive.Open(true), 0);
    ASSERT_EQ(app.ReadObject(archive), 0);
    EXPECT_EQ(app.GetFileLocations().GetOstrelExe(), root + "/bin/Ostrel");
    EXPECT_EQ(app.GetFileLocations().GetCameraCalibrationPath(), root + "/data/calib");
}

}  // namespace
