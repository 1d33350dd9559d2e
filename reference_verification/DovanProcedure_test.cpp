/*
 * Runs the verification procedure on made-up bar ends, with no dialog and no link. The fixture
 * builds a new procedure for each test; its helpers send twenty equal samples for one end, or two
 * ends for a whole position, which then stays pending until the test accepts or discards it. The
 * tests follow that path: counting samples, evaluation, accepting, the rows and colours of the
 * results table, and deletion. The later ones lock the orientation and write the corrected model
 * and the result files into a temporary folder. Order matters throughout, because samples sent
 * while a position is pending are dropped.
 */
#include "reference_verification/DovanProcedure.h"

#include <cmath>

#include <gtest/gtest.h>

#include "reference/CameraModel.h"
#include "reference_verification/DovanSettingsFile.h"
#include "reference_verification/testsupport/BarSamples.h"
#include "core/testsupport/TempFolder.h"

namespace {

// A direction need not have length one: D1 is (-1, 1, -1), yet its bar still measures 1500 mm,
// since the length is handed to BarEnds separately.
struct BarDirection {
    const char* name;
    double x, y, z;
};
// The default positions' directions, in the order Dovan offers them.
const BarDirection kDirections[] = {{"Z", 0, 0, 1},     {"D1", -1, 1, -1}, {"D2", -1, 1, 1}, {"D3", -1, -1, 1},
                                 {"D4", -1, -1, -1}, {"Y", 0, 1, 0},    {"X", 1, 0, 0}};

// Columns 1 to 6 rise by a step that differs per row, so a correction added in the wrong row or
// column shows: (0, 6) is 0.006 and (1, 6) is 0.012.
FltMatrix ExampleModel()
{
    FltMatrix model(3, 7);
    for (int row = 0; row < 3; ++row) {
        for (int column = 1; column < 7; ++column) model(row, column) = 0.001 * (row + 1) * column;
    }
    return model;
}

class DovanProcedureTest : public testing::Test {
protected:
    DovanProcedureTest() : procedure(DefaultSettings(), ExampleModel(), kDefaultCameraH, kDefaultCameraTgAlfa0) {}

    // Static because the constructor calls it in its initialiser list, before the procedure member
    // exists.
    static DovanSettings DefaultSettings()
    {
        DovanSettings settings;
        SetDefaultDovanLists(settings);
        return settings;
    }

    // Sends count samples of one end; true when the last one completed a point.
    bool Feed(const BarEndSample& end, int count = 20)
    {
        // Holds the answer to the last sample alone. A point completed earlier in the run is
        // overwritten, so a count that is not a multiple of twenty has to be checked through the
        // procedure's counters.
        bool completed = false;
        for (int k = 0; k < count; ++k) completed = procedure.AddSample(end.temperatures, end.point, end.leds);
        return completed;
    }

    // Leaves the position evaluated but not accepted; without AcceptPosition, Back or a delete,
    // the next bar's samples are dropped. An ASSERT that fails in here ends only this helper, and
    // the calling test runs on.
    void MeasurePosition(const BarDirection& direction, double length = 1500.0)
    {
        BarEndSample ends[2];
        BarEnds(direction.x, direction.y, direction.z, length, ends);
        ASSERT_TRUE(Feed(ends[0]));
        ASSERT_TRUE(Feed(ends[1]));
        ASSERT_TRUE(procedure.IsPending());
    }

    // The first cell holds the name in position rows and compensation rows alike, so the list
    // shows the order of the whole table.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const DovanResultRow& row : procedure.ResultRows()) names.push_back(row.cells[0].text);
        return names;
    }

    DovanProcedure procedure;
};

TEST_F(DovanProcedureTest, StartsWithPositionAndCompensationRows)
{
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Z", "D1", "Z-compensation", "D2", "D3", "D4", "Y", "X",
                                                    "Full Compensation"}));
    // A compensation's row follows the positions it adds: row 2 comes after Z and D1, row 8 after
    // D2 to X. Both start out red because nothing is measured yet.
    for (int row : {2, 8}) {
        EXPECT_TRUE(procedure.ResultRows()[static_cast<size_t>(row)].joined);
        EXPECT_EQ(procedure.ResultRows()[static_cast<size_t>(row)].cells[0].backColour, DovanColour::kBadCompensation);
    }
    EXPECT_FALSE(procedure.IsOkEnabled());
    EXPECT_EQ(procedure.NextPositionName(), "Z");
}

TEST_F(DovanProcedureTest, OffersPositionsInOrderAndAppliesCompensations)
{
    for (const BarDirection& direction : kDirections) {
        SCOPED_TRACE(direction.name);
        EXPECT_EQ(procedure.NextPositionName(), direction.name);
        MeasurePosition(direction);
        EXPECT_EQ(procedure.Current().name, direction.name);
        EXPECT_NEAR(procedure.Current().measuredDistance, 1500.0, 1e-9);
        EXPECT_NEAR(procedure.Current().tolerance, 0.1275, 1e-12);   // the farther end lies beyond 3 m
        procedure.AcceptPosition();
        EXPECT_FALSE(procedure.IsPending());
        // Z alone completes nothing (-1), D1 completes the Z-compensation (0), and the answer
        // stays 0 until X, the last position, completes the full one (1).
        const int expected = std::string(direction.name) == "Z" ? -1 : (std::string(direction.name) == "X" ? 1 : 0);
        EXPECT_EQ(procedure.FindApplicableCompensation(), expected);
    }
    EXPECT_EQ(procedure.NextPositionName(), "-");
    EXPECT_TRUE(procedure.IsOkEnabled());
    EXPECT_EQ(procedure.ResultRows()[8].cells[0].backColour, DovanColour::kGoodCell);
    EXPECT_EQ(procedure.ResultRows()[0].heading, "0");
    EXPECT_EQ(procedure.ResultRows()[0].cells[1].text, "0.000");
    // The table shows three decimals, so the tolerance of 0.1275 reads 0.128.
    EXPECT_EQ(procedure.ResultRows()[0].cells[2].text, "0.128");
    // Exact bars need no correction.
    for (double amplitude : procedure.Corrections()) EXPECT_NEAR(amplitude, 0.0, 1e-9);
    // The procedure starts with 20.0 in all three temperatures, so 22.0 shows that the first
    // sample's values were taken over.
    EXPECT_EQ(procedure.Temperatures()[1], 22.0);
}

TEST_F(DovanProcedureTest, DropsSamplesWhilePositionIsPending)
{
    MeasurePosition(kDirections[0]);
    BarEndSample ends[2];
    BarEnds(0, 0, 1, 1500.0, ends);
    // Twenty-five is more than a whole point. If these samples counted, there would be three
    // points and a counter of 5; Feed's false alone would not reveal that.
    EXPECT_FALSE(Feed(ends[0], 25));
    EXPECT_EQ(procedure.GetPointsTaken(), 2);
    EXPECT_EQ(procedure.GetSampleCounter(), 0);
}

// Vorn lost the rest of a point (Dovan did not answer in time) and sends the
// next bar end's twenty samples: they make the point on their own, and the
// position the two ends make has the bar's length.
TEST_F(DovanProcedureTest, APointNeverAveragesSamplesOfTwoEnds)
{
    BarEndSample ends[2];
    BarEnds(0, 0, 1, 1500.0, ends);
    EXPECT_FALSE(Feed(ends[0], 8));
    // The first of these samples lies 1500 mm from the eight before it, far beyond the 10 mm
    // limit, so the point starts afresh and needs all twenty. If the eight had been kept, the
    // point would have completed at the twelfth sample and the last one would have returned false.
    ASSERT_TRUE(Feed(ends[1]));
    EXPECT_EQ(procedure.GetPointsTaken(), 1);
    EXPECT_EQ(procedure.GetSampleCounter(), 0);
    ASSERT_TRUE(Feed(ends[0]));
    ASSERT_TRUE(procedure.IsPending());
    EXPECT_EQ(procedure.Current().measuredDistance, 1500.0);
}

// A hand on the probe moves its tip a little: samples of one end some
// millimetres apart still make one point, averaged.
TEST_F(DovanProcedureTest, SamplesOfOneEndMillimetresApartMakeOnePoint)
{
    BarEndSample ends[2];
    BarEnds(0, 0, 1, 1500.0, ends);
    for (int k = 0; k < 19; ++k) {
        // The samples alternate between (3, 3) and (-3, -3), which are about 8.5 mm apart (the
        // root of 72). That is under the 10 mm limit measured from the first sample, so no restart
        // happens.
        const BarEndSample moved = MakeBarEndSample(k % 2 == 0 ? 3.0 : -3.0, k % 2 == 0 ? 3.0 : -3.0, 2750.0);
        EXPECT_FALSE(procedure.AddSample(moved.temperatures, moved.point, moved.leds));
    }
    EXPECT_EQ(procedure.GetSampleCounter(), 19);
    const BarEndSample last = MakeBarEndSample(0.0, 0.0, 2750.0);
    EXPECT_TRUE(procedure.AddSample(last.temperatures, last.point, last.leds));
    ASSERT_TRUE(Feed(ends[1]));
    // The first end's average: ten samples at (3, 3), nine at (-3, -3), one
    // at (0, 0), all at z 2750: (0.15, 0.15, 2750); the second end (0, 0, 4250).
    EXPECT_NEAR(procedure.Current().measuredDistance, std::sqrt(0.045 + 1500.0 * 1500.0), 1e-9);
}

TEST_F(DovanProcedureTest, DeleteRestartsTheHalfReceivedPoint)
{
    BarEndSample ends[2];
    BarEnds(0, 0, 1, 1500.0, ends);
    ASSERT_TRUE(Feed(ends[0]));
    EXPECT_FALSE(Feed(ends[1], 7));
    procedure.DeleteCurrentPoint();   // the peer's delete: the first point goes, and the seven samples
    EXPECT_EQ(procedure.GetPointsTaken(), 0);
    // Counting begins at zero again after the delete: nineteen samples leave the point open and
    // the twentieth completes it.
    EXPECT_FALSE(Feed(ends[0], 19));
    EXPECT_TRUE(Feed(ends[0], 1));
    EXPECT_EQ(procedure.GetPointsTaken(), 1);
}

// One step back from a given state. Back clears both points of an evaluated position, while the
// peer's delete takes one, and an accepted position keeps its two points.
struct StepCase {
    const char* name;
    int pointsBefore;      // 0, 1 or 2 (2: evaluated), or 3: accepted
    bool back;             // Back, else the peer's delete
    int pointsAfter;
};

// Adds the parameter to the common fixture, so each case starts from a new procedure too.
class DovanProcedureStepTest : public DovanProcedureTest, public testing::WithParamInterface<StepCase> {};

TEST_P(DovanProcedureStepTest, DiscardsPointsAsTheUserMeant)
{
    const StepCase& c = GetParam();
    BarEndSample ends[2];
    BarEnds(0, 0, 1, 1500.0, ends);
    if (c.pointsBefore >= 1) {
        ASSERT_TRUE(Feed(ends[0]));
    }
    if (c.pointsBefore >= 2) {
        ASSERT_TRUE(Feed(ends[1]));
    }
    // Case 3 has also passed the two blocks above: both ends are measured, then accepted.
    if (c.pointsBefore == 3) procedure.AcceptPosition();
    if (c.back) {
        procedure.Back();
    } else {
        procedure.DeleteCurrentPoint();
    }
    EXPECT_EQ(procedure.GetPointsTaken(), c.pointsAfter);
    EXPECT_FALSE(procedure.IsPending());
    EXPECT_EQ(procedure.PointCounterText(), c.pointsAfter % 2 == 0 ? "1/2" : "2/2");
}

INSTANTIATE_TEST_SUITE_P(Steps, DovanProcedureStepTest,
                         testing::Values(StepCase{"BackWithNothing", 0, true, 0},
                                         StepCase{"BackAfterFirstPoint", 1, true, 0},
                                         StepCase{"BackAfterEvaluation", 2, true, 0},
                                         StepCase{"DeleteAfterEvaluation", 2, false, 1},
                                         StepCase{"DeleteAfterAcceptance", 3, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing pending, a confirm must neither add a result nor move on from Z.
TEST_F(DovanProcedureTest, ConfirmWithoutEvaluationDoesNothing)
{
    procedure.AcceptPosition();
    EXPECT_TRUE(procedure.Results().empty());
    EXPECT_EQ(procedure.NextPositionName(), "Z");
}

TEST_F(DovanProcedureTest, SecondMeasurementOfPositionGetsRowOnTop)
{
    MeasurePosition(kDirections[0]);
    procedure.AcceptPosition();
    // The procedure offers D1 by now, but the name comes from the bar's direction, so this is a
    // second Z.
    MeasurePosition(kDirections[0], 1500.2);
    procedure.AcceptPosition();
    EXPECT_EQ(RowNames()[0], "Z");
    // The heading is the index of the position's first point: the first Z used points 0 and 1, the
    // second begins at 2.
    EXPECT_EQ(procedure.ResultRows()[0].heading, "2");
    EXPECT_EQ(procedure.ResultRows()[0].cells[1].text, "0.200");
    EXPECT_EQ(procedure.ResultRows()[0].cells[1].textColour, DovanColour::kBadText);
    EXPECT_EQ(RowNames()[1], "Z");
    EXPECT_EQ(procedure.ResultRows()[1].cells[1].textColour, DovanColour::kGoodText);

    // Deleting the newer row takes the row away; Z stays measured by the older one.
    EXPECT_EQ(procedure.DeleteResultRow(0), DovanRowDeletion::Deleted);
    // The second Z had made ten rows of the nine; deleting it brings back the nine.
    EXPECT_EQ(procedure.ResultRows().size(), 9u);
    EXPECT_EQ(procedure.ResultRows()[0].heading, "0");
    ASSERT_EQ(procedure.Results().size(), 1u);
    EXPECT_EQ(procedure.Results()[0].index, 0);
    EXPECT_EQ(procedure.NextPositionName(), "D1");
}

TEST_F(DovanProcedureTest, DeletingOnlyRowOfPositionOffersItAgain)
{
    MeasurePosition(kDirections[0]);
    procedure.AcceptPosition();
    EXPECT_EQ(procedure.NextPositionName(), "D1");
    EXPECT_EQ(procedure.DeleteResultRow(-1), DovanRowDeletion::NoSelection);
    EXPECT_EQ(procedure.DeleteResultRow(2), DovanRowDeletion::NotValid);   // the compensation's row
    // Unlike a repeated measurement, the only row of a position stays in the table; its values and
    // heading are emptied and the position counts as unmeasured.
    EXPECT_EQ(procedure.DeleteResultRow(0), DovanRowDeletion::Deleted);
    EXPECT_TRUE(procedure.Results().empty());
    EXPECT_EQ(procedure.NextPositionName(), "Z");
    EXPECT_EQ(procedure.ResultRows()[0].cells[1].text, "");
    EXPECT_EQ(procedure.ResultRows()[0].heading, "");
}

// The evaluation itself locks the orientation: the second turn is refused although the position
// has not been accepted.
TEST_F(DovanProcedureTest, OrientationChangesOnlyBeforeFirstEvaluation)
{
    procedure.ChangeOrientation();
    EXPECT_EQ(procedure.Settings().m_cameraOrientation, 1);
    MeasurePosition(kDirections[0]);
    procedure.ChangeOrientation();
    EXPECT_EQ(procedure.Settings().m_cameraOrientation, 1);
}

TEST_F(DovanProcedureTest, RetryAfterFailedTpcWriteAddsCorrectionOnce)
{
    // A Z bar 0.3 mm too long gives the "Z-compensation" a correction of p0.
    MeasurePosition(kDirections[0], 1500.3);
    procedure.AcceptPosition();
    // The Z-compensation needs D1 as well as Z before it applies and yields corrections.
    MeasurePosition(kDirections[1], 1500.0);
    procedure.AcceptPosition();
    ASSERT_EQ(procedure.FindApplicableCompensation(), 0);
    const double p0 = procedure.Corrections()[0];
    ASSERT_NE(p0, 0.0);

    TempFolder folder;
    // The folder "missing" does not exist, so this write fails. If it had changed the procedure's
    // own model, the second write would carry p0 twice and the check on (0, 6) would fail.
    EXPECT_FALSE(procedure.WriteCorrectedTpc(folder / "missing/camera.tpc"));
    ASSERT_TRUE(procedure.WriteCorrectedTpc(folder / "camera.tpc"));
    FltMatrix read;
    double h = 0.0, tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(folder / "camera.tpc", read, h, tgAlfa0));
    EXPECT_NEAR(read(0, 6), ExampleModel()(0, 6) + p0, 1e-8);   // the file keeps nine digits
    // The same column one row down must keep its loaded value, as p0 belongs to row 0 alone.
    EXPECT_NEAR(read(1, 6), ExampleModel()(1, 6), 1e-8);
    EXPECT_EQ(h, kDefaultCameraH);
}

TEST_F(DovanProcedureTest, WritesResultsAndLogWhenAsked)
{
    DovanSettings settings = DefaultSettings();
    settings.m_createLogFile = true;
    // The log is written only when the settings ask for it, so this test builds its own procedure
    // with the option set.
    DovanProcedure logging(settings, ExampleModel(), kDefaultCameraH, kDefaultCameraTgAlfa0);
    TempFolder folder;
    ASSERT_TRUE(logging.WriteResultFiles(folder / "Dovan_Results.xml", folder / "DovanPositions.log", std::tm{}));
    // No position was measured, so no compensation applies and both files carry the name
    // Undefined. The log is searched from the comma after the time, which keeps the zeroed time
    // out of the comparison.
    EXPECT_NE(ReadWholeFile(folder / "Dovan_Results.xml").find(">Undefined<"), std::string::npos);
    EXPECT_NE(ReadWholeFile(folder / "DovanPositions.log").find(",Undefined,,;"), std::string::npos);
}

}  // namespace
