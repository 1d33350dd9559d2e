// The probe calibration with Ostrel, driven without a controller service:
// the test plays Ostrel on a shared-memory channel of its own (a thread
// that creates the channel and takes what the state sends), hands the
// state the cycles a set-up would deliver and moves the worker's clock.

#include "worker/VornWorkerStateCalibrateAerotip.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/ZOstrelCommunication.h"
#include "worker/SetupXmlRequest.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/PlayedCompanion.h"
#include "worker/testsupport/PressScript.h"

namespace {

using namespace std::chrono_literals;

using PlayedOstrel = PlayedCompanion<ZOstrelCommunication>;
using SteppedOstrel = SteppedCompanion<ZOstrelCommunication>;

std::string ChannelName(const char* test)
{
    return CompanionChannelName(std::string("Aerotip") + test);
}

struct CalibrateAerotipTest : testing::Test, CalibrationWorker {
    CalibrateAerotipTest()
    {
        std::ofstream(folder / "Ostrel") << "#!/bin/sh\n";
        state = std::make_unique<VornWorkerStateCalibrateAerotip>(worker.get());
        // Never the system's channel: a Vorn run beside the tests (the user's
        // walk among them) talks on it.
        state->SetCompanionChannelName(ChannelName(testing::UnitTest::GetInstance()->current_test_info()->name()));
        ConnectAerotip("A-1", 3);
    }
    ~CalibrateAerotipTest() override
    {
        ostrel.reset();
        state.reset();
        stepped.reset();
    }

    void ConnectAerotip(const std::string& serial, int tip)
    {
        ProbeRecord probe;
        probe.serialNumber = serial;
        probe.tipNumber = tip;
        probe.probeClass = PROBECLASS_AEROTIP;
        HardwareChange changes = 0;
        VornWorkerHardwareConfiguration& hardware = worker->GetHardwareConfiguration();
        hardware.SetConnectedAerotipProbes({probe}, changes, appSettings);
        ASSERT_TRUE(hardware.SetActiveProbe(serial, changes, appSettings));
    }
    // Ostrel started on the test's channel and the channel opened.
    void OpenCompanion(const char* test)
    {
        state->SetCompanionChannelName(ChannelName(test));
        ostrel = std::make_unique<PlayedOstrel>(ChannelName(test));
        ASSERT_TRUE(ostrel->Start());
        OpenChannel();
    }
    // The same with an Ostrel that runs only while the channel waits for
    // it, and can pause.
    void OpenSteppedCompanion(const char* test)
    {
        state->SetCompanionChannelName(ChannelName(test));
        stepped = std::make_unique<SteppedOstrel>(ChannelName(test));
        ASSERT_TRUE(stepped->Start());
        state->SetCompanionClock(stepped->ChannelClock());
        OpenChannel();
    }
    // The windows serve the launch (they take its request), and the state
    // opens the channel.
    void OpenChannel()
    {
        state->BeginLaunch();
        ASSERT_EQ(state->LaunchStep(), 0);
        ASSERT_FALSE(ServeLaunch().empty());
        ASSERT_EQ(state->LaunchStep(), 0);
        ASSERT_TRUE(state->IsCompanionActive());
    }
    // One cycle of nine LEDs; LED 0 at x = first.
    void Cycle(uint32_t group, double first, int status, size_t leds = 9)
    {
        std::vector<ZValue3D> points(leds);
        std::vector<ZValue*> values;
        for (size_t i = 0; i < leds; ++i) {
            points[i].SetValue(Vector(i == 0 ? first : static_cast<double>(i), 0, 0, 1));
            points[i].SetStatus(status);
            values.push_back(&points[i]);
        }
        state->OnCycle(group, values);
    }
    // Camera 101 available, selected and active: live frames have a block.
    void ShowCamera101()
    {
        SelectCamera("101", "front");
        HardwareChange changes = 0;
        worker->GetHardwareConfiguration().SetConnectedCameras({{"101", "Left"}}, changes);
        ASSERT_TRUE(worker->GetHardwareConfiguration().SetActiveCameraSerialNumber("101", changes));
    }
    // A stepped Ostrel with camera 101 shown took the live frame at x 1.
    void BeginWithALiveFrame(const char* test)
    {
        ShowCamera101();
        OpenSteppedCompanion(test);
        clock.Advance(200ms);
        Cycle(static_cast<uint32_t>(-1), 1, 0);
    }
    // Ostrel pauses: the live frame at x 2 finds it gone.
    void PauseAtALiveFrame()
    {
        stepped->Pause();
        clock.Advance(200ms);
        Cycle(static_cast<uint32_t>(-1), 2, 0);
    }
    std::vector<TakenBlock> TakenBy(size_t count) { return ostrel->TakenBy(count); }
    std::unique_ptr<VornWorkerStateCalibrateAerotip> state;
    std::unique_ptr<PlayedOstrel> ostrel;
    std::unique_ptr<SteppedOstrel> stepped;   // declared after the state: outlives its channel
};

// Ostrel is asked for through the windows, with the tip and the probe file.
TEST_F(CalibrateAerotipTest, AsksTheWindowsToStartOstrelWithTipAndProbeFile)
{
    state->BeginLaunch();
    ASSERT_EQ(state->LaunchStep(), 0);
    std::string program;
    std::string arguments;
    document.TakeLaunchRequest(program, arguments);
    EXPECT_EQ(program, folder / "Ostrel");
    EXPECT_EQ(arguments, " -t 3 -i " + (folder / "A-1.probe"));
    EXPECT_FALSE(state->IsCompanionActive());
    EXPECT_EQ(state->LaunchStep(), 0);   // not there yet: tried again later
    EXPECT_FALSE(state->IsCompanionActive());
}

TEST_F(CalibrateAerotipTest, RefusesToStartWithoutAnActiveProbe)
{
    HardwareChange changes = 0;
    worker->GetHardwareConfiguration().SetConnectedAerotipProbes({}, changes, appSettings);
    state->BeginLaunch();
    EXPECT_EQ(state->LaunchStep(), VORNWORKERSTATECALIBRATEAEROTIP_GO_NOACTIVEPROBE);
    std::string program;
    std::string arguments;
    document.TakeLaunchRequest(program, arguments);
    EXPECT_TRUE(program.empty());
}

// Ostrel that never opens the channel: after ten seconds the calibration
// ends with its error on the command side, and the worker goes to IDLE.
TEST_F(CalibrateAerotipTest, AnOstrelThatNeverComesEndsTheCalibration)
{
    state->SetCompanionChannelName(ChannelName("NeverComes"));
    state->BeginLaunch();
    ASSERT_EQ(state->LaunchStep(), 0);
    clock.Advance(10000ms);
    ASSERT_EQ(state->LaunchStep(), 0);
    EXPECT_TRUE(TakeResultCodes().empty());
    clock.Advance(1ms);
    ASSERT_EQ(state->LaunchStep(), 0);
    EXPECT_EQ(TakeResultCodes(), std::vector<int>{VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELINIT});
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
}

struct BurstCase {
    const char* name;
    int valid;     // of fifteen cycles
    size_t sent;
};

class CalibrateAerotipBurstTest : public CalibrateAerotipTest, public testing::WithParamInterface<BurstCase> {};

// Fifteen cycles per position: with ten or more valid frames the ten oldest
// go to Ostrel as calibration frames; fewer send nothing. Ostrel takes each
// code inside the channel's wait for it, so a machine that holds a thread up
// never makes a frame look like a pause.
TEST_P(CalibrateAerotipBurstTest, SendsTenFramesPerPosition)
{
    OpenSteppedCompanion(GetParam().name);
    for (int k = 0; k < 15; ++k) Cycle(2, 100.0 + k, k < GetParam().valid ? 40 : 41);
    stepped->Resume();
    const std::vector<TakenBlock>& taken = stepped->Taken();
    ASSERT_EQ(taken.size(), GetParam().sent);
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].code, SharedMemoryCode::NewData);
        EXPECT_EQ(taken[i].mark, 1.0);
        EXPECT_EQ(taken[i].firstX, 100.0 + static_cast<double>(i));   // oldest first
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, CalibrateAerotipBurstTest,
                         testing::Values(BurstCase{"TenOfFifteen", 10, 10}, BurstCase{"TwentyOfFifteen", 15, 10},
                                         BurstCase{"NineOfFifteen", 9, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames of a calibration that ended before its position was decided never
// reach the next Ostrel.
TEST_F(CalibrateAerotipTest, ANewCalibrationStartsWithoutTheFramesOfTheLastOne)
{
    OpenCompanion("FirstRun");
    for (int k = 0; k < 14; ++k) Cycle(2, 1.0, 0);
    state->CloseCompanion();
    ostrel.reset();
    OpenCompanion("SecondRun");
    for (int k = 0; k < 15; ++k) Cycle(2, 2.0, k < 5 ? 0 : 41);
    EXPECT_TRUE(ostrel->Taken().empty());
}

// What Ostrel took, one word each: "live X" or "position X" for new data
// (X the first LED's x), "tick", "delete", or the code.
std::vector<std::string> Described(const std::vector<TakenBlock>& taken)
{
    std::vector<std::string> words;
    for (const TakenBlock& block : taken) {
        if (block.code == SharedMemoryCode::NewData) {
            words.push_back((block.mark == 1.0 ? "position " : "live ") + std::to_string(std::lround(block.firstX)));
        } else if (block.code == SharedMemoryCode::LifeTick) {
            words.push_back("tick");
        } else if (block.code == SharedMemoryCode::Delete) {
            words.push_back("delete");
        } else {
            words.push_back(std::to_string(block.code));
        }
    }
    return words;
}

// Where Ostrel's pause (a stopped process, a debugger, swapping) began: the
// frame it did not acknowledge within the channel's half second.
struct PauseCase {
    const char* name;
    bool inPosition;   // in a position's ten frames, after four; else at a live frame
    bool deleteAfter;  // the user deletes the position under way once Ostrel runs again
    std::vector<std::string> taken;
    friend void PrintTo(const PauseCase& pause, std::ostream* out) { *out << pause.name; }
};

class CalibrateAerotipPauseTest : public CalibrateAerotipTest, public testing::WithParamInterface<PauseCase> {};

// Ostrel pauses and runs again before the next life tick: it takes the
// frame it missed, nothing more goes until it answers the tick, then the
// rest of a position cut short (so that its ten samples stay one position;
// none when the user deleted that position), the positions the user took
// meanwhile, each of the fifteen cycles that form it whatever the pause,
// and new frames go again. The calibration never ended.
TEST_P(CalibrateAerotipPauseTest, FramesGoOnOnceAPausedOstrelAnswersAgain)
{
    constexpr auto kLive = static_cast<uint32_t>(-1);
    BeginWithALiveFrame(GetParam().name);
    if (GetParam().inPosition) {
        stepped->PauseAfter(4);
        for (int k = 0; k < 15; ++k) Cycle(2, 50 + k, 0);
    } else {
        for (int k = 0; k < 7; ++k) Cycle(2, 50 + k, 0);
        PauseAtALiveFrame();
    }
    stepped->Resume();
    if (GetParam().deleteAfter) state->OnFeedbackMessage(2, "11");
    clock.Advance(200ms);
    Cycle(kLive, 3, 0);
    for (int k = 0; k < 15; ++k) Cycle(2, 70 + k, 0);
    clock.Advance(2000ms);
    state->CompanionStep();
    clock.Advance(200ms);
    Cycle(kLive, 4, 0);
    for (int k = 0; k < 15; ++k) Cycle(2, 100 + k, 0);

    EXPECT_EQ(Described(stepped->Taken()), GetParam().taken);
    EXPECT_TRUE(state->IsCompanionActive());
    EXPECT_TRUE(TakeResultCodes().empty());
    EXPECT_TRUE(worker->TakePendingStateChanges().empty());
}

// Described words from a short text: the words apart by "; ", and
// "position 50-53" for the frames at x 50 to 53.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    const std::string position = "position ";
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find("; ", at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 2;
        const size_t dash = word.find('-');
        if (word.rfind(position, 0) != 0 || dash == std::string::npos) {
            words.push_back(word);
            continue;
        }
        const int last = std::stoi(word.substr(dash + 1));
        for (int x = std::stoi(word.substr(position.size())); x <= last; ++x) {
            words.push_back(position + std::to_string(x));
        }
    }
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, CalibrateAerotipPauseTest,
    testing::Values(
        // The pause falls seven cycles into a window: the position is formed
        // of those seven and the next three, taken over the pause.
        PauseCase{"AtALiveFrame", false, false,
                  Words("live 1; live 2; tick; position 50-56; position 70-72; live 4; position 78-84; "
                        "position 100-102")},
        PauseCase{"InAPosition", true, false,
                  Words("live 1; position 50-54; tick; position 55-59; position 70-79; live 4; position 100-109")},
        PauseCase{"InAPositionTheUserDeletes", true, true,
                  Words("live 1; position 50-54; delete; tick; position 70-79; live 4; position 100-109")}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    int cyclesBeforeTheTick;   // of the eight after the pause began
    friend void PrintTo(const SplitCase& split, std::ostream* out) { *out << split.name; }
};

class CalibrateAerotipSplitTest : public CalibrateAerotipTest, public testing::WithParamInterface<SplitCase> {};

// Ostrel pauses seven cycles into a position (a live frame finds it gone)
// and answers a life tick before or after the position's last cycle: the
// position Ostrel takes is the ten frames of its own fifteen cycles.
TEST_P(CalibrateAerotipSplitTest, APositionAPauseSplitsKeepsItsOwnFrames)
{
    BeginWithALiveFrame(GetParam().name);
    for (int k = 0; k < 7; ++k) Cycle(2, 50 + k, 0);
    PauseAtALiveFrame();
    int k = 7;
    for (; k < 7 + GetParam().cyclesBeforeTheTick; ++k) Cycle(2, 50 + k, 0);
    stepped->Resume();
    clock.Advance(2000ms);
    state->CompanionStep();
    for (; k < 15; ++k) Cycle(2, 50 + k, 0);

    EXPECT_EQ(Described(stepped->Taken()), Words("live 1; live 2; tick; position 50-59"));
    EXPECT_TRUE(state->IsCompanionActive());
    EXPECT_TRUE(TakeResultCodes().empty());
}

INSTANTIATE_TEST_SUITE_P(Pauses, CalibrateAerotipSplitTest,
                         testing::Values(SplitCase{"TickAfterThePosition", 8}, SplitCase{"TickInsideThePosition", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The positions Ostrel holds, each as its frames' first x, in the end and
// at each confirm it took.
struct OstrelHolding {
    std::vector<std::vector<double>> positions;
    std::vector<std::vector<std::vector<double>>> atConfirms;
};

// What Ostrel holds after what it took: a calibration frame joins the
// position under way, or begins one when the last holds ten; a delete
// removes the last position, whole or not.
OstrelHolding OstrelHolds(const std::vector<TakenBlock>& taken)
{
    OstrelHolding held;
    std::vector<std::vector<double>>& positions = held.positions;
    for (const TakenBlock& block : taken) {
        if (block.code == SharedMemoryCode::Delete && !positions.empty()) positions.pop_back();
        if (block.code == SharedMemoryCode::Confirm) held.atConfirms.push_back(positions);
        if (block.code != SharedMemoryCode::NewData || block.mark != 1.0) continue;
        if (positions.empty() || positions.back().size() == 10) positions.emplace_back();
        positions.back().push_back(block.firstX);
    }
    return held;
}

std::vector<std::vector<double>> OstrelPositions(const std::vector<TakenBlock>& taken)
{
    return OstrelHolds(taken).positions;
}

// What the user does: 'd' presses a delete button, 'p' takes a position
// (fifteen valid cycles; its frames' first x count up from the next of 40,
// 50, 60, ...).
struct StalledDeleteCase {
    const char* name;
    const char* whileStalled;    // after Ostrel took the positions at 10, 20 and 30
    const char* beforeNextStep;  // once Ostrel runs again, before the worker's next step
    int deletesTaken;
    std::vector<double> kept;    // the positions Ostrel holds in the end, by first x
    friend void PrintTo(const StalledDeleteCase& stalled, std::ostream* out) { *out << stalled.name; }
};

class CalibrateAerotipStalledDeleteTest : public CalibrateAerotipTest,
                                          public testing::WithParamInterface<StalledDeleteCase> {
protected:
    void TakePosition(double first)
    {
        for (int k = 0; k < 15; ++k) Cycle(2, first + k, 0);
    }
    void Act(const char* actions)
    {
        for (const char* action = actions; *action != '\0'; ++action) {
            if (*action == 'd') {
                state->OnFeedbackMessage(2, "11");
            } else {
                TakePosition(next);
                next += 10.0;
            }
        }
    }
    std::ptrdiff_t DeletesTaken() const
    {
        const std::vector<TakenBlock>& taken = stepped->Taken();
        return std::count_if(taken.begin(), taken.end(),
                             [](const TakenBlock& block) { return block.code == SharedMemoryCode::Delete; });
    }
    double next = 40.0;
};

// Ostrel holds three positions and stops (a stopped process, a debugger)
// while the user deletes, and perhaps takes a position; it runs again, the
// worker steps on, a life tick passes and the user takes the position at
// 90. Ostrel takes each delete of a position it began, one at a time,
// before any later frame of a position: it ends with the positions the
// user kept, and the one at 90 last.
TEST_P(CalibrateAerotipStalledDeleteTest, OstrelKeepsThePositionsTheUserKept)
{
    OpenSteppedCompanion(GetParam().name);
    for (const double first : {10.0, 20.0, 30.0}) TakePosition(first);
    ASSERT_EQ(OstrelPositions(stepped->Taken()).size(), 3u);
    stepped->Pause();
    Act(GetParam().whileStalled);
    stepped->Resume();
    Act(GetParam().beforeNextStep);
    state->CompanionStep();
    EXPECT_EQ(DeletesTaken(), GetParam().deletesTaken);   // all of them, at the first step
    clock.Advance(2000ms);
    state->CompanionStep();
    TakePosition(90.0);

    std::vector<std::vector<double>> kept;
    for (const double first : GetParam().kept) {
        kept.emplace_back();
        for (int k = 0; k < 10; ++k) kept.back().push_back(first + k);
    }
    EXPECT_EQ(OstrelPositions(stepped->Taken()), kept) << testing::PrintToString(Described(stepped->Taken()));
    EXPECT_EQ(DeletesTaken(), GetParam().deletesTaken);
    EXPECT_TRUE(state->IsCompanionActive());
    EXPECT_TRUE(TakeResultCodes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CalibrateAerotipStalledDeleteTest,
    testing::Values(StalledDeleteCase{"OneDelete", "d", "", 1, {10, 20, 90}},
                    StalledDeleteCase{"TwoDeletes", "dd", "", 2, {10, 90}},
                    StalledDeleteCase{"ThreeDeletes", "ddd", "", 3, {90}},
                    // The position waits whole behind the delete Ostrel has
                    // yet to take, and goes once the deletes went.
                    StalledDeleteCase{"TwoDeletesAndAPosition", "ddp", "", 2, {10, 40, 90}},
                    // That position never reached Ostrel: its delete owes
                    // Ostrel nothing.
                    StalledDeleteCase{"ADeleteOfAPositionThatWaitsWhole", "dpd", "", 1, {10, 20, 90}},
                    StalledDeleteCase{"ThreeDeletesAndAPositionBeforeTheNextStep", "ddd", "p", 3, {40, 90}}),
    [](const auto& info) { return std::string(info.param.name); });

// What Ostrel took as the user's presses, in order: a position's frames as
// one word, "p" and the position's first x ("p10" for the frames at x 10
// to 19), "d" and "c"; life ticks and live frames left out.
std::vector<std::string> OstrelPresses(const std::vector<TakenBlock>& taken)
{
    return TakenPresses(taken, 10, [](const TakenBlock& block) { return block.mark == 1.0; });
}

// The presses Ostrel is to take, in the user's order: all the user made,
// but a position none of whose frames reached Ostrel when the user deleted
// it goes with that delete.
std::vector<std::string> ExpectedOstrelPresses(const std::vector<std::string>& pressed,
                                               const std::vector<std::string>& took)
{
    std::vector<std::string> expected;
    for (size_t i = 0; i < pressed.size(); ++i) {
        if (pressed[i][0] == 'p' && i + 1 < pressed.size() && pressed[i + 1] == "d" &&
            std::find(took.begin(), took.end(), pressed[i]) == took.end()) {
            ++i;
            continue;
        }
        expected.push_back(pressed[i]);
    }
    return expected;
}

// What the user keeps, by the user's presses: a position ("p10": its ten
// frames at x 10 to 19) joins the positions, a delete takes back the last
// one.
OstrelHolding UserKeeps(const std::vector<std::string>& pressed)
{
    OstrelHolding kept;
    for (const std::string& press : pressed) {
        if (press == "d" && !kept.positions.empty()) kept.positions.pop_back();
        if (press == "c") kept.atConfirms.push_back(kept.positions);
        if (press[0] != 'p') continue;
        kept.positions.emplace_back();
        for (int k = 0; k < 10; ++k) kept.positions.back().push_back(std::stod(press.substr(1)) + k);
    }
    return kept;
}

// The user presses while Ostrel stalls, as a script (worker/testsupport/
// PressScript.h) on an Ostrel of its own: positions from x 10 on, ten apart.
struct CalibrateAerotipPressTest : CalibrateAerotipTest {
    // Plays the script; then Ostrel runs, a life tick passes and the worker
    // steps on. The presses the state took in: every one, a position also
    // while the state holds frames for a life tick.
    std::vector<std::string> Play(const std::string& script, const std::string& channel)
    {
        OpenSteppedCompanion(channel.c_str());
        PressScriptSteps steps;
        steps.firstPosition = 10.0;
        steps.spacing = 10.0;
        steps.gathers = [] { return true; };
        steps.holdPosition = [&](double first) {
            for (int k = 0; k < 15; ++k) Cycle(2, first + k, 0);
        };
        steps.pressButton = [&](const char* button) { state->OnFeedbackMessage(2, button); };
        StallsOf(*stepped, steps);
        steps.tick = [&] {
            clock.Advance(2000ms);
            state->CompanionStep();
        };
        steps.step = [&] { state->CompanionStep(); };
        const std::vector<std::string> pressed = PlayPressScript(script, steps);
        stepped->Resume();
        clock.Advance(2000ms);
        state->CompanionStep();
        state->CompanionStep();
        return pressed;
    }
    // Ostrel took the user's presses in the user's order, one each, and
    // held at each confirm the positions the user kept; the calibration
    // goes on.
    void ExpectOstrelFollowsTheUser(const std::vector<std::string>& pressed)
    {
        const std::vector<TakenBlock>& taken = stepped->Taken();
        const std::vector<std::string> took = OstrelPresses(taken);
        EXPECT_EQ(took, ExpectedOstrelPresses(pressed, took)) << testing::PrintToString(Described(taken));
        const OstrelHolding held = OstrelHolds(taken);
        const OstrelHolding kept = UserKeeps(pressed);
        EXPECT_EQ(held.atConfirms, kept.atConfirms);
        EXPECT_EQ(held.positions, kept.positions);
        EXPECT_TRUE(state->IsCompanionActive());
        EXPECT_TRUE(TakeResultCodes().empty());
    }
};

struct StalledOstrelPressCase {
    const char* name;
    const char* script;
    std::vector<std::string> took;               // by Ostrel, as OstrelPresses words
    std::vector<std::vector<int>> atConfirms;    // the first x of the positions held at each confirm
    friend void PrintTo(const StalledOstrelPressCase& row, std::ostream* out) { *out << row.name; }
};

class CalibrateAerotipStalledPressTest : public CalibrateAerotipPressTest,
                                         public testing::WithParamInterface<StalledOstrelPressCase> {};

// Ostrel stalls (a stopped process, a debugger) while the user presses:
// it takes every press in the order pressed, a confirm behind the deletes
// and positions pressed before it, never two confirms as one, and holds at
// each confirm the positions the user kept.
TEST_P(CalibrateAerotipStalledPressTest, OstrelTakesThePressesInTheUsersOrder)
{
    const StalledOstrelPressCase& row = GetParam();
    const std::vector<std::string> pressed = Play(row.script, std::string("Stalled") + row.name);
    EXPECT_EQ(OstrelPresses(stepped->Taken()), row.took) << testing::PrintToString(Described(stepped->Taken()));
    std::vector<std::vector<std::vector<double>>> atConfirms;
    for (const std::vector<int>& firsts : row.atConfirms) {
        atConfirms.emplace_back();
        for (const int first : firsts) {
            atConfirms.back().emplace_back();
            for (int k = 0; k < 10; ++k) atConfirms.back().back().push_back(first + k);
        }
    }
    EXPECT_EQ(OstrelHolds(stepped->Taken()).atConfirms, atConfirms);
    ExpectOstrelFollowsTheUser(pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CalibrateAerotipStalledPressTest,
    testing::Values(
        StalledOstrelPressCase{"DeleteDeleteConfirm", "ppp[ddc]", {"p10", "p20", "p30", "d", "d", "c"}, {{10}}},
        StalledOstrelPressCase{"ThreeDeletesAndAConfirm", "ppp[dddc]", {"p10", "p20", "p30", "d", "d", "d", "c"}, {{}}},
        // Ostrel paused in a position, ran again and answered a life tick.
        StalledOstrelPressCase{"DeleteDeleteConfirmAfterAResume", "pp[p]t[ddc]", {"p10", "p20", "p30", "d", "d", "c"}, {{10}}},
        StalledOstrelPressCase{
            "TwoDeletesAPositionAndAConfirm", "ppp[ddpc]", {"p10", "p20", "p30", "d", "d", "p40", "c"}, {{10, 40}}},
        // Ostrel stalls four frames into the position at x 30.
        StalledOstrelPressCase{"AConfirmInsideAHeldPosition", "pp[4pc]", {"p10", "p20", "p30", "c"}, {{10, 20, 30}}},
        StalledOstrelPressCase{"TwoConfirms", "pp[cc]", {"p10", "p20", "c", "c"}, {{10, 20}, {10, 20}}},
        // The first frame of the position at x 30 finds Ostrel stalled; the
        // user deletes that position, takes the one at 40 and confirms, all
        // while the frames are held.
        StalledOstrelPressCase{
            "APositionTakenWhileFramesAreHeld", "pp[pdpc]", {"p10", "p20", "p30", "d", "p40", "c"}, {{10, 20, 40}}},
        // The frames are held behind a confirm Ostrel has yet to take: the
        // position at 30 never began in Ostrel and goes with its delete.
        StalledOstrelPressCase{"APositionTakenBehindAHeldConfirm", "pp[cpdpc]", {"p10", "p20", "c", "p40", "c"},
                               {{10, 20}, {10, 20, 40}}},
        // A delete takes back the last of the positions held, no other.
        StalledOstrelPressCase{
            "TheLastOfThePositionsHeldDeleted", "p[pppdc]", {"p10", "p20", "p30", "c"}, {{10, 20, 30}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule, not the cases: every sequence of up to four presses, with
// Ostrel stalled from before one press to after the same or a later one.
TEST_F(CalibrateAerotipPressTest, EveryStalledPressReachesOstrelInTheUsersOrder)
{
    const std::vector<std::string> scripts = EveryStalledPressScript(4);
    for (size_t run = 0; run < scripts.size() && !HasFailure(); ++run) {
        SCOPED_TRACE(scripts[run]);
        ExpectOstrelFollowsTheUser(Play(scripts[run], "Every" + std::to_string(run)));
        state->CloseCompanion();
    }
}

// Ostrel's frames are held longer than the positions of five minutes: the
// positions beyond go nowhere, told once in the log (the tree keeps the
// error) until a position is taken again, here after the user's delete,
// and those before reach Ostrel in order once it answers again.
TEST_F(CalibrateAerotipTest, PositionsHeldBeyondTheCapAreDropped)
{
    OpenSteppedCompanion("HeldCap");
    stepped->Pause();
    const auto hold = [&](int position) {
        for (int k = 0; k < 15; ++k) Cycle(2, 20.0 * position + k, 0);
    };
    // The first position's first frame runs out and goes; the rest of it
    // and the whole positions after it are held.
    const int kept = static_cast<int>(VornWorkerStateCalibrateAerotip::kMaxHeldPositions) + 1;
    hold(0);
    GetThreadErrorHandler()->SetRootError(1, "mark");
    for (int position = 1; position < kept; ++position) hold(position);
    EXPECT_EQ(RootCode(), 1);
    hold(kept);
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND);
    GetThreadErrorHandler()->SetRootError(1, "mark");
    hold(kept + 1);
    EXPECT_EQ(RootCode(), 1);
    state->OnFeedbackMessage(2, "11");   // takes back the last position held
    hold(kept + 2);                      // held in its place
    EXPECT_EQ(RootCode(), 1);
    hold(kept + 3);
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND);
    stepped->Resume();
    clock.Advance(2000ms);
    state->CompanionStep();

    std::vector<std::vector<double>> positions;
    for (int position = 0; position < kept; ++position) {
        positions.emplace_back();
        const int taken = position + 1 == kept ? kept + 2 : position;
        for (int k = 0; k < 10; ++k) positions.back().push_back(20.0 * taken + k);
    }
    EXPECT_EQ(OstrelPositions(stepped->Taken()), positions);
    EXPECT_TRUE(state->IsCompanionActive());
}

// A calibration that ends while Ostrel still has deletes to take owes the
// next Ostrel nothing.
TEST_F(CalibrateAerotipTest, ANewCalibrationOwesNoDeleteOfTheLastOne)
{
    OpenSteppedCompanion("OwedFirstRun");
    for (int k = 0; k < 15; ++k) Cycle(2, 10.0 + k, 0);
    stepped->Pause();
    state->OnFeedbackMessage(2, "11");
    state->OnFeedbackMessage(2, "11");
    state->CloseCompanion();
    OpenSteppedCompanion("OwedSecondRun");
    state->CompanionStep();
    EXPECT_TRUE(stepped->Taken().empty()) << testing::PrintToString(Described(stepped->Taken()));
}

// Ostrel stops acknowledging (it died, hangs, or is paused when the life
// tick is due): the tick finds it gone, the calibration ends with its error
// for the command side and IDLE follows. The abort waits in the channel, so
// that an Ostrel that was only paused ends as soon as it runs again instead
// of waiting for Vorn for good.
TEST_F(CalibrateAerotipTest, AnOstrelThatStopsAnsweringEndsTheCalibrationAndIsToldToEnd)
{
    OpenSteppedCompanion("StopsAnswering");
    clock.Advance(2000ms);
    state->CompanionStep();
    ASSERT_EQ(stepped->Taken().size(), 1u);
    EXPECT_EQ(stepped->Taken()[0].code, SharedMemoryCode::LifeTick);
    EXPECT_TRUE(TakeResultCodes().empty());
    stepped->Pause();
    clock.Advance(2000ms);
    state->CompanionStep();
    EXPECT_FALSE(state->IsCompanionActive());
    EXPECT_EQ(TakeResultCodes(), std::vector<int>{VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELCOMMUNICATION_RECEIVE});
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    state->CloseCompanion();   // the shutdown: the channel is closed already
    stepped->Resume();
    ASSERT_FALSE(stepped->Taken().empty());
    EXPECT_EQ(stepped->Taken().back().code, SharedMemoryCode::Abort);
}

// Ostrel says it is done: the channel closes, IDLE follows, no abort.
TEST_F(CalibrateAerotipTest, OstrelsCompleteEndsTheCalibration)
{
    OpenCompanion("Complete");
    ostrel->SayComplete();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (state->IsCompanionActive() && std::chrono::steady_clock::now() < deadline) state->CompanionStep();
    EXPECT_FALSE(state->IsCompanionActive());
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    state->CloseCompanion();
    for (const TakenBlock& block : ostrel->Taken()) EXPECT_NE(block.code, SharedMemoryCode::Abort);
    EXPECT_TRUE(TakeResultCodes().empty());
}

// Ostrel said complete and waits for the acknowledgement when the life tick
// is due: it cannot acknowledge the tick, yet it is not gone.
TEST_F(CalibrateAerotipTest, AnOstrelWaitingOnItsCompleteIsNotTakenForGone)
{
    OpenCompanion("CompleteCrossesTick");
    ostrel->SayCompleteAndStop();
    clock.Advance(2000ms);
    state->CompanionStep();
    EXPECT_FALSE(state->IsCompanionActive());
    EXPECT_TRUE(TakeResultCodes().empty());
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
}

// The live frame is the active camera's block of the cycle; without an
// available camera (or with the active one not among them) there is no
// block to show, and the frame is dropped.
TEST_F(CalibrateAerotipTest, LiveFramesWithoutTheActiveCamerasBlockAreDropped)
{
    OpenCompanion("Live");
    clock.Advance(200ms);
    Cycle(static_cast<uint32_t>(-1), 7.0, 0);   // no camera in the set-up
    SelectCamera("101", "front");
    Cycle(static_cast<uint32_t>(-1), 7.0, 0);   // 101 is not the active camera
    EXPECT_TRUE(ostrel->Taken().empty());

    HardwareChange changes = 0;
    worker->GetHardwareConfiguration().SetConnectedCameras({{"101", "Left"}}, changes);
    ASSERT_TRUE(worker->GetHardwareConfiguration().SetActiveCameraSerialNumber("101", changes));
    Cycle(static_cast<uint32_t>(-1), 7.0, 0);
    Cycle(static_cast<uint32_t>(-1), 8.0, 0);   // within 200 ms of the last
    const std::vector<TakenBlock> taken = TakenBy(1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].mark, 0.0);
    EXPECT_EQ(taken[0].firstX, 7.0);
}

TEST_F(CalibrateAerotipTest, ProbeButtonsConfirmOrDeleteInOstrel)
{
    OpenSteppedCompanion("Buttons");
    for (const char* code : {"3", "11", "5", "1"}) state->OnFeedbackMessage(2, code);
    stepped->Resume();
    const std::vector<TakenBlock>& taken = stepped->Taken();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].code, SharedMemoryCode::Confirm);
    EXPECT_EQ(taken[1].code, SharedMemoryCode::Delete);
    EXPECT_EQ(taken[2].code, SharedMemoryCode::Confirm);
}

TEST_F(CalibrateAerotipTest, AsksForTheNineLedsOfTheConnectedAerotip)
{
    SetupXmlRequest request;
    ASSERT_EQ(state->BuildSetupRequest(request), 0);
    EXPECT_EQ(request.task, 1);
    EXPECT_EQ(request.probeType, 0);
    EXPECT_TRUE(request.useMarkerPositions);
    EXPECT_EQ(request.probeMarkerCount, 9);
    EXPECT_EQ(request.settings.GetMeasurementFrequency(), 40);

    HardwareChange changes = 0;
    worker->GetHardwareConfiguration().SetConnectedAerotipProbes({}, changes, appSettings);
    EXPECT_EQ(state->BuildSetupRequest(request), VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML_NOAEROTIP);
}

// A new list of Aerotip probes ends the calibration; a new active probe is
// an error of the worker.
TEST_F(CalibrateAerotipTest, ProbeChangesEndTheCalibration)
{
    state->OnProbeConfigurationChanged(kHardwareChangeAerotipProbes);
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    EXPECT_TRUE(TakeResultCodes().empty());
    state->OnProbeConfigurationChanged(kHardwareChangeActiveProbe);
    EXPECT_EQ(TakeResultCodes(), std::vector<int>{VORNWORKERSTATECALIBRATEAEROTIP_ONPROBECONFIGURATIONCHANGED});
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateError});
}

}  // namespace
