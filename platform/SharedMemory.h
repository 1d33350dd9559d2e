#pragma once

// A named block of memory shared between processes of the same user.
//
// The creating process removes a block of the same name left by an earlier run
// and makes a new one that only its user may open (mode 0600). An opening
// process maps only a block that belongs to its own user and is private to it,
// so another account cannot plant a block under the name. Names are plain
// words; UserScopedName adds the user id so that two users never meet.
//
// Results are errno values (0 for success); callers turn them into their own
// error codes. One object per thread; the mapping is released by the
// destructor or Close.
//
//   SharedMemory block;
//   if (int err = block.Create(UserScopedName("Vorn_Block"), 16384)) return err;
//   std::memcpy(block.Data(), bytes, size);

#include <cstddef>
#include <string>

// The name with the calling process's user id appended ("<name>_u<uid>").
std::string UserScopedName(const std::string& name);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Removes a block of that name, creates a new zero-filled one of size
    // bytes with mode 0600 and maps it. EINVAL for a name with a slash or an
    // empty name.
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

    // Removes the name (the memory lives on while anyone maps it).
    static void Remove(const std::string& name);

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    std::string m_name;
    bool m_creator = false;
};
