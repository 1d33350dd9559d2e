#include "probe_calibration/CalibrationState.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/VectorArray.h"

namespace {

// A record with every field set to a value of its own, base plus a field number.
void Fill(CCalibrationExchange& record, double base)
{
    VectorArray points(1, 1.0);
    points(0, 0) = base;
    record.frame.SetFromPoints(points);
    record.residual = base + 1;
    record.frontAngle = base + 2;
    record.sideAngle = base + 3;
    record.points = static_cast<int32_t>(base) + 4;
    record.command = static_cast<int32_t>(base) + 5;
}

// Each field of a record as text, to compare whole records at once.
std::string Describe(const CCalibrationExchange& record)
{
    const double x = record.frame.GetCount() > 0 ? record.frame.GetMarkers()[0] : -1.0;
    return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(record.residual)) + " " +
           std::to_string(static_cast<int>(record.frontAngle)) + " " +
           std::to_string(static_cast<int>(record.sideAngle)) + " " + std::to_string(record.points) + " " +
           std::to_string(record.command);
}

struct ExchangeCase {
    const char* name;
    int mode;
    std::string own, other;   // after the exchange; own starts at 100, other at 200
};
class ExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTest, CopiesFieldsOfMode)
{
    CCalibrationExchange own, other;
    Fill(own, 100);
    Fill(other, 200);
    own.Exchange(&other, GetParam().mode);
    EXPECT_EQ(Describe(own), GetParam().own);
    EXPECT_EQ(Describe(other), GetParam().other);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExchangeTest,
    testing::Values(ExchangeCase{"TakeCommand", 0, "100 101 102 103 104 205", "200 201 202 203 204 205"},
                    ExchangeCase{"PublishResults", 1, "100 101 102 103 104 105", "200 101 102 103 104 205"},
                    ExchangeCase{"TakeCommandForLink", 2, "100 101 102 103 104 205", "200 201 202 203 204 205"},
                    ExchangeCase{"PublishFrame", 3, "100 101 102 103 104 105", "100 201 202 203 204 205"},
                    ExchangeCase{"TakeAll", 4, "200 201 202 203 204 105", "200 201 202 203 204 205"},
                    ExchangeCase{"PublishCommand", 5, "100 101 102 103 104 105", "200 201 202 203 204 105"},
                    ExchangeCase{"UnknownMode", 6, "100 101 102 103 104 105", "200 201 202 203 204 205"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CCalibrationExchange, NullOtherChangesNothing)
{
    CCalibrationExchange own;
    Fill(own, 100);
    for (int mode = 0; mode <= 5; ++mode) own.Exchange(nullptr, mode);
    EXPECT_EQ(Describe(own), "100 101 102 103 104 105");
}

TEST(CFrame, InvalidPointsAreInvisible)
{
    VectorArray points(5, 1.0);
    const double xyzw[5][4] = {{1, 2, 3, 1}, {0, 0, 0, 1}, {99999, -99999, 120000, 1}, {0, 0, 5, 1}, {1, 2, 3, 0.5}};
    for (int i = 0; i < 5; ++i)
        for (int row = 0; row < 4; ++row) points(row, i) = xyzw[i][row];
    CFrame frame;
    frame.SetFromPoints(points);
    EXPECT_EQ(frame.GetVisible(), (std::vector<int32_t>{1, 0, 0, 1, 0}));
    ASSERT_EQ(frame.GetMarkers().size(), 15u);
    EXPECT_EQ(frame.GetMarkers()[11], 5.0);
    frame.SetFromPoints(VectorArray());
    EXPECT_EQ(frame.GetCount(), 0);
    EXPECT_TRUE(frame.GetMarkers().empty());
}

TEST(CalibrationShared, RequestResetClearsResultsAndSetsFlagUntilAcknowledged)
{
    CalibrationShared shared;
    CCalibrationExchange record;
    Fill(record, 100);
    shared.RequestReset(record, false);
    EXPECT_TRUE(shared.IsResetRequested());
    EXPECT_EQ(Describe(record), "100 0 0 0 0 105");
    shared.RequestReset(record, true);
    EXPECT_FALSE(shared.IsResetRequested());
}

TEST(CalibrationShared, QueueIsFirstInFirstOut)
{
    CalibrationShared shared;
    for (int i = 1; i <= 3; ++i) {
        VectorArray points(i, 1.0);
        CFrame frame;
        frame.SetFromPoints(points);
        shared.PushFrame(frame);
    }
    CalibrationEntry entry;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(shared.PopEntry(entry));
        EXPECT_EQ(entry.frame.GetCount(), i);
    }
    EXPECT_FALSE(shared.PopEntry(entry));
}

// A delete of the point under way takes its samples out of the queue where
// they still wait there, and leaves a drop for those the calibration thread
// took; whatever was queued before the point stays.
TEST(CalibrationShared, DeleteOfPointUnderWayTakesOnlyThatPoint)
{
    struct Case {
        const char* name;
        int queuedBefore;   // samples of complete points still queued
        int underWay;       // samples of the point under way pushed
        int taken;          // of all those, taken by the calibration thread
        int leftSamples;    // samples left in the queue
        int dropped;        // the drop queued behind them; 0 none
    };
    for (const Case c : {Case{"AllQueued", 10, 4, 0, 10, 0}, Case{"AloneInTheQueue", 0, 4, 0, 0, 0},
                         Case{"PartTaken", 10, 4, 12, 0, 2}, Case{"AllTaken", 10, 9, 19, 0, 9}}) {
        SCOPED_TRACE(c.name);
        CalibrationShared shared;
        CFrame frame;
        for (int i = 0; i < c.queuedBefore + c.underWay; ++i) shared.PushFrame(frame);
        CalibrationEntry entry;
        for (int i = 0; i < c.taken; ++i) ASSERT_TRUE(shared.PopEntry(entry));
        EXPECT_EQ(shared.DeletePoint(), c.dropped > 0);
        int samples = 0;
        int dropped = 0;
        while (shared.PopEntry(entry)) {
            if (entry.kind == CalibrationEntry::Kind::Sample) {
                EXPECT_EQ(dropped, 0) << "a sample behind the drop";
                ++samples;
            } else {
                ASSERT_EQ(entry.kind, CalibrationEntry::Kind::DropSamples);
                dropped += entry.samples;
            }
        }
        EXPECT_EQ(samples, c.leftSamples);
        EXPECT_EQ(dropped, c.dropped);
    }
}

// A point is complete with its tenth sample pushed, the next point begins
// with the eleventh; a delete with no point under way removes the last
// complete point.
TEST(CalibrationShared, TenthSampleCompletesAPoint)
{
    CalibrationShared shared;
    CFrame frame;
    for (int sample = 1; sample <= 13; ++sample) EXPECT_EQ(shared.PushFrame(frame), sample == 10) << sample;
    EXPECT_FALSE(shared.DeletePoint());   // the three of the next point were still queued
    EXPECT_TRUE(shared.DeletePoint());
    std::vector<CalibrationEntry::Kind> kinds;
    for (CalibrationEntry entry; shared.PopEntry(entry);) kinds.push_back(entry.kind);
    std::vector<CalibrationEntry::Kind> expected(10, CalibrationEntry::Kind::Sample);
    expected.push_back(CalibrationEntry::Kind::RemovePoint);
    EXPECT_EQ(kinds, expected);
}

// A new collection starts with an empty queue, and a position Vorn began
// before it stays out of it: the rest of its samples, or its delete, which
// are what Vorn sends after a position's first sample, add nothing to it.
// Steps: "p" a sample under a collecting command, "s" one under none, "r" a
// new collection (asked for and begun), "d" Vorn's delete. Each sample
// tells whether it completed a point ("1", else "."), each delete whether it
// queued an entry ("q", else "-"); the queue at the end holds samples "S",
// removals "R" and drops "D".
TEST(CalibrationShared, NewCollectionHoldsOnlyThePositionsBegunInIt)
{
    struct Case {
        const char* name;
        std::string steps, told, queued;
    };
    const std::string tenth = ".........1";
    const std::string ten(10, 'S');
    for (const Case& c : {
             Case{"PointsBeforeAreLeftBehind", "ppppppppppppp" "r", "........." "1" "...", ""},
             Case{"RestOfAPositionBegunBeforeIsDropped", "ppppp" "r" "ppppp" "pppppppppp",
                  "....." "....." + tenth, ten},
             Case{"RestAfterTwoNewCollections", "ppp" "r" "ss" "r" "ppppp" "pppppppppp",
                  "..." ".." "....." + tenth, ten},
             Case{"PositionBegunWithoutCommandStaysOut", "sssss" "r" "ppppp" "pppppppppp",
                  "....." "....." + tenth, ten},
             Case{"DeleteOfAPositionBegunBeforeQueuesNothing", "ppppp" "r" "d" "pppppppppp",
                  "....." "-" + tenth, ten},
             Case{"DeleteAfterTheDroppedRestRemovesAPoint", "ppppp" "r" "ppppp" "d", "....." "....." "q", "R"},
             Case{"NewCollectionBetweenPositionsDropsNothing", "pppppppppp" "r" "pppppppppp", tenth + tenth, ten},
         }) {
        SCOPED_TRACE(c.name);
        CalibrationShared shared;
        CCalibrationExchange record;
        const CFrame frame;
        std::string told;
        for (const char step : c.steps) {
            switch (step) {
            case 'p': told += shared.PushFrame(frame) ? '1' : '.'; break;
            case 's': shared.SkipFrame(); told += '.'; break;
            case 'd': told += shared.DeletePoint() ? 'q' : '-'; break;
            default:
                shared.RequestReset(record, false);
                shared.RequestReset(record, true);   // the calibration thread begins the collection
                break;
            }
        }
        EXPECT_EQ(told, c.told);
        std::string queued;
        for (CalibrationEntry entry; shared.PopEntry(entry);) {
            queued += entry.kind == CalibrationEntry::Kind::Sample        ? 'S'
                      : entry.kind == CalibrationEntry::Kind::RemovePoint ? 'R'
                                                                          : 'D';
        }
        EXPECT_EQ(queued, c.queued);
    }
}

// What is pushed after a new collection was asked for waits until the
// calibration thread begins it, so that a pass under way when the user
// started the collection never takes it into the collection before.
TEST(CalibrationShared, EntriesWaitUntilTheNewCollectionBegins)
{
    CalibrationShared shared;
    CCalibrationExchange record;
    CFrame frame;
    shared.RequestReset(record, false);
    shared.PushFrame(frame);
    CalibrationEntry entry;
    EXPECT_FALSE(shared.PopEntry(entry));
    shared.RequestReset(record, true);
    EXPECT_TRUE(shared.PopEntry(entry));
}

TEST(AutoResetEvent, SeveralSetsAreTakenOnce)
{
    AutoResetEvent event;
    event.Set();
    event.Set();
    event.Wait();
    EXPECT_FALSE(event.TryTake());
}

}  // namespace
