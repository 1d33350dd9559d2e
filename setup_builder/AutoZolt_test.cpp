/*
 * Checks DefineAutoZolt by building a setup document in memory and searching or comparing its XML
 * text. The tests first need a builder with a camera system, from UserProbeTestBuilder or from
 * TestCameraSystem::Define; then they pass the points of BarMarkers and read the result through
 * ZVornXmlBuilderTestAccess. The thread's error handler and the logger are shared beyond a single
 * builder, so the tests that look at them set or count a starting state before the call.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/testsupport/LoggedRecords.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/UserProbeBuilder.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlPyloDevices.h"

namespace {

// Points 4 and 5, counted from 0, leave the x axis, so six or seven markers do not lie on one
// line; four or fewer would. From the eighth marker on the points repeat.
VectorArray BarMarkers(int count)
{
    VectorArray markers(count, 1.0);
    const Vector columns[] = {{0, 0, 0, 1},   {100, 0, 0, 1},  {200, 0, 0, 1},   {300, 0, 0, 1},
                              {400, 10, 0, 1}, {500, 0, -5.5, 1}, {600, 0, 0, 1}};
    for (int i = 0; i < count; ++i) markers.SetVector(i, columns[i % 7]);
    return markers;
}

const std::vector<int> kOddIndices = {1, 3, 5, 7, 9, 11};

TEST(DefineAutoZolt, MatchesGoldenDocumentOnSecondCamera)
{
    UserProbeTestBuilder builder({"C1", "C2"}, 12, 10000);
    // With one error already stored, a code added on top during the call would show as a count
    // above 1.
    GetThreadErrorHandler()->SetRootError(1, "before");
    ASSERT_EQ(builder.DefineAutoZolt("C2", "EZ-7", BarMarkers(6), kOddIndices, 50, 0.2, 8), 0);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1) << "a model setter refused a value";
    const std::string golden = ReadTestData("userprobe-autozolt.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ZVornXmlBuilderTestAccess(builder).Document(), golden);
}

TEST(DefineAutoZolt, LedSourcesFollowExposureIndicesAndConstantsTheCameraOnly)
{
    struct Case {
        const char* camera;
        uint32_t leds;
        std::vector<int> indices;
        std::vector<int> channels;   // of LEDs 1 to 6
        int constantChannel;
    };
    // An LED's channel is the camera's index times the LEDs per camera, plus the exposure index:
    // C2 with 12 LEDs and index 1 gives 12 + 1 = 13, C3 with 16 gives 32 + 1 = 33. The constants'
    // channel ignores both the LED count and the indices and moves by six per camera: 1, 7, 13.
    const Case cases[] = {
        {"C1", 12, {1, 3, 5, 7, 9, 11}, {1, 3, 5, 7, 9, 11}, 1},
        {"C2", 12, {1, 3, 5, 7, 9, 11}, {13, 15, 17, 19, 21, 23}, 7},
        {"C1", 16, {4, 3, 2, 1, 8, 16, 9}, {4, 3, 2, 1, 8, 16}, 1},   // the seventh index unused
        {"C3", 16, {1, 2, 3, 4, 5, 6}, {33, 34, 35, 36, 37, 38}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        UserProbeTestBuilder builder({"C1", "C2", "C3"}, c.leds, 10000);
        ASSERT_EQ(builder.DefineAutoZolt(c.camera, "B", BarMarkers(7), c.indices, 50, 0.2, 8), 0);
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        for (int i = 0; i < 6; ++i) {
            const std::string variable = "<Variable id=\"Ezq B Led " + std::to_string(i + 1) + "\">\n<Source ref=\"Led " +
                                         std::to_string(c.channels[size_t(i)]) + " in\"/>";
            EXPECT_NE(document.find(variable), std::string::npos) << variable;
        }
        // The trailing DataType element keeps the bar's own LED variables out of the count. In the
        // first case LED 1 reads channel 1 as well, yet the count is seven, as for C2, where no
        // LED reads channel 7.
        const std::string constantSource = "<Source ref=\"Led " + std::to_string(c.constantChannel) + " in\"/>\n<DataType>";
        EXPECT_EQ(CountOf(document, constantSource), 7u);
        // Seven markers: six chains, but the registration counts seven points.
        EXPECT_EQ(CountOf(document, "<Variable id=\"Ezq B Led "), 6u);
        EXPECT_NE(document.find("<Function>RegisterPoseFiltered</Function>\n<Parameter>7.000000</Parameter>"),
                  std::string::npos);
    }
}

TEST(DefineAutoZolt, EmptySerialLeavesBothBlanks)
{
    UserProbeTestBuilder builder({"C1"}, 8, 10000);
    ASSERT_EQ(builder.DefineAutoZolt("C1", "", BarMarkers(6), kOddIndices, 50, 0.2, 8), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    // The serial stands between two blanks that are not merged, so the searched ids need both.
    EXPECT_NE(document.find("<Variable id=\"Ezq  Led 1\">"), std::string::npos);
    EXPECT_NE(document.find("<Operation id=\"Ezq  Mapping\">"), std::string::npos);
    EXPECT_NE(document.find("id=\"Ezq  Tracking Output\""), std::string::npos);
}

TEST(DefineAutoZolt, TrackingChannelIsNumberedAfterEveryChannelOfTheDevice)
{
    UserProbeTestBuilder builder({"C1"}, 8, 10000);
    ZVornXmlBuilderTestAccess access(builder);
    auto* device = dynamic_cast<ZXmlPyloOutputDevice*>(
        access.Root().GetOutputDeviceGroup()->GetDevice("Pylo output driver"));
    ASSERT_NE(device, nullptr);
    // Channels are numbered from 0 over the whole device: the two made here take 0 and 1, which
    // leaves 2 for the tracking output.
    uint32_t number = 0;
    ASSERT_TRUE(device->CreateOutputChannel(3, number, 0));
    ASSERT_TRUE(device->CreateOutputChannel(3, number, 1));
    ASSERT_EQ(builder.DefineAutoZolt("C1", "B", BarMarkers(6), kOddIndices, 50, 0.2, 8), 0);
    EXPECT_NE(access.Document().find("<OutputChannel device=\"Pylo output driver\" nr=\"2\" id=\"Ezq B Tracking Output\">"),
              std::string::npos);
}

TEST(DefineAutoZolt, SecondCallForTheSameBarIsNotRefused)
{
    UserProbeTestBuilder builder({"C1"}, 8, 10000);
    ASSERT_EQ(builder.DefineAutoZolt("C1", "B", BarMarkers(6), kOddIndices, 50, 0.2, 8), 0);
    EXPECT_EQ(builder.DefineAutoZolt("C1", "B", BarMarkers(6), kOddIndices, 50, 0.2, 8), 0);
}

TEST(DefineAutoZolt, UsesTheCameraSystemsLedInputs)
{
    ZVornXmlBuilder builder(0);
    // The pulses add up to 6 + 6 = 12 LEDs per camera, so index 11 on C2 is channel 12 + 11 = 23.
    TestCameraSystem cameras({"C1", "C2"}, {6, 6, 0, 0, 0});
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(builder.DefineAutoZolt("C2", "B", BarMarkers(6), kOddIndices, 50, 0.2, 8), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    EXPECT_NE(document.find("<Variable id=\"Ezq B Led 6\">\n<Source ref=\"Led 23 in\"/>"), std::string::npos);
}

// How often the logger holds a dismissed 1230089.
int LoggedConditionToleranceWarnings()
{
    int count = 0;
    for (const ZLogRecord& record : ZLogger::GetInstance()->CopyRing().records) {
        if (record.eventType == kLogDismissedError && record.code == 1230089) ++count;
    }
    return count;
}

// A condition tolerance the registration cannot take does not stop the bar:
// the registration keeps its default 4 and the log records the warning.
TEST(DefineAutoZolt, BuildsWithTheDefaultConditionToleranceWhenTheSettingIsUnusable)
{
    // The logger must exist before the first count reads its ring.
    ZLogger::CreateInstance();
    // 1.0 is the limit itself and already unusable. NaN needs its own case because every ordered
    // comparison with it is false.
    for (const double tolerance : {1.0, 0.5, -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(tolerance);
        UserProbeTestBuilder builder({"C1"}, 8, 10000);
        GetThreadErrorHandler()->SetRootError(1, "before");
        // Warnings of earlier rounds stay in the ring, so only the difference counts.
        const int warnings = LoggedConditionToleranceWarnings();
        ASSERT_EQ(builder.DefineAutoZolt("C1", "B", BarMarkers(6), kOddIndices, 50, 0.2, tolerance), 0);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
        // The old code shows that the dismissed warning did not replace the caller's error.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1);
        EXPECT_EQ(LoggedConditionToleranceWarnings(), warnings + 1);
        EXPECT_NE(ZVornXmlBuilderTestAccess(builder).Document().find(
                      "<Function>RegisterPoseFiltered</Function>\n<Parameter>6.000000</Parameter>\n"
                      "<Parameter>0.000010</Parameter>\n<Parameter>4.000000</Parameter>\n"
                      "<Parameter>50.000000</Parameter>\n"),
                  std::string::npos);
    }
}

}  // namespace
