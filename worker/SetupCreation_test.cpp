// Set-up creation from requests to builder calls: each request's calls are
// recorded by a builder that writes them down, with the camera, probe and
// reference files in the test's own folder.

#include <chrono>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/TempFolder.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/DovanSettings.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZProbeSelection.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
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

using SetupCalls = std::vector<std::string>;

// Goes into the selected camera of the request and into the list of connected cameras. The
// expected calls spell "101" out as text, so the constant cannot be changed without them.
const char kSetupCamera[] = "101";
// The serial under which ConnectAerotip lists the handheld probe and then activates it; the
// expected calls repeat it as text.
const char kSetupAerotip[] = "4711";

// Builds the settings of one camera. Selected and available are set independently because the
// refusal cases need a camera that is selected but not available. A lower priority value goes
// first: in the two-camera test 102 with priority 0 comes before 101 with priority 1. Tests pass
// serial 101 again to change the camera that SetUp entered.
ZCameraSpecificSettings SetupCamera(const std::string& serial, bool selected, bool available, int priority)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber(serial);
    camera.SetCameraName("Camera " + serial);
    camera.SetSelected(selected);
    camera.SetIsAvailable(available);
    camera.SetPriority(priority);
    return camera;
}

// Markers of a probe in general position: marker j at (10 j, j * j, 3 j + 1).
VectorArray SetupMarkers(int count)
{
    // The loop writes rows 0 to 2; anything else in the array keeps the 1.0 it was constructed
    // with.
    VectorArray markers(count, 1.0);
    for (int j = 0; j < count; ++j) {
        markers(0, j) = 10.0 * j;
        // The square keeps three or more markers off a common line, since the other two
        // coordinates both grow evenly with j. Markers 0, 1 and 2 are (0, 0, 1), (10, 1, 4) and
        // (20, 4, 7).
        markers(1, j) = 1.0 * j * j;
        markers(2, j) = 3.0 * j + 1.0;
    }
    return markers;
}

// SetUp leaves a worker and a request that create a set-up successfully as they stand. A test then
// changes the request, the files in the folder or the worker's hardware, and calls Create, which
// runs the worker against a recording builder. The members are public, so the capture-free lambdas
// of the case lists can reach them through the fixture reference.
struct SetupCreationTest : testing::Test, WorkerSurroundings {
    void SetUp() override
    {
        // The file locations are entered before the worker is constructed, because appSettings is
        // handed to it there.
        appSettings.SetFileLocations(setup_test::LocationsIn(folder.Path()));
        // Camera 102 gets its files too, although the basic request names just 101: the priority
        // test adds 102 and needs a model for it.
        for (const char* serial : {"101", "102"}) {
            setup_test::WriteTpcFile(folder.Path(), serial);
            setup_test::WriteCttFile(folder.Path(), serial);
        }
        VornWorker::Options options;
        // The reference-check settings lie in "../settings" of the program.
        std::filesystem::create_directories(folder / "bin");
        // The folder is created without a settings file in it. A reference bar is therefore
        // refused until the test calls WriteDovanSettings.
        std::filesystem::create_directories(folder / "settings");
        // With the program in "bin", "../settings" leads to the "settings" folder beside it, where
        // WriteDovanSettings puts its file.
        options.link.programFolder = folder / "bin";
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              options);

        // This refers to the request's settings, not the worker's; the worker receives them when
        // Create copies them over.
        VornSettings& settings = request.settings;
        settings.GetCameraSetup()->SetCameraSpecificSettings(SetupCamera(kSetupCamera, true, true, 0));
        settings.SetMeasurementFrequency(100);
        // The averaging count and the delay below show up as "6 0" after the serial in the
        // expected TriggerAerotip calls.
        settings.SetTriggerAveraging(6);
        settings.SetTriggerPointDelay_s(0);
        settings.GetAerotip()->SetScanButtonMode(0);
        settings.GetAerotip()->SetAllowOrangeMeasurements(false);
        // Task and probe type are separate inputs. Refusal cases change one without the other to
        // ask for a probe that is not the measured one.
        request.task = kSetupTaskAerotip;
        request.probeType = kSetupProbeAerotip;
        request.probeMarkerCount = 9;
        // Comes last so that a failed assertion inside it ends SetUp with nothing left to do;
        // GoogleTest then skips the test body.
        ConnectAerotip(0);
    }

    // The handheld probe on the given LED input, 9 markers, no tip known.
    void ConnectAerotip(int32_t port, int32_t tip = kNoIdentifiedTip)
    {
        // The detected changes are collected here and dropped. A test that wants changes reported
        // with the request sets request.hardwareChanges itself.
        HardwareChange changes = 0;
        VornWorkerHardwareConfiguration& hardware = worker->GetHardwareConfiguration();
        // Both cameras are connected in the hardware whatever the request says, so the camera
        // refusal cases depend on the availability flag in the camera settings alone.
        hardware.SetConnectedCameras({{kSetupCamera, "Camera 101"}, {"102", "Camera 102"}}, changes);
        ProbeRecord probe;
        probe.serialNumber = kSetupAerotip;
        // Input 0 is a valid first input; the refusal case with 7 shows that an input that does
        // not exist is noticed when the set-up is created, not here.
        probe.portNumber = port;
        probe.numberOfMarkers = 9;
        // The tip number decides whether the calibrated model fits. With no identified tip the
        // expected DefineAerotip call carries 12 after the serial; in the tip test, which reports
        // tip 4 and selects a model for tip 4, it carries 4.
        probe.tipNumber = tip;
        probe.probeClass = PROBECLASS_AEROTIP;
        // The probe has to be in the connected list before it can be made active by its serial
        // number in the next step.
        hardware.SetConnectedAerotipProbes({probe}, changes, appSettings);
        ASSERT_TRUE(hardware.SetActiveProbe(kSetupAerotip, changes, appSettings));
    }

    // A set-up measuring the Veliq scanner with the model's markers.
    void MeasureVeliq(int32_t reportedMarkers, int modelMarkers, int algorithm)
    {
        // The reported marker count and the model's marker count are separate on purpose. With 10
        // reported and a model of 9, the expected DefineVeliqProbe call carries "9 9"; with 9
        // reported and the same model it carries "9 0", the normals being left out.
        ConnectVeliq(reportedMarkers, true);
        UseVeliqModel(modelMarkers, algorithm);
        // Task and probe type are set together so that the probe to configure is also the one
        // measured; either of them alone would describe a different request.
        request.task = kSetupTaskVeliq;
        request.probeType = kSetupProbeVeliq;
    }
    // The reference-check settings beside the program, as installed.
    void WriteDovanSettings()
    {
        // Path and file name must be the ones the worker looks for relative to its program folder,
        // see SetUp. The content is a default DovanSettings object, so the tests depend on the
        // file being readable, not on particular values.
        ZArchiveXML archive(folder / "settings/Dovan_settings.xml");
        ASSERT_EQ(archive.OpenNew(), 0);
        DovanSettings dovan;
        ASSERT_EQ(dovan.WriteObject(archive), 0);
        // Closing is checked as well, so that a file that could not be finished fails here and not
        // later as a puzzling refusal by the worker.
        ASSERT_EQ(archive.Close(), 0);
    }
    // The Veliq scanner "V1" on input 1, reporting the markers; the active
    // probe when asked.
    void ConnectVeliq(int32_t markers, bool active)
    {
        // As in ConnectAerotip, the changes are collected and dropped.
        HardwareChange changes = 0;
        ProbeRecord probe;
        probe.serialNumber = "V1";
        probe.portNumber = 1;
        probe.numberOfMarkers = markers;
        probe.probeClass = PROBECLASS_VELIQ;
        VornWorkerHardwareConfiguration& hardware = worker->GetHardwareConfiguration();
        hardware.SetConnectedVeliqProbes({probe}, changes);
        // When this is skipped, the handheld probe activated in SetUp stays the active one. The
        // cases with an inactive Veliq scanner depend on that.
        if (active) {
            ASSERT_TRUE(hardware.SetActiveProbe("V1", changes, appSettings));
        }
    }
    // The Veliq model of the probe selection; algorithm 2 brings a normal and
    // two parameters per marker.
    void UseVeliqModel(int markers, int algorithm)
    {
        // Model slot 1 of the probe selection takes the Veliq model, while the handheld probe's
        // model goes into slot 0 in the tip tests.
        ZUnifiedVeliqProbeModel model;
        model.SetMarkers(SetupMarkers(markers));
        model.SetAlgorithm(algorithm);
        // With another algorithm the model goes without normals and parameters. The refusal case
        // "VeliqWithoutNormals" passes 1 for exactly this reason.
        if (algorithm == 2) {
            VectorArray normals(markers, 0.0);
            // Each marker gets the normal (0, 0, 1), so the number of normals equals the number of
            // markers.
            for (int j = 0; j < markers; ++j) normals(2, j) = 1.0;
            model.SetNormals(normals);
            // Two rows of parameters with one column per marker.
            model.SetParameters(FltMatrix(2, markers));
        }
        request.settings.GetProbeSelection()->SetProbeModel(1, &model);
        request.settings.GetVeliqProbe()->SetUseInternalTriggers(false);
    }
    // The user-defined probe "U1" of the markers on input 2 from its first
    // LED, measured with the task.
    void UseUserProbe(int markers, int32_t port, int task)
    {
        // The marker count is free so that a refusal case can build a model that is too small: two
        // markers are refused, four are accepted.
        ZUnifiedUserProbeModel user;
        user.SetMarkers(SetupMarkers(markers));
        // File name, serial in the file and selected name are all "U1"; the file is written before
        // the selection so that it exists when it is looked up.
        setup_test::WriteProbeFile(folder / "U1.probe", "U1", user);
        setup_test::SelectUserDefinedProbe(request.settings, "U1");
        // Not checked here: the refusal case passes -1 and expects the worker to reject it during
        // creation.
        request.settings.GetUserDefProbe()->SetPortNumber(port);
        request.settings.GetUserDefProbe()->SetFirstLedNumber(0);
        // The task is a parameter because the user probe is measured both with its own task and
        // with the one that defines all probes; the probe type is the user probe in both.
        request.task = task;
        request.probeType = kSetupProbeUser;
    }
    // The reference bar "B1" with a probe file whose serial is given.
    void UseReferenceBar(const std::string& fileSerial)
    {
        // A complete bar as far as the model goes, but without the reference-check settings. A
        // test that wants success calls WriteDovanSettings as well.
        ZUnifiedEzqModel bar;
        bar.SetMarkers(SetupMarkers(6));
        VectorArray exposure(6, 1.0);
        // The exposure indices are 1 to 6, one per marker in marker order.
        for (int j = 0; j < 6; ++j) exposure(0, j) = j + 1;
        bar.SetExposureIndex(exposure);
        bar.SetNormals(VectorArray(6, 0.0));   // a whole bar: six normals, three lengths
        bar.SetLengths(VectorArray(3, 0.0));
        // The file is named "B1.probe" whatever serial it contains, so it is found by name while
        // its content can be wrong. A blank serial in it leads to the refusal that the bar's model
        // is not loaded.
        setup_test::WriteProbeFile(folder / "B1.probe", fileSerial, bar);
        request.settings.GetAutoDovanBar()->SetSerialNumber("B1");
        request.settings.GetAutoDovanBar()->SetPortNumber(2);
        request.settings.GetAutoDovanBar()->SetFirstLedNumber(0);
        request.task = kSetupTaskReferenceBar;
        request.probeType = kSetupProbeReferenceBar;
    }

    // A probe type of no probe, with two image-mode LEDs on input 2 to strobe.
    void UseImageModeLeds()
    {
        // Creation refuses this type as an illegal active probe. A test that wants a valid request
        // sets its own probe type after calling this helper, since an earlier assignment would be
        // overwritten.
        request.probeType = 4;
        request.imageMode = true;
        ZImageModeSettings& imageMode = *request.settings.GetImageMode();
        imageMode.SetImageModeActive(true);
        // Emptied first so that the entry added below is the whole list, whatever the settings
        // start with.
        imageMode.GetMarkerList()->Clear();
        // Two LEDs on input 2. Beside the handheld probe with its 9 markers they become numbers 10
        // and 11 in the expected DefineImageMode call.
        ASSERT_TRUE(imageMode.GetMarkerList()->Add(2, 2));
    }

    // The worker's own settings are the request's unless a test changes them.
    int Create(RecordingBuilder& builder, std::string& xml)
    {
        // The worker's settings are overwritten at each call, so a test makes its changes in
        // request.settings; a change made directly in the worker's settings would be lost here.
        worker->GetSettings() = request.settings;
        // Runs the creation with the given builder in place of the real one, which CreateXml uses
        // in the controller tests below.
        return worker->CreateXmlWith(request, builder, xml);
    }
    int Create(RecordingBuilder& builder)
    {
        // For tests that look at the recorded calls and figures and not at the text.
        std::string xml;
        return Create(builder, xml);
    }

    // Members are destroyed in reverse order, so the worker goes before the folder that holds its
    // files. The objects of WorkerSurroundings belong to a base class and outlive both.
    TempFolder folder;
    // Held by pointer because it can be constructed only after SetUp has prepared the folder and
    // file locations, and so that a test can end it early with reset.
    std::unique_ptr<VornWorker> worker;
    // Starts as the plain handheld request of SetUp; the adjusting functions of the case lists
    // change it before Create reads it.
    SetupXmlRequest request;
};

// The first call when camera 101 is the one available camera. The "on" belongs to its temperature
// watching: with 102 unselected and in front, the same call reads "102 101 off on". It is defined
// above the lists that use it, so it is initialised before them.
const std::string kSetupSystems = "DefineZ740Systems 101 on 2.7 400 500";

// The calls of the measured handheld probe with plain triggering, the
// given ones after them, then the text.
SetupCalls TriggeredAerotipCalls(const SetupCalls& after)
{
    // The extra calls can go only between the trigger and GetXml. A case that changes one of the
    // first four calls, or puts something before them, has to write out or edit its own list.
    SetupCalls calls = {kSetupSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                        "TriggerAerotip 4711 6 0 [] [] false false false false"};
    calls.insert(calls.end(), after.begin(), after.end());
    calls.push_back("GetXml");
    return calls;
}

// The function pointer accepts only lambdas without captures, so a case reaches its test solely
// through the fixture argument. The name becomes part of the test name: GoogleTest requires
// letters, digits or underscores there and no duplicates within one instantiation.
struct SetupRequestCase {
    const char* name;
    void (*adjust)(SetupCreationTest&);
    SetupCalls expected;
};

// Instantiated twice below, as "Requests" and "Probes"; both lists run through the same TEST_P
// body.
class SetupRequestTest : public SetupCreationTest, public testing::WithParamInterface<SetupRequestCase> {};

// The adjustment runs after SetUp and before Create copies the settings. The whole list of calls
// is compared, so an additional call, a missing one or a different order fails the case.
TEST_P(SetupRequestTest, CallsTheBuilderInOrder)
{
    GetParam().adjust(*this);
    RecordingBuilder builder;
    // The old text shows that a successful creation replaces the string and does not append to it.
    std::string xml = "old";
    ASSERT_EQ(Create(builder, xml), 0) << ErrorCodeList();
    EXPECT_EQ(builder.calls, GetParam().expected);
    EXPECT_EQ(xml, "<set-up/>");
}

// Variations of the handheld probe's request. Where a change must have no effect, the expected
// list is the plain TriggeredAerotipCalls({}).
INSTANTIATE_TEST_SUITE_P(
    Requests, SetupRequestTest,
    testing::Values(
        SetupRequestCase{"TriggeredAerotip", [](SetupCreationTest&) {},
                    TriggeredAerotipCalls({})},
        SetupRequestCase{"ScanButtonsSwitchScanning",
                    [](SetupCreationTest& t) {
                        // With this mode and the orange measurements allowed, the trigger call
                        // carries two filled lists of numbers and its second flag turns true. In
                        // the plain case and in mode 3 both lists stay empty.
                        t.request.settings.GetAerotip()->SetScanButtonMode(2);
                        t.request.settings.GetAerotip()->SetAllowOrangeMeasurements(true);
                    },
                    {kSetupSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [6,10,14,18] [7,11,15,19] false true false false", "GetXml"}},
        SetupRequestCase{"ButtonsOffInMode3",
                    [](SetupCreationTest& t) { t.request.settings.GetAerotip()->SetScanButtonMode(3); },
                    {kSetupSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 6 0 [] [] true false false false", "GetXml"}},
        SetupRequestCase{"PreTouch",
                    [](SetupCreationTest& t) {
                        // Pre-touch replaces the ordinary trigger call by TriggerAerotipPreTouch,
                        // which takes the same arguments and the delay of 300 at the end.
                        t.request.settings.GetAerotip()->SetPreTouchPointMode(true);
                        t.request.settings.GetAerotip()->SetPreTouchpointDelay_ms(300);
                    },
                    {kSetupSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "TriggerAerotipPreTouch 4711 6 0 [] [] false false false false 300", "GetXml"}},
        SetupRequestCase{"ExclusiveScanning", [](SetupCreationTest& t) { t.request.exclusiveScanning = true; },
                    {kSetupSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 0",
                     "ExclusiveScanningAerotip 4711", "GetXml"}},
        SetupRequestCase{"ImageModeOnly",
                    [](SetupCreationTest& t) {
                        // With this value the probe is neither defined nor tracked nor triggered;
                        // a single AerotipImageMode call takes the place of those three. Pre-touch
                        // is switched on to show that it adds nothing here.
                        t.request.flags1 = 1;
                        t.request.settings.GetAerotip()->SetPreTouchPointMode(true);
                    },
                    {kSetupSystems, "AerotipImageMode 101 4711 12 10 true", "GetXml"}},
        SetupRequestCase{"TriggerAndImageMode",
                    [](SetupCreationTest& t) {
                        // This value keeps the trigger and adds the image mode call after it. The
                        // expected averaging is 20 in place of the 6 from the settings, the last
                        // flags of the definition and the trigger turn true, and the trigger stays
                        // the ordinary one although pre-touch is on.
                        t.request.flags1 = 2;
                        t.request.settings.GetAerotip()->SetPreTouchPointMode(true);
                    },
                    {kSetupSystems, "DefineAerotip 101 4711 12 9 3 true", "TrackAerotip 4711 0",
                     "TriggerAerotip 4711 20 0 [] [] false false false true", "AerotipImageMode 101 4711 12 20 true",
                     "GetXml"}},
        SetupRequestCase{"WorkpieceCentreAndTemperature",
                    [](SetupCreationTest& t) {
                        // The workpiece compensation with its centre changes the last figure of
                        // TrackAerotip from 0 to 3, so this case cannot use TriggeredAerotipCalls.
                        t.request.settings.GetTemperatures()->SetWorkpieceCompensation(true);
                        t.request.settings.GetTemperatures()->SetWorkpieceCenterPoint(Vector(1, 2, 3, 1));
                        // A separate switch of the request: it adds DefineTemperatureCompensation
                        // after the trigger call.
                        t.request.temperatureCompensation = true;
                    },
                    {kSetupSystems, "DefineAerotip 101 4711 12 9 3 false", "TrackAerotip 4711 3",
                     "TriggerAerotip 4711 6 0 [] [] false false false false", "DefineTemperatureCompensation 101",
                     "GetXml"}},
        SetupRequestCase{"NoJumpWithoutAnActiveJump", [](SetupCreationTest& t) { t.request.jumpTransformation = true; },
                    TriggeredAerotipCalls({})},
        SetupRequestCase{"JumpWhileACameraJumpIsActive",
                    [](SetupCreationTest& t) {
                        // The worker learns of the jump only when it fetches the protocol thread's
                        // data, so both hub values are set before GetDataFromProtocolThread. The
                        // case before this one shows that the request's flag alone adds no call.
                        t.hub.JumpUpdatePending = 1;
                        t.hub.JumpActive = 1;
                        t.worker->GetDataFromProtocolThread();
                        t.request.jumpTransformation = true;
                    },
                    TriggeredAerotipCalls({"DefineJumpTransformation 101"})},
        SetupRequestCase{"ImageModeWithItsLedsAfterTheProbe",
                    [](SetupCreationTest& t) {
                        t.UseImageModeLeds();
                        // Has to follow UseImageModeLeds, which leaves a probe type that creation
                        // refuses.
                        t.request.probeType = kSetupProbeAerotip;
                        // With averaging not allowed, the expected image mode call ends in 1.
                        t.request.settings.GetImageMode()->SetAllowAveraging(false);
                    },
                    TriggeredAerotipCalls({"DefineImageMode 101 [10,11] 1"})},
        SetupRequestCase{"ImageModeCountedButNotDefined",
                    [](SetupCreationTest& t) {
                        // The same LEDs as in the case before, but the request asks to skip their
                        // definition, so no DefineImageMode is expected.
                        t.UseImageModeLeds();
                        t.request.probeType = kSetupProbeAerotip;
                        t.request.skipImageModeDefinition = true;
                    },
                    TriggeredAerotipCalls({})},
        SetupRequestCase{"OtherTasksDefineNoProbe",
                    [](SetupCreationTest& t) { t.request.task = 9; },
                    {kSetupSystems, "GetXml"}},
        SetupRequestCase{"PortNumberHasNoEffect", [](SetupCreationTest& t) { t.request.probePortNumber = 4; },
                    TriggeredAerotipCalls({})}),
    [](const auto& info) { return std::string(info.param.name); });

// Probes other than the handheld one, alone or beside it, and the diagnostic document. The
// different prefix keeps these test names apart from the first list of the same suite.
INSTANTIATE_TEST_SUITE_P(
    Probes, SetupRequestTest,
    testing::Values(
        SetupRequestCase{"MeasuredVeliq",
                          [](SetupCreationTest& t) { t.MeasureVeliq(10, 9, 2); },
                          {kSetupSystems, "DefineVeliqProbe 101 V1 [1,2,3,4,5,6,7,8,9] 9 9 false",
                           "StreamVeliqProbe V1 false 0", "GetXml"}},
        SetupRequestCase{"VeliqOfNineMarkersGoesWithoutNormals",
                          [](SetupCreationTest& t) { t.MeasureVeliq(9, 9, 2); },
                          {kSetupSystems, "DefineVeliqProbe 101 V1 [1,2,3,4,5,6,7,8,9] 9 0 false",
                           "StreamVeliqProbe V1 false 0", "GetXml"}},
        SetupRequestCase{"AllProbesWithTheAerotipMeasured",
                          [](SetupCreationTest& t) {
                              // Connected but not made active: the handheld probe is still
                              // measured, and the scanner follows its calls as an inactive probe.
                              t.ConnectVeliq(10, false);
                              t.UseVeliqModel(9, 2);
                              t.request.task = kSetupTaskAllProbes;
                          },
                          TriggeredAerotipCalls({"DefineInactiveVeliqProbe 101 V1"})},
        SetupRequestCase{"InactiveAerotipBesideAUserProbe",
                          [](SetupCreationTest& t) {
                              // This makes the user probe the measured type, while the handheld
                              // probe remains the active one in the hardware. With the task for
                              // all probes, the two others are defined as inactive first and the
                              // measured user probe comes last.
                              t.UseUserProbe(4, 2, kSetupTaskAllProbes);
                              t.UseVeliqModel(9, 2);
                              t.ConnectVeliq(10, false);
                          },
                          {kSetupSystems, "DefineInactiveAerotip 101 4711 12", "DefineInactiveVeliqProbe 101 V1",
                           "DefineUserProbe 101 U1 6 0 4 [1,2,3,4]", "GetXml"}},
        SetupRequestCase{"DiagnosticModeStartsADocumentOfItsLevel",
                          [](SetupCreationTest& t) {
                              // Without this mode no Reset call is recorded. The level set below
                              // is the argument that Reset then carries.
                              t.request.settings.SetDiagnosticMode(true);
                              t.request.settings.SetDiagnosticLevel(3);
                          },
                          [] {
                              // A lambda called on the spot, because Reset belongs in front of the
                              // camera systems, where TriggeredAerotipCalls cannot insert
                              // anything.
                              SetupCalls calls = TriggeredAerotipCalls({});
                              calls.insert(calls.begin(), "Reset 3");
                              return calls;
                          }()}),
    [](const auto& info) { return std::string(info.param.name); });

// Camera 101 is entered first and is the selected one, yet 102 must lead because its priority
// value is lower. Neither the order of entry nor the selection decides the order.
TEST_F(SetupCreationTest, CamerasGoInPriorityOrderWithTheirFiles)
{
    request.settings.GetCameraSetup()->SetCameraSpecificSettings(SetupCamera(kSetupCamera, true, true, 1));
    request.settings.GetCameraSetup()->SetCameraSpecificSettings(SetupCamera("102", false, true, 0));
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    // Stops before calls[0] is read, which would be undefined on an empty list.
    ASSERT_FALSE(builder.calls.empty());
    // 102 first; only the selected camera watches its temperature.
    EXPECT_EQ(builder.calls[0], "DefineZ740Systems 102 101 off on 2.7 400 500");
    // One entry per camera, asserted before the entries are indexed.
    ASSERT_EQ(builder.temperatures.size(), 2u);
    EXPECT_EQ(builder.temperatures[0](0, 0), -273.0);
    ASSERT_EQ(builder.models.size(), 2u);
    // The 3 x 7 model of the file, then h and tgAlfa0 in column 7.
    EXPECT_NE(builder.models[0].find("5.5"), std::string::npos) << builder.models[0];
    EXPECT_NE(builder.models[0].find("0.25"), std::string::npos) << builder.models[0];
    // The handheld probe sits on input 0 with 9 markers, so that input needs 9 pulses in a cycle.
    EXPECT_EQ(builder.cycle.GetPulsesToSendToStroberPort(0), 9);
}

// The model reaches the builder as text, so it is read back into a matrix to check it element by
// element. The other set-ups pass on the file's temperature columns; for the bar they must be
// zero.
TEST_F(SetupCreationTest, ReferenceBarModelsLeaveOutTheTemperatureTerms)
{
    UseReferenceBar("B1");
    WriteDovanSettings();
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    // One available camera in the request, so one model.
    ASSERT_EQ(builder.models.size(), 1u);
    std::istringstream text(builder.models[0]);
    FltMatrix model;
    ASSERT_TRUE(model.Read(text)) << builder.models[0];
    ASSERT_EQ(model.GetRows(), 3);
    // One column more than the file's model has: the additional column 7 holds the two values
    // checked at the end.
    ASSERT_EQ(model.GetColumns(), 8);
    // The file's 3 x 7 model has 10 r + c + 1 at (r, c); columns 5 and 6 go.
    for (int row = 0; row < 3; ++row) {
        // For example, row 1 and column 2 hold 10 + 2 + 1 = 13. The loop starts at column 1 and
        // leaves column 0 unchecked.
        for (int column = 1; column < 5; ++column) EXPECT_EQ(model(row, column), 10.0 * row + column + 1);
        EXPECT_EQ(model(row, 5), 0.0);
        EXPECT_EQ(model(row, 6), 0.0);
    }
    // These two values are merely searched for in the text in the camera test above; here their
    // places in column 7 are fixed, with 0 below them.
    EXPECT_EQ(model(0, 7), 5.5);
    EXPECT_EQ(model(1, 7), 0.25);
    EXPECT_EQ(model(2, 7), 0.0);
    // The call right after the camera systems. The handheld probe is still the active one in the
    // hardware, but a bar task does not define it first.
    EXPECT_EQ(builder.calls.at(1), "DefineAutoZolt 101 B1 6 6");
}

// The flag "cascaded" says where the expected code stands among the thread's errors: false means
// it is the root error itself, true means it was added last on top of an earlier cause. The text
// part is looked for in the root error, also in cascaded cases.
struct SetupRefusalCase {
    const char* name;
    void (*adjust)(SetupCreationTest&);
    int expected;
    bool cascaded;
    const char* rootTextPart = "";   // a parameter the root error must carry
};

class SetupRefusalTest : public SetupCreationTest, public testing::WithParamInterface<SetupRefusalCase> {};

// Besides the returned code, a refusal must leave the caller's text alone, leave its errors with
// the thread and not pass changed hardware to the command side.
TEST_P(SetupRefusalTest, ReportsTheFirstRuleBroken)
{
    GetParam().adjust(*this);
    RecordingBuilder builder;
    // Armed in all cases. If a rule fails to stop a handheld request, creation goes on to this
    // failure and returns the general code instead of the expected one. The case
    // "BuilderStepFails" changes nothing and meets just this failure.
    builder.failures["TrackAerotip"] = 1230053;
    std::string xml = "old";
    EXPECT_EQ(Create(builder, xml), GetParam().expected);
    // Unlike a success, a refusal keeps the previous text.
    EXPECT_EQ(xml, "old");
    if (GetParam().cascaded) {
        // The error list runs from the root cause to the latest entry, so the code returned to the
        // caller stands at the end.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(GetThreadErrorHandler()->GetErrorCount() - 1),
                  GetParam().expected);
        // More than one entry proves that the cause was kept beneath the general code.
        EXPECT_GT(GetThreadErrorHandler()->GetErrorCount(), 1);
    } else {
        EXPECT_EQ(RootCode(), GetParam().expected);
    }
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find(GetParam().rootTextPart), std::string::npos)
        << GetThreadErrorHandler()->GetRootErrorText();
    EXPECT_FALSE(boundary.IsHardwareConfigurationChanged());
}

// Each case breaks the working request in one respect and names the code for it. Cases with a text
// part also check the figures or the file name in the root error.
INSTANTIATE_TEST_SUITE_P(
    Requests, SetupRefusalTest,
    testing::Values(
        SetupRefusalCase{"NoAvailableCamera",
                    [](SetupCreationTest& t) {
                        // The same serial as in SetUp, now not available, so no camera is left to
                        // build a set-up with.
                        t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(SetupCamera(kSetupCamera, true, false, 0));
                    },
                    VORNWORKER_CREATEXML_NOACTIVECAMERA, false},
        SetupRefusalCase{"SelectedCameraNotConnected",
                    [](SetupCreationTest& t) {
                        t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(SetupCamera(kSetupCamera, true, false, 0));
                        // Camera 102 is available but not selected. It gets the request past the
                        // rule of the case before, so the missing selected camera is what is
                        // reported.
                        t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(SetupCamera("102", false, true, 0));
                    },
                    VORNWORKER_CREATEXML_SELECTED_CAMERA_NOTAVAILABLE, false},
        SetupRefusalCase{"UnknownProbeType", [](SetupCreationTest& t) { t.UseImageModeLeds(); },
                    VORNWORKER_CREATEXML_ILLEGAL_ACTIVEPROBE, false},
        SetupRefusalCase{"ZeroMeasurementFrequency",
                    [](SetupCreationTest& t) { t.request.settings.SetMeasurementFrequency(0); },
                    VORNWORKER_CREATEXML_INVALIDMEASUREMENTFREQUENCY, false},
        SetupRefusalCase{"ProbeOnAnInputThatDoesNotExist", [](SetupCreationTest& t) { t.ConnectAerotip(7); },
                    VORNWORKER_CREATEXML_INVALIDPORTNUMBER, false},
        SetupRefusalCase{"UserProbePortOutOfRange",
                    [](SetupCreationTest& t) { t.UseUserProbe(4, -1, kSetupTaskUserProbe); },
                    VORNWORKER_CREATEXML_INVALIDPORTNUMBER, false},
        SetupRefusalCase{"UserProbeWithoutModel",
                    [](SetupCreationTest& t) {
                        // Task and type ask for the user probe, but no probe file was written or
                        // selected, so there is no model to load.
                        t.request.task = kSetupTaskUserProbe;
                        t.request.probeType = kSetupProbeUser;
                    },
                    VORNWORKER_CREATEXML_USERPROBEMODEL_NOT_LOADED, false},
        SetupRefusalCase{"UserProbeTaskMeasuringAnother", [](SetupCreationTest& t) { t.request.task = kSetupTaskUserProbe; },
                    VORNWORKER_CREATEXML_NOACTIVEUSERPROBE, false},
        SetupRefusalCase{"ReferenceBarWithoutModel", [](SetupCreationTest& t) { t.request.task = kSetupTaskReferenceBar; },
                    VORNWORKER_CREATEXML_EZQMODEL_NOT_LOADED, false},
        SetupRefusalCase{"VeliqNeitherActiveNorConnected", [](SetupCreationTest& t) { t.request.task = kSetupTaskVeliq; },
                    VORNWORKER_CREATEXML_NOVELIQPROBESELECTEDTOCONFIGURE, false},
        SetupRefusalCase{"VeliqModelOfEightLeds",
                         [](SetupCreationTest& t) { t.MeasureVeliq(10, 8, 2); },
                         VORNWORKER_CREATEXML_NOVELIQPROBELEDSDEFINED, false,
                         "expectedNumberOfLeds=\"20\",$definedNumberOfLeds=\"8\""},
        SetupRefusalCase{"VeliqWithoutNormals",
                         [](SetupCreationTest& t) { t.MeasureVeliq(10, 9, 1); },
                         VORNWORKER_CREATEXML_NONORMALVECTORS_FOR_VELIQPROBE, false},
        SetupRefusalCase{"VeliqNotCalibrated",
                         [](SetupCreationTest& t) {
                             // Connected and active, but UseVeliqModel is not called. Failing to
                             // load the model adds its code on top of the root error, hence the
                             // cascaded case.
                             t.ConnectVeliq(10, true);
                             t.request.task = kSetupTaskVeliq;
                             t.request.probeType = kSetupProbeVeliq;
                         },
                         VORNWORKER_CREATEXML_LOADINGVELIQPROBEMODELFAILED, true},
        SetupRefusalCase{"TipOfAnotherCalibration",
                         [](SetupCreationTest& t) {
                             // The probe reports tip 4 while the model below is for tip 3. The
                             // error text names the reported tip, not the model's.
                             t.ConnectAerotip(0, 4);
                             ZUnifiedAerotipModel model;
                             model.SetTipNumber(3);
                             model.SetTipRadius(1.5);
                             model.SetMarkers(SetupMarkers(9));
                             t.request.settings.GetProbeSelection()->SetProbeModel(0, &model);
                         },
                         VORNWORKER_CREATEXML_AEROTIPNOTCALIBRATEDWITHCURRENTTIP, false,
                         "TIP_NBR=\"4\",$SERIALNBR=\"4711\""},
        SetupRefusalCase{"UserProbeOfTwoMarkers",
                         [](SetupCreationTest& t) { t.UseUserProbe(2, 2, kSetupTaskUserProbe); },
                         VORNWORKER_CREATEXML_USERPROBEMODELINCORRECT, false},
        SetupRefusalCase{"BarFileWithoutSerial", [](SetupCreationTest& t) { t.UseReferenceBar(" "); },
                         VORNWORKER_CREATEXML_EZQMODEL_NOT_LOADED, false},
        SetupRefusalCase{"BarTaskMeasuringAnother",
                         [](SetupCreationTest& t) {
                             t.UseReferenceBar("B1");
                             // Has to follow UseReferenceBar, which sets the bar's own probe type.
                             // The model is loaded here, so the mismatch between task and type is
                             // what is left to refuse.
                             t.request.probeType = kSetupProbeAerotip;
                         },
                         VORNWORKER_CREATEXML_NOACTIVEEZQ, false},
        SetupRefusalCase{"BarWithoutReferenceCheckSettings", [](SetupCreationTest& t) { t.UseReferenceBar("B1"); },
                         VORNWORKER_CREATEXML_DOVANSETTINGS_NOT_LOADED, false},
        SetupRefusalCase{"DynamicReferenceFileMissing",
                         [](SetupCreationTest& t) {
                             ZCameraSpecificSettings camera = SetupCamera(kSetupCamera, true, true, 0);
                             // The flag in the camera settings is enough to have the file read;
                             // the request's own dynamicReference is not set here.
                             camera.SetDynamicReferenceActive(true);
                             // Given without extension; the error names "absent.dat". That text
                             // matters, because the armed builder failure returns the same general
                             // code and would otherwise be indistinguishable.
                             camera.SetDynReferenceFile("absent");
                             t.request.settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
                         },
                         VORNWORKER_CREATEXML, true, "absent.dat"},
        SetupRefusalCase{"BuilderStepFails", [](SetupCreationTest&) {}, VORNWORKER_CREATEXML, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The first creation is refused because of the tip, yet the model's radius is already in the
// protocol exchange. The radius is therefore stored before the tip is checked, and a change of
// that order would break this test.
TEST_F(SetupCreationTest, TipCheckTakesTheModelsRadiusFirst)
{
    ConnectAerotip(0, 4);
    ZUnifiedAerotipModel model;
    model.SetTipNumber(3);
    model.SetTipRadius(1.5);
    model.SetMarkers(SetupMarkers(9));
    request.settings.GetProbeSelection()->SetProbeModel(0, &model);
    RecordingBuilder builder;
    EXPECT_EQ(Create(builder), VORNWORKER_CREATEXML_AEROTIPNOTCALIBRATEDWITHCURRENTTIP);
    EXPECT_EQ(worker->GetProtocolExchange().GetTipRadius(), 1.5);
    // The model now fits the reported tip 4. It is handed to the probe selection again after the
    // change, and the same worker then succeeds.
    model.SetTipNumber(4);
    request.settings.GetProbeSelection()->SetProbeModel(0, &model);
    // A new recorder, so that index 1 below counts from the start of the second creation.
    RecordingBuilder calibrated;
    ASSERT_EQ(Create(calibrated), 0) << ErrorCodeList();
    EXPECT_EQ(calibrated.calls.at(1), "DefineAerotip 101 4711 4 9 3 false");
}

// The request keeps the probe type that UseImageModeLeds leaves. Creation fails on it only after
// the LED count has been stored in the worker's own hardware configuration, while the command side
// is told nothing.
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

// Three creations with one worker. The first reports its new figures, the second finds them
// unchanged and stays silent, and the third reports because the request itself carries a hardware
// change.
TEST_F(SetupCreationTest, ChangedHardwareGoesToTheCommandSideOnlyAfterSuccess)
{
    RecordingBuilder first;
    ASSERT_EQ(Create(first), 0);
    EXPECT_TRUE(boundary.IsHardwareConfigurationChanged());   // LED count and rate are new
    VornWorkerHardwareConfiguration taken;
    // Taking the configuration withdraws the change mark. Without this step the mark of the first
    // creation would still stand and the check after the second would fail.
    boundary.GetHardwareConfiguration(taken);
    RecordingBuilder again;
    ASSERT_EQ(Create(again), 0);
    EXPECT_FALSE(boundary.IsHardwareConfigurationChanged());
    // The LED figures are the same as before, so the request's own change is what raises the mark
    // this time.
    request.hardwareChanges = kHardwareChangeCameras;
    RecordingBuilder asked;
    ASSERT_EQ(Create(asked), 0);
    EXPECT_TRUE(boundary.IsHardwareConfigurationChanged());
}

// A reference file "ref.dat" for the selected camera with three markers and
// the given initial points.
struct DynamicReferenceTest : SetupCreationTest {
    // The number of initial points and the number of markers are given separately: 2 points for 3
    // markers make the reference unusable, 5 points for 3 markers are accepted.
    void UseReference(int initialPoints, bool walkAround, int markers)
    {
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(markers);
        configuration.SetPerivoReference(walkAround);
        VectorArray points(initialPoints, 1.0);
        // The first coordinate is 100, 101, 102 and so on, so an initial point can be recognised
        // by its value in the assembled reference model.
        for (int j = 0; j < initialPoints; ++j) points(0, j) = 100 + j;
        configuration.SetInitialDynRef(points);
        setup_test::WriteDynRefFile(folder / "ref.dat", configuration);
        ZCameraSpecificSettings camera = SetupCamera(kSetupCamera, true, true, 0);
        camera.SetDynamicReferenceActive(true);
        // The name without its extension; the file written above is "ref.dat".
        camera.SetDynReferenceFile("ref");
        // Entered for all references, but the file itself is written by the walk-around test
        // alone.
        camera.SetPerivoReferenceFile(folder / "walk.txt");
        request.settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        // Set beside the camera's own flag: the camera says which reference it has, the request
        // that this set-up is to use it.
        request.dynamicReference = true;
    }
};

// An unusable reference is no error: creation succeeds with an identity reference and blocks
// measuring. The second round shows that a repeated set-up behaves the same and does not lift the
// block.
TEST_F(DynamicReferenceTest, UnusableReferenceBlocksOnceUntilASetupWithoutIt)
{
    UseReference(2, false, 3);
    for (int call = 0; call < 2; ++call) {
        RecordingBuilder builder;
        ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
        // Index 4 follows the camera systems and the three calls that define, track and trigger
        // the handheld probe.
        EXPECT_EQ(builder.calls.at(4), "DefineIdentityDynamicReference 101");
        EXPECT_TRUE(worker->IsMeasuringBlocked());
    }
    // The image-mode-only set-up does without the reference, which releases the block although the
    // settings still name the same file.
    request.flags1 = 1;
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    EXPECT_FALSE(worker->IsMeasuringBlocked());
    // Its LEDs still count: 9 of the probe, then three on input 3.
    EXPECT_EQ(builder.cycle.GetPulsesToSendToStroberPort(3), 3);
}

// The unusable reference holds message 27 while the worker runs; the worker
// lets go of it as it ends, so that the windows do not show it for good.
TEST_F(DynamicReferenceTest, TheBlocksMessageGoesWithTheWorker)
{
    UseReference(2, false, 3);
    // Moves the clock on first, so that a message shown for a limited time cannot be mistaken for
    // the held one.
    const auto held = [&] {
        guiClock.Advance(std::chrono::seconds(5));   // past every timed message
        int shown = 0;
        document.GetCurrentMessageIndication(shown);
        return shown == 27;
    };
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    ASSERT_TRUE(worker->IsMeasuringBlocked());
    EXPECT_TRUE(held());
    // Ends the worker while the clock and the document, which belong to the surroundings, live on
    // and can still be asked.
    worker.reset();
    EXPECT_FALSE(held());
}

// The averaging count is the frequency times the length: 40 x 2.5 = 100. The three reference
// markers are numbered 10 to 12, after the 9 of the probe.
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

// Four positions of three markers give 12 markers, numbered 10 to 21 after the probe's 9. The
// reference model holds them in columns 0 to 11 and the four initial points in columns 12 to 15,
// which makes the 16 at the end of the call.
TEST_F(DynamicReferenceTest, WalkAroundModelHoldsPositionsThenInitialPoints)
{
    UseReference(4, true, 4);
    std::ofstream walk(folder / "walk.txt");
    for (int k = 1; k <= 4; ++k) {
        // Each position is a matrix whose rows end at the semicolons, with one column per marker.
        // Position 1 has 3, 4, 5 in its first row, and that 3 is what the check at (0, 0) finds.
        walk << "[POSITION" << k << "]\n[" << 3 * k << "," << 3 * k + 1 << "," << 3 * k + 2 << "; 0,0,0; 0,0,0; 1,1,1]\n";
    }
    // Closed before Create, so that the buffered text is in the file when the worker reads it.
    walk.close();
    RecordingBuilder builder;
    ASSERT_EQ(Create(builder), 0) << ErrorCodeList();
    EXPECT_EQ(builder.calls.at(4), "DefineDynamicReference 101 true true [10,11,12,13,14,15,16,17,18,19,20,21] 1 16");
    EXPECT_EQ(builder.referenceModel(0, 0), 3.0);
    EXPECT_EQ(builder.referenceModel(0, 12), 100.0);
    EXPECT_EQ(builder.referenceModel(0, 15), 103.0);
}


// Whole set-ups of the real builder, one per kind of probe, each sent to a
// simulated controller service of its own, which must take it.
struct SetupKindCase {
    const char* name;
    void (*prepare)(SetupCreationTest&);
};

class SetupControllerTest : public SetupCreationTest, public testing::WithParamInterface<SetupKindCase> {};

// Checks what the recorded calls cannot: that the text written by the real builder is taken by a
// controller. It passes through CreateXml, then a connection to the simulated service, then
// Initialise.
TEST_P(SetupControllerTest, ControllerAcceptsTheSetup)
{
    GetParam().prepare(*this);
    // Done by hand, because the fixture's Create, which otherwise copies the settings, works with
    // a builder passed in.
    worker->GetSettings() = request.settings;
    std::string xml;
    ASSERT_EQ(worker->CreateXml(request, xml), 0) << ErrorCodeList() << " " << GetThreadErrorHandler()->GetRootErrorText();

    vornsim::ControllerServiceScenario scenario;
    std::string error;
    // The simulated controller has camera 101, the same serial as the request's camera.
    ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse("controller C1 127.0.0.1\ncamera 101 name Left\n", scenario,
                                                          error))
        << error;
    // Declared before the connection, so the connection is destroyed first and the service
    // outlives it.
    vornsim::ControllerService service(scenario, vornsim::LoopbackServiceSettings());
    ASSERT_TRUE(service.Start(error)) << error;
    ZSynchronousPyloConnection::Options options;
    // Taken from the service after it has started, so the options describe the running service.
    options.client = vornsim::ClientOptionsFor(service);
    ZSynchronousPyloConnection pylo(2600, "Vorn", "1", 0, options);
    ASSERT_EQ(pylo.ConnectToPylo("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255"), 0)
        << ErrorCodeList();
    std::string document;
    EXPECT_EQ(pylo.Initialise(xml, document), 0) << ErrorCodeList();
    EXPECT_EQ(service.GetState(), 2);   // Ready
}

// One working request for each kind; they reuse the helpers of the recorded tests, so both sorts
// of test cover the same set-ups.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SetupControllerTest,
    testing::Values(
        SetupKindCase{"Aerotip", [](SetupCreationTest&) {}},
        SetupKindCase{"CamerasWithImageMode",
                      [](SetupCreationTest& t) {
                          // The helper's probe type would be refused, so the two lines after it
                          // replace it with no probe and the task with cameras only.
                          t.UseImageModeLeds();
                          t.request.task = kSetupTaskCamerasOnly;
                          t.request.probeType = kSetupProbeNone;
                      }},
        SetupKindCase{"Veliq",
                      [](SetupCreationTest& t) { t.MeasureVeliq(10, 9, 2); }},
        SetupKindCase{"UserProbe",
                      [](SetupCreationTest& t) {
                          t.UseUserProbe(4, 2, kSetupTaskUserProbe);
                      }},
        SetupKindCase{"ReferenceBar",
                      [](SetupCreationTest& t) {
                          t.UseReferenceBar("B1");
                          // Without this file the bar is refused before any text is created.
                          t.WriteDovanSettings();
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
