#pragma once
// Gathers the measured values of several output channels of one measurement into
// cycles. Channels deliver their values one at a time and not in step; each channel
// is buffered in its own value FIFO, and cycle k (the k-th value of every channel)
// is handed out once every channel has delivered it. Values are matched by their
// position in their channel only, never by time stamp. For every cycle begun the
// group keeps the counter time at which its first value arrived.
//
//   ZOutputDeviceChannelGroup group({kValueType3D, kValueType3D, kValueType6D}, 10);
//   group.PushBack(channel, &value);                 // a copy is stored
//   while (group.GetNumberOfCycles() > 0) {
//       const std::vector<ZValue*>& cycle = group.GetOldestCycle();
//       ...                                          // one value per channel
//       group.PopFront();
//   }
//
// All storage is allocated when the group (or a channel) is built; pushes and pops
// copy into existing slots. No lock: one thread (the owner's worker thread).

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/ZFifo.h"
#include "archive/ZValueBufferFifo.h"

inline constexpr int kErrChannelGroupBufferFull = 106200;
inline constexpr int kErrChannelGroupNoCycle = 106201;
inline constexpr int kErrChannelGroupIllegalChannel = 106202;

class ZOutputDeviceChannelGroup {
public:
    // The source of the cycle times: counter ticks of GetPerformanceFrequency().
    using CounterSource = int64_t (*)();

    // One channel per entry of channelTypes (value type codes), each buffering up
    // to bufferSize values. A code outside 1 to 5 gives a channel that refuses
    // every value. counter defaults to GetPerformanceCounter.
    ZOutputDeviceChannelGroup(const std::vector<int>& channelTypes, int bufferSize, CounterSource counter = nullptr);
    ~ZOutputDeviceChannelGroup();
    ZOutputDeviceChannelGroup(const ZOutputDeviceChannelGroup&) = delete;
    ZOutputDeviceChannelGroup& operator=(const ZOutputDeviceChannelGroup&) = delete;

    // Appends a channel; returns the new number of channels.
    int AddChannel(int valueType);
    int GetNumberOfChannels() const { return static_cast<int>(m_channels.size()); }

    // Stores a copy of value in the channel (0-based). Errors, with nothing stored:
    // kErrChannelGroupBufferFull when the channel holds bufferSize values,
    // kErrChannelGroupIllegalChannel for a channel that does not exist or has no
    // value type. A value of another class than the channel's is not stored, yet
    // the result is 0 (the channel FIFO logs the refusal).
    [[nodiscard]] int PushBack(int channel, const ZValue* value);
    // The number of complete cycles: the smallest fill level of the channels; 0
    // without channels.
    int GetNumberOfCycles() const;
    // One pointer per channel to its oldest value (null while the channel holds
    // none): the oldest complete cycle while GetNumberOfCycles() > 0. The values
    // stay valid until the next PopFront.
    const std::vector<ZValue*>& GetOldestCycle() const { return m_oldestValues; }
    // Takes the oldest complete cycle out; does nothing without one.
    void PopFront();
    // Microseconds since the first value of the oldest buffered cycle arrived;
    // -1 with kErrChannelGroupNoCycle when no cycle is buffered.
    int64_t GetOldestCycleAge() const;

private:
    std::vector<std::unique_ptr<ZValueBufferFifo>> m_channels;   // null for a channel without a type
    std::vector<ZValue*> m_oldestValues;                          // points into m_channels' FIFOs
    int m_bufferSize;
    ZFifo<int64_t> m_cycleTimes;
    CounterSource m_counter;
};
