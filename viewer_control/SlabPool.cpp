#include "viewer_control/SlabPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

#if defined(VORN_SLAB_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A free block is out of bounds to everything but the pool.
void PoisonBlock([[maybe_unused]] void* at, [[maybe_unused]] std::size_t size)
{
#if defined(VORN_SLAB_POOL_POISONS)
    ASAN_POISON_MEMORY_REGION(at, size);
#endif
}

void UnpoisonBlock([[maybe_unused]] void* at, [[maybe_unused]] std::size_t size)
{
#if defined(VORN_SLAB_POOL_POISONS)
    ASAN_UNPOISON_MEMORY_REGION(at, size);
#endif
}

}  // namespace

// The head of a slab, in its first kAlignment bytes; the blocks follow.
struct SlabPool::Slab {
    Slab* previous = nullptr;
    Slab* next = nullptr;
    void* freeBlocks = nullptr;   // a list through the first bytes of the blocks given back
    std::size_t used = 0;         // blocks handed out
    std::size_t untouched = 0;    // blocks from this one on were never handed out
};

SlabPool::SlabPool(std::size_t blockSize)
    : m_blockSize(blockSize), m_stride((blockSize + kAlignment - 1) / kAlignment * kAlignment + kRedZone),
      m_capacity((kSlabBytes - kAlignment) / (m_stride == 0 ? kAlignment : m_stride))
{
    static_assert(sizeof(Slab) <= kAlignment, "a slab's head fits before its first block");
    if (blockSize == 0 || blockSize > kMaxBlockSize) {
        throw std::invalid_argument("a slab pool's blocks are 1 to 4096 bytes");
    }
}

SlabPool::~SlabPool()
{
    while (m_head != nullptr) {
        Slab* slab = m_head;
        Unlink(slab);
        UnpoisonBlock(slab, kSlabBytes);
        std::free(slab);
    }
}

void* SlabPool::Allocate(std::size_t size)
{
    if (size > m_blockSize) return ::operator new(size, std::align_val_t(kAlignment));
    std::lock_guard<std::mutex> lock(m_lock);
    Slab* slab = OpenSlab();
    char* const blocks = reinterpret_cast<char*>(slab) + kAlignment;
    void* block = slab->freeBlocks;
    if (block != nullptr) {
        UnpoisonBlock(block, sizeof(void*));
        slab->freeBlocks = *static_cast<void**>(block);
    } else {
        block = blocks + slab->untouched * m_stride;
        ++slab->untouched;
    }
    // The block's own bytes only: what follows them up to the next block
    // stays poisoned.
    UnpoisonBlock(block, m_blockSize < sizeof(void*) ? sizeof(void*) : m_blockSize);
    if (++slab->used == m_capacity) Unlink(slab);
    return block;
}

void SlabPool::Free(void* block, std::size_t size) noexcept
{
    if (block == nullptr) return;
    if (size > m_blockSize) {
        ::operator delete(block, std::align_val_t(kAlignment));
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1));
    const bool wasFull = slab->used == m_capacity;
    *static_cast<void**>(block) = slab->freeBlocks;
    slab->freeBlocks = block;
    PoisonBlock(block, m_stride);
    --slab->used;
    if (slab->used == 0 && slab == m_head) {
        // The slab allocated from stays, emptied: the next objects start at
        // its beginning again, in order, rather than on the blocks last freed.
        slab->freeBlocks = nullptr;
        slab->untouched = 0;
        return;
    }
    if (slab->used == 0) {
        if (!wasFull) Unlink(slab);
        UnpoisonBlock(slab, kSlabBytes);
        std::free(slab);
        --m_slabCount;
        return;
    }
    if (wasFull) LinkAtTail(slab);
}

std::size_t SlabPool::SlabCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slabCount;
}

SlabPool::Slab* SlabPool::OpenSlab()
{
    if (m_head != nullptr) return m_head;
    void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (memory == nullptr) throw std::bad_alloc();
    Slab* slab = new (memory) Slab;
    PoisonBlock(static_cast<char*>(memory) + kAlignment, kSlabBytes - kAlignment);
    ++m_slabCount;
    LinkAtTail(slab);   // the list was empty: it is the head
    return slab;
}

void SlabPool::Unlink(Slab* slab) noexcept
{
    (slab->previous != nullptr ? slab->previous->next : m_head) = slab->next;
    (slab->next != nullptr ? slab->next->previous : m_tail) = slab->previous;
    slab->previous = slab->next = nullptr;
}

void SlabPool::LinkAtTail(Slab* slab) noexcept
{
    slab->previous = m_tail;
    slab->next = nullptr;
    (m_tail != nullptr ? m_tail->next : m_head) = slab;
    m_tail = slab;
}
