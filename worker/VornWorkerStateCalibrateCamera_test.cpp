// The camera check with Dovan, driven without a controller service: the
// test plays Dovan on a shared-memory channel of its own, hands the state
// the pose, LED and camera-status cycles a set-up would deliver and moves
// the worker's clock.

#include "worker/VornWorkerStateCalibrateCamera.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/ZOstrelCommunication.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/PlayedCompanion.h"

namespace {

using namespace std::chrono_literals;
using PlayedDovan = PlayedCompanion<DovanCommunication>;

constexpr uint32_t kCameraCheckStatusGroup = static_cast<uint32_t>(-3);

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CalibrateCameraTest : testing::Test, CalibrationWorker {
    CalibrateCameraTest()
    {
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "data");
        std::ofstream(folder / "bin/Dovan") << "#!/bin/sh\n";
        std::ofstream(folder / "101_left.tpc") << "M = [1];\n";
        SelectCamera("101", "front");
        state = std::make_unique<VornWorkerStateCalibrateCamera>(worker.get());
        // Never the system's channel: a Vorn run beside the tests (the user's
        // walk among them) talks on it.
        state->SetCompanionChannelName(
            CompanionChannelName(std::string("Camera") + testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    ~CalibrateCameraTest() override
    {
        dovan.reset();
        state.reset();
    }

    // Dovan started on the test's channel, the channel opened and the
    // camera's status block located.
    void OpenCompanion(const std::string& test)
    {
        ASSERT_EQ(state->BeginCalibration(), 0);
        ASSERT_EQ(state->LocateCamera(), 0);
        state->SetCompanionChannelName(CompanionChannelName("Camera" + test));
        dovan = std::make_unique<PlayedDovan>(CompanionChannelName("Camera" + test));
        ASSERT_TRUE(dovan->Start());
        ASSERT_EQ(state->LaunchStep(), 0);
        ASSERT_EQ(state->LaunchStep(), 0);
        ASSERT_TRUE(state->IsCompanionOpen());
    }
    // One cycle of every group: the camera's temperatures, the pose with the
    // given status and the nine LEDs, LED 0 at x = first.
    void Cycle(double first, int status)
    {
        std::vector<ZValue1D> temperatures(8);
        std::vector<ZValue*> statusValues;
        for (size_t i = 0; i < temperatures.size(); ++i) {
            temperatures[i].SetValue(20.0 + static_cast<double>(i));
            statusValues.push_back(&temperatures[i]);
        }
        state->OnCycle(kCameraCheckStatusGroup, statusValues);
        ZValue6D pose;
        pose.SetStatus(status);
        state->OnCycle(0, {&pose});
        std::vector<ZValue3D> leds(9);
        std::vector<ZValue*> ledValues;
        for (size_t i = 0; i < leds.size(); ++i) {
            leds[i].SetValue(Vector(i == 0 ? first : static_cast<double>(i), 0, 0, 1));
            leds[i].SetStatus(0);
            ledValues.push_back(&leds[i]);
        }
        state->OnCycle(2, ledValues);
    }
    void Cycles(int count, int valid, double firstOffset = 100.0)
    {
        for (int k = 0; k < count; ++k) Cycle(firstOffset + k, k < valid ? 40 : 41);
    }

    std::unique_ptr<VornWorkerStateCalibrateCamera> state;
    std::unique_ptr<PlayedDovan> dovan;
};

TEST_F(CalibrateCameraTest, AsksTheWindowsToStartDovanWithTpcFileAndSerial)
{
    ASSERT_EQ(state->BeginCalibration(), 0);
    ASSERT_EQ(state->LaunchStep(), 0);
    std::string program;
    std::string arguments;
    document.TakeLaunchRequest(program, arguments);
    EXPECT_EQ(program, folder / "bin/Dovan");
    EXPECT_EQ(arguments, " -tpc " + (folder / "101_left.tpc") + " -c 101");
}

TEST_F(CalibrateCameraTest, AMissingDovanProgramIsNamed)
{
    std::filesystem::remove(folder / "bin/Dovan");
    EXPECT_EQ(state->BeginCalibration(), VORNWORKERSTATECALIBRATECAMERA_GO_FILENOTFOUND);
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find(folder / "bin/Dovan"), std::string::npos);
}

struct WindowCase {
    const char* name;
    int valid;   // of thirty cycles
    size_t sent;
};

class CalibrateCameraWindowTest : public CalibrateCameraTest, public testing::WithParamInterface<WindowCase> {};

// Thirty complete cycles: with twenty or more valid samples the twenty
// oldest go to Dovan (with the camera's temperatures) and one position is
// pending; fewer send nothing.
TEST_P(CalibrateCameraWindowTest, SendsTwentySamplesPerPosition)
{
    OpenCompanion(GetParam().name);
    Cycles(30, GetParam().valid);
    const std::vector<TakenBlock> taken = dovan->TakenBy(GetParam().sent);
    ASSERT_EQ(taken.size(), GetParam().sent);
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].code, SharedMemoryCode::NewData);
        EXPECT_EQ(taken[i].firstX, 100.0 + static_cast<double>(i));
        EXPECT_EQ(taken[i].mark, 25.0);   // value 5 of the camera's block
    }
    EXPECT_EQ(state->GetPendingPositions(), GetParam().sent > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, CalibrateCameraWindowTest,
                         testing::Values(WindowCase{"TwentyOfThirty", 20, 20}, WindowCase{"ThirtyOfThirty", 30, 20},
                                         WindowCase{"NineteenOfThirty", 19, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two positions pending: cycles wait until the user decides; the delete
// button takes back both.
TEST_F(CalibrateCameraTest, WaitsForTheUserAfterTwoPositions)
{
    ProbeRecord probe;
    probe.serialNumber = "A-1";
    probe.probeClass = PROBECLASS_AEROTIP;
    HardwareChange changes = 0;
    worker->GetHardwareConfiguration().SetConnectedAerotipProbes({probe}, changes, appSettings);
    ASSERT_TRUE(worker->GetHardwareConfiguration().SetActiveProbe("A-1", changes, appSettings));
    OpenCompanion("Pending");
    Cycles(60, 60);
    ASSERT_EQ(dovan->TakenBy(40).size(), 40u);
    EXPECT_EQ(state->GetPendingPositions(), 2);
    Cycles(30, 30);
    state->OnFeedbackMessage(2, "11");
    const std::vector<TakenBlock> taken = dovan->TakenBy(42);
    ASSERT_EQ(taken.size(), 42u);
    EXPECT_EQ(taken[40].code, SharedMemoryCode::Delete);
    EXPECT_EQ(taken[41].code, SharedMemoryCode::Delete);
    EXPECT_EQ(state->GetPendingPositions(), 0);
}

// Samples of a window the last check left undecided never reach the next
// Dovan.
TEST_F(CalibrateCameraTest, ANewCheckStartsWithoutTheSamplesOfTheLastOne)
{
    OpenCompanion("FirstCheck");
    Cycles(25, 25);
    state->CloseCompanion();
    dovan.reset();
    OpenCompanion("SecondCheck");
    Cycles(30, 5);
    EXPECT_TRUE(dovan->Taken().empty());
}

// Dovan says it is done: the channel closes and IDLE follows; leaving the
// state keeps Dovan's results under the camera's serial number.
TEST_F(CalibrateCameraTest, DovansCompleteEndsTheCheckAndKeepsItsResults)
{
    OpenCompanion("Complete");
    std::ofstream(folder / "data/Dovan_Results.xml") << "<DovanResults/>\r\n";
    std::ofstream(folder / "101_ADovanResults.xml") << "<old/>";
    dovan->SayComplete();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (state->IsCompanionOpen() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(state->CompanionStep(), 0);
    }
    EXPECT_FALSE(state->IsCompanionOpen());
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    ASSERT_EQ(state->Reset(), 0) << ErrorCodeList();
    EXPECT_EQ(ReadText(folder / "101_DovanResults.xml"), "<DovanResults/>\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Dovan_Results.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "101_ADovanResults.xml"));
    EXPECT_TRUE(TakeResultCodes().empty());
}

// Dovan stops acknowledging: the life tick finds it gone, the check ends
// with an error for the command side and IDLE follows; the abort waits in
// the channel for a Dovan that runs again.
TEST_F(CalibrateCameraTest, ADovanThatStopsAnsweringEndsTheCheck)
{
    OpenCompanion("StopsAnswering");
    ASSERT_EQ(state->CompanionStep(), 0);   // the first tick goes at once
    ASSERT_EQ(dovan->TakenBy(1).size(), 1u);
    EXPECT_EQ(dovan->Taken()[0].code, SharedMemoryCode::LifeTick);
    dovan->Stop();
    clock.Advance(2000ms);
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_FALSE(state->IsCompanionOpen());
    EXPECT_EQ(TakeResultCodes(), std::vector<int>{VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE});
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    // A Dovan that was only paused is told to end when it runs again.
    const std::vector<int> taken = dovan->RunAgain();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), SharedMemoryCode::Abort);
}

TEST_F(CalibrateCameraTest, LeavingWithoutResultsKeepsNothingAndWithoutACameraFails)
{
    ASSERT_EQ(state->BeginCalibration(), 0);
    EXPECT_EQ(state->Reset(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "101_DovanResults.xml"));
    // The serial number went with the reset.
    EXPECT_EQ(state->Reset(), VORNWORKERSTATECALIBRATECAMERA_RESET);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_NOACTIVECAMERA,
                                                     VORNWORKERSTATECALIBRATECAMERA_RESET}));
}

}  // namespace
