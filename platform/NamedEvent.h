#pragma once

// A named counting wake-up shared between processes of the same user: one side
// posts, the other waits with a time limit. It carries no meaning of its own;
// its users keep their signals as flag words in shared memory, post after
// setting a flag, and test their flags again after every wake-up (a wake-up
// may be left over from a signal already taken).
//
// A process-shared semaphore in a SharedMemory block named "sem.<name>" (where
// the system keeps its own named semaphores), so it follows the block's rules:
// mode 0600, one live creator per name (a second one is refused with the
// holder named in LastFailure), an object left by a creator that is gone is
// replaced, and an opener checks owner, mode and size on the descriptor it
// maps. Results are errno values (0 for success).

#include <string>

#include "platform/SharedMemory.h"

class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Creates a new object with no wake-up, as SharedMemory::Create.
    [[nodiscard]] int Create(const std::string& name);
    // Opens an existing one. ENOENT while nobody created it; EPERM when it
    // belongs to another user or others may open it; EINVAL when it is too
    // small to be one.
    [[nodiscard]] int Open(const std::string& name);
    // Releases the object; the creator's Close also removes the name.
    void Close();

    bool IsOpen() const { return m_memory.IsOpen(); }
    // Why the last Create or Open failed, in words; empty after a success.
    const std::string& LastFailure() const { return m_memory.LastFailure(); }
    // Adds one wake-up.
    void Post();
    // Takes one wake-up, waiting at most timeoutMs (0: does not wait). False
    // when none came in time or the object is closed.
    bool Wait(int timeoutMs);

    // Removes the name; only for names of our own that no live creator holds.
    static void Remove(const std::string& name);

private:
    SharedMemory m_memory;
};
