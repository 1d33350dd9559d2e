#pragma once
// Blocks of one size, aligned to a cache line, carved from slabs of 64 KiB:
// objects made one after another lie one after another in memory. A pass
// over them in the order they were made then runs at an even stride that
// the processor sees coming and fetches ahead, where the heap would have put
// each wherever it had room (the transforms of a scene's moving points and
// their mappings, each visited for every channel group, are made between
// kilobytes of other objects). A freed block is used again; a slab whose
// blocks are all free goes back to the heap, so that the next scene's
// objects start on fresh slabs, in order.
//
//   static NoDestructor<SlabPool> pool(sizeof(Point));   // outlives every Point
//   void* Point::operator new(std::size_t size, std::align_val_t) { return pool->Allocate(size); }
//   void Point::operator delete(void* block, std::size_t size, std::align_val_t) { pool->Free(block, size); }
//
// A size above the pool's block size (a class derived later) is served by
// the heap, which is why Free takes the size Allocate was given. Allocate
// throws std::bad_alloc as operator new does. Thread-safe: one lock per
// pool, taken to allocate and to free, never to use a block. Under
// AddressSanitizer a free block is poisoned, and every block is followed by
// a poisoned cache line, so that a use after free and a write past a block
// are still reported.

#include <cstddef>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_SLAB_POOL_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORN_SLAB_POOL_POISONS 1
#endif

class SlabPool {
public:
    static constexpr std::size_t kAlignment = 64;
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    // The largest block a pool hands out: a slab holds at least 15.
    static constexpr std::size_t kMaxBlockSize = 4096;
#if defined(VORN_SLAB_POOL_POISONS)
    static constexpr std::size_t kRedZone = kAlignment;   // after each block, never handed out
#else
    static constexpr std::size_t kRedZone = 0;
#endif

    // blockSize from 1 to kMaxBlockSize; std::invalid_argument otherwise.
    explicit SlabPool(std::size_t blockSize);
    // Gives back every slab: only for a pool whose blocks are all free.
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // A block of at least size bytes, aligned to kAlignment.
    void* Allocate(std::size_t size);
    // Takes back a block Allocate gave for this size; null is ignored.
    void Free(void* block, std::size_t size) noexcept;

    // The slabs held: for tests.
    std::size_t SlabCount() const;

private:
    struct Slab;

    Slab* OpenSlab();
    void Unlink(Slab* slab) noexcept;
    void LinkAtTail(Slab* slab) noexcept;

    const std::size_t m_blockSize;
    const std::size_t m_stride;     // the block size rounded up to kAlignment, and the red zone
    const std::size_t m_capacity;   // blocks per slab
    mutable std::mutex m_lock;
    // The slabs with a free block, the one allocated from first at the head;
    // full slabs are in no list.
    Slab* m_head = nullptr;
    Slab* m_tail = nullptr;
    std::size_t m_slabCount = 0;
};
