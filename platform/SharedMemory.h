#pragma once

// A named block of memory shared between processes of the same user.
//
// The creating process makes a block that only its user may open (mode 0600).
// While a creator lives it holds the name (see internal/CreatorLock.h): a
// second creator of the same name is refused and told which process holds
// it, and a block left by a creator that is gone is removed and made anew. An
// opening process maps only a block that belongs to its own user and is
// private to it, checked on the descriptor it maps, so another account cannot
// plant a block under the name. Names are plain words; UserScopedName adds
// the user id so that two users never meet.
//
// Results are errno values (0 for success); callers turn them into their own
// error codes, and LastFailure() says in words what went wrong (the holder or
// owner of the name). One object per thread; the mapping is released by the
// destructor or Close.
//
//   SharedMemory block;
//   if (int err = block.Create(UserScopedName("Vorn_Block"), 16384)) return Report(block.LastFailure());
//   std::memcpy(block.Data(), bytes, size);

#include <cstddef>
#include <memory>
#include <string>

namespace platform_internal {
class CreatorLock;
}

// The name with the calling process's user id appended ("<name>_u<uid>").
std::string UserScopedName(const std::string& name);

class SharedMemory {
public:
    SharedMemory();
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates a new zero-filled block of size bytes with mode 0600 and maps
    // it, after removing one left by a creator that is gone. EBUSY while a
    // live creator (this process included) holds the name; EPERM when the
    // name or its lock belongs to another user or is open to others; EINVAL
    // for a name with a slash or an empty name.
    [[nodiscard]] int Create(const std::string& name, size_t size);
    // Maps an existing block of at least size bytes. ENOENT while nobody
    // created it; EPERM when it belongs to another user or others may open it;
    // EINVAL when it is smaller than size.
    [[nodiscard]] int Open(const std::string& name, size_t size);
    // Unmaps the block; the creator's Close also removes the name.
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Why the last Create or Open failed, in words; empty after a success.
    const std::string& LastFailure() const { return m_failure; }

    // Removes the name (the memory lives on while anyone maps it). Only for
    // names of our own that no live creator holds.
    static void Remove(const std::string& name);

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    std::string m_name;
    std::string m_failure;
    std::unique_ptr<platform_internal::CreatorLock> m_lock;   // held by the creator while open
};
