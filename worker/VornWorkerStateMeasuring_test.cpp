// The measuring states' handlers, driven by hand on a worker that never
// connects: cycles by group and type, the feedback channels, the probe
// buttons, configuration changes and alarms, and the set-up request each of
// the three builds.

#include "worker/VornWorkerStateMeasuring.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/ZCoreEvent.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "worker/VornWorker.h"
#include "core/DebugOutput.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

// Stands in for the debug output while a fixture lives, so the worker's lines do not mix with the
// test results.
void IgnoreMeasuringLine(const std::string&) {}

// Builds a fresh worker for each test and calls the handlers of its states directly. What the
// worker hands on is read back from the boundary's queues and the GUI document, both inherited
// from WorkerSurroundings.
struct MeasuringTest : testing::Test, WorkerSurroundings {
    MeasuringTest()
    {
        // Swapped before the worker is built, so lines written during its construction are
        // swallowed too; the former function is kept for the destructor.
        m_previousOutput = SetDebugOutput(&IgnoreMeasuringLine);
        VornWorker::Options options;
        options.link.clock = clock.Clock();
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1", &boundary, &threadBoundary, appSettings, options);
        // The cast reaches the measuring handlers, which the returned base pointer does not offer.
        // The fixture never deletes the state and uses it only while the worker lives.
        normal = dynamic_cast<VornWorkerStateMeasuring*>(worker->GetWorkerState(kWorkerStateMeasuringNormal));
        // Drops whatever the construction posted, so a test starts with an empty port.
        port.TakeAll();
    }
    ~MeasuringTest() override
    {
        // Reset by hand because members are otherwise destroyed only after this body, when the
        // former output is already back. The surroundings the worker points to are a base class
        // and so outlive it.
        worker.reset();
        SetDebugOutput(m_previousOutput);
    }

    // Lists one probe as connected and then makes it the active one, in that order because
    // activation goes by serial number. It returns void because ASSERT_TRUE can only be used in
    // such a function.
    void ActiveProbe(int32_t probeClass)
    {
        ProbeRecord probe;
        probe.serialNumber = "P-1";
        probe.probeClass = probeClass;
        HardwareChange changes = 0;
        VornWorkerHardwareConfiguration& hardware = worker->GetHardwareConfiguration();
        if (probeClass == PROBECLASS_AEROTIP) {
            hardware.SetConnectedAerotipProbes({probe}, changes, appSettings);
        } else {
            hardware.SetConnectedVeliqProbes({probe}, changes);
        }
        ASSERT_TRUE(hardware.SetActiveProbe("P-1", changes, appSettings));
    }
    // Taking the blocks also empties the queue, so a call counts only what arrived since the
    // previous one.
    size_t DataBlocks() { return TakeAll(boundary.GetChannelDataQueue()).size(); }
    int ShownMessage()
    {
        int shown = 0;
        document.GetCurrentMessageIndication(shown);
        return shown;
    }

    TempFolder folder;
    ManualClock clock;
    std::unique_ptr<VornWorker> worker;
    VornWorkerStateMeasuring* normal = nullptr;

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

// Group 2 takes any number of points, even none; groups 0, 1 and 3 take exactly one frame. In the
// row with a frame third, two valid points come first and still no block may appear, which shows
// that a cycle is refused as a whole.
TEST_F(MeasuringTest, CyclesAreCheckedWholeBeforeAnythingGoesOn)
{
    ZValue6D frame;
    frame.SetStatus(0);
    ZValue3D point;
    point.SetStatus(0);
    const struct {
        const char* what;
        uint32_t group;
        std::vector<ZValue*> values;
        int error;   // 0: passed on as one block
    } cases[] = {
        {"group 1, one frame", 1, {&frame}, 0},
        {"group 0, one frame", 0, {&frame}, 0},
        {"group 3, one frame", 3, {&frame}, 0},
        {"group 2, points", 2, {&point, &point}, 0},
        {"group 2, empty", 2, {}, 0},
        {"group 1, two frames", 1, {&frame, &frame}, VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDCYCLESIZE},
        {"group 1, a point", 1, {&point}, VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDDATATYPE},
        {"group 2, a frame third", 2, {&point, &point, &frame}, VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDDATATYPE},
        {"group 4", 4, {&frame}, VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDGROUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker error: code 1 survives if the handler raises nothing, and a refused cycle must
        // replace it. Without it, the code of the previous row could pass for this one's.
        GetThreadErrorHandler()->SetRootError(1, "earlier");
        normal->OnCycle(c.group, c.values);
        EXPECT_EQ(DataBlocks(), c.error == 0 ? 1u : 0u);
        EXPECT_EQ(RootCode(), c.error == 0 ? 1 : c.error);
    }
}

TEST_F(MeasuringTest, FeedbackChannelsShowInTheGuiDocument)
{
    const struct {
        uint32_t channel;
        const char* message;
        int error;         // 0: accepted
        int shownMessage;  // the message indication shown afterwards
    } cases[] = {
        {0, "45", 0, 45},
        {0, "", 0, 0},
        {0, "46", VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE, 0},
        {1, "7", VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE, 0},
        {1, "-1", VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE, 0},
        {4, "1", VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_UNEXPECTED, 0},
        {3, "STARTSCANNING", VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_UNEXPECTED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + c.message);
        // The rows share one document, so the GUI clock is moved on to let a timed message of the
        // previous row run out before the next is checked.
        guiClock.Advance(std::chrono::seconds(5));
        GetThreadErrorHandler()->SetRootError(1, "earlier");
        worker->GetWorkerState(kWorkerStateMeasuringBlocked);   // the blocked state takes channel 3 as any other
        // The blocked state declares no OnFeedbackMessage of its own, so this exercises the base's
        // handling; the normal and scanning states override it.
        dynamic_cast<VornWorkerStateMeasuring*>(worker->GetWorkerState(kWorkerStateMeasuringBlocked))
            ->OnFeedbackMessage(c.channel, c.message);
        EXPECT_EQ(RootCode(), c.error == 0 ? 1 : c.error);
        EXPECT_EQ(ShownMessage(), c.shownMessage);
    }
}

TEST_F(MeasuringTest, ButtonsOfTheActiveProbeArePressedAndPassedOn)
{
    ActiveProbe(PROBECLASS_AEROTIP);
    normal->OnFeedbackMessage(2, "4");    // handheld button 1 pressed
    EXPECT_TRUE(worker->GetProtocolExchange().IsButtonPressed(1));
    normal->OnFeedbackMessage(2, "5");    // and released
    EXPECT_FALSE(worker->GetProtocolExchange().IsButtonPressed(1));
    // Code 21 is a release on the scanner while the handheld probe is active, so it must leave no
    // event.
    normal->OnFeedbackMessage(2, "21");   // the scanner's button: not ours
    normal->OnFeedbackMessage(2, "99");   // no such code
    // The queue carries the raw codes, not button numbers: button 1 appears as 4 and 5.
    EXPECT_EQ(TakeAll(boundary.GetButtonEventQueue()), (std::vector<int>{4, 5}));
}

TEST_F(MeasuringTest, WithoutAnActiveProbeButtonsAreIgnored)
{
    // The same code is passed on in the previous test; only the missing active probe makes the
    // difference.
    normal->OnFeedbackMessage(2, "4");
    EXPECT_TRUE(TakeAll(boundary.GetButtonEventQueue()).empty());
}

TEST_F(MeasuringTest, AChangeOfTheActiveCameraStopsTheMeasurement)
{
    normal->OnZ740ConfigurationChanged(kHardwareChangeCameras);   // other cameras only
    EXPECT_TRUE(TakeAll(boundary.GetResultQueue()).empty());
    normal->OnZ740ConfigurationChanged(kHardwareChangeActiveCamera);
    const std::vector<VornWorkerResultItem> results = TakeAll(boundary.GetResultQueue());
    ASSERT_EQ(results.size(), 1u);
    // The result's text is an encoded error tree, so it is decoded before its code is compared.
    ZErrorHandler tree;
    tree.DecodeFromString(results[0].text);
    EXPECT_EQ(tree.GetErrorCode(), VORNWORKERSTATEMEASURING_ONZ740CONFIGURATIONCHANGED);
    normal->OnProbeConfigurationChanged(kHardwareChangeActiveProbe);
    // The camera's result was already taken above, so the one counted here comes from the probe
    // change.
    EXPECT_EQ(TakeAll(boundary.GetResultQueue()).size(), 1u);
}

TEST_F(MeasuringTest, ProbeAlarmsShowOrStop)
{
    // The handler must return 0 for every alarm sent here, whether it shows a message, stops the
    // measurement or is not the driver's.
    const auto alarm = [&](const std::string& device, uint32_t code) {
        ZCoreDeviceHardwareAlarmEvent event(code);
        event.SetDeviceName(device);
        event.AddStringParameter("SerialNumber", "A-7");
        event.AddStringParameter("BrokenLeds", "3");
        EXPECT_EQ(normal->HandleHardwareAlarmEvent(&event), 0);
    };
    alarm("Probe feedback driver", 130800);
    EXPECT_EQ(ShownMessage(), 32);
    // Same code as the stopping alarm below, with a trailing space in the name: the device name
    // has to match exactly.
    alarm("Probe feedback driver ", 130805);   // not the driver's name
    // Also proves that 130800 above only showed its message and did not stop the measurement.
    EXPECT_TRUE(TakeAll(boundary.GetResultQueue()).empty());
    alarm("Probe feedback driver", 130805);
    const std::vector<VornWorkerResultItem> results = TakeAll(boundary.GetResultQueue());
    ASSERT_EQ(results.size(), 1u);
    ZErrorHandler tree;
    tree.DecodeFromString(results[0].text);
    EXPECT_EQ(tree.GetErrorCode(), 130805);
    // The alarm's text with its parameters, which fill it when it is shown.
    EXPECT_NE(tree.GetRootErrorText().find("has broken led(s)"), std::string::npos) << tree.GetRootErrorText();
    EXPECT_NE(tree.GetRootErrorText().find("$SerialNumber=\"A-7\""), std::string::npos) << tree.GetRootErrorText();
}

TEST(ProbeButtonCodeTable, CodesDecodeToProbeButtonAndRelease)
{
    // The rows fit one pattern: four codes per button, with the lowest bit marking a release.
    // Handheld codes start at 0 and scanner codes at 20, so 17 is 4 * 4 + 1, button 4 released,
    // and 26 is 20 + 4 + 2, scanner button 1 pressed.
    const struct {
        int code;
        int kind;
        int button;
        bool released;
    } cases[] = {{0, 0, 0, false}, {3, 0, 0, true},  {6, 0, 1, false},  {17, 0, 4, true},
                 {19, 0, 4, true}, {20, 1, 0, false}, {23, 1, 0, true}, {26, 1, 1, false}};
    for (const auto& c : cases) {
        ProbeButtonCode decoded;
        ASSERT_TRUE(DecodeProbeButtonCode(c.code, decoded)) << c.code;
        EXPECT_EQ(decoded.probeKind, c.kind) << c.code;
        EXPECT_EQ(decoded.button, c.button) << c.code;
        EXPECT_EQ(decoded.released, c.released) << c.code;
    }
    ProbeButtonCode decoded;
    // 28 and -1 are the first codes beyond either end of the table.
    EXPECT_FALSE(DecodeProbeButtonCode(28, decoded));
    EXPECT_FALSE(DecodeProbeButtonCode(-1, decoded));
}

}  // namespace
