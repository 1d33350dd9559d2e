/*
 * Checks how the channel group forms cycles and how it refuses values. The first test lets one
 * channel run ahead of the others and follows the complete cycle, the front pointers and the cycle
 * age across a pop; the second covers full buffers, wrong value classes, bad channel numbers and a
 * group without channels. Time comes from a global that the first test sets before its pushes, so
 * the ages are exact numbers.
 */
#include "archive/ZOutputDeviceChannelGroup.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

// A counter the tests move by hand: nanoseconds, like the performance counter.
int64_t g_now = 0;
// CounterSource is a plain function pointer and cannot carry captured state, which is why the time
// lives in a global.
int64_t ManualCounter() { return g_now; }


ZValue3D Point(double x)
{
    ZValue3D value;
    value.SetValue(Vector(x, 0.0, 0.0, 1.0));
    return value;
}

TEST(ZOutputDeviceChannelGroup, HandsOutOnlyCompleteCycles)
{
    g_now = 1000000;
    ZOutputDeviceChannelGroup group({kValueType3D, kValueType3D, kValueType6D}, 10, &ManualCounter);
    const ZValue3D a = Point(1.0);
    const ZValue3D b = Point(2.0);
    const ZValue6D pose;
    ASSERT_EQ(group.PushBack(0, &a), 0);
    EXPECT_EQ(group.GetNumberOfCycles(), 0);
    g_now = 3000000;
    ASSERT_EQ(group.PushBack(0, &b), 0);     // a second cycle begins
    g_now = 5500000;
    // The age runs from the first push although channels 1 and 2 are still empty: (5500000 -
    // 1000000) ns are 4500 microseconds.
    EXPECT_EQ(group.GetOldestCycleAge(), 4500);
    ASSERT_EQ(group.PushBack(1, &b), 0);
    ASSERT_EQ(group.PushBack(2, &pose), 0);
    ASSERT_EQ(group.GetNumberOfCycles(), 1);
    const std::vector<ZValue*>& cycle = group.GetOldestCycle();
    ASSERT_EQ(cycle.size(), 3u);
    EXPECT_EQ(cycle[0]->GetScalar(), 1.0);
    EXPECT_EQ(cycle[1]->GetScalar(), 2.0);
    EXPECT_EQ(cycle[2]->GetValueType(), kValueType6D);

    group.PopFront();
    EXPECT_EQ(group.GetNumberOfCycles(), 0);
    EXPECT_EQ(group.GetOldestCycle()[0]->GetScalar(), 2.0);   // channel 0 ran ahead
    EXPECT_EQ(group.GetOldestCycle()[1], nullptr);
    // The pop also removed the first cycle time, which leaves 3000000 as the start: 2500000 ns are
    // 2500 microseconds.
    EXPECT_EQ(group.GetOldestCycleAge(), 2500);              // from the second push to channel 0
    group.PopFront();                                        // no complete cycle: nothing happens
    EXPECT_NE(group.GetOldestCycle()[0], nullptr);
}

TEST(ZOutputDeviceChannelGroup, RefusesValuesItCannotBuffer)
{
    ZOutputDeviceChannelGroup group({kValueType1D, kValueType1D}, 3, &ManualCounter);
    ZValue1D value;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(group.PushBack(0, &value), 0);
    // Three values fill the buffer, so the fourth is refused even though channel 1 is still empty.
    EXPECT_EQ(group.PushBack(0, &value), kErrChannelGroupBufferFull);
    EXPECT_EQ(RootCode(), kErrChannelGroupBufferFull);
    EXPECT_EQ(group.GetNumberOfCycles(), 0);

    // A value of the wrong class is dropped by the channel, not by the group.
    const ZValue3D point;
    EXPECT_EQ(group.PushBack(1, &point), 0);
    EXPECT_EQ(group.GetOldestCycle()[1], nullptr);
    EXPECT_EQ(group.GetNumberOfCycles(), 0);

    // With two channels the valid numbers are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(group.PushBack(2, &value), kErrChannelGroupIllegalChannel);
    EXPECT_EQ(group.PushBack(-1, &value), kErrChannelGroupIllegalChannel);
    // Type code 7 still creates a channel, but one without a FIFO: it refuses pushes and counts as
    // empty.
    ZOutputDeviceChannelGroup untyped({7}, 3, &ManualCounter);
    EXPECT_EQ(untyped.PushBack(0, &value), kErrChannelGroupIllegalChannel);
    EXPECT_EQ(untyped.GetNumberOfCycles(), 0);

    ZOutputDeviceChannelGroup empty({}, 3, &ManualCounter);
    EXPECT_EQ(empty.GetNumberOfCycles(), 0);
    empty.PopFront();
    EXPECT_EQ(empty.GetOldestCycleAge(), -1);
    EXPECT_EQ(RootCode(), kErrChannelGroupNoCycle);
    // The result is the new number of channels, so the new channel itself has number 0.
    EXPECT_EQ(empty.AddChannel(kValueType1D), 1);
    ASSERT_EQ(empty.PushBack(0, &value), 0);
    EXPECT_EQ(empty.GetNumberOfCycles(), 1);
}

}  // namespace
