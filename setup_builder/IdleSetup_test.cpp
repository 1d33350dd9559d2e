// The idle set-up: the connected probes' descriptions and every button event
// as a number on "Vorn Button Feedback", in a document of its own.

#include "setup_builder/ZVornXmlBuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_model/ZXmlProbeDevices.h"

namespace {

// The texts that follow each occurrence of the opening, up to the next '<'.
std::vector<std::string> AllAfter(const std::string& text, const std::string& opening)
{
    std::vector<std::string> found;
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        const size_t start = at + opening.size();
        // When no '<' follows, find returns npos, and npos - start is still larger than what is
        // left, so substr takes the rest of the text instead of failing. A '<' right after the
        // opening gives an empty entry, which still counts as one.
        found.push_back(text.substr(start, text.find('<', start) - start));
    }
    return found;
}

// Both bounds are included: Numbers(20, 27) gives eight texts, "20" to "27". A first above last
// gives an empty list.
std::vector<std::string> Numbers(int first, int last)
{
    std::vector<std::string> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(std::to_string(n));
    return numbers;
}

TEST(ZVornXmlBuilderIdle, WritesBothProbesWithTheirNumberedButtonEvents)
{
    const std::string expected = ReadWholeFile(VORN_TESTDATA_DIR "/cameras-idle-both-probes.xml");
    // Ends the test on an empty reference text, so that the comparison below has real content to
    // match.
    ASSERT_FALSE(expected.empty());
    const ZVornXmlBuilder builder(0);
    EXPECT_EQ(builder.CreateIdleXml("AT-1042", "VQ-77"), expected);
}

TEST(ZVornXmlBuilderIdle, DescribesOnlyTheConnectedProbes)
{
    struct Case {
        const char* name;
        std::string aerotip, veliq;
        std::vector<std::string> identities, tips, eventNumbers;
    };
    // The Veliq numbers start at 20 whether or not an Aerotip is connected, as the VeliqOnly case
    // shows. With both probes the list runs from 0 to 27, the Aerotip's twenty first.
    std::vector<std::string> both = Numbers(0, 19);
    for (const std::string& n : Numbers(20, 27)) both.push_back(n);
    const std::vector<Case> cases = {
        {"Neither", "", "", {}, {}, {}},
        {"AerotipOnly", "A1", "", {"A1"}, {"0"}, Numbers(0, 19)},
        {"VeliqOnly", "", "V1", {"V1"}, {"12"}, Numbers(20, 27)},
        {"Both", "A1", "V1", {"A1", "V1"}, {"0", "12"}, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ZVornXmlBuilder(0).CreateIdleXml(c.aerotip, c.veliq);
        // The line break in the opening ties the identity to a probe; the Identity under a
        // ControlDevice follows another tag and is not collected.
        EXPECT_EQ(AllAfter(text, "<Probe>\n<Identity>"), c.identities);
        EXPECT_EQ(AllAfter(text, "<Tip>"), c.tips);
        EXPECT_EQ(AllAfter(text, "<FeedbackAction>\n<Message>"), c.eventNumbers);
        // The four devices and the feedback channels stand in every idle set-up.
        EXPECT_NE(text.find("<ControlDevice id=\"Probe Control\">\n<Identity>Probe control driver</Identity>"),
                  std::string::npos);
        EXPECT_NE(text.find("<FeedbackChannel device=\"Vorn Feedback\" nr=\"3\" id=\"Vorn Command Feedback\"/>"),
                  std::string::npos);
        EXPECT_EQ(text.find("<Engine>"), std::string::npos);
        EXPECT_EQ(text.find('\r'), std::string::npos);
    }
}

// The timeout is 5000 ms times the number of cameras plus three, and the time to ask is half of
// it: two cameras give 5000 x 5 = 25000 and 12500. Without cameras the three remain, which gives
// 15000 and 7500.
TEST(ZVornXmlBuilderIdle, LengthensTheLifetickWithEveryCamera)
{
    struct Case {
        const char* name;
        std::vector<std::string> cameras;
        const char* timeToAsk;
        const char* timeout;
    };
    const std::vector<Case> cases = {
        {"FreshBuilder", {}, "7500", "15000"},
        {"TwoCameras", {"C1", "C2"}, "12500", "25000"},
        {"ThreeCameras", {"C1", "C2", "C3"}, "15000", "30000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(0);
        // The camera system is destroyed at the end of this block, before the idle text is made,
        // so the camera count has to come from what the builder itself keeps.
        if (!c.cameras.empty()) {
            TestCameraSystem cameras(c.cameras);
            ASSERT_EQ(cameras.Define(builder), 0);
        }
        const std::string text = builder.CreateIdleXml("A1", "V1");
        // One value for each of the two probes, A1 and V1.
        EXPECT_EQ(AllAfter(text, "<TimeToAskLifetickFromPylo_ms>"),
                  (std::vector<std::string>{c.timeToAsk, c.timeToAsk}));
        EXPECT_EQ(AllAfter(text, "<LifetickTimeout_ms>"), (std::vector<std::string>{c.timeout, c.timeout}));
    }
}

TEST(ZVornXmlBuilderIdle, LeavesTheBuildersOwnDocumentAlone)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1"});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZVornXmlBuilderTestAccess records(builder);
    const std::string before = DocumentAndRecords(records);
    const std::string first = builder.CreateIdleXml("A1", "V1");
    EXPECT_EQ(DocumentAndRecords(records), before);
    // A second call must give the same text, so the first may not leave numbers or descriptions
    // behind for it to continue from.
    EXPECT_EQ(builder.CreateIdleXml("A1", "V1"), first);
}

TEST(ZVornXmlBuilderIdle, KeepsTheVeliqEventsWhenBothProbesShareASerial)
{
    // Clears the thread's error, so that the code read at the end comes from this call and not
    // from an earlier test on the same thread.
    GetThreadErrorHandler()->SetRootError(0, "");
    const std::string text = ZVornXmlBuilder(0).CreateIdleXml("P1", "P1");
    // The Aerotip's description is the one that stays, so the only tip is its 0 and not the
    // Veliq's 12. The refused second description does not end the call: the text still holds 20 +
    // 8 = 28 events, and the refusal is read from the thread's error code.
    EXPECT_EQ(AllAfter(text, "<Tip>"), std::vector<std::string>{"0"});
    EXPECT_EQ(AllAfter(text, "<FeedbackAction>\n<Message>").size(), 28u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZXMLPROBEFEEDBACKDEVICE_ADDPROBE);
}

}  // namespace
