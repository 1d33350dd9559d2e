// Set-up creation from requests to builder calls: each request's calls are
// recorded by a builder that writes them down, with the camera, probe and
// reference files in the test's own folder.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CDynRefConfiguration.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "settings/ZUserProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "worker/SetupCreation.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornWorker.h"
#include "worker/testsupport/RecordingBuilder.h"
#include "worker/testsupport/SetupFiles.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

using Calls = std::vector<std::string>;

const char kCamera[] = "101";
const char kAerotip[] = "4711";

ZCameraSpecificSettings Camera(const std::string& serial, bool selected, bool available, int priority)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber(serial);
    camera.SetCameraName("Camera " + serial);
    camera.SetSelected(selected);
    camera.SetIsAvailable(available);
    camera.SetPriority(priority);
    return camera;
}

struct SetupCreationTest : testing::Test, WorkerSurroundings {
    void SetUp() override
    {
        VornAppFileLocations locations;
        locations.SetDynReferenceSearchPath(folder.Path());
        locations.SetOstrelSearchPath(folder.Path());
        locations.SetCameraCalibrationPath(folder.Path());
        appSettings.SetFileLocations(locations);
        for (const char* serial : {"101", "102"}) {
            setup_test::WriteTpcFile(folder.Path(), serial);
            setup_test::WriteCttFile(folder.Path(), serial);
        }
        VornWorker::Options options;
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              options);

        VornSettings& settings = request.settings;
        settings.GetCameraSetup()->SetCameraSpecificSettings(Camera(kCamera, true, true, 0));
        settings.SetMeasurementFrequency(100);
        settings.SetTriggerAveraging(6);
        settings.SetTriggerPointDelay_s(0);
        settings.GetAerotip()->SetScanButtonMode(0);
        settings.GetAerotip()->SetAllowOrangeMeasurements(false);
        request.task = kSetupTaskAerotip;
        request.probeType = kSetupProbeAerotip;
        request.probeMarkerCount = 9;
        ConnectAerotip(0);
    }

    // The handheld probe on the given LED input, 9 markers, no tip known.
    void ConnectAerotip(int32_t port)
    {
        HardwareChange changes = 0;
        VornWorkerHardwareConfiguration& hardware = worker->GetHardwareConfiguration();
        hardware.SetConnectedCameras({{kCamera, "Camera 101"}, {"102", "Camera 102"}}, changes);
        ProbeRecord probe;
        probe.serialNumber = kAerotip;
        probe.portNumber = port;
        probe.numberOfMarkers = 9;
        probe.probeClass = PROBECLASS_AEROTIP;
        hardware.SetConnectedAerotipProbes({probe}, changes, appSettings);
        ASSERT_TRUE(hardware.SetActiveProbe(kAerotip, changes, appSettings));
    }

    // A probe type of no probe, with two image-mode LEDs on input 2 to strobe.
    void UseImageModeLeds()
    {
        request.probeType = 4;
        request.imageMode = true;
        ZImageModeSettings& imageMode = *request.settings.GetImageMode();
        imageMode.SetImageModeActive(true);
        imageMode.GetMarkerList()->Clear();
        ASSERT_TRUE(imageMode.GetMarkerList()->Add(2, 2));
    }

    // The worker's own settings are the request's unless a test changes them.
    int Create(RecordingBuilder& builder, std::string& xml)
    {
        worker->GetSettings() = request.settings;
        return worker->CreateXmlWith(request, builder, xml);
    }
    int Create(RecordingBuilder& builder)
    {
        std::string xml;
        return Create(builder, xml);
    }

    TempFolder folder;
    std::unique_ptr<VornWorker> worker;
    SetupXmlRequest request;
};

const std::string kSystems = "DefineZ740Systems 101 on 2.7 400 500";

struct RequestCase {
    const char* name;
    void (*adjust)(SetupXmlRequest&);
    Calls expected;
};

class SetupRequestTest : public SetupCreationTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(SetupRequestTest, CallsTheBuilderInOrder)
{
    GetParam().adjust(request);
    RecordingBuilder builder;
    std::string xml = "old";
    ASSERT_EQ(Create(builder, xml), 0) << ErrorCodeList();
    EXPECT_EQ(builder.calls, GetParam().expected);
    EXPECT_EQ(xml, "<set-up/>");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SetupRequestTest,
    testing::Values(
        RequestCase{"TriggeredAerotip", [](SetupXmlRequest&) {},
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [] [] false false false false", "GetXml"}},
        RequestCase{"ScanButtonsSwitchScanning",
                    [](SetupXmlRequest& r) {
                        r.settings.GetAerotip()->SetScanButtonMode(2);
                        r.settings.GetAerotip()->SetAllowOrangeMeasurements(true);
                    },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [6,10,14,18] [7,11,15,19] false true false false", "GetXml"}},
        RequestCase{"ButtonsOffInMode3",
                    [](SetupXmlRequest& r) { r.settings.GetAerotip()->SetScanButtonMode(3); },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [] [] true false false false", "GetXml"}},
        RequestCase{"PreTouch",
                    [](SetupXmlRequest& r) {
                        r.settings.GetAerotip()->SetPreTouchPointMode(true);
                        r.settings.GetAerotip()->SetPreTouchpointDelay_ms(300);
                    },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotipPreTouch 4711 6 0 [] [] false false false false 300", "GetXml"}},
        RequestCase{"ExclusiveScanning", [](SetupXmlRequest& r) { r.exclusiveScanning = true; },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "ExclusiveScanningAerotip 4711", "GetXml"}},
        RequestCase{"ImageModeOnly",
                    [](SetupXmlRequest& r) {
                        r.flags1 = 1;
                        r.settings.GetAerotip()->SetPreTouchPointMode(true);
                    },
                    {kSystems, "AerotipImageMode 101 4711 12 10 true", "GetXml"}},
        RequestCase{"TriggerAndImageMode",
                    [](SetupXmlRequest& r) {
                        r.flags1 = 2;
                        r.settings.GetAerotip()->SetPreTouchPointMode(true);
                    },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 true", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 20 0 [] [] false false false true", "AerotipImageMode 101 4711 12 20 true",
                     "GetXml"}},
        RequestCase{"WorkpieceCentreAndTemperature",
                    [](SetupXmlRequest& r) {
                        r.settings.GetTemperatures()->SetWorkpieceCompensation(true);
                        r.settings.GetTemperatures()->SetWorkpieceCenterPoint(Vector(1, 2, 3, 1));
                        r.temperatureCompensation = true;
                    },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 3",
                     "TriggerAerotip 4711 6 0 [] [] false false false false", "DefineTemperatureCompensation 101",
                     "GetXml"}},
        RequestCase{"NoJumpWithoutAnActiveJump", [](SetupXmlRequest& r) { r.jumpTransformation = true; },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [] [] false false false false", "GetXml"}},
        RequestCase{"OtherTasksDefineNoProbe",
                    [](SetupXmlRequest& r) { r.task = 9; },
                    {kSystems, "GetXml"}},
        RequestCase{"PortNumberHasNoEffect", [](SetupXmlRequest& r) { r.probePortNumber = 4; },
                    {kSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [] [] false false false false", "GetXml"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupCreationTest, CamerasGoInPriorityOrderWithTheirFiles)
{
    request.settings.GetCameraSetup()->SetCameraSpecificSettings(Camera(kCamera, true, true, 1));
    request.settings.GetCameraSetup()->SetCameraSpecificSettings(Camera("102", false, true, 0));
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    ASSERT_FALSE(builder.calls.empty());
    // 102 first; only the selected camera watches its temperature.
    EXPECT_EQ(builder.calls[0], "DefineZ740Systems 102 101 off on 2.7 400 500");
    ASSERT_EQ(builder.temperatures.size(), 2u);
    EXPECT_EQ(builder.temperatures[0](0, 0), -273.0);
    ASSERT_EQ(builder.models.size(), 2u);
    // The 3 x 7 model of the file, then h and tgAlfa0 in column 7.
    EXPECT_NE(builder.models[0].find("5.5"), std::string::npos) << builder.models[0];
    EXPECT_NE(builder.models[0].find("0.25"), std::string::npos) << builder.models[0];
    EXPECT_EQ(builder.cycle.GetPulsesToSendToStroberPort(0), 9);
}

struct RefusalCase {
    const char* name;
    void (*adjust)(SetupCreationTest&);
    int expected;
    bool cascaded;
};

class SetupRefusalTest : public SetupCreationTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SetupRefusalTest, ReportsTheFirstRuleBroken)
{
    GetParam().adjust(*this);
    RecordingBuilder builder;
    builder.failures["TrackAerotip"] = 1230053;
    std::string xml = "old";
    EXPECT_EQ(Create(builder, xml), GetParam().expected);
    EXPECT_EQ(xml, "old");
    if (GetParam().cascaded) {
        EXPECT_EQ(ErrorCodeList(), "1230053:96916");
    } else {
        EXPECT_EQ(RootCode(), GetParam().expected);
    }
    EXPECT_FALSE(boundary.IsHardwareConfigurationChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SetupRefusalTest,
    testing::Values(
        RefusalCase{"NoAvailableCamera",
                    [](SetupCreationTest& t) {
                        t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(Camera(kCamera, true, false, 0));
                    },
                    VORNWORKER_CREATEXML_NOACTIVECAMERA, false},
        RefusalCase{"SelectedCameraNotConnected",
                    [](SetupCreationTest& t) {
                        t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(Camera(kCamera, true, false, 0));
                        t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(Camera("102", false, true, 0));
                    },
                    VORNWORKER_CREATEXML_SELECTED_CAMERA_NOTAVAILABLE, false},
        RefusalCase{"UnknownProbeType", [](SetupCreationTest& t) { t.UseImageModeLeds(); },
                    VORNWORKER_CREATEXML_ILLEGAL_ACTIVEPROBE, false},
        RefusalCase{"ZeroMeasurementFrequency",
                    [](SetupCreationTest& t) { t.request.settings.SetMeasurementFrequency(0); },
                    VORNWORKER_CREATEXML_INVALIDMEASUREMENTFREQUENCY, false},
        RefusalCase{"ProbeOnAnInputThatDoesNotExist", [](SetupCreationTest& t) { t.ConnectAerotip(7); },
                    VORNWORKER_CREATEXML_INVALIDPORTNUMBER, false},
        RefusalCase{"UserProbePortOutOfRange",
                    [](SetupCreationTest& t) {
                        t.request.task = kSetupTaskUserProbe;
                        t.request.probeType = kSetupProbeUser;
                        t.request.settings.GetUserDefProbe()->SetPortNumber(-1);
                        ZUnifiedProbeModelArchive file;
                        file.SetProbeSerialNumber("U1");
                        ZUnifiedUserProbeModel user;
                        user.SetMarkers(VectorArray(4, 1.0));
                        file.AddProbeModel(user);
                        setup_test::WriteProbeFile(t.folder / "U1.probe", file);
                        setup_test::SelectUserDefinedProbe(t.request.settings, "U1");
                    },
                    VORNWORKER_CREATEXML_INVALIDPORTNUMBER, false},
        RefusalCase{"UserProbeWithoutModel",
                    [](SetupCreationTest& t) {
                        t.request.task = kSetupTaskUserProbe;
                        t.request.probeType = kSetupProbeUser;
                    },
                    VORNWORKER_CREATEXML_USERPROBEMODEL_NOT_LOADED, false},
        RefusalCase{"UserProbeTaskMeasuringAnother", [](SetupCreationTest& t) { t.request.task = kSetupTaskUserProbe; },
                    VORNWORKER_CREATEXML_NOACTIVEUSERPROBE, false},
        RefusalCase{"ReferenceBarWithoutModel", [](SetupCreationTest& t) { t.request.task = kSetupTaskReferenceBar; },
                    VORNWORKER_CREATEXML_EZQMODEL_NOT_LOADED, false},
        RefusalCase{"VeliqNeitherActiveNorConnected", [](SetupCreationTest& t) { t.request.task = kSetupTaskVeliq; },
                    VORNWORKER_CREATEXML_NOVELIQPROBESELECTEDTOCONFIGURE, false},
        RefusalCase{"BuilderStepFails", [](SetupCreationTest&) {}, VORNWORKER_CREATEXML, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupCreationTest, UnknownProbeTypeFailsAfterTheHardwareFiguresAreStored)
{
    UseImageModeLeds();
    RecordingBuilder builder;
    EXPECT_EQ(Create(builder), VORNWORKER_CREATEXML_ILLEGAL_ACTIVEPROBE);
    // The scanning cycle counts the 40 LEDs of a Veliq scanner besides the two
    // image-mode LEDs: (290 + 2) x 42 + 122 = 12386 us.
    EXPECT_EQ(worker->GetHardwareConfiguration().GetTotalNumberOfLeds(), 42);
    EXPECT_DOUBLE_EQ(worker->GetHardwareConfiguration().GetMaxScanningRateInHz(), 1000000.0 / 12486.0);
    EXPECT_FALSE(boundary.IsHardwareConfigurationChanged());
}

TEST_F(SetupCreationTest, ChangedHardwareGoesToTheCommandSideOnlyAfterSuccess)
{
    RecordingBuilder first;
    ASSERT_EQ(Create(first), 0);
    EXPECT_TRUE(boundary.IsHardwareConfigurationChanged());   // LED count and rate are new
    VornWorkerHardwareConfiguration taken;
    boundary.GetHardwareConfiguration(taken);
    RecordingBuilder again;
    ASSERT_EQ(Create(again), 0);
    EXPECT_FALSE(boundary.IsHardwareConfigurationChanged());
    request.hardwareChanges = kHardwareChangeCameras;
    RecordingBuilder asked;
    ASSERT_EQ(Create(asked), 0);
    EXPECT_TRUE(boundary.IsHardwareConfigurationChanged());
}

// A reference file "ref.dat" for the selected camera with three markers and
// the given initial points.
struct DynamicReferenceTest : SetupCreationTest {
    void UseReference(int initialPoints, bool walkAround, int markers)
    {
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(markers);
        configuration.SetPerivoReference(walkAround);
        VectorArray points(initialPoints, 1.0);
        for (int j = 0; j < initialPoints; ++j) points(0, j) = 100 + j;
        configuration.SetInitialDynRef(points);
        setup_test::WriteDynRefFile(folder / "ref.dat", configuration);
        ZCameraSpecificSettings camera = Camera(kCamera, true, true, 0);
        camera.SetDynamicReferenceActive(true);
        camera.SetDynReferenceFile("ref");
        camera.SetPerivoReferenceFile(folder / "walk.txt");
        request.settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        request.dynamicReference = true;
    }
};

TEST_F(DynamicReferenceTest, UnusableReferenceBlocksOnceUntilASetupWithoutIt)
{
    UseReference(2, false, 3);
    for (int call = 0; call < 2; ++call) {
        RecordingBuilder builder;
        ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
        EXPECT_EQ(builder.calls.at(4), "DefineIdentityDynamicReference 101");
        EXPECT_TRUE(worker->IsMeasuringBlocked());
    }
    request.flags1 = 1;
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    EXPECT_FALSE(worker->IsMeasuringBlocked());
    // Its LEDs still count: 9 of the probe, then three on input 3.
    EXPECT_EQ(builder.cycle.GetPulsesToSendToStroberPort(3), 3);
}

TEST_F(DynamicReferenceTest, AveragesOverFrequencyTimesLength)
{
    UseReference(5, false, 3);
    request.settings.SetMeasurementFrequency(40);
    request.settings.GetDynamicReference()->SetAveragingActive(true);
    request.settings.GetDynamicReference()->SetAveragingLengthSec(2.5);
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    EXPECT_EQ(builder.calls.at(4), "DefineDynamicReference 101 true false [10,11,12] 100 3");
    EXPECT_FALSE(worker->IsMeasuringBlocked());
}

TEST_F(DynamicReferenceTest, WalkAroundModelHoldsPositionsThenInitialPoints)
{
    UseReference(4, true, 4);
    std::ofstream walk(folder / "walk.txt");
    for (int k = 1; k <= 4; ++k) {
        walk << "[POSITION" << k << "]\n[" << 3 * k << "," << 3 * k + 1 << "," << 3 * k + 2 << "; 0,0,0; 0,0,0; 1,1,1]\n";
    }
    walk.close();
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    EXPECT_EQ(builder.calls.at(4), "DefineDynamicReference 101 true true [10,11,12,13,14,15,16,17,18,19,20,21] 1 16");
    EXPECT_EQ(builder.referenceModel(0, 0), 3.0);
    EXPECT_EQ(builder.referenceModel(0, 12), 100.0);
    EXPECT_EQ(builder.referenceModel(0, 15), 103.0);
}

}  // namespace
