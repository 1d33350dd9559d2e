#include "command/protocol/RepeatedFailureGate.h"

#include <chrono>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"

namespace {

using std::chrono::seconds;

TEST(RepeatedFailureGate, TellsTheFirstFailureOnly)
{
    ManualClock clock;
    RepeatedFailureGate gate;
    EXPECT_TRUE(gate.Note(clock.Now()));
    for (int i = 0; i < 100; ++i) {
        clock.Advance(seconds(6));
        EXPECT_FALSE(gate.Note(clock.Now())) << i;
    }
}

TEST(RepeatedFailureGate, TellsAgainAfterAQuietSpell)
{
    ManualClock clock;
    RepeatedFailureGate gate;
    EXPECT_TRUE(gate.Note(clock.Now()));
    clock.Advance(RepeatedFailureGate::kQuietSpell - seconds(1));
    EXPECT_FALSE(gate.Note(clock.Now()));
    // The silent failure started the spell anew.
    clock.Advance(RepeatedFailureGate::kQuietSpell - seconds(1));
    EXPECT_FALSE(gate.Note(clock.Now()));
    clock.Advance(RepeatedFailureGate::kQuietSpell);
    EXPECT_TRUE(gate.Note(clock.Now()));
    EXPECT_FALSE(gate.Note(clock.Now()));
}

}  // namespace
