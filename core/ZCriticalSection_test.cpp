#include "core/ZCriticalSection.h"

#include <chrono>
#include <future>
#include <new>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Runs the action on another thread and tells whether it finished within a
// generous deadline (a blocked Enter never finishes).
template <class Action>
bool FinishesOnOtherThread(Action action)
{
    auto done = std::async(std::launch::async, action);
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(ZCriticalSection, SameThreadEntersTwiceAndOthersGetItAfterBothLeaves)
{
    ZCriticalSection section;
    section.Enter();
    section.Enter();
    section.Leave();
    // Still held once: another thread must wait until the second Leave.
    std::promise<void> entered;
    std::thread other([&] {
        ZScopedLock lock(section);
        entered.set_value();
    });
    auto enteredFuture = entered.get_future();
    EXPECT_EQ(enteredFuture.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    section.Leave();
    EXPECT_EQ(enteredFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    other.join();
}

TEST(ZCriticalSection, KeepsCountersExactUnderContention)
{
    ZCriticalSection section;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            ZScopedLock outer(section);
            ZScopedLock inner(section);
            ++counter;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

TEST(ZCriticalSection, DoesNothingAfterDestruction)
{
    alignas(ZCriticalSection) unsigned char storage[sizeof(ZCriticalSection)];
    auto* section = new (storage) ZCriticalSection;
    section->~ZCriticalSection();
    // A static section that other code still uses during shut-down.
    section->Enter();
    EXPECT_TRUE(FinishesOnOtherThread([section] {
        section->Enter();
        section->Leave();
    }));
    section->Leave();
    section->Leave();
}

TEST(ZCriticalSection, LeaveByAThreadThatDoesNotHoldItChangesNothing)
{
    ZCriticalSection section;
    section.Enter();
    EXPECT_TRUE(FinishesOnOtherThread([&section] { section.Leave(); }));
    section.Leave();
    EXPECT_TRUE(FinishesOnOtherThread([&section] {
        ZScopedLock lock(section);
    }));
}

}  // namespace
