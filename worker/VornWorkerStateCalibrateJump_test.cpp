// The calibrate-jump state's handlers, driven without a controller service:
// the probe's poses it hands to the camera-jump dialog, the feedback it
// relays to the windows, and the configuration changes that stop it.

#include "worker/VornWorkerStateCalibrateJump.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornThreadInterface.h"
#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

namespace {

struct CalibrateJumpTest : testing::Test, CalibrationWorker {
    CalibrateJumpTest()
    {
        VornThreadInterface::ClearProbeFrames();
        state = std::make_unique<VornWorkerStateCalibrateJump>(worker.get());
        GetThreadErrorHandler()->SetRootError(kMarker, "before the handler");
    }
    ~CalibrateJumpTest() override
    {
        state.reset();
        VornThreadInterface::ClearProbeFrames();
    }

    // The poses the state queued, handed over as the worker's cycle ends.
    int FramesHandedOver()
    {
        worker->GetProtocolExchange().GiveToOtherThreads(worker->GetHardwareConfiguration(), worker->GetSettings());
        int frames = 0;
        CProbeFrame frame;
        while (VornThreadInterface::PopProbeFrame(frame) == 1) ++frames;
        return frames;
    }
    int ShownMessage()
    {
        guiClock.Advance(std::chrono::milliseconds(1));
        int shown = -1;
        document.GetCurrentMessageIndication(shown);
        return shown;
    }
    // The code the handler left at the root of the thread's tree, 0 when it
    // left the tree as it was.
    static int RootCode()
    {
        const int code = GetThreadErrorHandler()->GetErrorCode();
        return code == kMarker ? 0 : code;
    }
    static constexpr int kMarker = 1;

    std::unique_ptr<VornWorkerStateCalibrateJump> state;
};

// A cycle of output channel group 0 with one 6D pose goes on to the
// dialog; any other cycle is dropped with its error, which reaches nobody
// but the log.
struct JumpCycleCase {
    const char* name;
    uint32_t group;
    int poses;        // 6D values in the cycle
    bool pointFirst;  // a 3D value in place of the first pose
    int error;        // 0: the pose is handed over
};
void PrintTo(const JumpCycleCase& c, std::ostream* os) { *os << c.name; }

class CalibrateJumpCycleTest : public CalibrateJumpTest, public testing::WithParamInterface<JumpCycleCase> {};

TEST_P(CalibrateJumpCycleTest, HandsOnlyOnePoseOfGroupZeroToTheDialog)
{
    const JumpCycleCase& c = GetParam();
    std::vector<ZValue6D> poses(static_cast<size_t>(c.poses));
    ZValue3D point;
    std::vector<ZValue*> values;
    for (ZValue6D& pose : poses) {
        pose.SetStatus(0);   // a valid pose
        values.push_back(&pose);
    }
    if (c.pointFirst) values.front() = &point;
    state->OnCycle(c.group, values);
    EXPECT_EQ(RootCode(), c.error);
    EXPECT_EQ(FramesHandedOver(), c.error == 0 ? 1 : 0);
    EXPECT_TRUE(TakeResultCodes().empty());
    EXPECT_TRUE(worker->TakePendingStateChanges().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, CalibrateJumpCycleTest,
    testing::Values(JumpCycleCase{"OnePose", 0, 1, false, 0},
                    JumpCycleCase{"AnotherGroup", 1, 1, false, VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDGROUP},
                    JumpCycleCase{"TwoPoses", 0, 2, false, VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDCYCLESIZE},
                    JumpCycleCase{"NoValue", 0, 0, false, VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDCYCLESIZE},
                    JumpCycleCase{"APoint", 0, 1, true, VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDDATATYPE}),
    [](const auto& info) { return std::string(info.param.name); });

// Message feedback (channel 0) shows messages 0 to 45, GUI feedback
// (channel 1) flashes indications 0 to 6; a text that does not begin with
// a number counts as 0. Anything else is refused with its error, logged
// only.
struct JumpFeedbackCase {
    const char* name;
    uint32_t channel;
    const char* text;
    int message;   // the message shown, -1: none
    int error;
};
void PrintTo(const JumpFeedbackCase& c, std::ostream* os) { *os << c.name; }

class CalibrateJumpFeedbackTest : public CalibrateJumpTest, public testing::WithParamInterface<JumpFeedbackCase> {};

TEST_P(CalibrateJumpFeedbackTest, RelaysTheControllersFeedback)
{
    const JumpFeedbackCase& c = GetParam();
    state->OnFeedbackMessage(c.channel, c.text);
    EXPECT_EQ(RootCode(), c.error);
    if (c.message >= 0) {
        EXPECT_EQ(ShownMessage(), c.message);
    }
    EXPECT_TRUE(TakeResultCodes().empty());
    EXPECT_TRUE(worker->TakePendingStateChanges().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Feedback, CalibrateJumpFeedbackTest,
    testing::Values(
        JumpFeedbackCase{"Message12", 0, "12", 12, 0}, JumpFeedbackCase{"Message45", 0, " 45", 45, 0},
        JumpFeedbackCase{"NoNumberIsMessage0", 0, "x7", 0, 0},
        JumpFeedbackCase{"Message46", 0, "46", -1,
                         VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE},
        JumpFeedbackCase{"MessageMinus1", 0, "-1", -1,
                         VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE},
        JumpFeedbackCase{"GuiFeedback6", 1, "6", -1, 0},
        JumpFeedbackCase{"GuiFeedback7", 1, "7", -1,
                         VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE},
        JumpFeedbackCase{"Channel2", 2, "1", -1, VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_UNEXPECTED}),
    [](const auto& info) { return std::string(info.param.name); });

// GUI feedback flashes its indication.
TEST_F(CalibrateJumpTest, GuiFeedbackFlashesItsIndication)
{
    state->OnFeedbackMessage(1, "0");
    bool active = false;
    document.GetGuiFeedback0(active);
    EXPECT_TRUE(active);
}

// A change of the active camera (Z-network) or of the active probe while
// the jump is measured stops it: the error goes to the command side and
// ERROR follows. Other changes, and any change once the state shuts down,
// are ignored.
struct JumpChangeCase {
    const char* name;
    bool probe;         // OnProbeConfigurationChanged, else OnZ740ConfigurationChanged
    HardwareChange changes;
    bool shuttingDown;
    int error;          // 0: ignored
};
void PrintTo(const JumpChangeCase& c, std::ostream* os) { *os << c.name; }

class CalibrateJumpChangeTest : public CalibrateJumpTest, public testing::WithParamInterface<JumpChangeCase> {};

TEST_P(CalibrateJumpChangeTest, StopsOnlyForTheActiveCameraOrProbe)
{
    const JumpChangeCase& c = GetParam();
    if (c.shuttingDown) state->BeginShutdownCycle();
    if (c.probe) {
        state->OnProbeConfigurationChanged(c.changes);
    } else {
        state->OnZ740ConfigurationChanged(c.changes);
    }
    if (c.error == 0) {
        EXPECT_TRUE(TakeResultCodes().empty());
        EXPECT_TRUE(worker->TakePendingStateChanges().empty());
        return;
    }
    EXPECT_EQ(TakeResultCodes(), std::vector<int>{c.error});
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateError});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CalibrateJumpChangeTest,
    testing::Values(
        JumpChangeCase{"ActiveCamera", false, kHardwareChangeActiveCamera, false,
                       VORNWORKERSTATECALIBRATEJUMP_ONZ740CONFIGURATIONCHANGED},
        JumpChangeCase{"CamerasOtherThanTheActive", false, kHardwareChangeActiveProbe, false, 0},
        JumpChangeCase{"ActiveCameraWhileShuttingDown", false, kHardwareChangeActiveCamera, true, 0},
        JumpChangeCase{"ActiveProbe", true, kHardwareChangeActiveProbe, false,
                       VORNWORKERSTATECALIBRATEJUMP_ONPROBECONFIGURATIONCHANGED},
        JumpChangeCase{"ProbesOtherThanTheActive", true, kHardwareChangeActiveCamera, false, 0},
        JumpChangeCase{"ActiveProbeWhileShuttingDown", true, kHardwareChangeActiveProbe, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without an Aerotip probe connected no set-up is built.
TEST_F(CalibrateJumpTest, NoSetUpWithoutAnAerotip)
{
    std::string xml;
    EXPECT_EQ(state->CreateXml(xml), VORNWORKERSTATECALIBRATEJUMP_CREATEXML_NOAEROTIP);
    EXPECT_EQ(xml, "");
}

}  // namespace
