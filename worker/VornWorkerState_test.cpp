// What every state of the worker shares: the answers to controller faults,
// the probe buttons towards the windows or the command side, the quality
// gate of the measured values, and the switch to the other probe.

#include "worker/VornWorkerState.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerStates.h"
#include "core/DebugOutput.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

void IgnoreStateLine(const std::string&) {}

// A worker that never connects: the frame is driven by hand.
struct StateFrameTest : testing::Test, WorkerSurroundings {
    StateFrameTest()
    {
        m_previousOutput = SetDebugOutput(&IgnoreStateLine);
        VornWorker::Options options;
        options.link.clock = clock.Clock();
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1", &boundary, &threadBoundary, appSettings, options);
        idle = worker->GetWorkerState(kWorkerStateIdle);
        port.TakeAll();
    }
    ~StateFrameTest() override
    {
        worker.reset();
        SetDebugOutput(m_previousOutput);
    }

    std::vector<int> TakeButtonEvents() { return TakeAll(boundary.GetButtonEventQueue()); }
    std::vector<std::string> TakePosts()
    {
        std::vector<std::string> posts;
        for (const VornGuiPostedMessage& m : port.TakeAll()) {
            posts.push_back(std::to_string(m.message) + ":" + std::to_string(m.wParam) + ":" +
                            std::to_string(m.lParam));
        }
        return posts;
    }
    void Settings(bool allowOrange, bool allowSwitching)
    {
        VornSettings& settings = worker->GetSettings();
        ZProbeSettings aerotip = *settings.GetAerotip();
        aerotip.SetAllowOrangeMeasurements(allowOrange);
        aerotip.SetAllowActiveProbeSwitching(allowSwitching);
        settings.SetAerotip(aerotip);
    }

    TempFolder folder;
    ManualClock clock;
    std::unique_ptr<VornWorker> worker;
    VornWorkerState* idle = nullptr;

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

TEST_F(StateFrameTest, ProbeButtonsGoToTheWindowsWhileTheyCaptureThem)
{
    document.SetProbeButtonCapture(true);
    for (const int code : {4, 6, 5, 7, 21, 28, -1}) idle->EmitProbeButtonEvent(code);
    // Releases only: code 5 is button 1 without bit 1, 7 with it, 21 the
    // scanner's button 0; codes outside the table are dropped.
    EXPECT_EQ(TakePosts(), (std::vector<std::string>{"1077:1:0", "1077:1:1", "1077:0:0"}));
    EXPECT_TRUE(TakeButtonEvents().empty());

    document.SetProbeButtonCapture(false);
    for (const int code : {4, 5, 21}) idle->EmitProbeButtonEvent(code);
    EXPECT_TRUE(TakePosts().empty());
    EXPECT_EQ(TakeButtonEvents(), (std::vector<int>{4, 5, 21}));
}

TEST_F(StateFrameTest, ButtonNumbersOutsideTheProbeAreRefusedAndNamed)
{
    idle->OnActiveProbeButtonPress(4);
    EXPECT_TRUE(worker->GetProtocolExchange().IsButtonPressed(4));
    idle->OnActiveProbeButtonPress(5);
    EXPECT_EQ(RootCode(), VORNWORKERSTATE_ONACTIVEPROBEBUTTONPRESS_BUTTON);
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("5"), std::string::npos);
    idle->OnActiveProbeButtonRelease(-1);
    EXPECT_EQ(RootCode(), VORNWORKERSTATE_ONACTIVEPROBEBUTTONRELEASE_BUTTON);
    idle->OnActiveProbeButtonRelease(4);
    EXPECT_FALSE(worker->GetProtocolExchange().IsButtonPressed(4));
}

TEST_F(StateFrameTest, OnlyFramesWithinTheQualityGateGoToTheCommandSide)
{
    for (const bool orange : {false, true}) {
        SCOPED_TRACE(orange);
        Settings(orange, false);
        for (const int status : {0, 40, 41}) {
            ZValue6D frame;
            frame.SetStatus(status);
            idle->SendProbeFrame(frame);
        }
        std::vector<int> sent;
        VornWorkerDataBlock block;
        while (boundary.GetChannelDataQueue().PopFront(block)) {
            EXPECT_EQ(block.channelGroup, 2);
            ASSERT_EQ(block.values.size(), 1u);
            sent.push_back(block.values[0]->GetStatus());
        }
        EXPECT_EQ(sent, orange ? (std::vector<int>{0, 40}) : (std::vector<int>{0}));
    }
}

TEST_F(StateFrameTest, PointsAreClonedForTheCommandSideAndQueuedForTheProtocol)
{
    ZValue3D first;
    first.SetStatus(0);
    ZValue3D second;
    second.SetStatus(0);
    std::vector<ZValue*> points{&first, &second};
    idle->SendPoints(points);
    VornWorkerDataBlock block;
    ASSERT_TRUE(boundary.GetChannelDataQueue().PopFront(block));
    EXPECT_EQ(block.channelGroup, 1);
    ASSERT_EQ(block.values.size(), 2u);
    EXPECT_NE(block.values[0].get(), &first);   // the command side owns copies
}

TEST_F(StateFrameTest, FaultsLeadToErrorExceptIgnoredOnes)
{
    ZWorkerState* generic = worker->GetState(kWorkerStateIdle);
    ZCoreIgnoredFaultEvent ignored;
    ignored.SetErrorTree("1001\xA7" "Ignored.");
    EXPECT_EQ(generic->OnIgnoredFaultEvent(&ignored), 0);
    VornWorkerResultItem result;
    EXPECT_FALSE(boundary.GetResultQueue().PopFront(result));
    EXPECT_EQ(ErrorCodeList(), "1001:170104");

    ZCoreFatalFaultEvent fatal;
    fatal.SetErrorTree("2002\xA7" "Fatal.");
    EXPECT_EQ(generic->OnFatalFaultEvent(&fatal), 0);
    ASSERT_TRUE(boundary.GetResultQueue().PopFront(result));
    EXPECT_EQ(result.commandId, 0u);
    ZErrorHandler tree;
    tree.DecodeFromString(result.text);
    EXPECT_EQ(tree.GetErrorCodeList(), "2002:170104");
    int shown = 0;
    document.GetCurrentMessageIndication(shown);
    EXPECT_EQ(shown, kMessageFatalFault);
}

// Not connected: a fault is only logged.
TEST_F(StateFrameTest, FaultsWhileNotConnectedAreOnlyLogged)
{
    ZCoreDeviceFaultEvent fault;
    fault.SetErrorTree("3003\xA7" "Device.");
    EXPECT_EQ(worker->GetState(kWorkerStateNotConnected)->OnDeviceFaultEvent(&fault), 0);
    VornWorkerResultItem result;
    EXPECT_FALSE(boundary.GetResultQueue().PopFront(result));
    EXPECT_EQ(ErrorCodeList(), "3003:170104");
}

// Only a handheld probe is connected and active: the scanner selected in
// the settings is not there, so nothing changes; the hardware is published
// all the same.
TEST_F(StateFrameTest, SwitchingToAProbeThatIsNotThereChangesNothing)
{
    Settings(false, true);
    ZProbeSelection selection = *worker->GetSettings().GetProbeSelection();
    selection.SetSelectedActiveProbe("V-9", ZProbeSelection::kVeliq);
    worker->GetSettings().SetProbeSelection(selection);
    ProbeRecord aerotip;
    aerotip.serialNumber = "A-1";
    aerotip.probeClass = PROBECLASS_AEROTIP;
    HardwareChange changes = 0;
    VornWorkerHardwareConfiguration& hardware = worker->GetHardwareConfiguration();
    hardware.SetConnectedAerotipProbes({aerotip}, changes, appSettings);
    ASSERT_TRUE(hardware.SetActiveProbe("A-1", changes, appSettings));
    EXPECT_FALSE(boundary.IsHardwareConfigurationChanged());
    worker->SwitchActiveProbe();
    EXPECT_EQ(hardware.GetActiveProbeSerialNumber(), "A-1");
    EXPECT_TRUE(boundary.IsHardwareConfigurationChanged());
}

// A configuration event of a device the worker does not follow still shows
// the hardware message and publishes the (unchanged) configuration.
TEST_F(StateFrameTest, EveryHardwareEventIsAnnouncedAndPublished)
{
    ZCoreDeviceHardwareConfigurationChangeEvent event;
    event.SetDeviceName("Temperature driver");
    event.SetConfiguration("<Sensor/>");
    worker->OnEventNotification(&event);
    int shown = 0;
    document.GetCurrentMessageIndication(shown);
    EXPECT_EQ(shown, kMessageHardwareChanged);
    EXPECT_TRUE(boundary.IsHardwareConfigurationChanged());
}

// The handheld probe reports no identified tip: measuring is blocked and
// message 36 held until a tip is mounted; the worker lets go as it ends.
TEST_F(StateFrameTest, ATiplessProbeBlocksMeasuringUntilItHasATip)
{
    ZProbeSettings aerotip = *worker->GetSettings().GetAerotip();
    aerotip.SetToAutoSetActiveProbe(true);
    worker->GetSettings().SetAerotip(aerotip);
    const auto probeEvent = [&](int tip) {
        ZCoreDeviceHardwareConfigurationChangeEvent event;
        event.SetDeviceName("Probe feedback driver");
        event.SetConfiguration("<Probe><Identity>A-1</Identity><Class>Aerotip</Class><Tip>" + std::to_string(tip) +
                               "</Tip></Probe>");
        worker->OnEventNotification(&event);
    };
    const auto held = [&] {
        guiClock.Advance(std::chrono::seconds(5));   // past every timed message
        int shown = 0;
        document.GetCurrentMessageIndication(shown);
        return shown == 36;
    };
    probeEvent(12);
    EXPECT_EQ(worker->GetHardwareConfiguration().GetActiveProbeSerialNumber(), "A-1");
    EXPECT_TRUE(worker->IsMeasuringBlocked());
    EXPECT_TRUE(held());
    probeEvent(12);   // a second report changes nothing
    probeEvent(3);
    EXPECT_FALSE(worker->IsMeasuringBlocked());
    EXPECT_FALSE(held());
    probeEvent(12);
    EXPECT_TRUE(held());
    worker.reset();
    EXPECT_FALSE(held());
}

// The handheld probe's default markers, when a set-up asks for marker
// positions instead of the probe models.
TEST(SetupXmlRequest, DefaultsAreThoseOfOlderVersions)
{
    const SetupXmlRequest request;
    EXPECT_EQ(request.probeType, -1);
    EXPECT_FALSE(request.useMarkerPositions);
    const double expected[9][3] = {{0, 0, 247}, {-56, 0, 16}, {56, 0, 16}, {8, 0, 263}, {-75, 0, 16},
                                   {65, 0, 0},  {-8, 0, 263}, {-65, 0, 0}, {75, 0, 16}};
    ASSERT_EQ(request.markerPositions.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(request.markerPositions(axis, i), expected[i][axis]);
        EXPECT_EQ(request.markerPositions(3, i), 1.0);
    }
}

// No camera-jump thread takes the new jump file: the refresh gives up after
// its limit instead of waiting for ever, and the hub holds the file.
TEST_F(StateFrameTest, ARefreshWithoutACameraJumpThreadEndsAfterItsLimit)
{
    VornSettings settings;
    ZCameraSetup cameras;
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("101");
    camera.SetCameraJumpFile("101_points");
    camera.SetSelected(true);
    cameras.SetCameraSpecificSettings(camera);
    settings.SetCameraSetup(cameras);
    boundary.SetSettings(settings);
    const auto before = clock.Now();
    worker->RefreshCurrentUserSettings();
    EXPECT_GE(clock.Now() - before, std::chrono::milliseconds(worker->GetOptions().jumpFileHandOverLimitMs));
    EXPECT_EQ(hub.JumpFile.substr(hub.JumpFile.size() - 15), "/101_points.jmp");
    EXPECT_EQ(hub.JumpFileChanged, 1);   // still waiting for its taker
}

std::vector<std::string>& RefusalLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepRefusalLine(const std::string& line)
{
    if (line.find("hardware description is refused") != std::string::npos) RefusalLines().push_back(line);
}

// A describe answer out of range is refused at every retry of the link, but
// its reason is logged once, and once more only after a description was taken
// or the reason changed.
TEST_F(StateFrameTest, ARefusedDescriptionSaysWhyOnce)
{
    const auto description = [](const std::string& tip, const std::string& markers) {
        return "<Input><InputDevice><Identity>Z-Network driver</Identity><Configuration><Controller><Identity>C1"
               "</Identity><IpAddress>10.0.0.1</IpAddress><Camera><Identity>S1</Identity></Camera></Controller>"
               "</Configuration></InputDevice></Input><Feedback><FeedbackDevice><Identity>Probe feedback driver"
               "</Identity><Configuration><Probe><Identity>P1</Identity><Class>Aerotip</Class><Tip>" +
               tip + "</Tip><NumberOfMarkers>" + markers +
               "</NumberOfMarkers><MarkerOffset>0</MarkerOffset><PortNumber>1</PortNumber><IpAddress>10.0.1.1"
               "</IpAddress></Probe></Configuration></FeedbackDevice></Feedback>";
    };
    RefusalLines().clear();
    const DebugOutputFunction previous = SetDebugOutput(&KeepRefusalLine);
    EXPECT_NE(worker->UpdateConnectedHardware(description("256", "9")), 0);
    EXPECT_NE(worker->UpdateConnectedHardware(description("256", "9")), 0);
    ASSERT_EQ(RefusalLines().size(), 1u);
    EXPECT_NE(RefusalLines()[0].find("256"), std::string::npos) << RefusalLines()[0];
    EXPECT_NE(worker->UpdateConnectedHardware(description("3", "1025")), 0);
    EXPECT_EQ(RefusalLines().size(), 2u);
    EXPECT_EQ(worker->UpdateConnectedHardware(description("3", "9")), 0);
    EXPECT_NE(worker->UpdateConnectedHardware(description("3", "1025")), 0);
    EXPECT_EQ(RefusalLines().size(), 3u);
    SetDebugOutput(previous);
}

}  // namespace
