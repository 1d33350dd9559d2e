#include "viewer_control/SlabPool.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::uintptr_t Address(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block);
}

// Blocks the size of a scene's transform, and of a point's mapping.
class SlabPoolSizes : public ::testing::TestWithParam<std::size_t> {};

// The point of the pool: what is made one after another lies one after
// another, at the block size rounded to a cache line, across three slabs.
TEST_P(SlabPoolSizes, HandsOutBlocksInOrderAtAnEvenStride)
{
    const std::size_t size = GetParam();
    const std::size_t stride = (size + 63) / 64 * 64 + SlabPool::kRedZone;
    const std::size_t perSlab = (SlabPool::kSlabBytes - SlabPool::kAlignment) / stride;
    SlabPool pool(size);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 3 * perSlab; ++i) blocks.push_back(pool.Allocate(size));
    EXPECT_EQ(pool.SlabCount(), 3u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Address(blocks[i]) % SlabPool::kAlignment, 0u);
        std::memset(blocks[i], 0x5a, size);   // every byte of it is the caller's
        if (i % perSlab != 0) {
            EXPECT_EQ(Address(blocks[i]) - Address(blocks[i - 1]), stride);
        }
    }
    for (void* block : blocks) pool.Free(block, size);
    EXPECT_EQ(pool.SlabCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(TransformAndMapping, SlabPoolSizes, ::testing::Values(576u, 64u, 1u, 4096u));

// A block given back is handed out again once the slab blocks come from is
// full; a slab whose blocks are all free goes back to the heap, but for the
// one blocks come from, which starts over at its beginning.
TEST(SlabPool, UsesFreedBlocksAgainAndGivesBackEmptySlabs)
{
    const std::size_t perSlab = (SlabPool::kSlabBytes - SlabPool::kAlignment) / (64 + SlabPool::kRedZone);
    SlabPool pool(64);
    std::vector<void*> first, second;
    for (std::size_t i = 0; i < perSlab; ++i) first.push_back(pool.Allocate(64));
    for (std::size_t i = 0; i < perSlab; ++i) second.push_back(pool.Allocate(64));
    EXPECT_EQ(pool.SlabCount(), 2u);

    pool.Free(first[7], 64);
    EXPECT_EQ(pool.Allocate(64), first[7]);
    EXPECT_EQ(pool.SlabCount(), 2u);

    for (void* block : first) pool.Free(block, 64);
    EXPECT_EQ(pool.SlabCount(), 2u);   // the slab blocks come from now
    for (void* block : second) pool.Free(block, 64);
    EXPECT_EQ(pool.SlabCount(), 1u);
    EXPECT_EQ(pool.Allocate(64), first[0]);
    EXPECT_EQ(pool.Allocate(64), first[1]);
    pool.Free(nullptr, 64);
}

// Objects made and dropped in any order never share a byte: each live block
// keeps the pattern written into it until it is given back.
TEST(SlabPool, LiveBlocksNeverOverlapUnderAnyOrderOfUse)
{
    constexpr std::size_t kSize = 200;
    SlabPool pool(kSize);
    std::mt19937 random(7);
    std::map<void*, unsigned char> live;
    unsigned char pattern = 0;
    for (int step = 0; step < 20000; ++step) {
        const bool allocate = live.empty() || random() % 100 < (step < 10000 ? 60u : 35u);
        if (allocate) {
            void* block = pool.Allocate(kSize);
            ASSERT_EQ(Address(block) % SlabPool::kAlignment, 0u);
            ASSERT_EQ(live.count(block), 0u) << "handed out twice";
            std::memset(block, ++pattern, kSize);
            live[block] = pattern;
            continue;
        }
        auto it = live.begin();
        std::advance(it, static_cast<long>(random() % live.size()));
        const auto* bytes = static_cast<const unsigned char*>(it->first);
        for (std::size_t i = 0; i < kSize; ++i) ASSERT_EQ(bytes[i], it->second) << "overwritten at " << i;
        pool.Free(it->first, kSize);
        live.erase(it);
    }
    for (const auto& [block, fill] : live) pool.Free(block, kSize);
    EXPECT_EQ(pool.SlabCount(), 1u);
}

// A class derived later, larger than the blocks, still gets memory.
TEST(SlabPool, ServesALargerSizeFromTheHeap)
{
    SlabPool pool(64);
    void* large = pool.Allocate(1000);
    EXPECT_EQ(Address(large) % SlabPool::kAlignment, 0u);
    std::memset(large, 1, 1000);
    EXPECT_EQ(pool.SlabCount(), 0u);
    pool.Free(large, 1000);
}

TEST(SlabPool, RefusesBlockSizesItCannotServe)
{
    EXPECT_THROW(SlabPool(0), std::invalid_argument);
    EXPECT_THROW(SlabPool(SlabPool::kMaxBlockSize + 1), std::invalid_argument);
}

#if defined(__SANITIZE_ADDRESS__)
// A block given back is poisoned: a use after free is still reported.
TEST(SlabPoolDeathTest, AUseAfterFreeIsReportedUnderAddressSanitizer)
{
    SlabPool pool(64);
    auto* block = static_cast<volatile char*>(pool.Allocate(64));
    block[0] = 1;
    pool.Free(const_cast<char*>(block), 64);
    EXPECT_DEATH(block[8] = 2, "use-after-poison");
}

// The bytes after a block are poisoned too: a write past an object is still
// reported, as the heap's own red zones would report it.
TEST(SlabPoolDeathTest, AWritePastABlockIsReportedUnderAddressSanitizer)
{
    SlabPool pool(576);
    auto* block = static_cast<volatile char*>(pool.Allocate(576));
    void* next = pool.Allocate(576);   // in use: past the block lies the red zone, not the next block
    block[575] = 1;
    EXPECT_DEATH(block[576] = 2, "use-after-poison");
    pool.Free(const_cast<char*>(block), 576);
    pool.Free(next, 576);
}
#endif

}  // namespace
