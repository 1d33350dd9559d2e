/*
 * Compares whole output strings of the text formatters, and of
 * ZVornXmlBuilder::GetProbeButtonEventMessage, with literal expectations. The formatter cases
 * share one string that is refilled before each call, so a formatter that appended instead of
 * replacing would fail. The message test goes through the builder, which ties the numeric event
 * codes to the same wording.
 */
#include "setup_builder/ProbeFeedbackTexts.h"

#include <gtest/gtest.h>

#include "setup_builder/ZVornXmlBuilder.h"

namespace {

TEST(ProbeFeedbackTexts, FormatsTheDriversCommandTexts)
{
    struct Case {
        std::string text;
        const char* expected;
    };
    std::string t;
    // Returns a copy of t, so each case keeps its own result although the next one overwrites t.
    const auto run = [&t](auto format) {
        t = "previous content";
        format();
        return t;
    };
    const Case cases[] = {
        {run([&] { FormatProbeButtonEvent("S", 2, "LONGPRESSED", t); }), "S,2,LONGPRESSED"},
        {run([&] { FormatProbeButtonEvent("A 12%s", -1, "SHORTPRESSED", t); }), "A 12%s,-1,SHORTPRESSED"},
        {run([&] { FormatBeepSequence(1800, {{2000, 210}, {0, 90}}, t); }), "BEEP,1800,2000,210,0,90"},
        {run([&] { FormatBeepSequence(501, {{0, 1}, {1000, 500}}, t); }), "BEEP,501,0,1,1000,500"},
        {run([&] { FormatBeepSequence(250, {}, t); }), "BEEP,250"},
        {run([&] { FormatBeepSequence(-1, {{-5, -7}}, t); }), "BEEP,-1,-5,-7"},
        {run([&] { FormatContinuousBeep(800, t); }), "BEEP,-1,800,-1"},
        {run([&] { FormatBeepOff(t); }), "BEEP,0"},
        {run([&] { FormatLedCommand("EXTERIORBUTTON", -1, -1, -1, t); }), "LED,EXTERIORBUTTON,-1,-1,-1"},
        {run([&] { FormatLedCommand("EXTERIORBUTTON", 0, 0, 0, t); }), "LED,EXTERIORBUTTON,0,0,0"},
        {run([&] { FormatLedCommand("ACQUISITION", 1550, 300, 210, t); }), "LED,ACQUISITION,1550,300,210"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ProbeFeedbackTexts, SerialsLongerThanAnyBufferAreKeptWhole)
{
    // 2000 characters would show up a cut made by a fixed-size buffer.
    const std::string serial(2000, 'x');
    std::string text;
    FormatProbeButtonEvent(serial, 4, "LONGRELEASED", text);
    EXPECT_EQ(text, serial + ",4,LONGRELEASED");
}

TEST(ProbeButtonEventMessage, NamesTheButtonAndWordOfEachCode)
{
    struct Case {
        int code;
        const char* expected;
    };
    // Up to 19 the button is code / 4 and the word index code % 4, so 19 gives button 4 and
    // LONGRELEASED. From 20 the buttons start at 0 again: 27 is 7 past 20, hence button 1, word 3.
    // The codes -1, 28 and 1000 give an empty text.
    const Case cases[] = {
        {0, "P,0,SHORTPRESSED"},  {1, "P,0,SHORTRELEASED"}, {2, "P,0,LONGPRESSED"},  {3, "P,0,LONGRELEASED"},
        {4, "P,1,SHORTPRESSED"},  {6, "P,1,LONGPRESSED"},   {19, "P,4,LONGRELEASED"}, {20, "P,0,SHORTPRESSED"},
        {22, "P,0,LONGPRESSED"},  {23, "P,0,LONGRELEASED"}, {27, "P,1,LONGRELEASED"}, {28, ""},
        {-1, ""},                 {1000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVornXmlBuilder::GetProbeButtonEventMessage("P", c.code), c.expected) << c.code;
    }
}

}  // namespace
