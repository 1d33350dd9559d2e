/*
 * Drives the results dialog through simulated clicks and checks what it reports. A parameterized
 * test takes each way out on prepared inputs and compares the result code, the Finished signals,
 * the visibility and, for Retry, the target indices. Two further tests cover a Retry with nothing
 * to repeat and the contents of the grid. Entry, Input and MakeDialog build the data and the
 * dialog for them all.
 */
#include "app/gui/cOxd_ResultsDlg.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"

#include "settings/Oxd_Settings.h"

namespace {

// Tolerance and deviation before are the same for each row, so the deviation after alone decides
// whether it passes. The target index is given separately because it need not equal the row
// number.
OxdResultsRow Entry(const char* name, double after, int target)
{
    OxdResultsRow entry;
    entry.result.name = name;
    entry.result.tolerance = 0.1;
    entry.result.deviationBefore = 0.25;
    entry.result.deviationAfter = after;
    entry.targetIndex = target;
    return entry;
}

// targets: how many the procedure had; the rows are the accepted ones.
OxdResultsInput Input(std::vector<OxdResultsRow> rows, size_t targets)
{
    OxdResultsInput input;
    input.rows = std::move(rows);
    input.targetCount = targets;
    input.temperatures[0] = 21.5;
    input.temperatures[1] = 21.75;
    input.temperatures[2] = 22.0;
    input.orientation = 1;
    input.colours = Oxd_ResultGUISettings::GetDefault();
    input.cameraSerial = "C1234";
    input.barSerial = "B77";
    return input;
}

std::unique_ptr<cOxd_ResultsDlg> MakeDialog(OxdResultsInput input)
{
    // The application must exist before the first widget is made. The date is fixed, so the texts
    // do not depend on clock or locale.
    TestApplication();
    return std::make_unique<cOxd_ResultsDlg>(std::move(input), 1.0, "March 02, 2026 09:15");
}

// The edge case is -0.1: its size equals the tolerance and still counts as within. Three rows for
// three targets leave nothing to repeat.
const OxdResultsInput kWithin = Input({Entry("X1 near", 0.02, 0), Entry("X2 near", -0.1, 1), Entry("D1 far", 0.05, 2)}, 3);
// The row that is out, 0.3 against 0.1, is row 1 but target 4, so a Retry returning row numbers
// instead of target indices would show.
const OxdResultsInput kOneOut = Input({Entry("X1 near", 0.02, 0), Entry("X2 near", 0.3, 4)}, 2);
// One row for two targets: no deviation is out, yet one position was never accepted.
const OxdResultsInput kOneMissing = Input({Entry("X1 near", 0.02, 0)}, 2);

enum class Action { kOk, kCancel, kRetry, kTickFirstThenRetry, kStop, kClose };

// The expected repeat list is compared only for the two Retry actions.
struct OutcomeCase {
    const char* name;
    OxdResultsInput input;
    Action action;
    bool okEnabled;
    int result;  // 0: the dialog stays
    std::vector<int32_t> repeat;
};

class ResultsOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(ResultsOutcomeTest, EndsWithTheUsersDecision)
{
    const OutcomeCase& c = GetParam();
    std::unique_ptr<cOxd_ResultsDlg> dialog = MakeDialog(c.input);
    std::vector<int> finished;
    QObject::connect(dialog.get(), &cOxd_ResultsDlg::Finished, [&finished](int code) { finished.push_back(code); });
    dialog->Start();
    EXPECT_EQ(dialog->OkButton()->isEnabled(), c.okEnabled);

    switch (c.action) {
    case Action::kOk: ClickButton(*dialog->OkButton()); break;
    case Action::kCancel: ClickButton(*dialog->CancelButton()); break;
    case Action::kRetry: ClickButton(*dialog->RetryButton()); break;
    case Action::kTickFirstThenRetry:
        // Column 4 holds the repeat tick. The state is asserted before Retry, so that a click that
        // missed is not mistaken for a wrong repeat list.
        ClickItemCheck(*dialog->Grid(), dialog->Grid()->model()->index(0, 4));
        ASSERT_EQ(dialog->Grid()->item(0, 4)->checkState(), Qt::Checked);
        ClickButton(*dialog->RetryButton());
        break;
    case Action::kStop: dialog->Stop(); break;
    // Goes through QDialog's close event into reject, as the close box does.
    case Action::kClose: dialog->close(); break;
    }
    EXPECT_EQ(dialog->ResultCode(), c.result);
    EXPECT_EQ(finished, c.result == 0 ? std::vector<int>{} : std::vector<int>{c.result});
    EXPECT_EQ(dialog->isVisible(), c.result == 0);
    if (c.action == Action::kRetry || c.action == Action::kTickFirstThenRetry) {
        EXPECT_EQ(dialog->Repeat(), c.repeat);
    }
    // Only the first way out counts.
    dialog->Stop();
    // Stop ends a dialog that was still open, and is ignored by one that had ended. Either way
    // exactly one signal has arrived.
    EXPECT_EQ(dialog->ResultCode(), c.result == 0 ? OxdResultsTable::kStopped : c.result);
    EXPECT_EQ(finished.size(), 1u);
}

// The result codes are written as numbers, 1 Cancel, 2 OK, 3 Retry and 4 stopped, so a changed
// value shows here. In RetryTheTickedPosition the user ticks nothing: the row out of tolerance
// comes ticked already, giving {4}. RetryTheUnacceptedPosition ends with Retry and an empty list,
// because the missing position has no row to tick.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ResultsOutcomeTest,
    testing::Values(OutcomeCase{"OkWhenAllWithin", kWithin, Action::kOk, true, 2, {}},
                    OutcomeCase{"OkRefusedWhenOneOut", kOneOut, Action::kOk, false, 0, {}},
                    OutcomeCase{"Cancel", kOneOut, Action::kCancel, false, 1, {}},
                    OutcomeCase{"CloseBoxCancels", kWithin, Action::kClose, true, 1, {}},
                    OutcomeCase{"RetryTheTickedPosition", kOneOut, Action::kRetry, false, 3, {4}},
                    OutcomeCase{"RetryWhatTheUserTicked", kWithin, Action::kTickFirstThenRetry, true, 3, {0}},
                    OutcomeCase{"RetryTheUnacceptedPosition", kOneMissing, Action::kRetry, true, 3, {}},
                    OutcomeCase{"StopWhileShown", kWithin, Action::kStop, true, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// No row is ticked and no target is missing, so Retry must leave the dialog open and show a box
// instead.
TEST(cOxd_ResultsDlg, SaysWhenThereIsNothingToRepeat)
{
    std::unique_ptr<cOxd_ResultsDlg> dialog = MakeDialog(kWithin);
    dialog->Start();
    ClickButton(*dialog->RetryButton());
    EXPECT_EQ(dialog->ResultCode(), 0);
    EXPECT_TRUE(dialog->isVisible());
    QMessageBox* box = dialog->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "No positions to repeat!");
    EXPECT_TRUE(box->isVisible());
    // Return presses the box's OK button. The box is set to delete itself on close, but Qt defers
    // that to the event loop, so the pointer still serves the next check.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
}

// Target 2 has no row, so five rows stand for six targets and row 2 is target 3. Row 1, at 0.3,
// must come out ticked and red; row 2, at -0.05, unticked and green. The grid is checked before
// Start because the constructor already fills it.
TEST(cOxd_ResultsDlg, ShowsOneRowPerAcceptedPosition)
{
    std::unique_ptr<cOxd_ResultsDlg> dialog = MakeDialog(Input({Entry("X1 near", 0.02, 0), Entry("X2 near", 0.3, 1),
                                                                Entry("D2 far", -0.05, 3), Entry("Z1 high", 0.08, 4),
                                                                Entry("Z2 high", -0.2, 5)},
                                                               6));
    ASSERT_EQ(dialog->Grid()->rowCount(), 5);
    EXPECT_EQ(dialog->Grid()->item(1, 0)->text(), "X2 near");
    EXPECT_EQ(dialog->Grid()->item(1, 3)->text(), "0.300");
    EXPECT_EQ(dialog->Grid()->item(1, 4)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog->Grid()->item(2, 0)->text(), "D2 far");
    EXPECT_EQ(dialog->Grid()->item(2, 4)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog->Grid()->item(1, 3)->background().color(), QColor(200, 0, 0));
    EXPECT_EQ(dialog->Grid()->item(2, 3)->background().color(), QColor(0, 120, 0));
    dialog->Start();
    // Writes a picture only when VORN_SCREENSHOTS names a folder; otherwise it does nothing.
    SaveScreenshot(*dialog, "automatic-reference-results");
}

}  // namespace
