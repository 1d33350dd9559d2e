#include "worker_boundary/WakeSignal.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"
#include "worker_boundary/ZLockedList.h"
#include "worker_boundary/testsupport/WakeSignalTestAccess.h"

namespace {

using namespace std::chrono_literals;

// Generous: a loaded machine may be slow; a raised signal returns at once.
constexpr auto kLongWait = 30s;

TEST(WakeSignal, PushOntoAListWakesItsConsumerAtOnce)
{
    WakeSignal wake;
    ZLockedList<int> events(4, FullListPolicy::kRefuse, 1, &wake);
    std::thread producer([&] { EXPECT_TRUE(events.PushBack(7)); });
    EXPECT_TRUE(wake.WaitFor(kLongWait));
    producer.join();
    int value = 0;
    EXPECT_TRUE(events.PopFront(value));
    EXPECT_EQ(value, 7);
}

TEST(WakeSignal, RaisesBeforeTheWaitCountOnce)
{
    WakeSignal wake;
    wake.Raise();
    wake.Raise();
    EXPECT_TRUE(wake.WaitFor(kLongWait));
    EXPECT_FALSE(wake.WaitFor(0s));
}

// Only the raise that puts the signal up wakes the consumer: the later ones
// find it woken already, until its wait takes the signal down.
TEST(WakeSignal, OnlyTheRaiseThatPutsItUpWakesTheConsumer)
{
    WakeSignal wake;
    wake.Raise();
    wake.Raise();
    wake.Raise();
    EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 1u);
    EXPECT_TRUE(wake.WaitFor(kLongWait));
    wake.Raise();
    EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 2u);
}

// A deferral's raises put the signal up at once (a wait that ends meanwhile
// finds it up) and wake the consumer once, at its end; a nested deferral of
// the same signal leaves the wake to the outer one, and another thread's
// raise wakes as always.
TEST(WakeSignal, ADeferralWakesTheConsumerOnceAtItsEnd)
{
    WakeSignal wake;
    {
        WakeSignal::Deferral held(wake);
        wake.Raise();
        {
            WakeSignal::Deferral nested(wake);
            wake.Raise();
        }
        wake.Raise();
        EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 0u);
    }
    EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 1u);
    EXPECT_TRUE(wake.WaitFor(kLongWait));

    {
        WakeSignal::Deferral held(wake);
        std::thread other([&] { wake.Raise(); });
        other.join();
        EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 2u);
    }
    EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 2u);   // woken already
    EXPECT_TRUE(wake.WaitFor(kLongWait));

    {
        WakeSignal::Deferral held(wake);
        wake.Raise();
        EXPECT_TRUE(wake.WaitFor(kLongWait));   // up, though nobody was woken
    }
    EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), 2u);   // taken down before the end: nothing to wake
}

// The limit runs on the signal's clock: a test's clock lets it pass at once
// (a wait on the steady clock would leave the test's clock where it was),
// and a raised signal takes none of it.
TEST(WakeSignal, TheLimitPassesOnTheSignalsClock)
{
    ManualClock manual;
    WakeSignal wake(manual.Clock());
    const auto start = manual.Now();
    EXPECT_FALSE(wake.WaitFor(50ms));
    EXPECT_EQ(manual.Now() - start, 50ms);
    wake.Raise();
    EXPECT_TRUE(wake.WaitFor(50ms));
    EXPECT_EQ(manual.Now() - start, 50ms);
}

}  // namespace
