#pragma once
// The error texts waiting for the toolbar window: the GUI controller, the
// output-protocol thread and the automatic reference-bar procedure push, the
// GUI thread shows them one by one. Any thread may push; every operation
// takes the queue's own lock for that one step and calls nothing under it.
//
// Texts are bytes as the error tree holds them (Windows-1252); the window
// side converts them. A source that fails on every cycle must not make the
// list grow without end: beyond kCapacity texts the oldest goes.
//
//   boundary.GetPendingErrorMessages()->PushBack(text);   // any thread
//   std::string text;
//   while (queue.TakeFront(text)) Show(text);              // GUI thread

#include <cstddef>
#include <deque>
#include <string>

#include "core/ZCriticalSection.h"

class PendingErrorMessageQueue {
public:
    static constexpr size_t kCapacity = 256;

    PendingErrorMessageQueue() = default;
    PendingErrorMessageQueue(const PendingErrorMessageQueue&) = delete;
    PendingErrorMessageQueue& operator=(const PendingErrorMessageQueue&) = delete;

    // Appends a copy of the text (a buffer of its own, shared with no other
    // thread's string); on a full queue the oldest text goes first.
    void PushBack(const std::string& text);
    int GetCount() const;
    // A copy of the oldest text; empty when the queue is empty.
    std::string GetFront() const;
    // Removes the oldest text; false on an empty queue.
    [[nodiscard]] bool PopFront();
    // Moves the oldest text into out and removes it in one locked step;
    // false on an empty queue (out stays as it was).
    [[nodiscard]] bool TakeFront(std::string& out);
    // Texts dropped because the queue was full, since construction.
    size_t GetDroppedCount() const;

private:
    mutable ZCriticalSection m_section;
    std::deque<std::string> m_texts;  // oldest first
    size_t m_dropped = 0;
};
