/*
 * Checks that the section is recursive, shuts other threads out until the last matching Leave, and
 * stays held when a thread that does not hold it calls Leave. A second thread fulfils a promise
 * once it is inside, so the future shows whether it is still blocked.
 */
#include "core/ZCriticalSection.h"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/ZLogger.h"
#include "core/testsupport/LoggedRecords.h"

namespace {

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
    // A slow machine cannot make this wait fail wrongly; the ten seconds below are a limit, not a
    // delay.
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
            // Takes the recursive path, so the section is freed only when outer goes, after inner.
            ZScopedLock inner(section);
            ++counter;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    // Three threads of 20000 rounds; a lost update would leave less.
    EXPECT_EQ(counter, 60000);
}

// A Leave from a thread that does not hold the section must neither release
// it nor pass unnoticed.
TEST(ZCriticalSection, LeaveByAThreadThatDoesNotHoldItIsReported)
{
    ZCriticalSection section;
    section.Enter();
    const auto foreignLeave = [&section] { std::thread([&section] { section.Leave(); }).join(); };
#ifdef NDEBUG
    foreignLeave();
    const ZLogRecord newest = NewestLoggedRecord(*ZLogger::GetInstance());
    EXPECT_EQ(newest.eventType, kLogAssertion);
    // The record keeps only the low 32 bits of the address.
    EXPECT_EQ(newest.object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&section)));
#else
    // The death test runs in a child process, so this process's section stays held.
    EXPECT_DEATH(foreignLeave(), "does not hold");
#endif
    std::promise<void> entered;
    std::thread other([&] {
        ZScopedLock lock(section);
        entered.set_value();
    });
    auto enteredFuture = entered.get_future();
    EXPECT_EQ(enteredFuture.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "still held";
    section.Leave();
    EXPECT_EQ(enteredFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    other.join();
}

}  // namespace
