#pragma once
// A companion program (Ostrel or Dovan) as a calibration state meets it:
// creates the shared-memory channel on a name of the test's own and
// acknowledges what comes, on a thread of its own, until told to stop; can
// say "complete". Everything it took is kept for the test to look at.
// SteppedCompanion is the same companion without a thread, for tests that
// pause it as a stopped process is paused.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/testsupport/ManualClock.h"
#include "reference/ZOstrelCommunication.h"

// One code the companion took; for new data the first LED's x and the
// payload's mark (Ostrel: the frame flag; Dovan: the first temperature and
// the reference point's x).
struct TakenBlock {
    int code = -1;
    double firstX = 0.0;
    double mark = 0.0;
    double referenceX = 0.0;
};

inline void DescribePayload(const ZOstrelCommunication& link, TakenBlock& block)
{
    block.mark = link.GetGroupFlag();
}

inline void DescribePayload(const DovanCommunication& link, TakenBlock& block)
{
    block.mark = link.GetTemperature(0);
    block.referenceX = link.GetReferencePoint()[0];
}

// A channel name no other test (or program) uses.
inline std::string CompanionChannelName(const std::string& test)
{
    return "VornCalibrationTest_" + test + "_" + std::to_string(::getpid()) + "_";
}

template <class Link>
class PlayedCompanion {
public:
    explicit PlayedCompanion(const std::string& name) : m_link(name) {}
    ~PlayedCompanion()
    {
        Stop();
        m_link.Close();
    }
    PlayedCompanion(const PlayedCompanion&) = delete;
    PlayedCompanion& operator=(const PlayedCompanion&) = delete;

    bool Start()
    {
        if (!m_link.Open(true, false)) return false;
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    // Stops acknowledging (the program hangs or died); the channel stays.
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // After Stop, the program running again, on the test's thread: takes
    // what came meanwhile, up to an abort (on which the program ends), and
    // returns the codes taken.
    std::vector<int> RunAgain()
    {
        std::vector<int> codes;
        int code = SharedMemoryCode::None;
        while (code != SharedMemoryCode::Abort &&
               (m_link.Receive(code) == 0 || code != SharedMemoryCode::None)) {
            codes.push_back(code);
        }
        return codes;
    }
    void SayComplete() { m_complete = true; }
    // Says complete and then takes nothing more (its "complete" stays set
    // unacknowledged); returns once it has said it.
    void SayCompleteAndStop()
    {
        m_stopAfterComplete = true;
        m_complete = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<TakenBlock> Taken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }
    // Waits (a generous deadline) until count blocks were taken; the
    // worker's sends wait for the acknowledgement, so they are there already.
    std::vector<TakenBlock> TakenBy(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<TakenBlock> taken = Taken();
        while (taken.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            taken = Taken();
        }
        return taken;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            if (m_complete.exchange(false)) {
                // Unacknowledged, the signal stays set for the worker to take.
                const int ignored = m_link.Send(SharedMemoryCode::Complete);
                static_cast<void>(ignored);
                if (m_stopAfterComplete) return;
            }
            int code = SharedMemoryCode::None;
            if (m_link.Receive(code) != 0 && code == SharedMemoryCode::None) continue;
            TakenBlock block;
            block.code = code;
            if (code == SharedMemoryCode::NewData) {
                block.firstX = m_link.GetPoints()(0, 0);
                DescribePayload(m_link, block);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_taken.push_back(block);
        }
    }

    Link m_link;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_stopAfterComplete{false};
    std::mutex m_mutex;
    std::vector<TakenBlock> m_taken;
};

// A companion that runs only while the state's channel waits for it: the
// state's channel takes ChannelClock(), on which each wait for an
// acknowledgement first lets the companion take one code and then lets the
// wait's time pass at once. Paused (a stopped process, a debugger), it takes
// nothing and every send to it runs out; Resume then takes what came
// meanwhile, as the program does when it runs again, up to an abort, on
// which the program ends. Test thread only; nothing waits for real time.
template <class Link>
class SteppedCompanion {
public:
    explicit SteppedCompanion(const std::string& name) : m_link(name) { m_link.SetClock(m_ownTime.Clock()); }
    ~SteppedCompanion() { m_link.Close(); }
    SteppedCompanion(const SteppedCompanion&) = delete;
    SteppedCompanion& operator=(const SteppedCompanion&) = delete;

    bool Start() { return m_link.Open(true, false); }
    // Borrows this companion, which outlives the state's channel.
    Clock ChannelClock()
    {
        Clock clock;
        clock.now = [this] { return m_channelTime.Now(); };
        clock.sleepMs = [this](uint32_t ms) {
            if (m_taken.size() < m_pauseAt) Step();
            m_channelTime.Advance(std::chrono::milliseconds(ms));
        };
        return clock;
    }
    void Pause() { PauseAfter(0); }
    // Pauses once it has taken count more codes.
    void PauseAfter(size_t count) { m_pauseAt = m_taken.size() + count; }
    void Resume()
    {
        m_pauseAt = SIZE_MAX;
        while (Step() && m_taken.back().code != SharedMemoryCode::Abort) {
        }
    }
    const std::vector<TakenBlock>& Taken() const { return m_taken; }

private:
    // Takes and acknowledges one code; false when none had come.
    bool Step()
    {
        int code = SharedMemoryCode::None;
        if (m_link.Receive(code) != 0 && code == SharedMemoryCode::None) return false;
        TakenBlock block;
        block.code = code;
        if (code == SharedMemoryCode::NewData) {
            block.firstX = m_link.GetPoints()(0, 0);
            DescribePayload(m_link, block);
        }
        m_taken.push_back(block);
        return true;
    }

    Link m_link;
    ManualClock m_ownTime;       // the companion's receive, which never waits for real
    ManualClock m_channelTime;   // the state's channel
    size_t m_pauseAt = SIZE_MAX;   // takes nothing once it has taken this many codes
    std::vector<TakenBlock> m_taken;
};
