// The worker's side of the exchange with the output-protocol and camera-jump
// threads: which queued poses and points reach the probe-frame buffer, the
// button bits, the last pose, and the jump transformation's hand-over.

#include "worker/WorkerProtocolExchange.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZProbeSettings.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

namespace {

// The identity rotation makes the third column (0, 0, 1), so such a pose points along +z. Only x
// and the status vary, which lets a test recognise a pose by its x.
ZValue6D Pose(double x, int status)
{
    ZValue6D pose;
    pose.GetValue() = Frame(Identity(3, 3), Vector(x, 2.0, 3.0, 1.0));
    pose.SetStatus(status);
    return pose;
}

ZValue3D Point(double x, int status)
{
    ZValue3D point;
    point.SetValue(Vector(x, 0.5, 0.25, 1.0));
    point.SetStatus(status);
    return point;
}

// Pops until the buffer gives no further frame, so each call returns just the frames pushed since
// the previous one, oldest first. The tests rely on this to tell an early hand-over from the one
// made by the give.
std::vector<CProbeFrame> TakeFrames()
{
    std::vector<CProbeFrame> frames;
    CProbeFrame frame;
    while (VornThreadInterface::PopProbeFrame(frame) == 1) frames.push_back(frame);
    return frames;
}

// The hub is declared before the exchange that keeps a pointer to it, so it is built first and
// destroyed last.
struct ProtocolExchangeTest : ::testing::Test {
    VornThreadInterface hub;
    WorkerProtocolExchange exchange{&hub};
    VornAppSettings appSettings;
    VornSettings settings;
    VornWorkerHardwareConfiguration hardware;

    // The probe-frame buffer is reached through static calls and does not belong to the hub
    // object, so frames left by one test would be counted in the next. It is therefore emptied on
    // both sides of each test.
    ProtocolExchangeTest() { VornThreadInterface::ClearProbeFrames(); }
    ~ProtocolExchangeTest() override { VornThreadInterface::ClearProbeFrames(); }

    void AllowOrange(bool on, int32_t scanButtonMode = 0)
    {
        // Works on a copy and sets it back, so the other probe settings keep their values. Leaving
        // out the mode puts it back to 0.
        ZProbeSettings aerotip = *settings.GetAerotip();
        aerotip.SetAllowOrangeMeasurements(on);
        aerotip.SetScanButtonMode(scanButtonMode);
        settings.SetAerotip(aerotip);
    }
    void ActiveProbe(int32_t probeClass)
    {
        ProbeRecord probe;
        probe.serialNumber = "P-1";
        probe.probeClass = probeClass;
        HardwareChange changes = 0;
        if (probeClass == PROBECLASS_AEROTIP) {
            hardware.SetConnectedAerotipProbes({probe}, changes, appSettings);
        } else {
            hardware.SetConnectedVeliqProbes({probe}, changes);
        }
        // A failed assertion here leaves only this helper; the calling test runs on with whatever
        // probe is active.
        ASSERT_TRUE(hardware.SetActiveProbe("P-1", changes, appSettings));
    }
};

TEST_F(ProtocolExchangeTest, OnlyValuesWithinTheStatusLimitReachTheBuffer)
{
    for (const bool orange : {false, true}) {
        SCOPED_TRACE(orange ? "orange allowed" : "orange refused");
        AllowOrange(orange);
        // Each x equals its status, so the x values that come out name the poses that passed. The
        // limit is inclusive: with orange allowed it is 40, so 0 and 40 pass and 41 is dropped;
        // refused, it is 0 and only the first passes.
        for (const int status : {0, 40, 41}) exchange.QueuePose(Pose(status, status), false);
        exchange.GiveToOtherThreads(hardware, settings);
        std::vector<double> passed;
        for (const CProbeFrame& frame : TakeFrames()) passed.push_back(frame.Origin[0]);
        EXPECT_EQ(passed, orange ? (std::vector<double>{0, 40}) : (std::vector<double>{0}));
    }
}

TEST_F(ProtocolExchangeTest, PosesAndPointsBecomeProbeFrames)
{
    AllowOrange(false);
    ZValue6D turned = Pose(7.0, 0);
    // A quarter turn about x: the probe's axis (third column) points to -y.
    FltMatrix rotation = Identity(3, 3);
    rotation(1, 1) = 0.0;
    rotation(1, 2) = -1.0;
    rotation(2, 1) = 1.0;
    rotation(2, 2) = 0.0;
    turned.GetValue() = Frame(rotation, Vector(7.0, 2.0, 3.0, 1.0));
    exchange.QueuePose(turned, true);
    exchange.QueuePoint(Point(1.0, 0), 3);
    exchange.GiveToOtherThreads(hardware, settings);
    const std::vector<CProbeFrame> frames = TakeFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Origin, CVector(7.0, 2.0, 3.0));
    EXPECT_EQ(frames[0].Gradient, CVector(0.0, -1.0, 0.0));
    // Pose frames keep the default LED number 0, which cannot be mistaken for a point because LEDs
    // count from 1.
    EXPECT_EQ(frames[0].LedNumber, 0);
    EXPECT_EQ(frames[1].Origin, CVector(1.0, 0.5, 0.25));
    EXPECT_EQ(frames[1].Gradient, CVector());
    EXPECT_EQ(frames[1].LedNumber, 3);
    EXPECT_EQ(hub.Scanning, 1);  // the pose's mark travels to the hub
}

// A pass that takes in more cycles than a queue has room for: the queues
// hand what they hold to the buffer at once rather than grow, and every
// frame arrives, in order, poses before the points queued with them.
TEST_F(ProtocolExchangeTest, AFullQueueGivesItsFramesAtOnceAndInOrder)
{
    AllowOrange(false);
    // A full queue is pushed with the status limit of the last give, so this empty give makes the
    // setting above take effect before anything is queued.
    exchange.GiveToOtherThreads(hardware, settings);
    constexpr size_t kPoses = WorkerProtocolExchange::kReservedPoses;
    constexpr size_t kPoints = WorkerProtocolExchange::kReservedPoints;
    // Queues 65 poses: the first 64 fill the reserved room, and the 65th finds the queue full,
    // pushes those 64 and then waits alone.
    for (size_t i = 0; i <= kPoses; ++i) exchange.QueuePose(Pose(static_cast<double>(i), 0), false);
    std::vector<CProbeFrame> frames = TakeFrames();
    ASSERT_EQ(frames.size(), kPoses) << "a full pose queue waited for the give";
    for (size_t i = 0; i <= kPoints; ++i) {
        exchange.QueuePoint(Point(static_cast<double>(i), 0), static_cast<int32_t>(i % 40 + 1));
    }
    // The 1025th point finds its queue full and pushes both queues: the one waiting pose, then
    // 1024 points, hence 1025 frames. The last point stays behind for the give.
    std::vector<CProbeFrame> more = TakeFrames();
    ASSERT_EQ(more.size(), kPoints + 1) << "a full point queue waited for the give";
    frames.insert(frames.end(), more.begin(), more.end());
    exchange.GiveToOtherThreads(hardware, settings);
    more = TakeFrames();
    frames.insert(frames.end(), more.begin(), more.end());
    ASSERT_EQ(frames.size(), kPoses + 1 + kPoints + 1);
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool pose = i <= kPoses;
        // Frames 0 to 64 are poses, so frame 65 is point 0. The last point, number 1024, carries
        // LED 1024 % 40 + 1 = 25.
        const size_t number = pose ? i : i - kPoses - 1;
        SCOPED_TRACE(testing::Message() << (pose ? "pose " : "point ") << number);
        EXPECT_EQ(frames[i].Origin[0], static_cast<double>(number));
        EXPECT_EQ(frames[i].LedNumber, pose ? 0 : static_cast<int32_t>(number % 40 + 1));
    }
    EXPECT_EQ(hub.Button, 0.0);
}

TEST_F(ProtocolExchangeTest, HiddenPointsGoOutOnlyWhenTheScriptAsksForThem)
{
    AllowOrange(false);
    for (const int32_t sendInvisibles : {0, 1}) {
        SCOPED_TRACE(sendInvisibles);
        hub.ImageModeSendInvisibles = sendInvisibles;
        hub.ImageModeInvisibleValue = -99.0;
        // The take returns false because no jump transformation is pending, yet it still copies
        // the script values. Without it the give would decide by the worker's older copy.
        EXPECT_FALSE(exchange.TakeFromOtherThreads());
        // Status 5 lies above the limit of 0, so this point counts as hidden. When sent, its
        // position is replaced on all three axes but its LED number is kept.
        exchange.QueuePoint(Point(1.0, 5), 2);
        exchange.GiveToOtherThreads(hardware, settings);
        const std::vector<CProbeFrame> frames = TakeFrames();
        if (sendInvisibles == 0) {
            EXPECT_TRUE(frames.empty());
        } else {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0].Origin, CVector(-99.0, -99.0, -99.0));
            EXPECT_EQ(frames[0].LedNumber, 2);
        }
    }
}

TEST_F(ProtocolExchangeTest, LastPoseOfTooLowAQualityReadsAsTheOrigin)
{
    AllowOrange(false);
    // The last pose is not queued, so the status limit of 0 does not apply to it; 100 is the
    // highest status at which it still counts.
    exchange.SetLastPose(Pose(4.0, 100));
    exchange.GiveToOtherThreads(hardware, settings);
    EXPECT_EQ(hub.Origin, CVector(4.0, 2.0, 3.0));
    EXPECT_EQ(hub.Gradient, CVector(0.0, 0.0, 1.0));
    // Overwrites the hub's copy so that the check below proves the give wrote the worker's own
    // direction again.
    hub.Gradient = CVector(9.0, 9.0, 9.0);
    exchange.SetLastPose(Pose(5.0, 101));
    exchange.GiveToOtherThreads(hardware, settings);
    EXPECT_EQ(hub.Origin, CVector());
    EXPECT_EQ(hub.Gradient, CVector(0.0, 0.0, 1.0));  // ours, unchanged since the last good pose
}

// Button n counts as bit n. With 0 and 3 pressed, an Aerotip in mode 2 reports button 0 alone as
// 1; in another mode it skips button 0 and reports 1 << 3 = 8. Other probes ignore the mode and
// report 1 + 8 = 9.
TEST_F(ProtocolExchangeTest, ButtonBitsFollowTheProbeAndTheScanButtonMode)
{
    ASSERT_TRUE(exchange.SetButtonPressed(0, true));
    ASSERT_TRUE(exchange.SetButtonPressed(3, true));
    EXPECT_FALSE(exchange.SetButtonPressed(5, true));
    const struct {
        const char* what;
        int32_t probeClass;
        int32_t mode;
        double bits;
    } cases[] = {
        {"Aerotip, first button only", PROBECLASS_AEROTIP, 2, 1.0},
        {"Aerotip, other mode", PROBECLASS_AEROTIP, 0, 8.0},
        {"Veliq", PROBECLASS_VELIQ, 2, 9.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case connects its probe under the same serial number, so a new configuration keeps
        // the previous case's probe out of the way.
        hardware = VornWorkerHardwareConfiguration();
        ActiveProbe(c.probeClass);
        AllowOrange(false, c.mode);
        exchange.GiveToOtherThreads(hardware, settings);
        EXPECT_EQ(hub.Button, c.bits);
    }
    // A frame accepted in the cycle clears the bits handed over with it.
    exchange.QueuePose(Pose(1.0, 0), false);
    exchange.GiveToOtherThreads(hardware, settings);
    // The buttons themselves stay pressed; only this hand-over reads 0, and a later give without
    // frames would report them again.
    EXPECT_EQ(hub.Button, 0.0);
}

TEST_F(ProtocolExchangeTest, ANewJumpTransformationIsTakenOnce)
{
    hub.JumpUpdatePending = 1;
    hub.JumpActive = 1;
    EXPECT_TRUE(exchange.TakeFromOtherThreads());
    EXPECT_EQ(exchange.Own().JumpActive, 1);
    EXPECT_EQ(hub.JumpUpdatePending.load(), 0);
    // The first take cleared the mark in the hub, so this one fetches the cleared mark and reports
    // nothing new.
    EXPECT_FALSE(exchange.TakeFromOtherThreads());

    exchange.SetJumpFile("/data/jump/C1.jmp");
    exchange.SetTipRadius(1.5);
    exchange.GiveToOtherThreads(hardware, settings);
    EXPECT_EQ(hub.JumpFile, "/data/jump/C1.jmp");
    EXPECT_EQ(hub.TipRadius, 1.5);
    // The pending state is read from the worker's own copy, so a take is needed before each check
    // to bring in the hub's current mark.
    EXPECT_FALSE(exchange.TakeFromOtherThreads());
    EXPECT_TRUE(exchange.IsJumpFilePending());  // until the camera-jump thread took it
    // Plays the camera-jump thread's part; the worker notices only at its next take.
    hub.JumpFileChanged = 0;
    EXPECT_FALSE(exchange.TakeFromOtherThreads());
    EXPECT_FALSE(exchange.IsJumpFilePending());
}

}  // namespace
