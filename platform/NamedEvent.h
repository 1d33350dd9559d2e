#pragma once

// A named counting wake-up shared between processes of the same user: one side
// posts, the other waits with a time limit. It carries no meaning of its own;
// its users keep their signals as flag words in shared memory, post after
// setting a flag, and test their flags again after every wake-up (a wake-up
// may be left over from a signal already taken).
//
// Created with mode 0600 after removing a left-over object of the same name;
// opening checks that the object belongs to the calling user and is private to
// it. Results are errno values (0 for success).

#include <string>

class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Removes an object of that name and creates a new one with no wake-up.
    [[nodiscard]] int Create(const std::string& name);
    // Opens an existing one. ENOENT while nobody created it; EPERM when it
    // belongs to another user or others may open it.
    [[nodiscard]] int Open(const std::string& name);
    // Releases the object; the creator's Close also removes the name.
    void Close();

    bool IsOpen() const { return m_handle != nullptr; }
    // Adds one wake-up.
    void Post();
    // Takes one wake-up, waiting at most timeoutMs (0: does not wait). False
    // when none came in time or the object is closed.
    bool Wait(int timeoutMs);

    static void Remove(const std::string& name);

private:
    void* m_handle = nullptr;
    std::string m_name;
    bool m_creator = false;
};
