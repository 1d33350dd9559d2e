// The dynamic reference's initialisation, driven step by step without a
// controller service: the cycles a set-up would deliver are handed to the
// state, and the test's clock stands in for the seconds of collecting.

#include "worker/VornWorkerStateCalibrateLeds.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/SetupFiles.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kCyclePeriod = 25ms;   // 40 Hz

struct CalibrateLedsTest : testing::Test, CalibrationWorker {
    CalibrateLedsTest()
    {
        VornSettings& settings = worker->GetSettings();
        settings.SetMeasurementFrequency(40);
        ZDynRefSettings dynRef = *settings.GetDynamicReference();
        dynRef.SetMaxMovement(1.0);
        dynRef.SetMappingCondition(10);
        settings.SetDynamicReference(dynRef);
        SelectCamera("101", "front");
        state = std::make_unique<VornWorkerStateCalibrateLeds>(worker.get());
    }
    ~CalibrateLedsTest() override { state.reset(); }

    void WriteDynRefFile(int markers)
    {
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(markers);
        setup_test::WriteDynRefFile(folder / "front.dat", configuration);
    }
    CDynRefConfiguration ReadDynRefFile() { return setup_test::ReadDynRefFile(folder / "front.dat"); }
    // The file read, the measurement started and the wait over.
    void StartCollecting(int markers)
    {
        WriteDynRefFile(markers);
        ASSERT_EQ(state->PrepareDynamicReference(), 0);
        state->BeginWait();
        state->StartCollection();
    }
    // One cycle of group 2: LED i at (i + k % 2, 2i, 3i) in cycle k (its
    // mean over an even number of cycles is (i + 0.5, 2i, 3i)), with the
    // status the test gives it.
    void Cycle(int leds, int k, const std::function<int(int)>& status)
    {
        std::vector<ZValue3D> points(static_cast<size_t>(leds));
        std::vector<ZValue*> values;
        for (int i = 0; i < leds; ++i) {
            points[i].SetValue(Vector(i + k % 2, 2.0 * i, 3.0 * i, 1.0));
            points[i].SetStatus(status(i));
            values.push_back(&points[i]);
        }
        state->OnCycle(2, values);
        clock.Advance(kCyclePeriod);
    }
    void Cycles(int leds, int first, int count, const std::function<int(int)>& status = [](int) { return 0; })
    {
        for (int k = first; k < first + count; ++k) Cycle(leds, k, status);
    }

    std::unique_ptr<VornWorkerStateCalibrateLeds> state;
};

TEST_F(CalibrateLedsTest, AsksForOneImageModeMeasurementPerCycle)
{
    SetupXmlRequest request;
    state->BuildSetupRequest(request);
    EXPECT_EQ(request.settings.GetImageMode()->GetTriggerTime_ms(), 25);
    EXPECT_EQ(request.settings.GetImageMode()->GetTriggerType(), 2);
    EXPECT_TRUE(request.settings.GetImageMode()->GetImageModeActive());
    EXPECT_TRUE(request.dynamicReferenceLedsAsImageLeds);
    EXPECT_TRUE(request.imageMode);
    EXPECT_TRUE(request.jumpTransformation);
    EXPECT_FALSE(request.dynamicReference);
    EXPECT_EQ(request.probeType, -1);
}

// 8 LEDs at 40 Hz: 800 sightings each are needed; then the means are
// written, the progress dialog was opened and the shutdown cycle begins.
TEST_F(CalibrateLedsTest, WritesTheMeansOnceEveryLedWasSeenForTwentySeconds)
{
    StartCollecting(8);
    int dialog = 0;
    document.TakeOpenDialogRequest(dialog);
    EXPECT_EQ(dialog, kDialogDynRefProgress);
    Cycles(8, 0, 799);
    EXPECT_EQ(state->CheckCollection(), 0);
    EXPECT_FALSE(ReadDynRefFile().HasInitialDynRef());
    Cycles(8, 799, 1);
    EXPECT_EQ(state->CheckCollection(), 0);
    EXPECT_EQ(state->GetSubState(), uint32_t{ZWORKERSTATE_SHUTDOWNCYCLE});
    const VectorArray points = ReadDynRefFile().GetInitialDynRef();
    ASSERT_EQ(points.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(points(0, i), i + 0.5);
        EXPECT_DOUBLE_EQ(points(1, i), 2.0 * i);
        EXPECT_DOUBLE_EQ(points(2, i), 3.0 * i);
    }
}

// The entry is written: a run whose last sightings came after the time-out
// still succeeds instead of reporting an error over a written file.
TEST_F(CalibrateLedsTest, SucceedsWhenTheEntryIsWrittenAfterTheTimeOut)
{
    StartCollecting(3);
    Cycles(3, 0, 800);
    clock.Advance(15s);   // 35 s of collecting
    EXPECT_EQ(state->CheckCollection(), 0) << ErrorCodeList();
    EXPECT_TRUE(ReadDynRefFile().HasInitialDynRef());
}

struct VisibilityCase {
    const char* name;
    std::function<int(int led, int cycle)> status;
    std::string list;
};

// After 5 s of collecting (200 cycles), an LED seen in fewer than two thirds
// of the cycles is named; nothing is written.
TEST_F(CalibrateLedsTest, NamesTheLedsSeenTooRarely)
{
    const std::vector<VisibilityCase> cases = {
        {"ledsTwoAndFiveHidden", [](int led, int) { return led == 1 || led == 4 ? 80 : 0; }, "2, 5"},
        {"ledThreeHalfTheTime", [](int led, int k) { return led == 2 && k % 2 == 0 ? 80 : 79; }, "3"},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartCollecting(8);
        for (int k = 0; k < 200; ++k) Cycle(8, k, [&](int led) { return c.status(led, k); });
        EXPECT_EQ(state->CheckCollection(), VORNWORKERSTATECALIBRATELEDS_GO_INSUFFICIENTVISIBILITY);
        EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("$LedNumbersList=\"" + c.list + "\""),
                  std::string::npos)
            << GetThreadErrorHandler()->GetRootErrorText();
        EXPECT_FALSE(ReadDynRefFile().HasInitialDynRef());
    }
}

// Cycles at 25 per second while 40 are set: 750 of 800 sightings in 30 s.
TEST_F(CalibrateLedsTest, GivesUpAfterThirtySecondsOfCollecting)
{
    StartCollecting(4);
    for (int k = 0; k < 750; ++k) {
        Cycle(4, k, [](int) { return 0; });
        clock.Advance(40ms - kCyclePeriod);
    }
    EXPECT_EQ(state->CheckCollection(), VORNWORKERSTATECALIBRATELEDS_GO_CYCLETIMEOUT);
    EXPECT_FALSE(ReadDynRefFile().HasInitialDynRef());
}

// A calibration that ended without a reset left eight LEDs behind; the
// next one, on a reference of nine, is sized by its own first cycle.
TEST_F(CalibrateLedsTest, ANewCalibrationStartsWithNothingCollected)
{
    StartCollecting(8);
    Cycles(8, 0, 10);
    StartCollecting(9);
    Cycles(9, 0, 800);
    EXPECT_NE(RootCode(), VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDCYCLESIZE);
    EXPECT_EQ(state->CheckCollection(), 0);
    EXPECT_EQ(ReadDynRefFile().GetInitialDynRef().GetCount(), 9);
}

TEST_F(CalibrateLedsTest, DropsCyclesItCannotUse)
{
    StartCollecting(2);
    ZValue3D point;
    point.SetValue(Vector(1, 2, 3, 1));
    point.SetStatus(0);
    ZValue6D frame;
    state->OnCycle(0, {&point, &point});
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDGROUP);
    state->OnCycle(2, {&point, &point});
    state->OnCycle(2, {&point, &point, &point});
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDCYCLESIZE);
    state->OnCycle(2, {&point, &frame});   // the first LED still counts
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDDATATYPE);
    // Three cycles counted (the one of a wrong size too); LED 1 seen twice,
    // LED 2 once: after 5 s it is below two of three.
    clock.Advance(5s);
    EXPECT_EQ(state->CheckCollection(), VORNWORKERSTATECALIBRATELEDS_GO_INSUFFICIENTVISIBILITY);
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("\"2\""), std::string::npos);
}

TEST_F(CalibrateLedsTest, ChecksTheFeedbackValues)
{
    struct FeedbackCase {
        uint32_t channel;
        const char* text;
        int error;
    };
    for (const FeedbackCase& c : {FeedbackCase{0, " 46", VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE},
                                  FeedbackCase{1, "7", VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE},
                                  FeedbackCase{2, "1", VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_UNEXPECTED}}) {
        SCOPED_TRACE(c.channel);
        state->OnFeedbackMessage(c.channel, c.text);
        EXPECT_EQ(RootCode(), c.error);
    }
    state->OnFeedbackMessage(0, "41");
    int shown = 0;
    document.GetCurrentMessageIndication(shown);
    EXPECT_EQ(shown, 41);
}

TEST_F(CalibrateLedsTest, AMissingDynamicReferenceFileOpensNoDialog)
{
    state->NextSubState();
    state->NextSubState();
    EXPECT_EQ(state->Go(), VORNWORKERSTATECALIBRATELEDS_GO);
    const std::vector<int> codes = ErrorCodeSequence();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.back(), VORNWORKERSTATECALIBRATELEDS_GO);
    EXPECT_NE(codes[codes.size() - 2], VORNWORKERSTATECALIBRATELEDS_GO);   // once, above the archive's error
    int dialog = 0;
    document.TakeOpenDialogRequest(dialog);
    EXPECT_EQ(dialog, 0);
}

// A change of the active camera while collecting is an error of the worker;
// probe changes are of no concern here.
TEST_F(CalibrateLedsTest, AnActiveCameraChangeSendsTheWorkerToError)
{
    state->OnProbeConfigurationChanged(kHardwareChangeActiveCamera);
    state->OnZ740ConfigurationChanged(kHardwareChangeCameras);
    VornWorkerResultItem result;
    EXPECT_FALSE(boundary.GetResultQueue().PopFront(result));
    state->OnZ740ConfigurationChanged(kHardwareChangeActiveCamera);
    ASSERT_TRUE(boundary.GetResultQueue().PopFront(result));
    EXPECT_EQ(result.commandId, 0u);
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATELEDS_ONZ740CONFIGURATIONCHANGED);
}

}  // namespace
