/*
 * Tests the marker device: its validity check over channel ranges, its fixed answers, and the
 * refusal of marker counts beyond its limit. No hardware or file is needed, since IsValid works on
 * a sample array that the test fills itself.
 */
#include "probe_calibration/TN3DDevice.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ThreadErrors.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/testsupport/LibraryCapture.h"

namespace {

TEST(TN3DDevice, ChecksChannelRangesForInvisibleMarkers)
{
    std::vector<double> sample(27, 1.0);
    sample[0] = kInvisibleMarkerValue;   // x of marker 1
    // With 9 markers there are channels 0 to 26. The range 24..30 is cut to 24..26, and 27..40
    // becomes 27..26, which is empty and so valid. With 0 markers, 0..2 becomes 0..-1, so the
    // invisible value in sample[0] is never looked at.
    const struct {
        const char* name;
        int markers;
        int first;
        int last;
        int valid;
    } kCases[] = {
        {"InvisibleMarker", 9, 0, 2, 0},   {"OtherMarker", 9, 3, 5, 1},
        {"RangeClamped", 9, 24, 30, 1},    {"EmptyRange", 9, 5, 3, 1},
        {"NoMarkers", 0, 0, 2, 1},         {"StartBeyondChannels", 9, 27, 40, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TN3DDevice device(c.markers);
        EXPECT_EQ(device.IsValid(sample.data(), c.first, c.last), c.valid);
        EXPECT_EQ(device.IsUsable(sample.data(), c.first, c.last), c.valid);
    }
    // The same range 24..30 now fails, which proves that clamping still includes the last channel.
    sample[26] = kInvisibleMarkerValue;
    TN3DDevice nine(9);
    EXPECT_EQ(nine.IsValid(sample.data(), 24, 30), 0);
}

TEST(TN3DDevice, AnswersItsFixedQueries)
{
    TN3DDevice device(0);
    double sample = 0.0;
    EXPECT_EQ(device.GetNumMarkers(), 0);
    EXPECT_EQ(device.GetData(&sample), 0);
    EXPECT_EQ(device.GetErrorText(), "No error.");
    EXPECT_EQ(device.SetMarkerList(ZMarkerList()), 0);
    EXPECT_EQ(device.GetMarkerState(1), 0);
    EXPECT_EQ(TN3DDevice(9).GetNumMarkers(), 9);
}

// A marker list whose total (three channels a marker) overflows the count is refused.
TEST(TN3DDevice, RefusesMoreMarkersThanItCanCount)
{
    LibraryCapture capture;
    ZMarkerList markers;
    ASSERT_TRUE(markers.Add(0, 1000000000));
    TN3DDevice device(markers);
    EXPECT_EQ(device.GetNumChannels(), 0);
    EXPECT_EQ(RootCode(), PROBELIB_TOOMANYCHANNELS);

    ZMarkerList nine;
    ASSERT_TRUE(nine.Add(0, 4));
    ASSERT_TRUE(nine.Add(2, 5));
    EXPECT_EQ(TN3DDevice(nine).GetNumChannels(), 27);
}

}  // namespace
