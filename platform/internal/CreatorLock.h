#pragma once

// Tells a live creator of a named object from a dead one. The creator holds
// an exclusive flock on a companion object "<object file>.creator" in the
// shared-memory file system for as long as its object lives, and writes its
// process id there so that a refused creator can say who holds the name. The
// kernel drops the lock when the creator's process ends in any way, so an
// object whose lock can be taken was left by a run that is gone and may be
// replaced; one whose lock is held belongs to a live creator and is never
// touched. (A recorded process id alone could be reused by an unrelated
// process; the lock cannot.)
//
// One object per creator; not shared between threads.

#include <string>
#include <sys/stat.h>

namespace platform_internal {

class CreatorLock {
public:
    CreatorLock() = default;
    ~CreatorLock();
    CreatorLock(const CreatorLock&) = delete;
    CreatorLock& operator=(const CreatorLock&) = delete;

    // Takes the lock for the object file objectFile ("<name>" of a block,
    // "sem.<name>" of an event). 0 when taken; EBUSY when a live creator
    // holds it; EPERM when the lock object belongs to another user or others
    // may open it; another errno value when it cannot be made. On failure
    // reason says why in words, naming the holder or owner.
    [[nodiscard]] int Acquire(const std::string& objectFile, std::string& reason);
    // Removes the lock object and lets the lock go. Harmless when not held.
    void Release();

private:
    int m_fd = -1;
    std::string m_lockName;
};

// Whether the object is the one a running creator made: its lock object
// exists, names a process that lives (or one that is starting and has not
// written its id yet), and the object was made after that creator took the
// lock (its change time is not older than the lock's id), so that a new
// creator's lock never vouches for the block a killed one left. An opener
// asks before it uses an object; the lock is not tried, so that a creator
// starting at that moment is never refused.
bool IsObjectOfLiveCreator(const std::string& objectFile, const struct stat& object);

// Words for an object in the shared-memory file system that the caller may
// not use: "\"<file>\" belongs to user 1001", or that others may open it.
std::string DescribeForeignObject(const std::string& objectFile);

}  // namespace platform_internal
