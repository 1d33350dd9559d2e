/*
 * Checks the ring buffer template and the value FIFOs with the same push and pop behaviour. The
 * first test reads the returned codes directly, while the second reads the thread's root error
 * after a refused call.
 */
#include "archive/ZFifo.h"

#include <gtest/gtest.h>

#include "archive/ZValueBufferFifo.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

TEST(ZFifo, WrapsAroundAndRefusesOverflowAndUnderflow)
{
    ZFifo<int64_t> fifo(3);
    const int64_t items[] = {10, 11, 12, 13};
    EXPECT_EQ(fifo.PopFront(), kErrFifoEmpty);
    EXPECT_EQ(RootCode(), kErrFifoEmpty);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(fifo.PushBack(&items[i]), 0);
    EXPECT_EQ(fifo.PushBack(&items[3]), kErrFifoOverflow);
    EXPECT_EQ(fifo.PushBack(nullptr), kErrFifoOverflow);   // the full test comes first
    EXPECT_EQ(fifo.GetCount(), 3);
    // The head moves to 1 with two elements left, so the next push goes to slot (1 + 2) % 3 = 0.
    ASSERT_EQ(fifo.PopFront(), 0);
    EXPECT_EQ(*fifo.GetFront(), 11);
    ASSERT_EQ(fifo.PushBack(&items[3]), 0);                 // lands in the freed slot 0
    EXPECT_EQ(fifo.PushBack(nullptr), kErrFifoOverflow);
    const int64_t expected[] = {11, 12, 13};
    for (int64_t value : expected) {
        ASSERT_NE(fifo.GetFront(), nullptr);
        EXPECT_EQ(*fifo.GetFront(), value);
        ASSERT_EQ(fifo.PopFront(), 0);
    }
    EXPECT_EQ(fifo.GetFront(), nullptr);
    EXPECT_EQ(fifo.PushBack(nullptr), kErrFifoNullItem);

    ZFifo<int64_t> none(0);
    EXPECT_EQ(none.PushBack(&items[0]), kErrFifoOverflow);
    // Clamped to capacity 0, where the count already equals the capacity: the push is refused
    // before the modulo by zero and the unallocated buffer are reached.
    ZFifo<int64_t> negative(-4);
    EXPECT_EQ(negative.PushBack(&items[0]), kErrFifoOverflow);
}

TEST(ZValueBufferFifo, StoresCopiesOfItsOwnClassOnly)
{
    EXPECT_EQ(CreateValueBufferFifo(0, 10), nullptr);
    EXPECT_EQ(CreateValueBufferFifo(6, 10), nullptr);
    const std::unique_ptr<ZValueBufferFifo> times = CreateValueBufferFifo(kValueTypeTime, 10);
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->GetValueType(), kValueTypeTime);
    EXPECT_EQ(times->GetCount(), 0);

    ZValueBufferFifo1D fifo(2);
    ZValue1D value;
    value.SetValue(1.0);
    fifo.PushBack(&value);
    value.SetValue(2.0);
    // Still 1.0 although the source now holds 2.0, since the slot has its own copy.
    EXPECT_EQ(fifo.GetFront()->GetScalar(), 1.0);

    const ZValue3D point;
    fifo.PushBack(&point);
    EXPECT_EQ(fifo.GetCount(), 1);
    EXPECT_EQ(RootCode(), kErrFifoNullItem);
    // Fills the second and last slot, so the point that follows is refused for lack of room and no
    // longer for its class.
    fifo.PushBack(&value);
    fifo.PushBack(&point);
    EXPECT_EQ(RootCode(), kErrFifoOverflow);
    fifo.PopFront();
    fifo.PopFront();
    fifo.PopFront();
    EXPECT_EQ(RootCode(), kErrFifoEmpty);
    EXPECT_EQ(fifo.GetFront(), nullptr);
}

}  // namespace
