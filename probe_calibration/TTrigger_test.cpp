/*
 * Checks when triggers fire by moving time and typing keys by hand, so that no test waits on real
 * time or a real keyboard. The clock and key source are shared by the whole process, so each test
 * sets them up before the triggers that read them: a periodic trigger counts from the tick at its
 * construction. Poll then asks a trigger several times in a row, which shows whether an answer
 * holds or is used up. The last tests build triggers from text and from files.
 */
#include "probe_calibration/TTrigger.h"

#include <chrono>
#include <functional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/ProcessClock.h"
#include "probe_calibration/testsupport/LibraryCapture.h"
#include "probe_calibration/testsupport/ScriptedKeys.h"

namespace {

using std::chrono::milliseconds;

// The process clock on a hand-moved clock, from tick 0, for one test.
class TriggerClock {
public:
    TriggerClock() { SetProcessClock(m_manual.Clock()); }
    // Runs while m_manual still exists, since members are destroyed after this body, so the next
    // test does not inherit the hand-moved clock.
    ~TriggerClock() { SetProcessClock(Clock()); }
    void AdvanceTo(int64_t ticks)
    {
        // The argument is an absolute tick, so only the difference moves the clock: going from 200
        // to 499 advances it by 299 ms.
        m_manual.Advance(milliseconds(ticks - m_ticks));
        m_ticks = ticks;
    }

private:
    ManualClock m_manual;
    int64_t m_ticks = 0;
};

// A call through the member pointer is still virtual, so &TTrigger::IsOn reaches the override of
// the trigger passed in.
std::vector<int> Poll(TTrigger& trigger, int polls, int (TTrigger::*poll)())
{
    std::vector<int> answers;
    for (int i = 0; i < polls; ++i) answers.push_back((trigger.*poll)());
    return answers;
}

TEST(TTrigger, LevelTriggersAnswerByActiveHigh)
{
    // A plain trigger's signal is 0 and a constant one's is 1, so the plain trigger is on with
    // ActiveHigh 0 and the constant one with 1. Neither has an event to use up, so IsTriggered
    // repeats the answer of IsOn.
    const struct {
        const char* name;
        std::function<std::unique_ptr<TTrigger>()> make;
        int on;
    } kCases[] = {
        {"PlainActiveHigh", [] { return std::make_unique<TTrigger>(1, ""); }, 0},
        {"PlainActiveLow", [] { return std::make_unique<TTrigger>(0, ""); }, 1},
        {"ConstantActiveHigh", [] { return std::make_unique<TConstantTrigger>(1); }, 1},
        {"ConstantActiveLow", [] { return std::make_unique<TConstantTrigger>(0); }, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TTrigger> trigger = c.make();
        EXPECT_EQ(Poll(*trigger, 3, &TTrigger::IsOn), std::vector<int>(3, c.on));
        EXPECT_EQ(Poll(*trigger, 3, &TTrigger::IsTriggered), std::vector<int>(3, c.on));
    }
}

struct PeriodicPoll {
    int64_t ticks;
    int answer;
};

TEST(TPeriodicTrigger, FiresOncePerPeriodKeepingThePhase)
{
    // In LatePoll the first poll comes at 3200, after six due times (500 to 3000), yet fires once.
    // The next firing is due at 3500, on the original schedule, not at 3700, half a second after
    // the late poll.
    const struct {
        const char* name;
        std::vector<PeriodicPoll> polls;
    } kCases[] = {
        {"OnTime", {{200, 0}, {499, 0}, {500, 1}, {700, 0}, {1000, 1}}},
        {"LatePoll", {{3200, 1}, {3400, 0}, {3499, 0}, {3500, 1}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TriggerClock clock;
        TPeriodicTrigger trigger(0.5, 1);
        for (const PeriodicPoll& poll : c.polls) {
            SCOPED_TRACE(poll.ticks);
            clock.AdvanceTo(poll.ticks);
            EXPECT_EQ(trigger.IsTriggered(), poll.answer);
        }
    }
}

// The tick count wraps after 2^31 ms, a constant span.
TEST(TPeriodicTrigger, CountsAcrossTheWrapOfTheClock)
{
    TriggerClock clock;
    // Starts 200 ms before the wrap, so the 500 ms period ends 300 ms after it, at tick 300. A
    // plain comparison of ticks would see the time jump backwards here.
    clock.AdvanceTo(2147483648LL - 200);
    TPeriodicTrigger trigger(0.5, 1);
    clock.AdvanceTo(2147483648LL + 299);   // tick 299
    EXPECT_EQ(trigger.IsOn(), 0);
    clock.AdvanceTo(2147483648LL + 300);   // tick 300: 500 ms after the start
    EXPECT_EQ(trigger.IsOn(), 1);
    // After the firing this holds the tick at which the period fell due, 300, not the following
    // due tick, 800.
    EXPECT_EQ(trigger.GetNextTime(), 300.0);
}

TEST(TPeriodicTrigger, NonPositivePeriodIsAlwaysOn)
{
    TriggerClock clock;
    TPeriodicTrigger zero(0.0, 1);
    // The signal is 1 here as well, but with ActiveHigh 0 that reads as off, hence the zeros
    // below.
    TPeriodicTrigger negative(-1.0, 0);
    EXPECT_EQ(Poll(zero, 3, &TTrigger::IsOn), std::vector<int>(3, 1));
    EXPECT_EQ(Poll(negative, 3, &TTrigger::IsOn), std::vector<int>(3, 0));
}

TEST(TKeyTrigger, HandsEachKeyToTheFirstTriggerThatTakesIt)
{
    ScriptedKeys keys;
    // Both triggers list 'b'. This one is constructed first, so it stands first in the list and
    // gets the key, even when the other one polls.
    TKeyTrigger first("ab", 1);
    TKeyTrigger second("bc", 1);
    keys.Type({'b'});
    EXPECT_EQ(second.IsOn(), 0);   // any trigger's poll reads the keyboard
    EXPECT_EQ(first.IsOn(), 1);
    // One poll of the first trigger drains all three keys: 'c' goes to the second, 'x' is dropped
    // because neither lists it, and 'a' fires the first.
    keys.Type({'c', 'x', 'a'});
    EXPECT_EQ(first.IsTriggered(), 1);
    EXPECT_EQ(keys.Waiting(), 0u);
    EXPECT_EQ(second.IsOn(), 1);
    EXPECT_EQ(first.IsTriggered(), 0);   // the press was consumed
}

TEST(TKeyTrigger, MatchesExtendedKeysBehindTheirPrefix)
{
    // Either prefix, 0xE0 or 0, marks the next code as extended, and an extended code matches only
    // behind 0xE0 in the key list. A plain code matches any byte of the list, so a plain 'H' also
    // fires a trigger meant for Up.
    const struct {
        const char* name;
        std::vector<int> typed;
        const char* keys;
        int on;
    } kCases[] = {
        {"UpKey", {0xE0, 'H'}, "\xE0H", 1},
        {"FunctionKeyPrefix", {0, 'H'}, "\xE0H", 1},
        {"PlainKeyMatchesTheCodeOfAnExtendedOne", {'H'}, "\xE0H", 1},
        {"ExtendedKeyNeedsThePrefix", {0xE0, 'H'}, "H", 0},
        {"DownIsNotUp", {0xE0, 'P'}, "\xE0H", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedKeys keys;
        TKeyTrigger trigger(c.keys, 1);
        for (int code : c.typed) keys.Type({code});
        EXPECT_EQ(trigger.IsOn(), c.on);
    }
}

TEST(TKeyTrigger, StaysOnUntilReset)
{
    ScriptedKeys keys;
    TKeyTrigger trigger("\r", 1);
    keys.Type({'\r'});
    // IsOn leaves the press in place, unlike IsTriggered, so one key answers all three polls.
    EXPECT_EQ(Poll(trigger, 3, &TTrigger::IsOn), std::vector<int>(3, 1));
    trigger.Reset();
    EXPECT_EQ(trigger.IsOn(), 0);
}

// A key trigger whose first poll is followed at once by another trigger's
// poll, as another thread's would be, that hands this trigger a key.
class KeyTriggerPolledBetween : public TKeyTrigger {
public:
    KeyTriggerPolledBetween(ScriptedKeys& keys, TKeyTrigger& other) : TKeyTrigger("a", 1), m_keys(keys), m_other(other)
    {
    }
    // The signal is taken first and the key typed afterwards, so the press arrives between the
    // reading of the signal and whatever IsTriggered does with it. The other trigger does not list
    // 'a', so its poll hands the key to this one.
    int GetSignal() override
    {
        const int signal = TKeyTrigger::GetSignal();
        if (m_pollsLeft-- > 0) {
            m_keys.Type({'a'});
            EXPECT_EQ(m_other.GetSignal(), 0);
        }
        return signal;
    }

private:
    ScriptedKeys& m_keys;
    TKeyTrigger& m_other;
    int m_pollsLeft = 1;
};

TEST(TKeyTrigger, KeepsAPressHandedOverDuringItsPoll)
{
    ScriptedKeys keys;
    TKeyTrigger other("b", 1);
    KeyTriggerPolledBetween trigger(keys, other);
    const std::vector<int> answers = Poll(trigger, 2, &TTrigger::IsTriggered);
    EXPECT_EQ(keys.Waiting(), 0u);
    // Either poll may report the press, but not both and not neither. An IsTriggered that cleared
    // the press without having seen it would give a sum of 0.
    EXPECT_EQ(answers[0] + answers[1], 1) << "the press must be answered once, not cleared unseen";
    EXPECT_EQ(trigger.IsOn(), 0);
}

TEST(TKeyTrigger, RefusesMoreTriggersThanTheListHolds)
{
    LibraryCapture capture;
    ScriptedKeys keys;
    std::vector<std::unique_ptr<TKeyTrigger>> triggers;
    // The prototype holds one place of the list.
    for (int i = 1; i < TKeyTrigger::kMaxKeyTriggers; ++i) triggers.push_back(std::make_unique<TKeyTrigger>("k", 1));
    EXPECT_EQ(RootCode(), 0);
    // Nine triggers and the prototype fill the ten places, so this one stays unlisted, and the 'x'
    // typed below finds no taker.
    TKeyTrigger extra("x", 1);
    EXPECT_EQ(RootCode(), PROBELIB_KEYTRIGGERLIST_FULL);
    keys.Type({'x'});
    EXPECT_EQ(extra.IsOn(), 0);
    triggers.pop_back();
    // Takes the place freed by pop_back. The earlier extra trigger does not move up into it,
    // otherwise this one would be refused in its turn.
    TKeyTrigger again("x", 1);
    keys.Type({'x'});
    EXPECT_EQ(again.IsOn(), 1);
}

TEST(TRepeatingTrigger, StretchesAFiringOverItsPolls)
{
    ScriptedKeys keys;
    const TConstantTrigger constant(1);
    TRepeatingTrigger overConstant(3, &constant);
    // The constant base fires again whenever a stretch ends, so the answers show no gap after the
    // third poll.
    EXPECT_EQ(Poll(overConstant, 4, &TTrigger::IsTriggered), (std::vector<int>{1, 1, 1, 1}));

    for (int repeat : {1, 2, 3}) {
        SCOPED_TRACE(repeat);
        // Built from a key trigger that is gone again, so that its clone alone takes the key.
        TRepeatingTrigger overKey(repeat, std::make_unique<TKeyTrigger>("k", 1).get());
        keys.Type({'k'});
        // A firing lasts at least two polls, so repeats of 1 and 2 give the same answers. Only one
        // key is typed, so the base does not fire again and the zeros follow.
        const std::vector<int> expected = repeat == 3 ? std::vector<int>{1, 1, 1, 0} : std::vector<int>{1, 1, 0, 0};
        EXPECT_EQ(Poll(overKey, 4, &TTrigger::IsTriggered), expected);
    }
}

TEST(TTrigger, ReadsItsMembersNormalised)
{
    TriggerClock clock;
    LibraryCapture capture;
    // Period is in seconds, so the trigger falls due at tick 2000. ActiveHigh=5 must be stored as
    // 1, because a signal of 0 or 1 would not equal 5 and the trigger would stay off.
    std::istringstream text("PERIODICTRIGGER(\nPeriod=2\nActiveHigh=5)\n");
    std::unique_ptr<TTrigger> trigger;
    ASSERT_EQ(ReadObject(text, TTrigger::Prototype(), trigger, 1), 1);
    EXPECT_EQ(trigger->GetActiveHigh(), 1);
    clock.AdvanceTo(1999);
    EXPECT_EQ(trigger->IsOn(), 0);
    clock.AdvanceTo(2000);
    EXPECT_EQ(trigger->IsOn(), 1);
}

TEST(TIndirectedTrigger, ForwardsToTheTriggerOfItsFile)
{
    TempFolder folder;
    LibraryCapture capture;
    WriteWholeFile(folder / "constant.txt", "CONSTANTTRIGGER(ActiveHigh=1)\n");
    std::istringstream text("TRIGGER(\"" + (folder / "constant.txt") + "\")");
    std::unique_ptr<TTrigger> trigger;
    ASSERT_EQ(ReadObject(text, TTrigger::Prototype(), trigger, 1), 1) << capture.Report();
    EXPECT_EQ(Poll(*trigger, 2, &TTrigger::IsOn), std::vector<int>(2, 1));

    const TIndirectedTrigger built(folder / "constant.txt");
    EXPECT_TRUE(built.GetTarget().IsSameClass(TConstantTrigger::Prototype()));
    // A constructor has no stream to fail, so a file that cannot be read leaves a default TTrigger
    // as the target, and the object can still be polled.
    const TIndirectedTrigger missing(folder / "missing.txt");
    EXPECT_TRUE(missing.GetTarget().IsSameClass(TTrigger::Prototype()));
}

}  // namespace
