#pragma once
// The ready port for the main window: posted messages wait in a queue until
// the window's thread takes them, in the order they were posted. An optional
// wake, called after each post outside the queue's lock, lets the window
// side schedule a drain on its own thread (a queued event of its toolkit).
//
//   VornGuiMessageQueue queue([&window] { window.ScheduleDrain(); });
//   VornGuiDocument document(&queue);                // the worker posts through it
//   for (const VornGuiPostedMessage& m : queue.TakeAll()) window.Handle(m);   // window thread
//
// Any thread may post and take. The queue's lock is a leaf: nothing is
// called while it is held. The wake runs under a lock of its own, so that
// DetachWake can tell when none runs any more.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/ZCriticalSection.h"
#include "worker/VornGuiMessagePort.h"

class VornGuiMessageQueue : public VornGuiMessagePort {
public:
    // Messages beyond this many untaken ones are dropped (and counted): a
    // window that stopped draining must not let the worker's memory grow.
    static constexpr size_t kMaxWaitingMessages = 1024;

    // The wake must stay callable as long as the queue and may be called
    // from any thread; empty for none.
    explicit VornGuiMessageQueue(std::function<void()> wake = {});
    VornGuiMessageQueue(const VornGuiMessageQueue&) = delete;
    VornGuiMessageQueue& operator=(const VornGuiMessageQueue&) = delete;

    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    // Every waiting message, oldest first; the queue is empty afterwards.
    std::vector<VornGuiPostedMessage> TakeAll();
    // From its return on no wake runs, and none that began before still
    // runs: the end calls it before it takes down what the wake reaches,
    // for a thread left running may still post.
    void DetachWake();
    // How many posts found the queue full since the start.
    size_t GetDroppedCount() const;

private:
    ZCriticalSection m_wakeSection;
    std::function<void()> m_wake;                  // under m_wakeSection
    mutable ZCriticalSection m_section;
    std::deque<VornGuiPostedMessage> m_messages;   // under m_section
    size_t m_dropped = 0;                          // under m_section
};
