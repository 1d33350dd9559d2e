/*
 * Sorts values that arrive from channels out of step into cycles, using only the fill levels of
 * the channel FIFOs. A push fills one FIFO and, when that FIFO grows longer than the list of cycle
 * times, records the start of a new cycle; the list is therefore as long as the fullest channel,
 * while the number of complete cycles follows the emptiest. A pop shortens all FIFOs and the list
 * together, which keeps the positions matched. The cached front pointers are renewed whenever a
 * front changes.
 */
#include "archive/ZOutputDeviceChannelGroup.h"

#include <algorithm>
#include <limits>

#include "archive/internal/ValueErrorTexts.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "core/ZTiming.h"

namespace {

constexpr int kChannelGroupModule = 1062;

constexpr ErrorText kChannelGroupTexts[] = {
    {kErrChannelGroupBufferFull, true,
     "ZOutputDeviceChannelGroup::PushBack() \n\t Output device channel group cycle buffer is full. \n\t "
     "(ZCOREOUTPUTDEVICECHANNELGROUP_PUSHBACK_BUFFERFULL)"},
    {kErrChannelGroupNoCycle, true,
     "ZOutputDeviceChannelGroup::GetOldestCycleAge() \n\t No cycle is buffered. \n\t "
     "(ZCOREOUTPUTDEVICECHANNELGROUP_GETOLDESTCYCLEAGE_NOCYCLE)"},
    {kErrChannelGroupIllegalChannel, true,
     "ZOutputDeviceChannelGroup::PushBack() \n\t The channel does not exist or has no value type. \n\t "
     "(ZCOREOUTPUTDEVICECHANNELGROUP_PUSHBACK_ILLEGALCHANNEL)"},
};

}  // namespace

std::span<const ErrorText> ChannelGroupErrorTexts() { return kChannelGroupTexts; }

ZOutputDeviceChannelGroup::ZOutputDeviceChannelGroup(const std::vector<int>& channelTypes, int bufferSize,
                                                     CounterSource counter)
    : m_bufferSize(bufferSize),
      m_cycleTimes(bufferSize),
      m_counter(counter != nullptr ? counter : &GetPerformanceCounter)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kChannelGroupModule, "ZOutputDeviceChannelGroup");
    logger->Log(kLogConstruction, 0, kChannelGroupModule, __LINE__, this, nullptr);
    m_channels.reserve(channelTypes.size());
    for (int valueType : channelTypes) m_channels.push_back(CreateValueBufferFifo(valueType, bufferSize));
    m_oldestValues.assign(m_channels.size(), nullptr);
}

ZOutputDeviceChannelGroup::~ZOutputDeviceChannelGroup()
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kChannelGroupModule, __LINE__, this, nullptr);
}

int ZOutputDeviceChannelGroup::AddChannel(int valueType)
{
    // A channel added while values are buffered starts empty, so the number of complete cycles
    // drops to 0 until it delivers. Its first value joins the oldest buffered cycle.
    m_channels.push_back(CreateValueBufferFifo(valueType, m_bufferSize));
    m_oldestValues.push_back(nullptr);
    return GetNumberOfChannels();
}

int ZOutputDeviceChannelGroup::PushBack(int channel, const ZValue* value)
{
    // The range tests must come first, because the null test indexes m_channels.
    if (channel < 0 || channel >= GetNumberOfChannels() || !m_channels[static_cast<size_t>(channel)]) {
        return SetRootErrorFromMap(kErrChannelGroupIllegalChannel, this);
    }
    ZValueBufferFifo& fifo = *m_channels[static_cast<size_t>(channel)];
    if (fifo.GetCount() >= m_bufferSize) return SetRootErrorFromMap(kErrChannelGroupBufferFull, this);
    fifo.PushBack(value);
    // Later values queue up behind the front, so the cached pointer has to be set only when the
    // FIFO holds a single value.
    if (fifo.GetCount() == 1) m_oldestValues[static_cast<size_t>(channel)] = fifo.GetFront();
    if (fifo.GetCount() > m_cycleTimes.GetCount()) {
        // The first value of a new cycle. Every channel stays within the buffer
        // size, so the cycle times do too.
        const int64_t now = m_counter();
        (void)m_cycleTimes.PushBack(&now);
    }
    return 0;
}

int ZOutputDeviceChannelGroup::GetNumberOfCycles() const
{
    // Without channels the loop below would leave the largest int as the result.
    if (m_channels.empty()) return 0;
    int cycles = std::numeric_limits<int>::max();
    // A channel without a type counts as empty and holds the result at 0. PopFront relies on this
    // when it dereferences all FIFOs without a null test.
    for (const auto& fifo : m_channels) cycles = std::min(cycles, fifo ? fifo->GetCount() : 0);
    return cycles;
}

void ZOutputDeviceChannelGroup::PopFront()
{
    if (GetNumberOfCycles() <= 0) return;
    (void)m_cycleTimes.PopFront();
    // Fill levels 2, 1, 1 with two cycle times become 1, 0, 0 with one; the fronts of the emptied
    // channels turn null.
    for (size_t c = 0; c < m_channels.size(); ++c) {
        m_channels[c]->PopFront();
        m_oldestValues[c] = m_channels[c]->GetFront();
    }
}

int64_t ZOutputDeviceChannelGroup::GetOldestCycleAge() const
{
    // The front time may belong to a cycle that is still incomplete, so the age can also show how
    // long a slow channel has been awaited.
    const int64_t* oldest = m_cycleTimes.GetFront();
    if (oldest == nullptr) {
        (void)SetRootErrorFromMap(kErrChannelGroupNoCycle, this);
        return -1;
    }
    return ElapsedMicroseconds(*oldest, m_counter());
}
