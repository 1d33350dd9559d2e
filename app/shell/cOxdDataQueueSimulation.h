#pragma once
// Replays recorded reference-bar measurements from a text file into a
// channel-data queue, in the layout of live data: group 4, the six LEDs X1,
// X2, D1, D2, Z1, Z2 as 3D values, then the bar's pose as one 6D value, one
// record per line and pause. For running the procedure without a camera.
//
// The recording, one measurement per line: for LED k = 0..5 the character at
// column 29 + 48k is 'N' when the LED was not seen; otherwise its x, y and z
// (mm) stand in the 48 columns from 17 + 48k on. A line shorter than a LED's
// place leaves that LED unseen; only the first kOxdSimulationLineLength
// characters of a line count, and a longer line is still one record.
//
//   cOxdDataQueueSimulation simulation;
//   ChannelDataQueue* queue = nullptr;
//   if (simulation.Load(path, 40, &queue) == 0 && simulation.Start()) ...
//   BestEffort(simulation.Stop());                      // waits for the replay thread
//
// Load, Start and Stop belong to one thread; the replay thread only pushes
// into the queue (which has its own lock).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ChannelDataQueue.h"
#include "core/Clock.h"
#include "reference/ZAutoDovanData.h"

inline constexpr size_t kOxdSimulationLineLength = 1000;
// A recording of more lines is read no further.
inline constexpr size_t kOxdSimulationMaxRecords = 1000000;
// Next to the procedure's own errors, whose simulator this is.
inline constexpr int OXDSIMULATION_LOAD_CANNOT_OPEN = 1340528;

class cOxdDataQueueSimulation {
public:
    struct Options {
        Clock clock;   // sleeps the period
        // Called before each record in place of the period's sleep (tests
        // pace the replay with it); empty: the clock sleeps.
        std::function<void()> pause;
    };

    cOxdDataQueueSimulation();
    explicit cOxdDataQueueSimulation(Options options);
    // Stops the replay; the queued records go with their values.
    virtual ~cOxdDataQueueSimulation();
    cOxdDataQueueSimulation(const cOxdDataQueueSimulation&) = delete;
    cOxdDataQueueSimulation& operator=(const cOxdDataQueueSimulation&) = delete;

    // Reads the recording; 0 when the file was opened (queue then names this
    // simulation's queue), else OXDSIMULATION_LOAD_CANNOT_OPEN (recorded).
    [[nodiscard]] int Load(const std::string& fileName, uint32_t periodMs, ChannelDataQueue** queue);
    // Starts the replay; false when one was started and not stopped, or no
    // thread started.
    [[nodiscard]] bool Start();
    // Ends the replay and waits for its thread. Always true.
    [[nodiscard]] bool Stop();

    const std::vector<ZAutoDovanData>& GetRecords() const { return m_records; }
    ChannelDataQueue& GetQueue() { return m_queue; }

    // One line of a recording as a record (exposed for tests).
    static ZAutoDovanData ParseLine(const std::string& line);

private:
    void Replay();

    Options m_options;
    ChannelDataQueue m_queue;
    std::string m_fileName;
    uint32_t m_periodMs = 0;
    std::vector<ZAutoDovanData> m_records;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
