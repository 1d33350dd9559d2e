/*
 * Follows the two ends of one pipe through moves, release and reset, asking the system at each
 * stage whether the descriptor is still open.
 */
#include "core/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// F_GETFD changes nothing and fails for a number that is not open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesOnceWhateverPathItTakes)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int readEnd = pipeEnds[0];
    {
        UniqueFd owner(readEnd);
        UniqueFd moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.Get(), readEnd);
        UniqueFd assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(IsOpen(readEnd));
    }
    // Three owners ended with the block, but only the last one held the descriptor.
    EXPECT_FALSE(IsOpen(readEnd));

    UniqueFd writer(pipeEnds[1]);
    const int released = writer.Release();
    EXPECT_FALSE(writer);
    EXPECT_TRUE(IsOpen(released));
    writer.Reset(released);
    EXPECT_EQ(writer.Reset(), 0);
    EXPECT_FALSE(IsOpen(released));
}

}  // namespace
