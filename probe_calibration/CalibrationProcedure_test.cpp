#include "probe_calibration/CalibrationProcedure.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "math/IntMatrix.h"
#include "math/VectorArray.h"
#include "probe_calibration/OstrelLinkIntake.h"
#include "probe_calibration/T6DProbe.h"
#include "reference/ZSharedMemoryCommunication.h"

namespace {

using namespace std::chrono_literals;

// The LEDs in the probe's own coordinates, the tip at the origin; the first
// 250 mm from the tip.
constexpr double kLeds[4][3] = {{0, 0, 250}, {30, 0, 230}, {0, 30, 220}, {-25, -20, 240}};
// Where the tip rests while the user swings the probe about it.
constexpr double kPivot[3] = {10, -20, 1500};

VectorArray LedModel()
{
    VectorArray model(4, 1.0);
    for (int i = 0; i < 4; ++i)
        for (int axis = 0; axis < 3; ++axis) model(axis, i) = kLeds[i][axis];
    return model;
}

IntArray MarkerList()
{
    IntArray list(4);
    for (int i = 0; i < 4; ++i) list[i] = i + 1;
    return list;
}

// The LEDs as the camera sees the probe turned by rotation (row-major 3 x 3)
// and moved by offset.
VectorArray SampledLeds(const double rotation[3][3], const double offset[3])
{
    VectorArray points(4, 1.0);
    for (int i = 0; i < 4; ++i)
        for (int row = 0; row < 3; ++row) {
            double value = offset[row];
            for (int k = 0; k < 3; ++k) value += rotation[row][k] * kLeds[i][k];
            points(row, i) = value;
        }
    return points;
}

CFrame Sample(const double rotation[3][3], const double offset[3])
{
    CFrame frame;
    frame.SetFromPoints(SampledLeds(rotation, offset));
    return frame;
}

// The LEDs turned by degrees about the camera's x (axis 0) or y (axis 1),
// the tip resting slipped mm along x from the pivot.
VectorArray SwungLeds(int axis, double degrees, double slipped = 0.0)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    const double aboutX[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    const double aboutY[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    const double offset[3] = {kPivot[0] + slipped, kPivot[1], kPivot[2]};
    return SampledLeds(axis == 0 ? aboutX : aboutY, offset);
}

CFrame SwungAbout(int axis, double degrees)
{
    CFrame frame;
    frame.SetFromPoints(SwungLeds(axis, degrees));
    return frame;
}

// Not turned, moved by distance along the camera's (and the probe's) axis.
CFrame MovedAlong(int axis, double distance)
{
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double offset[3] = {kPivot[0], kPivot[1], kPivot[2]};
    offset[axis] += distance;
    return Sample(identity, offset);
}

class CalibrationProcedureTest : public testing::Test {
protected:
    CalibrationProcedureTest()
        : probe(nullptr, nullptr, MarkerList(), LedModel(), 1.5, 0),
          procedure(shared, dialog, probe, probeLock, axes)
    {
        shared.markerCount = 4;
    }

    // As the dialog starts a command: a new collection.
    void Begin(int32_t command)
    {
        dialog.command = command;
        shared.RequestReset(dialog, false);
    }
    // One point: ten samples queued, then the pass the link thread wakes.
    void Point(const CFrame& sample)
    {
        for (int i = 0; i < CalibrationProcedure::kSamplesPerPoint; ++i) shared.PushFrame(sample);
        procedure.RunPass();
    }

    CalibrationShared shared;
    CCalibrationExchange dialog;
    std::mutex probeLock;
    AxisCalibration axes;
    T6DProbe probe;
    CalibrationProcedure procedure;
};

TEST_F(CalibrationProcedureTest, OriginFromSwungProbeFindsTipAndRatesSwing)
{
    axes.directionsDone = 2;
    axes.firstAxis = 1;
    Begin(CalibrationCommand::Origin);
    Point(SwungAbout(0, 30));
    Point(SwungAbout(0, -30));
    EXPECT_EQ(dialog.points, 2);
    EXPECT_EQ(dialog.sideAngle, 0.0);   // too few points to rate
    EXPECT_EQ(shared.changed.load(), 0);
    Point(SwungAbout(0, 0));
    Point(SwungAbout(1, 30));
    Point(SwungAbout(1, -30));

    EXPECT_EQ(dialog.points, 5);
    EXPECT_EQ(procedure.GetSampleCount(), 50);
    EXPECT_NEAR(dialog.residual, 0.0, 1e-6);
    // The first LED travelled 250 mm in x and in y, and 250 (1 - cos 30°) in
    // z; the full cone angles from 250 mm: 2 atan(250 / 500) and
    // 2 atan(33.4936 / 500).
    EXPECT_NEAR(dialog.sideAngle, 53.13010235415598, 1e-9);
    EXPECT_NEAR(dialog.frontAngle, 7.664727971928824, 1e-9);
    EXPECT_TRUE(probe.GetMarkerLocation().IsEqual(LedModel(), 1e-6));
    EXPECT_EQ(shared.changed.load(), 1);
    EXPECT_EQ(axes.directionsDone, 0);
    EXPECT_EQ(axes.firstAxis, -1);
}

TEST_F(CalibrationProcedureTest, RemovingLastPointDropsItsSamples)
{
    Begin(CalibrationCommand::Origin);
    Point(SwungAbout(0, 30));
    Point(SwungAbout(0, -30));
    Point(SwungAbout(1, 30));
    EXPECT_TRUE(shared.DeletePoint());
    procedure.RunPass();
    EXPECT_EQ(dialog.points, 2);
    EXPECT_EQ(procedure.GetSampleCount(), 20);
    // Removing more points than there are never goes below nothing.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(shared.DeletePoint());
        procedure.RunPass();
    }
    EXPECT_EQ(dialog.points, 0);
    EXPECT_EQ(procedure.GetSampleCount(), 0);
}

// Two deletes Vorn sent before the calibration thread's next pass (Ostrel
// took them at once after a pause) remove two points.
TEST_F(CalibrationProcedureTest, EachDeleteBeforeAPassRemovesAPoint)
{
    Begin(CalibrationCommand::Origin);
    Point(SwungAbout(0, 30));
    Point(SwungAbout(0, -30));
    Point(SwungAbout(1, 30));
    EXPECT_TRUE(shared.DeletePoint());
    EXPECT_TRUE(shared.DeletePoint());
    procedure.RunPass();
    EXPECT_EQ(dialog.points, 1);
    EXPECT_EQ(procedure.GetSampleCount(), 10);
    procedure.RunPass();
    EXPECT_EQ(dialog.points, 1);
}

// The calibration thread serves the passes the link thread asked for: the
// points, and then the delete, queued before a confirm are counted once the
// wait for the passes requested so far ends. Nobody waits once it ended.
TEST_F(CalibrationProcedureTest, TheThreadServesThePassesAConfirmWaitsFor)
{
    Begin(CalibrationCommand::Origin);
    ASSERT_TRUE(procedure.Start());
    for (const CFrame& sample : {SwungAbout(0, 30), SwungAbout(0, -30), SwungAbout(1, 30)}) {
        for (int i = 0; i < CalibrationProcedure::kSamplesPerPoint; ++i) shared.PushFrame(sample);
        shared.RequestPass();
    }
    ASSERT_TRUE(shared.WaitForPasses(shared.PassesRequested(), std::chrono::seconds(60)));
    EXPECT_EQ(procedure.GetSampleCount(), 30);
    EXPECT_TRUE(shared.DeletePoint());
    shared.RequestPass();
    ASSERT_TRUE(shared.WaitForPasses(shared.PassesRequested(), std::chrono::seconds(60)));
    EXPECT_EQ(procedure.GetSampleCount(), 20);
    procedure.Stop();
    shared.RequestPass();
    EXPECT_FALSE(shared.WaitForPasses(shared.PassesRequested(), std::chrono::seconds(60)));
}

// Keeps the passes asked for before each confirm, which the window's action
// for it waits for.
class ProcedureLinkSink : public OstrelLinkSink {
public:
    explicit ProcedureLinkSink(CalibrationShared& shared) : m_shared(shared) {}
    void OnConfirm() override { passesBeforeConfirm = m_shared.PassesRequested(); }
    void OnAbort() override {}
    void OnLinkFailed() override {}

    uint64_t passesBeforeConfirm = 0;

private:
    CalibrationShared& m_shared;
};

// The LEDs of point "A" to "D" (swung about the pivot), or of "S", a point
// taken with the tip slipped off the pivot.
VectorArray PointLeds(char name)
{
    const std::string points = "ABCDS";
    const size_t point = std::min(points.find(name), points.size() - 1);
    const int axes[5] = {0, 0, 1, 1, 0};
    const double degrees[5] = {30, -30, 30, -30, 20};
    return SwungLeds(axes[point], degrees[point], name == 'S' ? 40.0 : 0.0);
}

// Vorn's samples and deletes reach the calibration thread through the link
// thread's handling, as in the program; the test runs the passes where the
// calibration thread ran behind the link thread.
class CalibrationProcedureLinkTest : public CalibrationProcedureTest {
protected:
    CalibrationProcedureLinkTest() : sink(shared), intake(shared, dialog, sink, "unopened") {}

    // Vorn's step: "A" to "D" the ten samples of a point (a number after the
    // letter: only that many), "delete", "confirm", "tick" (a life tick), or
    // "pass" (the calibration thread's). "S" is a point taken with the tip
    // slipped off the pivot. The window's steps: "action", the probe
    // button's action for the pending confirm, which starts or stops the
    // origin calibration after the passes asked before the confirm; and
    // "toggle", the user's click on Origin.
    void Play(const std::string& step)
    {
        if (step == "pass") {
            const uint64_t requested = shared.PassesRequested();
            procedure.RunPass();
            shared.PassesServed(requested);
            return;
        }
        if (step == "delete" || step == "confirm" || step == "tick") {
            const int code = step == "delete"    ? SharedMemoryCode::Delete
                             : step == "confirm" ? SharedMemoryCode::Confirm
                                                 : SharedMemoryCode::LifeTick;
            intake.Take(code, VectorArray(), 0);
            return;
        }
        if (step == "action") {
            ASSERT_TRUE(shared.confirmPending.load());
            if (!shared.WaitForPasses(sink.passesBeforeConfirm, std::chrono::milliseconds(0))) Play("pass");
            Play("toggle");
            shared.confirmPending = false;
            return;
        }
        if (step == "toggle") {
            shared.RequestReset(dialog, false);
            dialog.command = dialog.command == CalibrationCommand::None ? CalibrationCommand::Origin
                                                                        : CalibrationCommand::None;
            return;
        }
        ASSERT_NE(std::string("ABCDS").find(step.at(0)), std::string::npos) << step;
        const VectorArray leds = PointLeds(step[0]);
        const int samples = step.size() > 1 ? std::stoi(step.substr(1)) : CalibrationProcedure::kSamplesPerPoint;
        for (int i = 0; i < samples; ++i) intake.Take(SharedMemoryCode::NewData, leds, 1);
    }

    ProcedureLinkSink sink;
    OstrelLinkIntake intake;
};

// Each delete removes the one point the user deleted, the last complete one
// before it or the one under way, however far the calibration thread ran
// behind; every point the user kept counts with all its samples (the slipped
// point spreads the tip positions while any of its samples takes part).
TEST_F(CalibrationProcedureLinkTest, EachDeleteRemovesThePointBeforeItInItsPlace)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        int points;
        int samples;
        uint64_t passes;   // asked for by the link thread
    };
    const Case cases[] = {
        {"FourthPointAndItsDeleteBeforeAPass",
         {"A", "pass", "B", "pass", "C", "pass", "S", "delete", "pass"}, 3, 30, 5},
        {"ThreePointsAFourthAndItsDeleteInOneBurst", {"A", "B", "C", "S", "delete", "pass"}, 3, 30, 5},
        {"PointKeptBehindADelete", {"A", "pass", "B", "pass", "S", "delete", "C", "pass"}, 3, 30, 5},
        {"CompletePointKeptWhenPointUnderWayIsDeleted",
         {"A", "pass", "B", "pass", "C", "S4", "delete", "pass"}, 3, 30, 3},
        {"PointUnderWayDeletedAfterAPassTookPart",
         {"A", "pass", "B", "pass", "C", "S3", "pass", "delete", "pass", "D", "pass"}, 4, 40, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(CalibrationCommand::Origin);
        const uint64_t passesBefore = shared.PassesRequested();
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            Play(step);
        }
        EXPECT_EQ(dialog.points, c.points);
        EXPECT_EQ(procedure.GetSampleCount(), c.samples);
        EXPECT_NEAR(dialog.residual, 0.0, 1e-6);
        EXPECT_EQ(shared.PassesRequested() - passesBefore, c.passes);
    }
}

// The tip the origin calibration fits from exactly these points ("A" to "D"
// and "S", a number after the letter: only that many samples), each taken
// by a pass of its own, on a probe of its own.
VectorArray TipFittedFrom(const std::vector<std::string>& points)
{
    CalibrationShared shared;
    CCalibrationExchange dialog;
    std::mutex probeLock;
    AxisCalibration axes;
    T6DProbe probe(nullptr, nullptr, MarkerList(), LedModel(), 1.5, 0);
    CalibrationProcedure procedure(shared, dialog, probe, probeLock, axes);
    shared.markerCount = 4;
    dialog.command = CalibrationCommand::Origin;
    shared.RequestReset(dialog, false);
    for (const std::string& point : points) {
        CFrame sample;
        sample.SetFromPoints(PointLeds(point.at(0)));
        const int samples = point.size() > 1 ? std::stoi(point.substr(1)) : CalibrationProcedure::kSamplesPerPoint;
        for (int i = 0; i < samples; ++i) shared.PushFrame(sample);
        procedure.RunPass();
    }
    return probe.GetMarkerLocation();
}

// The user's confirm, with a delete or a new collection at each moment
// around it, as Ostrel's threads take them: the tip fitted holds exactly
// the points the user kept. The slipped point "S" that the user keeps
// moves the tip wherever it takes part.
struct KeptPointsCase {
    const char* name;
    int32_t command;                    // when the steps begin
    std::vector<std::string> steps;
    std::vector<std::string> kept;      // the points of the tip fitted at the end
    std::vector<std::string> notKept;   // a tip that must differ from it
    int points;                         // shown at the end; -1: not checked
};
void PrintTo(const KeptPointsCase& keptCase, std::ostream* out)
{
    *out << keptCase.name;
}
class CalibrationProcedureKeptPoints : public CalibrationProcedureLinkTest,
                                       public testing::WithParamInterface<KeptPointsCase> {};

TEST_P(CalibrationProcedureKeptPoints, TipHoldsExactlyThePointsKept)
{
    const KeptPointsCase& c = GetParam();
    Begin(c.command);
    for (const std::string& step : c.steps) {
        SCOPED_TRACE(step);
        Play(step);
    }
    const VectorArray kept = TipFittedFrom(c.kept);
    ASSERT_FALSE(kept.IsEqual(TipFittedFrom(c.notKept), 1e-3));   // the case tells them apart
    EXPECT_TRUE(probe.GetMarkerLocation().IsEqual(kept, 1e-9));
    if (c.points >= 0) {
        EXPECT_EQ(dialog.points, c.points);
    }
}

const std::vector<std::string> kAllFour = {"A", "B", "C", "S"};
const std::vector<std::string> kFirstThree = {"A", "B", "C"};
const std::vector<std::string> kWithSlippedSamples = {"S5", "A", "B", "C", "D"};

INSTANTIATE_TEST_SUITE_P(
    Moments, CalibrationProcedureKeptPoints,
    testing::Values(
        // A delete after the confirm that stops the calibration belongs to
        // what comes after it, whenever the calibration thread runs.
        KeptPointsCase{"DeleteRightBehindTheConfirm", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S", "confirm", "delete", "action", "tick", "pass"},
                       kAllFour, kFirstThree, -1},
        KeptPointsCase{"DeleteAfterTheLastPointsPass", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S", "pass", "confirm", "delete", "action", "tick",
                        "pass"},
                       kAllFour, kFirstThree, -1},
        KeptPointsCase{"PassBetweenConfirmAndDelete", CalibrationCommand::Origin,
                       {"A", "B", "C", "S", "confirm", "pass", "delete", "pass", "action", "tick", "pass"},
                       kAllFour, kFirstThree, -1},
        KeptPointsCase{"DeletesPassBeforeTheAction", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S", "confirm", "delete", "pass", "action", "tick",
                        "pass"},
                       kAllFour, kFirstThree, -1},
        KeptPointsCase{"LifeTicksBeforeTheAction", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S", "confirm", "delete", "tick", "pass", "tick",
                        "action", "tick", "pass"},
                       kAllFour, kFirstThree, -1},
        // The points after a confirm that starts the calibration belong to
        // it, and a second confirm stops it after them.
        KeptPointsCase{"PointsBetweenStartAndStop", CalibrationCommand::None,
                       {"confirm", "A", "B", "C", "S", "confirm", "action", "tick", "action", "tick", "pass"},
                       kAllFour, kFirstThree, -1},
        // A new collection holds the positions begun in it alone. Vorn
        // sends a position's samples in a row, the rest of them after a life
        // tick when Ostrel paused over them, or a delete when the user
        // deleted it meanwhile; the user switches Origin off and on between.
        KeptPointsCase{"NewCollectionDropsTheRestOfAPositionBegunBefore", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S5", "toggle", "toggle", "S5", "A", "pass", "B",
                        "pass", "C", "pass", "D", "pass"},
                       {"A", "B", "C", "D"}, kWithSlippedSamples, 4},
        KeptPointsCase{"NewCollectionDropsTheRestThatCameAfterALifeTick", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S5", "tick", "toggle", "toggle", "tick", "S5", "A",
                        "pass", "B", "pass", "C", "pass", "D", "pass"},
                       {"A", "B", "C", "D"}, kWithSlippedSamples, 4},
        KeptPointsCase{"RestComesWhileOriginIsOff", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S5", "toggle", "S2", "toggle", "S3", "A", "pass",
                        "B", "pass", "C", "pass", "D", "pass"},
                       {"A", "B", "C", "D"}, {"S3", "A", "B", "C", "D"}, 4},
        KeptPointsCase{"PositionBegunBeforeOriginIsOnStaysOut", CalibrationCommand::None,
                       {"S5", "toggle", "S5", "A", "pass", "B", "pass", "C", "pass", "D", "pass"},
                       {"A", "B", "C", "D"}, kWithSlippedSamples, 4},
        KeptPointsCase{"DeleteOfAPositionBegunBeforeTakesNothingOfTheNew", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S5", "toggle", "toggle", "delete", "A", "pass", "B",
                        "pass", "C", "pass", "S", "pass"},
                       {"A", "B", "C", "S"}, {"A5", "B", "C", "S"}, 4},
        KeptPointsCase{"NewCollectionByConfirms", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S", "confirm", "action", "confirm", "tick",
                        "action", "tick", "A", "pass", "B", "pass", "C", "pass", "D", "pass"},
                       {"A", "B", "C", "D"}, {"S", "A", "B", "C", "D"}, 4},
        KeptPointsCase{"NewCollectionCountsPointsFromItsOwnSamples", CalibrationCommand::Origin,
                       {"A", "pass", "B", "pass", "C", "pass", "S3", "pass", "toggle", "toggle", "S7", "A", "pass",
                        "B", "pass", "C", "pass", "D7", "pass"},
                       {"A", "B", "C", "D7"}, {"S3", "A", "B", "C", "D7"}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationProcedureTest, KeepsFirstSamplesBeyondCapacityAndShortSamplesInBounds)
{
    Begin(CalibrationCommand::XDirection);
    for (int i = 0; i < 1005; ++i) shared.PushFrame(MovedAlong(0, i * 0.1));
    // A sample of fewer markers than the collection began with.
    VectorArray two(2, 1.0);
    CFrame shortSample;
    shortSample.SetFromPoints(two);
    shared.PushFrame(shortSample);
    procedure.RunPass();
    EXPECT_EQ(procedure.GetSampleCount(), CalibrationProcedure::kMaxPoints);
    EXPECT_EQ(dialog.points, 100);   // each tenth sample taken completes a point
}

TEST_F(CalibrationProcedureTest, DirectionsCombineUntilNewTip)
{
    Begin(CalibrationCommand::XDirection);
    for (int i = 0; i < 3; ++i) Point(MovedAlong(0, 20.0 * i));
    EXPECT_EQ(axes.firstAxis, 0);
    EXPECT_NEAR(axes.axisFrame(0, 0), 1.0, 1e-9);
    EXPECT_EQ(shared.changed.load(), 1);

    axes.directionsDone = 1;   // the dialog counts a direction when it is stopped
    Begin(CalibrationCommand::YDirection);
    for (int i = 0; i < 3; ++i) Point(MovedAlong(1, 15.0 * i));
    EXPECT_EQ(axes.firstAxis, 0);
    EXPECT_NEAR(axes.axisFrame(0, 0), 1.0, 1e-9);
    EXPECT_NEAR(axes.axisFrame(1, 1), 1.0, 1e-9);
    EXPECT_NEAR(axes.axisFrame(2, 2), 1.0, 1e-9);
}

TEST_F(CalibrationProcedureTest, DirectionWithOnePointKeepsAxisFrame)
{
    Begin(CalibrationCommand::ZDirection);
    Point(MovedAlong(2, 5.0));
    EXPECT_EQ(axes.axisFrame, Frame());
    EXPECT_EQ(axes.firstAxis, -1);
    EXPECT_EQ(shared.changed.load(), 0);
}

TEST_F(CalibrationProcedureTest, ThreadRunsPassOnCalibrateAndStopsWhenAsked)
{
    ASSERT_TRUE(procedure.Start());
    Begin(CalibrationCommand::Origin);
    for (int i = 0; i < CalibrationProcedure::kSamplesPerPoint; ++i) shared.PushFrame(SwungAbout(0, 10));
    shared.calibrate.Set();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    CCalibrationExchange seen;
    while (seen.points < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        seen.Exchange(&dialog, CCalibrationExchange::kTakeAll);
    }
    EXPECT_EQ(seen.points, 1);
    procedure.Stop();
    EXPECT_FALSE(procedure.IsRunning());
}

}  // namespace
