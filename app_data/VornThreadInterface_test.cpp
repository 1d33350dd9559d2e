// The exchanges between the threads' private instances and the hub, the jump
// hand-over, and the probe-frame buffer: order, counters, the scanning filter,
// the bound, and many threads at once.

#include "app_data/VornThreadInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/testsupport/VornThreadInterfaceTestAccess.h"
#include "core/testsupport/ManualClock.h"

namespace {

// The debug lines written while a test runs.
std::mutex g_linesMutex;
// Guarded by g_linesMutex while a test runs, since a line can come from whichever thread pushes a
// frame.
std::vector<std::string> g_lines;

// SetDebugOutput takes a plain function pointer, so the capture cannot carry state of its own and
// stores into the globals above. The text is copied, which leaves the pointer unused after the
// call returns.
void CaptureLine(const char* line)
{
    std::lock_guard lock(g_linesMutex);
    g_lines.emplace_back(line);
}

// The probe-frame buffer, its bound and the debug output belong to the process, not to an
// instance, so each test starts from and leaves behind an empty buffer with the default bound.
// Neither the count of dropped frames nor the dialog reservation is reset here: a test that needs
// them takes a difference or sets its own start value.
class ThreadInterfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Emptying comes before the bound is set, so no frames left by an earlier test are queued
        // when the bound changes.
        VornThreadInterface::ClearProbeFrames();
        VornThreadInterfaceTestAccess::SetProbeFrameCapacity(VornThreadInterface::kDefaultProbeFrameCapacity);
        g_lines.clear();
        VornThreadInterfaceTestAccess::SetDebugOutput(&CaptureLine);
    }
    void TearDown() override
    {
        // Null puts stderr back, so lines written after this test no longer land in g_lines.
        VornThreadInterfaceTestAccess::SetDebugOutput(nullptr);
        VornThreadInterface::ClearProbeFrames();
        VornThreadInterfaceTestAccess::SetProbeFrameCapacity(VornThreadInterface::kDefaultProbeFrameCapacity);
    }
    // Returns a copy made under the lock, so a test can compare it while another thread might
    // still add a line.
    static std::vector<std::string> Lines()
    {
        std::lock_guard lock(g_linesMutex);
        return g_lines;
    }
};

// x marks the frame in the origin and again in the last Euler angle: MakeFrame(3) has the origin
// (3, 4, 5) and the angles (0.1, 0.2, 3). Comparing whole frames therefore also shows a slot whose
// fields come from two different frames.
CProbeFrame MakeFrame(double x, int32_t led = 0)
{
    CProbeFrame frame;
    frame.Origin = CVector(x, x + 1, x + 2);
    frame.Gradient = CVector(0, 0, 1);
    frame.RotationEulerZYZ = CVector(0.1, 0.2, x);
    frame.Button = 2;
    frame.LedNumber = led;
    return frame;
}

// Every field of one side holds values of its own: "a" gives 1.., "b" 100...
void Fill(VornThreadInterface& side, double base)
{
    side.Origin = CVector(base + 1, base + 2, base + 3);
    side.Gradient = CVector(base + 4, base + 5, base + 6);
    side.RotationEulerZYZ = CVector(base + 7, base + 8, base + 9);
    side.Button = base + 10;
    side.LedNumber = int32_t(base) + 11;
    side.BufferEnable = int32_t(base) + 12;
    side.Scanning = int32_t(base) + 13;
    // One element stands for the whole transformation; Moved compares the same one, so the two
    // must change together.
    side.JumpTransformation(0, 3) = base + 14;
    side.JumpUpdatePending = int32_t(base) + 15;
    side.JumpFileChanged = int32_t(base) + 16;
    side.ScaleFactor = base + 17;
    // The field has 8 bits: base 100 gives 118, which still fits, while a base above 109 would
    // pass the limit of 127.
    side.JumpActive = int8_t(base + 18);
    side.TipRadius = base + 19;
    side.ImageModeSendInvisibles = int32_t(base) + 20;
    side.ImageModeInvisibleValue = base + 21;
    side.AerotipActive = int32_t(base) + 22;
    side.JumpFile = "jump" + std::to_string(int(base));
}

// Which fields of `to` now equal those of `from`, one letter per field in the
// order above ("-" where they differ).
std::string Moved(const VornThreadInterface& to, const VornThreadInterface& from)
{
    // The order here must match the letters below, 17 entries each. A new field needs an entry in
    // both, a value in Fill and a new position in each expected string.
    const bool same[] = {to.Origin == from.Origin,
                         to.Gradient == from.Gradient,
                         to.RotationEulerZYZ == from.RotationEulerZYZ,
                         to.Button == from.Button,
                         to.LedNumber == from.LedNumber,
                         to.BufferEnable == from.BufferEnable,
                         to.Scanning == from.Scanning,
                         to.JumpTransformation(0, 3) == from.JumpTransformation(0, 3),
                         to.JumpUpdatePending == from.JumpUpdatePending,
                         to.JumpFileChanged == from.JumpFileChanged,
                         to.ScaleFactor == from.ScaleFactor,
                         to.JumpActive == from.JumpActive,
                         to.TipRadius == from.TipRadius,
                         to.ImageModeSendInvisibles == from.ImageModeSendInvisibles,
                         to.ImageModeInvisibleValue == from.ImageModeInvisibleValue,
                         to.AerotipActive == from.AerotipActive,
                         to.JumpFile == from.JumpFile};
    const char letters[] = "OGRBLEStPCFAiIVaJ";
    std::string moved;
    for (size_t i = 0; i < std::size(same); ++i) moved += same[i] ? letters[i] : '-';
    return moved;
}

struct ExchangeCase {
    const char* name;
    // The enum has int as its fixed underlying type, so a case may hold 8, a value without an
    // enumerator, and still be well defined.
    ThreadInterfaceExchangeCode code;
    bool intoHub;            // the hub takes the fields, else the private instance
    const char* moved;       // as Moved() spells it
};

// Stands apart from ThreadInterfaceTest, as these cases only compare two instances and push no
// frames.
class ThreadInterfaceExchange : public testing::TestWithParam<ExchangeCase> {};

TEST_P(ThreadInterfaceExchange, CopiesItsGroupOnly)
{
    const ExchangeCase& c = GetParam();
    VornThreadInterface hub, mine;
    // With bases 100 and 0 no field starts out equal on the two sides (Button is 110 against 10),
    // so a letter in the result can only come from a copy.
    Fill(hub, 100);
    Fill(mine, 0);
    mine.exchange(&hub, c.code);
    // A flag that the exchange sets to 0 or 1 shows as "-", because the private side holds 15 and
    // 16 in those two fields. FETCH_SCRIPT_SETTINGS shows t because the hub's JumpUpdatePending is
    // 115, and so counts as pending.
    EXPECT_EQ(c.intoHub ? Moved(hub, mine) : Moved(mine, hub), c.moved);
}

// Codes 3, 5, 6 and 7 also set flags of the hub to fixed values: checked below.
INSTANTIATE_TEST_SUITE_P(
    Codes, ThreadInterfaceExchange,
    testing::Values(ExchangeCase{"FetchProbeData", FETCH_PROBE_DATA, false, "OGRBL-S-----i--a-"},
                    ExchangeCase{"PublishScriptSettings", PUBLISH_SCRIPT_SETTINGS, true, "-----E----F--IV--"},
                    ExchangeCase{"FetchScriptSettings", FETCH_SCRIPT_SETTINGS, false, "-----E-tPCFA-IV--"},
                    ExchangeCase{"PublishProbeData", PUBLISH_PROBE_DATA, true, "OGRBL-S-----i--aJ"},
                    ExchangeCase{"FetchJumpFile", FETCH_JUMP_FILE, false, "----------------J"},
                    ExchangeCase{"JumpUpdate", JUMP_UPDATE, true, "-------t---A-----"},
                    ExchangeCase{"ClearJumpUpdate", CLEAR_JUMP_UPDATE, true, "-----------------"},
                    ExchangeCase{"ClearJumpFileChanged", CLEAR_JUMP_FILE_CHANGED, true, "-----------------"},
                    ExchangeCase{"UnknownCode", ThreadInterfaceExchangeCode(8), true, "-----------------"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadInterfaceTest, ExchangesSetTheHubsFlags)
{
    VornThreadInterface hub, mine;
    // The hub's JumpFile is still empty, so the first publish names another file and raises the
    // flag.
    mine.JumpFile = "a.jmp";
    mine.exchange(&hub, PUBLISH_PROBE_DATA);
    EXPECT_EQ(hub.JumpFileChanged, 1);
    hub.JumpFileChanged = 0;
    mine.exchange(&hub, PUBLISH_PROBE_DATA);   // the same file: the flag stays as it was
    EXPECT_EQ(hub.JumpFileChanged, 0);
    hub.JumpFileChanged = 1;
    mine.exchange(&hub, PUBLISH_PROBE_DATA);
    EXPECT_EQ(hub.JumpFileChanged, 1);         // never cleared by a publish
    mine.JumpFile = "A.jmp";                   // case counts
    hub.JumpFileChanged = 0;
    mine.exchange(&hub, PUBLISH_PROBE_DATA);
    EXPECT_EQ(hub.JumpFileChanged, 1);
    // Both sides name "A.jmp" after the publish above, so the clear is accepted.
    mine.exchange(&hub, CLEAR_JUMP_FILE_CHANGED);
    EXPECT_EQ(hub.JumpFileChanged, 0);
    hub.JumpFileChanged = 1;
    // The hub now names a file that the private instance has not fetched. Clearing the flag here
    // would lose that change, so the exchange has to leave it set.
    hub.JumpFile = "b.jmp";                    // named since the file was taken
    mine.exchange(&hub, CLEAR_JUMP_FILE_CHANGED);
    EXPECT_EQ(hub.JumpFileChanged, 1);         // still to be taken

    mine.exchange(&hub, JUMP_UPDATE);
    EXPECT_EQ(hub.JumpUpdatePending, 1);
    mine.exchange(&hub, CLEAR_JUMP_UPDATE);
    EXPECT_EQ(hub.JumpUpdatePending, 0);

    // Without a pending update the worker's transformation stays.
    hub.JumpTransformation(0, 3) = 5;
    // JumpUpdatePending was cleared just above, so the hub's 5 is not copied and the private
    // element keeps the 0 of the identity.
    mine.exchange(&hub, FETCH_SCRIPT_SETTINGS);
    EXPECT_EQ(mine.JumpTransformation(0, 3), 0);

    Fill(mine, 0);
    mine.exchange(nullptr, PUBLISH_PROBE_DATA);
    EXPECT_EQ(mine.JumpFile, "jump0");
}

TEST_F(ThreadInterfaceTest, FetchKeepsTheLastValidPose)
{
    // Both origins stand for a pose that was not measured: all zero, or coordinates of very large
    // magnitude. The fetch then keeps origin, gradient and angles together, so the script never
    // sees a new direction paired with an old point.
    for (const CVector invalid : {CVector(0, 0, 0), CVector(99999, -99999, 100000)}) {
        VornThreadInterface hub, mine;
        Fill(hub, 100);
        Fill(mine, 0);
        hub.Origin = invalid;
        mine.exchange(&hub, FETCH_PROBE_DATA);
        EXPECT_EQ(mine.Origin, CVector(1, 2, 3));
        EXPECT_EQ(mine.Gradient, CVector(4, 5, 6));
        EXPECT_EQ(mine.RotationEulerZYZ, CVector(7, 8, 9));
        // The remaining fields of the group still come from the hub (100 + 10, 100 + 11 and 100 +
        // 19), so buttons keep working while the probe has no valid pose.
        EXPECT_EQ(mine.Button, 110);
        EXPECT_EQ(mine.LedNumber, 111);
        EXPECT_EQ(mine.TipRadius, 119);
    }
    VornThreadInterface hub, mine;
    hub.Origin = CVector(0, 0, 1e-9);   // one nonzero coordinate is a point
    mine.exchange(&hub, FETCH_PROBE_DATA);
    EXPECT_EQ(mine.Origin, CVector(0, 0, 1e-9));
}

// A clock moved only by the pauses, which can run the worker's part in a pause.
class ScriptedWait {
public:
    ScriptedWait()
    {
        m_clock = m_manual.Clock();
        // Only the sleep is replaced. It moves the manual time on by the length of the pause, so a
        // time-out of 5000 ms runs out without real waiting. The function captures this, so the
        // object must stay where it was built.
        m_clock.sleepMs = [this](uint32_t ms) {
            ++pauses;
            m_manual.Advance(std::chrono::milliseconds(ms));
            // The count is raised first, so the value 3 clears the flag during the third pause,
            // and the equality makes it happen once. The default of -1 never matches.
            if (pauses == clearAfterPauses && hub != nullptr) hub->JumpUpdatePending = 0;
        };
    }
    // Borrows this wait, which outlives the clock's use.
    const ::Clock& Clock() const { return m_clock; }

    int pauses = 0;
    int clearAfterPauses = -1;
    // Borrowed; may stay null when the test does not play the worker's part.
    VornThreadInterface* hub = nullptr;

private:
    ManualClock m_manual;
    ::Clock m_clock;
};

TEST_F(ThreadInterfaceTest, ClosedLoopWaitsForTheWorkerOrTheTimeout)
{
    VornThreadInterface hub, jump;
    {
        ScriptedWait wait;
        jump.exchangeClosedLoop(&hub, PUBLISH_SCRIPT_SETTINGS, 5000, wait.Clock());
        EXPECT_EQ(wait.pauses, 1);
        EXPECT_TRUE(Lines().empty());
    }
    {
        ScriptedWait wait;   // nobody takes the update
        jump.exchangeClosedLoop(&hub, JUMP_UPDATE, 5000, wait.Clock());
        // 5000 ms in pauses of 10 ms make 500 pauses, after which the time-out is noted.
        EXPECT_EQ(wait.pauses, 500);
        EXPECT_EQ(Lines(), std::vector<std::string>{"VornThreadInterface::exchangeClosedLoop - timeout\n"});
    }
    {
        g_lines.clear();
        ScriptedWait wait;
        // With a time-out of 0 the call ends before its first pause, and even a code that waits
        // for no answer notes one line.
        jump.exchangeClosedLoop(&hub, PUBLISH_SCRIPT_SETTINGS, 0, wait.Clock());
        EXPECT_EQ(wait.pauses, 0);
        EXPECT_EQ(Lines().size(), 1u);
    }
    {
        g_lines.clear();
        ScriptedWait wait;
        wait.hub = &hub;
        wait.clearAfterPauses = 3;
        jump.JumpActive = 1;
        jump.exchangeClosedLoop(&hub, JUMP_UPDATE, 5000, wait.Clock());
        // The flag is cleared in the third pause, and the call takes one more pause before it
        // returns, which makes four.
        EXPECT_EQ(wait.pauses, 4);
        EXPECT_EQ(Lines(),
                  std::vector<std::string>{"VornThreadInterface.exchangeClosedLoop JUMP_UPDATE - JumpActive = 1\n"});
    }
}

TEST_F(ThreadInterfaceTest, ClosedLoopWithoutHubEndsAfterOnePause)
{
    VornThreadInterface jump;
    ScriptedWait wait;
    jump.exchangeClosedLoop(nullptr, JUMP_UPDATE, 5000, wait.Clock());   // no hub to watch: nothing to wait for
    // One pause rather than the 500 that the time-out would allow.
    EXPECT_EQ(wait.pauses, 1);
}

TEST_F(ThreadInterfaceTest, JumpHandOverBetweenThreads)
{
    VornThreadInterface hub;
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    // Plays the measurement worker: fetch, take a pending update, confirm it, publish. The publish
    // at the end of each cycle does not touch JumpTransformation, JumpActive or JumpUpdatePending,
    // so it cannot overwrite a hand-over that arrives between the two exchanges.
    std::thread worker([&] {
        VornThreadInterface mine;
        while (!stop) {
            mine.exchange(&hub, FETCH_SCRIPT_SETTINGS);
            // The fetch brings the flag, JumpActive and the transformation over under one lock, so
            // a raised flag means the other two already belong to the same update.
            if (mine.JumpUpdatePending != 0) {
                EXPECT_EQ(mine.JumpActive, 1);
                EXPECT_EQ(mine.JumpTransformation(1, 3), 42.0);
                ++taken;
                // Ends the wait of the jump thread. It runs before the next fetch of this thread,
                // so the same update is not taken twice and the count below is exactly 1.
                mine.exchange(&hub, CLEAR_JUMP_UPDATE);
            }
            mine.exchange(&hub, PUBLISH_PROBE_DATA);
            std::this_thread::yield();
        }
    });
    VornThreadInterface jump;
    jump.JumpActive = 1;
    jump.JumpTransformation(1, 3) = 42.0;
    // A generous deadline: the worker answers within a few of its cycles.
    jump.exchangeClosedLoop(&hub, JUMP_UPDATE, 60000);
    stop = true;
    // The hub is read directly below, outside exchange; that is allowed only because the worker
    // has ended.
    worker.join();
    EXPECT_EQ(hub.JumpUpdatePending, 0);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"VornThreadInterface.exchangeClosedLoop JUMP_UPDATE - JumpActive = 1\n"});
}

TEST_F(ThreadInterfaceTest, BufferIsFirstInFirstOutWithItsCounters)
{
    VornThreadInterface worker;
    std::vector<double> sizes;
    for (int i = 1; i <= 3; ++i) {
        worker.PushProbeFrame(MakeFrame(i), true);
        sizes.push_back(VornThreadInterface::GetBufferSize());
        EXPECT_EQ(VornThreadInterface::GetBufferFilled(), 1);
    }
    std::vector<double> popped;
    // Starts as a frame that is never pushed, so the values compared below must come from the
    // buffer.
    CProbeFrame frame = MakeFrame(-1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(VornThreadInterface::PopProbeFrame(frame), 1);
        popped.push_back(frame.Origin[0]);
        sizes.push_back(VornThreadInterface::GetBufferSize());
        // The flag stays 1 after the first two pops and falls to 0 with the third, which takes the
        // last frame.
        EXPECT_EQ(VornThreadInterface::GetBufferFilled(), i < 2 ? 1 : 0);
    }
    EXPECT_EQ(frame, MakeFrame(3));
    EXPECT_EQ(VornThreadInterface::PopProbeFrame(frame), 0);
    // A pop from the empty buffer leaves the caller's frame alone, so it still holds the third
    // one.
    EXPECT_EQ(frame, MakeFrame(3));
    EXPECT_EQ(popped, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(sizes, (std::vector<double>{1, 2, 3, 2, 1, 0}));

    worker.PushProbeFrame(MakeFrame(7), true);
    VornThreadInterface::ClearProbeFrames();
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 0.0);
    EXPECT_EQ(VornThreadInterface::GetBufferFilled(), 0);
    EXPECT_EQ(VornThreadInterface::PopProbeFrame(frame), 0);
}

// The camera-jump dialog takes only frames pushed while the buffer is
// reserved for it, and none pushed before it was reserved.
TEST_F(ThreadInterfaceTest, TheDialogTakesOnlyFramesPushedWhileTheBufferIsItsOwn)
{
    VornThreadInterface worker;
    CProbeFrame frame;
    // The reservation is shared by the process and not reset by the fixture, so the test sets its
    // own start.
    VornThreadInterface::SetDialogReservation(0);
    worker.PushProbeFrame(MakeFrame(1), true);
    // A frame is queued, so the 0 comes from the missing reservation and not from an empty buffer.
    EXPECT_EQ(VornThreadInterface::PopReservedProbeFrame(frame), 0);   // not the dialog's
    worker.PushProbeFrame(MakeFrame(2), true);
    VornThreadInterface::ReserveProbeFramesForDialog();
    EXPECT_EQ(VornThreadInterface::GetDialogReservation(), 1);
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 0.0);
    EXPECT_EQ(VornThreadInterface::GetBufferFilled(), 0);
    EXPECT_EQ(VornThreadInterface::PopReservedProbeFrame(frame), 0);   // the frames before are gone
    worker.PushProbeFrame(MakeFrame(3), true);
    ASSERT_EQ(VornThreadInterface::PopReservedProbeFrame(frame), 1);
    EXPECT_EQ(frame, MakeFrame(3));
    // Gives the buffer back, which also leaves the reservation off for the tests that follow.
    VornThreadInterface::SetDialogReservation(0);
    worker.PushProbeFrame(MakeFrame(4), true);
    EXPECT_EQ(VornThreadInterface::PopReservedProbeFrame(frame), 0);
    EXPECT_EQ(frame, MakeFrame(3));
    ASSERT_EQ(VornThreadInterface::PopProbeFrame(frame), 1);   // the script's
    EXPECT_EQ(frame, MakeFrame(4));
}

TEST_F(ThreadInterfaceTest, ScanningSkipsRepeatedOriginsUnlessForced)
{
    VornThreadInterface worker;
    worker.Scanning = 1;
    worker.PushProbeFrame(MakeFrame(5), false);
    // The LED number differs, yet the frame is skipped: the filter looks at the origin alone.
    worker.PushProbeFrame(MakeFrame(5, 3), false);   // same origin: skipped
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 1.0);
    // Force queues the repeated origin as well, so the size goes from 1 to 2, and the new origin 6
    // makes it 3.
    worker.PushProbeFrame(MakeFrame(5, 4), true);
    worker.PushProbeFrame(MakeFrame(6), false);
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 3.0);
    worker.Scanning = 0;
    worker.PushProbeFrame(MakeFrame(6), false);      // not scanning: every frame
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 4.0);
}

TEST_F(ThreadInterfaceTest, FullBufferDropsTheOldestAndSaysSo)
{
    VornThreadInterfaceTestAccess::SetProbeFrameCapacity(3);
    // The counter runs since the start of the process, so only the difference belongs to this
    // test.
    const uint64_t droppedBefore = VornThreadInterfaceTestAccess::GetDroppedProbeFrames();
    VornThreadInterface worker;
    // With a bound of 3, pushes 4 to 7 each drop one frame, 1 to 4 in turn, which leaves 5, 6 and
    // 7. The third drop writes no line.
    for (int i = 1; i <= 7; ++i) worker.PushProbeFrame(MakeFrame(i), true);
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 3.0);
    EXPECT_EQ(VornThreadInterfaceTestAccess::GetDroppedProbeFrames() - droppedBefore, 4u);
    CProbeFrame frame;
    std::vector<double> kept;
    while (VornThreadInterface::PopProbeFrame(frame) == 1) kept.push_back(frame.Origin[0]);
    EXPECT_EQ(kept, (std::vector<double>{5, 6, 7}));
    // Noted at the 1st, 2nd and 4th drop since the buffer was empty.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "VornThreadInterface::PushProbeFrame - buffer full, 1 oldest frames dropped\n",
                           "VornThreadInterface::PushProbeFrame - buffer full, 2 oldest frames dropped\n",
                           "VornThreadInterface::PushProbeFrame - buffer full, 4 oldest frames dropped\n"}));
}

// The frames go round a ring of the bound's size: pushes and pops that wrap
// it, and new bounds set while it holds wrapped frames, keep the newest
// frames in order and count the ones dropped, as a plain list would.
TEST_F(ThreadInterfaceTest, TheBufferKeepsItsOrderAcrossWrapsAndNewBounds)
{
    struct Step {
        char action;   // 'u' push, 'o' pop, 'c' new bound
        int times;     // pushes or pops; the bound
    };
    // With the bound 5, frames 1 to 3 go in and two come out. Six more make seven, so 3 and 4 are
    // dropped and 5 to 9 stay. After one pop and two pushes the buffer holds 7 to 11, and the
    // bound 3 cuts that to 9 to 11. Later the bound 8 leaves 19 to 26, the bound 1 keeps only 26,
    // and the last two pops find 28 and then nothing.
    const Step steps[] = {{'c', 5}, {'u', 3}, {'o', 2}, {'u', 6}, {'o', 1}, {'u', 2}, {'c', 3}, {'u', 2},
                          {'o', 1}, {'c', 8}, {'u', 4}, {'o', 3}, {'u', 9}, {'c', 1}, {'u', 2}, {'o', 2}};
    VornThreadInterface worker;
    const uint64_t droppedBefore = VornThreadInterfaceTestAccess::GetDroppedProbeFrames();
    std::deque<double> model;
    // Set by the first step, which must therefore be a new bound: a push at 0 would remove from an
    // empty model.
    size_t bound = 0;
    uint64_t dropped = 0;
    int next = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.action << step.times);
        for (int i = 0; step.action != 'c' && i < step.times; ++i) {
            if (step.action == 'u') {
                // The model makes room before it adds, as the buffer does, so both drop the same
                // frame.
                if (model.size() == bound) {
                    model.pop_front();
                    ++dropped;
                }
                model.push_back(next);
                // The model took the same number one line earlier; next moves on only here.
                worker.PushProbeFrame(MakeFrame(next++), true);
            } else {
                CProbeFrame frame;
                ASSERT_EQ(VornThreadInterface::PopProbeFrame(frame), model.empty() ? 0 : 1);
                // The pop has just returned 0, so there is no frame to compare and nothing to
                // remove from the model.
                if (model.empty()) continue;
                EXPECT_EQ(frame, MakeFrame(model.front()));
                model.pop_front();
            }
        }
        if (step.action == 'c') {
            bound = static_cast<size_t>(step.times);
            // A smaller bound drops the oldest frames at once and counts them like drops caused by
            // a push.
            while (model.size() > bound) {
                model.pop_front();
                ++dropped;
            }
            VornThreadInterfaceTestAccess::SetProbeFrameCapacity(bound);
        }
        EXPECT_EQ(VornThreadInterface::GetBufferSize(), double(model.size()));
        EXPECT_EQ(VornThreadInterfaceTestAccess::GetDroppedProbeFrames() - droppedBefore, dropped);
    }
    // The steps end with an empty buffer of bound 1; it must still take and return a frame.
    worker.PushProbeFrame(MakeFrame(100), true);
    CProbeFrame frame;
    ASSERT_EQ(VornThreadInterface::PopProbeFrame(frame), 1);
    EXPECT_EQ(frame, MakeFrame(100));
}

// A debug output that, like a window's, waits for another thread that asks
// the buffer for something while the line is written.
std::future<size_t> g_bufferQuestion;
std::atomic<bool> g_bufferAnsweredDuringOutput{false};

void OutputThatWaitsForTheBuffer(const char*)
{
    // The future is kept in a global because the destructor of a future from std::async waits for
    // its task. As a local it would block here for good if the buffer's lock were held during the
    // output, and the test would hang instead of failing.
    g_bufferQuestion = std::async(std::launch::async, [] { return VornThreadInterfaceTestAccess::GetProbeFrameCapacity(); });
    // The limit of 20 seconds ends the wait if the answer cannot come. The push then returns, the
    // lock is freed, and the get in the test still completes.
    g_bufferAnsweredDuringOutput = g_bufferQuestion.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

TEST_F(ThreadInterfaceTest, DebugOutputRunsWithTheBufferFree)
{
    VornThreadInterfaceTestAccess::SetProbeFrameCapacity(1);
    VornThreadInterfaceTestAccess::SetDebugOutput(&OutputThatWaitsForTheBuffer);
    VornThreadInterface worker;
    worker.PushProbeFrame(MakeFrame(1), true);
    worker.PushProbeFrame(MakeFrame(2), true);   // the drop is noted
    // Shows that the output ran at all; calling get on a future without a task is undefined.
    ASSERT_TRUE(g_bufferQuestion.valid());
    EXPECT_EQ(g_bufferQuestion.get(), 1u);
    EXPECT_TRUE(g_bufferAnsweredDuringOutput);
}

TEST_F(ThreadInterfaceTest, ManyThreadsPushAndPopWithoutLosingOrder)
{
    constexpr int kProducers = 4;
    // 4 times 3000 frames stay far below the default bound of 100000, so no frame is dropped and
    // every one must turn up at a consumer.
    constexpr int kFramesEach = 3000;
    std::atomic<int> producersLeft{kProducers};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([p, &producersLeft] {
            VornThreadInterface worker;
            for (int i = 0; i < kFramesEach; ++i) worker.PushProbeFrame(MakeFrame(i, p + 1), true);
            // Counted down only after the thread's last push, so 0 means that the buffer can no
            // longer grow.
            --producersLeft;
        });
    }
    // Indexed by consumer, then producer. Each consumer writes only its own row, so the rows need
    // no lock while the threads run.
    std::vector<std::vector<std::vector<double>>> seen(2, std::vector<std::vector<double>>(kProducers));
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([c, &seen, &producersLeft] {
            CProbeFrame frame;
            for (;;) {
                // An empty buffer alone does not end the consumer, as a producer may still push.
                // The count of producers is read before the size: in the opposite order, a last
                // push between the two reads could leave frames behind.
                if (VornThreadInterface::PopProbeFrame(frame) == 1) {
                    // The LED number carries the producer, counted from 1, because a popped frame
                    // does not otherwise say who pushed it.
                    seen[c][frame.LedNumber - 1].push_back(frame.Origin[0]);
                } else if (producersLeft == 0 && VornThreadInterface::GetBufferSize() == 0.0) {
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    size_t total = 0;
    for (int c = 0; c < 2; ++c) {
        for (int p = 0; p < kProducers; ++p) {
            const auto& values = seen[c][p];
            total += values.size();
            // Two consumers share the frames, so each sees gaps, but the frames of one producer
            // must still arrive in rising order. The exact total below covers lost and repeated
            // ones.
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "consumer " << c << " producer " << p;
        }
    }
    EXPECT_EQ(total, size_t(kProducers * kFramesEach));
    EXPECT_EQ(VornThreadInterface::GetBufferFilled(), 0);
}

TEST_F(ThreadInterfaceTest, BoundHoldsUnderManyProducers)
{
    VornThreadInterfaceTestAccess::SetProbeFrameCapacity(50);
    const uint64_t droppedBefore = VornThreadInterfaceTestAccess::GetDroppedProbeFrames();
    std::vector<std::thread> threads;
    for (int p = 0; p < 4; ++p) {
        threads.emplace_back([p] {
            VornThreadInterface worker;
            for (int i = 0; i < 1000; ++i) worker.PushProbeFrame(MakeFrame(i, p + 1), true);
        });
    }
    for (auto& thread : threads) thread.join();
    // Nobody pops here, so of the 4000 frames the bound keeps 50 and the other 3950 are counted as
    // dropped, however the threads interleave.
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 50.0);
    EXPECT_EQ(VornThreadInterfaceTestAccess::GetDroppedProbeFrames() - droppedBefore, 4000u - 50u);
}

}  // namespace
