/*
 * Table tests that run the two look-ups over their boundary values and compare whole results.
 */
#include "app/shell/ProbeAssistantTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ProbeAssistantTexts, AnswersTheNewTipQuestionOnlyForItsPresses)
{
    struct Case { int button; bool longPress; std::optional<int> answer; };
    // Buttons 4 and 5 with a long press sit on either side of the upper limit. An answer of 0 and
    // no answer are different results, which the optional keeps apart.
    const Case cases[] = {
        {0, false, 0}, {0, true, 0}, {1, false, std::nullopt}, {4, false, std::nullopt},
        {1, true, 1},  {4, true, 1}, {5, true, std::nullopt},  {-1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetNewTipAnswer(c.button, c.longPress), c.answer) << c.button << " " << c.longPress;
    }
}

TEST(ProbeAssistantTexts, GivesHeadingAndBodyPerMode)
{
    struct Case { int mode; int scan; const char* heading; const char* body; };
    // Modes 1 and 3 come with a non-zero scan mode to show that it has no effect there; mode 7
    // must read like mode 0.
    const Case cases[] = {
        {1, 2, "Re-use Tip", "Long: Recalibrate"},
        {2, 0, "Next or Confirm Function", "Short: To take a point\nLong: Delete last Point"},
        {3, 1, "Confirm Measurement", "Short: To take a point\nLong: Delete last Position"},
        {0, 0, "No function", "Short: To take a point"},
        {0, 2, "To confirm or end", "Short: To take a point\nLong: Start Scanning"},
        {0, 1, "Start/Stop Scanning", "Short: To take a point"},
        {7, 0, "No function", "Short: To take a point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.scan);
        // The extra parentheses keep the macro from splitting the braced value at its comma.
        EXPECT_EQ(GetProbeAssistantText(c.mode, c.scan), (ProbeAssistantText{c.heading, c.body}));
    }
}

}  // namespace
