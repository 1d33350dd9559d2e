#pragma once
// One running copy of a program per user: an exclusive lock (flock) on a
// file named after the program's instance name in the user's runtime folder.
// The kernel drops the lock when the holder ends, however it ends, so a
// crashed copy never leaves a stale lock behind; the file itself stays.
// Results are errno values (0 for success).
//
//   InstanceLock lock;
//   if (lock.Acquire("VORN-088FA840-...") == EWOULDBLOCK) return 0;   // another copy runs
//
// One thread at a time.

#include <string>

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of the name in the folder (empty: RuntimeFolder()).
    // EWOULDBLOCK when another holder has it; EINVAL for a name that is not a
    // plain file name; ELOOP when the lock file is a link; EPERM when the
    // folder is not a folder of this user, or others may write into it;
    // else what the system says.
    [[nodiscard]] int Acquire(const std::string& name, const std::string& folder = {});
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // A short word for a refused program to read (HolderNote), such as that
    // the holder is ending; errno value, EBADF while the lock is not held.
    // The next holder clears it when it takes the lock.
    [[nodiscard]] int SetNote(const std::string& note);
    // After Acquire gave EWOULDBLOCK: the holder's note (at most
    // kMaxNoteBytes of it), empty when it set none.
    const std::string& HolderNote() const { return m_holderNote; }
    static constexpr size_t kMaxNoteBytes = 64;
    const std::string& Path() const { return m_path; }

    // The user's runtime folder: $XDG_RUNTIME_DIR, else $HOME/.cache; empty
    // when neither is set.
    static std::string RuntimeFolder();
    // A word of 16 hexadecimal digits that stands for the folder (empty:
    // RuntimeFolder()), for the names of shared objects that are scoped as
    // the lock is: the same folder name gives the same word, different ones
    // (almost surely) different words. A program and the programs it starts
    // with its environment get the same word.
    static std::string ScopeTag(const std::string& folder = {});

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_holderNote;
};
