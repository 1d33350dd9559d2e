#pragma once
// The error texts waiting for the toolbar window: the GUI controller, the
// output-protocol thread and the automatic reference-bar procedure push, the
// GUI thread shows them one by one. Any thread may push; every operation
// takes the queue's own lock for that one step and calls nothing under it.
//
// Texts are bytes as the error tree holds them (Windows-1252); the window
// side converts them. A text equal to one already waiting folds into it: a
// source that repeats itself while the user is away (a refused request every
// half second) gives one box, which ends with how many times more the text
// came ("(repeated 239 times)"); distinct texts keep their order. The queue
// is bounded: it holds at most kCapacity (256) distinct texts, so that a
// source failing on every cycle while the window is stalled (a modal
// dialog, a hung display) cannot make it grow without end. Beyond that a new
// text is dropped and the texts waiting stay, for the oldest name the cause;
// the user learns of the drops from the next text taken, which ends with the
// number of texts dropped since the last take, and the log holds each
// episode of drops once at its start and once, with the number, when the
// window has taken every text (DropEpisode).
//
//   boundary.GetPendingErrorMessages()->PushBack(text);   // any thread
//   std::string text;
//   while (queue.TakeFront(text)) Show(text);              // GUI thread

#include <cstddef>
#include <deque>
#include <string>

#include "core/DropEpisode.h"
#include "core/ZCriticalSection.h"

class PendingErrorMessageQueue {
public:
    static constexpr size_t kCapacity = 256;

    // fullCode: the code a drop episode is logged with.
    explicit PendingErrorMessageQueue(int fullCode = 0) : m_fullCode(fullCode) {}
    ~PendingErrorMessageQueue();
    PendingErrorMessageQueue(const PendingErrorMessageQueue&) = delete;
    PendingErrorMessageQueue& operator=(const PendingErrorMessageQueue&) = delete;

    // Appends a copy of the text (a buffer of its own, shared with no other
    // thread's string), or counts one more of an equal text waiting; on a
    // full queue a new text is dropped and counted.
    void PushBack(const std::string& text);
    // The texts waiting, equal ones counted once.
    int GetCount() const;
    // A copy of the oldest text, without notes; empty when the queue is empty.
    std::string GetFront() const;
    // Removes the oldest text; false on an empty queue.
    [[nodiscard]] bool PopFront();
    // Moves the oldest text into out and removes it in one locked step;
    // false on an empty queue (out stays as it was). When the text came more
    // than once, out ends with a note of how many times more; when texts
    // were dropped since the last take, with a note of how many.
    [[nodiscard]] bool TakeFront(std::string& out);
    // Texts dropped because the queue was full, since construction.
    size_t GetDroppedCount() const;

private:
    // Ends a drop episode when the queue has just become empty; the count
    // for ReportDropEnd. Under m_section.
    size_t EndDropsIfEmpty();

    struct WaitingText {
        std::string text;
        size_t hash = 0;      // of text, worked out before the lock
        size_t repeats = 0;   // equal texts folded into this one
    };

    const int m_fullCode;
    mutable ZCriticalSection m_section;
    std::deque<WaitingText> m_texts;  // oldest first, each text once
    size_t m_dropped = 0;
    size_t m_droppedUntold = 0;  // dropped since the last TakeFront
    DropEpisode m_drops;
};
