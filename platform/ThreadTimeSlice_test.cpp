/*
 * Checks against the running kernel that a requested slice reads back unchanged, that the request
 * leaves the nice value alone, and that zero and negative slices are refused without effect. Each
 * body runs on a fresh thread, so an ASSERT or GTEST_SKIP inside it ends just that body and the
 * join still follows.
 */
#include "platform/ThreadTimeSlice.h"

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/testsupport/TimeSlices.h"

namespace {

using std::chrono::microseconds;

// Each case on a thread of its own, whose slice and nice value end with it.
template <class Body>
void OnAThreadOfItsOwn(Body body)
{
    std::thread thread(body);
    thread.join();
}

TEST(ThreadTimeSlice, TheThreadRunsInTheSliceItAskedFor)
{
    OnAThreadOfItsOwn([] {
        if (!SystemLetsThreadsChooseTimeSlices()) GTEST_SKIP() << "the system lets no thread choose its slice";
        ASSERT_EQ(RequestTimeSlice(microseconds(200)), 0);
        EXPECT_EQ(CurrentTimeSlice(), microseconds(200));
    });
}

TEST(ThreadTimeSlice, TheNiceValueStays)
{
    OnAThreadOfItsOwn([] {
        if (!SystemLetsThreadsChooseTimeSlices()) GTEST_SKIP() << "the system lets no thread choose its slice";
        const id_t thread = static_cast<id_t>(::gettid());
        ASSERT_EQ(::setpriority(PRIO_PROCESS, thread, 5), 0);
        ASSERT_EQ(RequestTimeSlice(microseconds(300)), 0);
        // getpriority can return -1 as a real nice value, so errno, cleared first, is what tells a
        // failed call.
        errno = 0;
        EXPECT_EQ(::getpriority(PRIO_PROCESS, thread), 5);
        EXPECT_EQ(errno, 0);
    });
}

TEST(ThreadTimeSlice, RefusesASliceOfNothing)
{
    OnAThreadOfItsOwn([] {
        const microseconds before = CurrentTimeSlice();
        EXPECT_EQ(RequestTimeSlice(microseconds(0)), EINVAL);
        EXPECT_EQ(RequestTimeSlice(microseconds(-5)), EINVAL);
        EXPECT_EQ(CurrentTimeSlice(), before);
    });
}

}  // namespace
