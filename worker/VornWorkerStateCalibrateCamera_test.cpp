// The camera check with Dovan, driven without a controller service: the
// test plays Dovan on a shared-memory channel of its own, hands the state
// the pose, LED and camera-status cycles a set-up would deliver and moves
// the worker's clock.

#include "worker/VornWorkerStateCalibrateCamera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveM.h"
#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/FltMatrix.h"
#include "reference/ZOstrelCommunication.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/PlayedCompanion.h"
#include "worker/testsupport/PressScript.h"

namespace {

using namespace std::chrono_literals;
using PlayedDovan = PlayedCompanion<DovanCommunication>;
using SteppedDovan = SteppedCompanion<DovanCommunication>;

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
        stepped.reset();
        state.reset();
    }

    // The probe the buttons come from: an Aerotip, connected and active.
    void ConnectAerotip()
    {
        ProbeRecord probe;
        probe.serialNumber = "A-1";
        probe.probeClass = PROBECLASS_AEROTIP;
        HardwareChange changes = 0;
        worker->GetHardwareConfiguration().SetConnectedAerotipProbes({probe}, changes, appSettings);
        ASSERT_TRUE(worker->GetHardwareConfiguration().SetActiveProbe("A-1", changes, appSettings));
    }
    // Dovan started on the test's channel, the channel opened and the
    // camera's status block located.
    void OpenCompanion(const std::string& test)
    {
        dovan = std::make_unique<PlayedDovan>(CompanionChannelName("Camera" + test));
        OpenChannel(test, [&] { return dovan->Start(); });
        // The first life tick goes with the opening, before any sample.
        ASSERT_EQ(dovan->TakenBy(1).size(), 1u);
        ASSERT_EQ(dovan->Taken()[0].code, SharedMemoryCode::LifeTick);
    }
    // The same with a Dovan that runs only while the channel waits for it,
    // and can pause.
    void OpenSteppedCompanion(const std::string& test)
    {
        stepped = std::make_unique<SteppedDovan>(CompanionChannelName("Camera" + test));
        state->SetCompanionClock(stepped->ChannelClock());
        OpenChannel(test, [&] { return stepped->Start(); });
    }
    // Dovan stops with the given sample of the bar's two ends (x 100, then
    // x 200; 1 to 20 the first end's, 21 to 40 the second's) written but
    // not taken, and the user deletes the position meanwhile.
    void DeleteWhileDovanStops(const std::string& test, size_t heldSample)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectAerotip());
        OpenSteppedCompanion(test);
        stepped->PauseAfter(heldSample - 1);
        Cycles(30, 30, 100.0);
        Cycles(30, 30, 200.0);
        state->OnFeedbackMessage(2, "11");
    }
    void OpenChannel(const std::string& test, const std::function<bool()>& startDovan)
    {
        ASSERT_EQ(state->BeginCalibration(), 0);
        ASSERT_EQ(state->LocateCamera(), 0);
        state->SetCompanionChannelName(CompanionChannelName("Camera" + test));
        ASSERT_TRUE(startDovan());
        ASSERT_EQ(state->LaunchStep(), 0);
        ASSERT_FALSE(ServeLaunch().empty());
        ASSERT_EQ(state->LaunchStep(), 0);
        ASSERT_TRUE(state->IsCompanionOpen());
    }
    // The first x of each sample Dovan took, in order.
    std::vector<double> TakenSamples() const
    {
        std::vector<double> samples;
        for (const TakenBlock& block : stepped->Taken()) {
            if (block.code == SharedMemoryCode::NewData) samples.push_back(block.firstX);
        }
        return samples;
    }
    int TakenCount(int code) const
    {
        int count = 0;
        for (const TakenBlock& block : stepped->Taken()) count += block.code == code ? 1 : 0;
        return count;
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
    std::unique_ptr<SteppedDovan> stepped;   // outlives the state's channel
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
    const std::vector<TakenBlock> taken = dovan->TakenBy(GetParam().sent + 1);   // after the opening's tick
    ASSERT_EQ(taken.size(), GetParam().sent + 1);
    for (size_t i = 1; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].code, SharedMemoryCode::NewData);
        EXPECT_EQ(taken[i].firstX, 100.0 + static_cast<double>(i - 1));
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
    ASSERT_NO_FATAL_FAILURE(ConnectAerotip());
    OpenCompanion("Pending");
    Cycles(60, 60);
    ASSERT_EQ(dovan->TakenBy(41).size(), 41u);   // the opening's tick and two positions
    EXPECT_EQ(state->GetPendingPositions(), 2);
    Cycles(30, 30);
    state->OnFeedbackMessage(2, "11");
    const std::vector<TakenBlock> taken = dovan->TakenBy(43);
    ASSERT_EQ(taken.size(), 43u);
    EXPECT_EQ(taken[41].code, SharedMemoryCode::Delete);
    EXPECT_EQ(taken[42].code, SharedMemoryCode::Delete);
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
    EXPECT_EQ(dovan->Taken().size(), 1u);   // the opening's tick alone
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
// with an error for the command side, whose text tells the user that the
// check has ended and what was lost, and IDLE follows; the abort waits in
// the channel for a Dovan that runs again.
TEST_F(CalibrateCameraTest, ADovanThatStopsAnsweringEndsTheCheck)
{
    OpenCompanion("StopsAnswering");
    ASSERT_EQ(state->CompanionStep(), 0);   // the first tick went with the opening
    dovan->Stop();
    clock.Advance(2000ms);
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_FALSE(state->IsCompanionOpen());
    const std::vector<VornWorkerResultItem> results = TakeAll(boundary.GetResultQueue());
    ASSERT_EQ(results.size(), 1u);
    ZErrorHandler tree;
    tree.DecodeFromString(results[0].text);
    EXPECT_EQ(tree.GetErrorCode(), VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE);
    EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE),
              "VornWorkerStateCalibrateCamera::Go() Error. \n\t Dovan communication receive failed: Dovan stopped "
              "answering. \n\t The camera check has ended; the positions measured in it are lost. \n\t "
              "(VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE)");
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

// The x of a point's samples: those of cycles first, first + 1, ...
std::vector<double> PointOf(double first)
{
    std::vector<double> samples;
    for (int k = 0; k < 20; ++k) samples.push_back(first + k);
    return samples;
}
std::vector<double> Joined(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Dovan stops after the first sample of the bar's first end (x 100) while
// the user rests on the second end (x 200) and then on the next position's
// first end (x 300). The second end's rest waits behind the first end's
// rest and both go, in order, once Dovan runs again; the rest on the next
// position's end, beyond the two points Dovan has not answered, goes
// nowhere: neither of Dovan's points takes a bar end the user did not
// hold for it.
TEST_F(CalibrateCameraTest, ARestMadeWhileDovanIsHeldGoesAfterTheHeldOne)
{
    OpenSteppedCompanion("HeldRest");
    stepped->PauseAfter(1);
    Cycles(30, 30, 100.0);
    Cycles(30, 30, 200.0);
    Cycles(30, 30, 300.0);
    EXPECT_EQ(TakenSamples(), std::vector<double>{100.0});
    stepped->Resume();
    ASSERT_EQ(state->CompanionStep(), 0);
    Cycles(30, 30, 300.0);   // the user still rests there
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_EQ(TakenSamples(), Joined(PointOf(100.0), PointOf(200.0)));
    EXPECT_EQ(state->GetPendingPositions(), 2);
}

// The user's rest on the second end begins while Dovan is held and ends
// after Dovan took the held rest: its cycles were gathered without a gap,
// and the window goes on across the moment Dovan answered.
TEST_F(CalibrateCameraTest, ARestUnderWayWhenDovanAnswersStaysWhole)
{
    OpenSteppedCompanion("HeldWindow");
    stepped->PauseAfter(1);
    Cycles(30, 30, 100.0);
    Cycles(15, 15, 200.0);
    stepped->Resume();
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_EQ(TakenSamples(), PointOf(100.0));
    Cycles(15, 15, 215.0);
    EXPECT_EQ(TakenSamples(), Joined(PointOf(100.0), PointOf(200.0)));
}

struct HeldDeleteCase {
    const char* name;
    size_t takenBeforePause;
    std::vector<double> taken;   // the last was written before Dovan stopped
};

class CalibrateCameraHeldDeleteTest : public CalibrateCameraTest, public testing::WithParamInterface<HeldDeleteCase> {};

// Dovan stops while it takes the bar's first end (x 100) and the user
// completes the second end (x 200) meanwhile; when Dovan runs again, the
// user deletes. Dovan drops the point under way, so the rest of it never
// goes, nor does the point behind it, which Dovan never began: one delete,
// for the point Dovan began, also when Dovan held that point's last sample
// and none of the second end's. The next rest is a point of its own.
TEST_P(CalibrateCameraHeldDeleteTest, TheUsersDeleteDropsTheHeldRest)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAerotip());
    OpenSteppedCompanion(std::string("HeldDelete") + GetParam().name);
    stepped->PauseAfter(GetParam().takenBeforePause);
    Cycles(30, 30, 100.0);
    Cycles(30, 30, 200.0);
    stepped->Resume();
    state->OnFeedbackMessage(2, "11");
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_EQ(TakenSamples(), GetParam().taken);
    EXPECT_EQ(TakenCount(SharedMemoryCode::Delete), 1);
    EXPECT_EQ(state->GetPendingPositions(), 0);
    Cycles(30, 30, 400.0);
    EXPECT_EQ(TakenSamples(), Joined(GetParam().taken, PointOf(400.0)));
}

INSTANTIATE_TEST_SUITE_P(HeldPoints, CalibrateCameraHeldDeleteTest,
                         testing::Values(HeldDeleteCase{"AtItsFirstSample", 1, {100.0, 101.0}},
                                         HeldDeleteCase{"AtItsLastSample", 19, PointOf(100.0)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Dovan stops with one sample of the bar's two ends (x 100, then x 200)
// written but not taken, the 1st to the 20th of the first end or of the
// second, and the user deletes the position meanwhile; the worker steps on
// while Dovan is stopped. Dovan is owed one delete for each end it began:
// when it runs again it takes the samples written and exactly those
// deletes, the next bar end (x 400), completed before the worker's next
// step, goes whole after them, and the next delete is one.
class CalibrateCameraStalledDeleteTest : public CalibrateCameraTest, public testing::WithParamInterface<size_t> {};

TEST_P(CalibrateCameraStalledDeleteTest, OwedDeletesGoWhenDovanRunsAgain)
{
    const size_t held = GetParam();
    ASSERT_NO_FATAL_FAILURE(DeleteWhileDovanStops("StalledDelete" + std::to_string(held), held));
    EXPECT_EQ(state->GetPendingPositions(), 0);
    ASSERT_EQ(state->CompanionStep(), 0);
    stepped->Resume();
    Cycles(30, 30, 400.0);
    ASSERT_EQ(state->CompanionStep(), 0);
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_EQ(state->GetPendingPositions(), 1);
    state->OnFeedbackMessage(2, "11");
    EXPECT_EQ(state->GetPendingPositions(), 0);

    const std::vector<double> ends = Joined(PointOf(100.0), PointOf(200.0));
    const std::vector<double> begun(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(held));
    EXPECT_EQ(TakenSamples(), Joined(begun, PointOf(400.0)));
    std::vector<int> codes(1, SharedMemoryCode::LifeTick);
    codes.insert(codes.end(), held, SharedMemoryCode::NewData);
    codes.insert(codes.end(), held > 20 ? 2 : 1, SharedMemoryCode::Delete);
    codes.insert(codes.end(), 20, SharedMemoryCode::NewData);
    codes.push_back(SharedMemoryCode::Delete);
    std::vector<int> taken;
    for (const TakenBlock& block : stepped->Taken()) taken.push_back(block.code);
    EXPECT_EQ(taken, codes);
}

INSTANTIATE_TEST_SUITE_P(HeldSamples, CalibrateCameraStalledDeleteTest, testing::Range(size_t{1}, size_t{41}),
                         [](const auto& info) {
                             return std::string(info.param <= 20 ? "FirstEndSample" : "SecondEndSample") +
                                    std::to_string((info.param - 1) % 20 + 1);
                         });

// The user deletes while Dovan, stopped with a sample of the bar's second
// end written, still has a delete to take, and deletes again the next bar
// end (x 400) gathered meanwhile, which never reached Dovan: Dovan is owed
// nothing more for it. The bar end after it (x 500) is a point of its own.
TEST_F(CalibrateCameraTest, APointBehindOwedDeletesGoesWithoutADelete)
{
    ASSERT_NO_FATAL_FAILURE(DeleteWhileDovanStops("DeleteBehindOwed", 25));
    Cycles(30, 30, 400.0);
    EXPECT_EQ(state->GetPendingPositions(), 1);
    state->OnFeedbackMessage(2, "11");
    EXPECT_EQ(state->GetPendingPositions(), 0);
    stepped->Resume();
    ASSERT_EQ(state->CompanionStep(), 0);
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_EQ(TakenCount(SharedMemoryCode::Delete), 2);
    Cycles(30, 30, 500.0);
    EXPECT_EQ(TakenSamples(), Joined(Joined(PointOf(100.0), {200.0, 201.0, 202.0, 203.0, 204.0}), PointOf(500.0)));
    EXPECT_EQ(TakenCount(SharedMemoryCode::Delete), 2);
    EXPECT_EQ(state->GetPendingPositions(), 1);
}

// The first LED's x of each entry of the record that the channel wrote, in
// diagnostic mode, as it closed.
std::vector<double> RecordedSamples(const std::string& path)
{
    std::ifstream file(path);
    ZArchiveM archive;
    archive.SelectInputStream(&file);
    FltMatrix origins;
    FltMatrix points;
    std::vector<double> samples;
    if (archive.ReadObject("originTriggerData", &origins) != 0 || archive.ReadObject("xyzDataComp", &points) != 0) {
        ADD_FAILURE() << "no record in " << path;
        return samples;
    }
    for (int entry = 0; entry < points.GetRows() / 4; ++entry) samples.push_back(points(4 * entry, 0));
    return samples;
}

struct StalledRetakeCase {
    const char* name;
    bool confirmedFirst;   // the bar's two ends (x 100, x 200) confirmed first
    size_t takenOfEnd;     // samples of the end at x 300 Dovan takes before it stops
    int retakes;           // bar ends taken again while Dovan is stopped (x 400, x 500)
};

void PrintTo(const StalledRetakeCase& row, std::ostream* out)
{
    *out << row.name;
}

class CalibrateCameraStalledRetakeTest : public CalibrateCameraTest,
                                         public testing::WithParamInterface<StalledRetakeCase> {};

// In diagnostic mode, Dovan stops once it took the end at x 300, or inside
// it with the next sample written; the user deletes that end, takes the bar
// end again (not at all, once or twice) while the delete waits for Dovan
// (each is held back behind it and never begins in Dovan), and deletes
// again. Dovan is owed one
// delete, for the end at x 300, and takes exactly that one when it runs
// again; the next bar end (x 700) is a point of its own. The record of what
// was sent holds the ends the user kept, each whole: the confirmed ones and
// the next one.
TEST_P(CalibrateCameraStalledRetakeTest, DovanTakesTheDeletesOwedAndTheRecordKeepsTheEndsKept)
{
    const StalledRetakeCase& row = GetParam();
    worker->GetSettings().SetDiagnosticMode(true);
    state->SetDovanBackupFile(folder / "DovanDataBackup.m");
    ASSERT_NO_FATAL_FAILURE(ConnectAerotip());
    OpenSteppedCompanion(std::string("StalledRetake") + row.name);
    std::vector<double> kept;
    if (row.confirmedFirst) {
        Cycles(30, 30, 100.0);
        Cycles(30, 30, 200.0);
        state->OnFeedbackMessage(2, "1");
        kept = Joined(PointOf(100.0), PointOf(200.0));
    }
    stepped->PauseAfter(row.takenOfEnd);
    Cycles(30, 30, 300.0);
    state->OnFeedbackMessage(2, "11");
    for (int retake = 0; retake < row.retakes; ++retake) Cycles(30, 30, 400.0 + 100.0 * retake);
    state->OnFeedbackMessage(2, "11");
    EXPECT_EQ(state->GetPendingPositions(), 0);
    stepped->Resume();
    ASSERT_EQ(state->CompanionStep(), 0);
    Cycles(30, 30, 700.0);
    ASSERT_EQ(state->CompanionStep(), 0);
    EXPECT_EQ(state->GetPendingPositions(), 1);

    EXPECT_EQ(TakenCount(SharedMemoryCode::Delete), 1);
    // Stopped inside the end, Dovan took the sample written meanwhile late.
    const std::vector<double> end = PointOf(300.0);
    const std::vector<double> begun(end.begin(),
                                    end.begin() + static_cast<std::ptrdiff_t>(std::min(row.takenOfEnd + 1, end.size())));
    EXPECT_EQ(TakenSamples(), Joined(Joined(kept, begun), PointOf(700.0)));
    state->CloseCompanion();
    EXPECT_EQ(RecordedSamples(folder / "DovanDataBackup.m"), Joined(kept, PointOf(700.0)));
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, CalibrateCameraStalledRetakeTest,
    testing::Values(StalledRetakeCase{"RetakeOnce", false, 20, 1}, StalledRetakeCase{"RetakeTwice", false, 20, 2},
                    StalledRetakeCase{"RetakeAfterAConfirmedPosition", true, 20, 1},
                    StalledRetakeCase{"StallInsideABarEnd", true, 5, 0},
                    StalledRetakeCase{"StallInsideABarEndAndRetake", true, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Dovan as the test follows it through what it takes: twenty samples make
// a point; a position is two points and, once evaluated, waits for a
// confirm, which accepts it, dropping the samples that come meanwhile; a
// delete drops the point under way and removes the last point, but none of
// an accepted position.
struct DovanFollowed {
    std::vector<std::vector<double>> points;   // each point's samples, by first x
    std::vector<double> underWay;
    bool pending = false;
    std::vector<std::vector<double>> accepted;   // each position's forty samples

    void Sample(double x)
    {
        if (pending) return;
        underWay.push_back(x);
        if (underWay.size() < 20) return;
        points.push_back(std::exchange(underWay, {}));
        pending = points.size() % 2 == 0;
    }
    void Delete()
    {
        underWay.clear();
        if (points.empty() || (points.size() % 2 == 0 && !pending)) return;
        points.pop_back();
        pending = false;
    }
    void Confirm()
    {
        if (!pending) return;
        accepted.push_back(Joined(points[points.size() - 2], points.back()));
        pending = false;
    }
};

DovanFollowed DovanFollows(const std::vector<TakenBlock>& taken)
{
    DovanFollowed dovan;
    for (const TakenBlock& block : taken) {
        if (block.code == SharedMemoryCode::NewData) dovan.Sample(block.firstX);
        if (block.code == SharedMemoryCode::Delete) dovan.Delete();
        if (block.code == SharedMemoryCode::Confirm) dovan.Confirm();
    }
    return dovan;
}

// What Dovan took as the user's presses, in order: a bar end's samples as
// one word, "p" and the end's first x ("p100" for the samples at x 100 to
// 119), "d" and "c"; life ticks left out.
std::vector<std::string> DovanPresses(const std::vector<TakenBlock>& taken)
{
    return TakenPresses(taken, 100, [](const TakenBlock&) { return true; });
}

// The presses Dovan is to take, in the user's order: each bar end that
// reached it, a delete for each end since the last confirm or delete that
// reached it (an end none of whose samples went needs none), each confirm.
std::vector<std::string> ExpectedDovanPresses(const std::vector<std::string>& pressed,
                                              const std::vector<std::string>& took)
{
    std::vector<std::string> expected;
    int ends = 0;
    for (const std::string& press : pressed) {
        if (press[0] == 'p') {
            if (std::find(took.begin(), took.end(), press) == took.end()) continue;
            expected.push_back(press);
            ++ends;
            continue;
        }
        for (int end = 0; end < (press == "d" ? ends : 1); ++end) expected.push_back(press);
        ends = 0;
    }
    return expected;
}

// What the user meant by the presses: the bar ends kept (a delete takes
// back those since the last confirm or delete), each as its twenty samples,
// and Dovan as it follows them.
struct UserMeant {
    std::vector<double> keptSamples;
    DovanFollowed dovan;
};

UserMeant UserMeans(const std::vector<std::string>& pressed)
{
    UserMeant meant;
    std::vector<std::vector<double>> kept;
    int ends = 0;
    for (const std::string& press : pressed) {
        if (press[0] == 'p') {
            kept.push_back(PointOf(std::stod(press.substr(1))));
            for (const double x : kept.back()) meant.dovan.Sample(x);
            ++ends;
        } else if (press == "d") {
            for (; ends > 0; --ends) {
                kept.pop_back();
                meant.dovan.Delete();
            }
        } else {
            meant.dovan.Confirm();
            ends = 0;
        }
    }
    for (const std::vector<double>& end : kept) meant.keptSamples = Joined(meant.keptSamples, end);
    return meant;
}

// The user presses while Dovan stalls, as a script (worker/testsupport/
// PressScript.h) on a Dovan of its own, in diagnostic mode: bar ends from
// x 100 on, a hundred apart.
struct CalibrateCameraPressTest : CalibrateCameraTest {
    CalibrateCameraPressTest()
    {
        worker->GetSettings().SetDiagnosticMode(true);
        ConnectAerotip();
    }
    // Plays the script; then Dovan runs and the worker steps on, and the
    // channel closes, writing its record. The presses the state took in:
    // a bar end only while fewer than two positions wait for the user.
    std::vector<std::string> Play(const std::string& script, const std::string& channel)
    {
        record = folder / (channel + ".m");
        state->SetDovanBackupFile(record);
        OpenSteppedCompanion(channel);
        PressScriptSteps steps;
        steps.firstPosition = 100.0;
        steps.spacing = 100.0;
        steps.gathers = [&] { return state->GetPendingPositions() < 2; };
        steps.holdPosition = [&](double first) { Cycles(30, 30, first); };
        steps.pressButton = [&](const char* button) { state->OnFeedbackMessage(2, button); };
        StallsOf(*stepped, steps);
        steps.tick = [&] {
            clock.Advance(2000ms);
            EXPECT_EQ(state->CompanionStep(), 0);
        };
        steps.step = [&] { EXPECT_EQ(state->CompanionStep(), 0); };
        const std::vector<std::string> pressed = PlayPressScript(script, steps);
        stepped->Resume();
        EXPECT_EQ(state->CompanionStep(), 0);
        EXPECT_EQ(state->CompanionStep(), 0);
        EXPECT_TRUE(state->IsCompanionOpen());
        state->CloseCompanion();
        return pressed;
    }
    // Dovan took the user's presses in the user's order, one each, and
    // accepted the positions the user confirmed; the record holds exactly
    // the bar ends the user kept.
    void ExpectDovanFollowsTheUser(const std::vector<std::string>& pressed)
    {
        const std::vector<std::string> took = DovanPresses(stepped->Taken());
        EXPECT_EQ(took, ExpectedDovanPresses(pressed, took));
        const UserMeant meant = UserMeans(pressed);
        EXPECT_EQ(DovanFollows(stepped->Taken()).accepted, meant.dovan.accepted);
        EXPECT_EQ(RecordedSamples(record), meant.keptSamples);
        EXPECT_TRUE(TakeResultCodes().empty());
    }
    std::string record;
};

struct StalledDovanPressCase {
    const char* name;
    const char* script;
    std::vector<std::string> took;   // by Dovan, as DovanPresses words
    std::vector<double> accepted;    // the first x of the bar ends of the positions Dovan accepts
    std::vector<double> recorded;    // the first x of the bar ends the record holds
    friend void PrintTo(const StalledDovanPressCase& row, std::ostream* out) { *out << row.name; }
};

class CalibrateCameraStalledPressTest : public CalibrateCameraPressTest,
                                        public testing::WithParamInterface<StalledDovanPressCase> {};

// Dovan stalls (a stopped process, a debugger) while the user presses: it
// takes every press in the order pressed, a confirm behind the deletes and
// bar ends pressed before it, never two confirms as one; it accepts the
// positions the user confirmed and the record holds exactly the ends kept.
TEST_P(CalibrateCameraStalledPressTest, DovanTakesThePressesInTheUsersOrder)
{
    const StalledDovanPressCase& row = GetParam();
    const std::vector<std::string> pressed = Play(row.script, std::string("Stalled") + row.name);
    EXPECT_EQ(DovanPresses(stepped->Taken()), row.took);
    std::vector<std::vector<double>> accepted;
    for (size_t end = 0; end < row.accepted.size(); end += 2) {
        accepted.push_back(Joined(PointOf(row.accepted[end]), PointOf(row.accepted[end + 1])));
    }
    EXPECT_EQ(DovanFollows(stepped->Taken()).accepted, accepted);
    std::vector<double> recorded;
    for (const double first : row.recorded) recorded = Joined(recorded, PointOf(first));
    EXPECT_EQ(RecordedSamples(record), recorded);
    ExpectDovanFollowsTheUser(pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CalibrateCameraStalledPressTest,
    testing::Values(
        // The bar's two ends taken again while Dovan has the deletes of the
        // first two to take.
        StalledDovanPressCase{"AConfirmOfRetakenEndsBehindADelete",
                         "pp[dppc]",
                         {"p100", "p200", "d", "d", "p300", "p400", "c"},
                         {300, 400},
                         {300, 400}},
        // Dovan stalls five samples into the bar's second end.
        StalledDovanPressCase{"AConfirmInsideAStalledBarEnd", "p[5pc]", {"p100", "p200", "c"}, {100, 200}, {100, 200}},
        StalledDovanPressCase{"TwoConfirms",
                         "pp[cppc]",
                         {"p100", "p200", "c", "p300", "p400", "c"},
                         {100, 200, 300, 400},
                         {100, 200, 300, 400}},
        StalledDovanPressCase{"DeleteDeleteConfirm", "pp[ddc]", {"p100", "p200", "d", "d", "c"}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule, not the cases: every sequence of up to four presses, with
// Dovan stalled from before one press to after the same or a later one.
TEST_F(CalibrateCameraPressTest, EveryStalledPressReachesDovanInTheUsersOrder)
{
    const std::vector<std::string> scripts = EveryStalledPressScript(4);
    for (size_t run = 0; run < scripts.size() && !HasFailure(); ++run) {
        SCOPED_TRACE(scripts[run]);
        ExpectDovanFollowsTheUser(Play(scripts[run], "Every" + std::to_string(run)));
    }
}

// A check that ends while Dovan still has a delete to take owes the next
// Dovan nothing.
TEST_F(CalibrateCameraTest, ANewCheckOwesNoDeleteOfTheLastOne)
{
    ASSERT_NO_FATAL_FAILURE(DeleteWhileDovanStops("OwedFirstCheck", 25));
    state->CloseCompanion();
    OpenSteppedCompanion("OwedSecondCheck");
    ASSERT_EQ(state->CompanionStep(), 0);
    ASSERT_EQ(stepped->Taken().size(), 1u);
    EXPECT_EQ(stepped->Taken()[0].code, SharedMemoryCode::LifeTick);
}

}  // namespace
