/*
 * Runs the progress tracker and the reference warning's choice through tables of inputs and
 * expected results, without a dialog. The tracker's steps build on each other, while each warning
 * case starts afresh.
 */
#include "app/shell/CalibrationProgressTracker.h"

#include <gtest/gtest.h>

namespace {

TEST(CalibrationProgressTracker, WarmsUpInRedThenMeasuresInGreen)
{
    const std::string warming = "Warming up LEDs.  Please Wait...";
    const std::string measuring = "Measuring LED positions.  Please Wait...";
    struct Step { int value; bool textChanged; std::string text; bool red; int shown; bool done; };
    const Step steps[] = {
        {-40, true, warming, true, 40, false},
        {-80, false, "", true, 80, false},
        {0, true, measuring, false, 0, false},
        {30, true, measuring, false, 30, false},   // the previous value 0 was below 1
        {60, false, "", false, 60, false},
        {100, false, "", false, 100, true},
    };
    // One tracker serves the whole table, because text and colour depend on the value before; the
    // steps cannot be reordered.
    CalibrationProgressTracker tracker;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        const CalibrationProgressTracker::View view = tracker.Update(step.value);
        EXPECT_EQ(view.textChanged, step.textChanged);
        EXPECT_EQ(view.text, step.text);
        EXPECT_EQ(view.red, step.red);
        EXPECT_EQ(view.shownValue, step.shown);
        EXPECT_EQ(tracker.IsDone(), step.done);
    }
}

TEST(ReferenceWarningChoice, AnswersRunNowOrTheChosenDelay)
{
    // The actions are plain function pointers, so the lambdas below must not capture anything.
    struct Case { const char* name; void (*act)(ReferenceWarningChoice&); int answer; bool listEnabled; };
    const Case cases[] = {
        {"Untouched", [](ReferenceWarningChoice&) {}, 0, false},
        {"RemindWithoutChoosing", [](ReferenceWarningChoice& c) { c.RemindLater(0); }, 1, true},
        {"RemindInAnHour",
         [](ReferenceWarningChoice& c) {
             // The first delay is picked, then index 2, and the answer is one more than the index:
             // 3.
             c.RemindLater(0);
             c.ReminderChanged(2);
         },
         3, true},
        {"BackToRunNow",
         [](ReferenceWarningChoice& c) {
             c.RemindLater(1);
             c.RunNow();
         },
         0, false},
        {"NoSelection", [](ReferenceWarningChoice& c) { c.RemindLater(-1); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps one case's choice out of the next.
        ReferenceWarningChoice choice;
        c.act(choice);
        EXPECT_EQ(choice.GetAnswer(), c.answer);
        EXPECT_EQ(choice.IsListEnabled(), c.listEnabled);
    }
}

}  // namespace
