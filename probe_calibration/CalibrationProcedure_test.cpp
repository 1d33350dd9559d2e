#include "probe_calibration/CalibrationProcedure.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "math/IntMatrix.h"
#include "math/VectorArray.h"
#include "probe_calibration/T6DProbe.h"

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

// A sample as the camera sees the probe turned by rotation (row-major 3 x 3)
// and moved by offset.
CFrame Sample(const double rotation[3][3], const double offset[3])
{
    VectorArray points(4, 1.0);
    for (int i = 0; i < 4; ++i)
        for (int row = 0; row < 3; ++row) {
            double value = offset[row];
            for (int k = 0; k < 3; ++k) value += rotation[row][k] * kLeds[i][k];
            points(row, i) = value;
        }
    CFrame frame;
    frame.SetFromPoints(points);
    return frame;
}

// Turned by degrees about the camera's x (axis 0) or y (axis 1).
CFrame SwungAbout(int axis, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    const double aboutX[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    const double aboutY[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    return Sample(axis == 0 ? aboutX : aboutY, kPivot);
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

TEST_F(CalibrationProcedureTest, RemovingLastPointDropsItsSamplesAndThoseQueued)
{
    Begin(CalibrationCommand::Origin);
    Point(SwungAbout(0, 30));
    Point(SwungAbout(0, -30));
    Point(SwungAbout(1, 30));
    for (int i = 0; i < 4; ++i) shared.PushFrame(SwungAbout(1, -30));
    shared.deletePoint.Set();
    procedure.RunPass();
    EXPECT_EQ(dialog.points, 2);
    EXPECT_EQ(procedure.GetSampleCount(), 20);
    CFrame left;
    EXPECT_FALSE(shared.PopFrame(left));
    // Removing more points than there are never goes below nothing.
    for (int i = 0; i < 4; ++i) {
        shared.deletePoint.Set();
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
    shared.deletePoint.Set();
    shared.deletePoint.Set();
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
    shared.deletePoint.Set();
    shared.RequestPass();
    ASSERT_TRUE(shared.WaitForPasses(shared.PassesRequested(), std::chrono::seconds(60)));
    EXPECT_EQ(procedure.GetSampleCount(), 20);
    procedure.Stop();
    shared.RequestPass();
    EXPECT_FALSE(shared.WaitForPasses(shared.PassesRequested(), std::chrono::seconds(60)));
}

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
    EXPECT_EQ(dialog.points, 1);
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
