#pragma once
// Texts that other threads add as things happen and a test waits for, in the
// order they came. Header-only, so that the tests of any library can use it.
//
//   EventJournal journal;                       // a sink's callbacks call journal.Add("confirm")
//   EXPECT_EQ(journal.WaitFor(2, 20s), (std::vector<std::string>{"confirm", "abort"}));

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class EventJournal {
public:
    void Add(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    // Waits until count events arrived or the deadline passed; the events so far.
    std::vector<std::string> WaitFor(size_t count, std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, deadline, [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};
