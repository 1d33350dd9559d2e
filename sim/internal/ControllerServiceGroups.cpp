#include "sim/internal/ControllerServiceLoop.h"

#include <algorithm>
#include <cmath>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "archive/ZValue.h"
#include "archive/ZValueEncoding.h"
#include "net/WireCursor.h"
#include "sim/ControllerServiceMessages.h"
#include "sim/internal/WireFrame.h"

// The served groups: the set-up's output groups and the controller's own,
// their cycle messages, and which of them go to which subscriber and when.

namespace vornsim {
namespace {

constexpr uint16_t kCycleFieldMask = 1 | 4 | 8;  // payload, status, time stamp
constexpr uint16_t kCycleClassId = 1373;
// The most payload a frame's u16 length counts beside its 8-byte header.
constexpr uint32_t kMaxCyclePayload = 65535 - 8;
// The controller's own output groups: the tracked LEDs as each camera sees
// them (the reference bar's six per camera) and each camera's status block
// (eight values, its temperatures at 5 to 7, in degrees Celsius).
constexpr uint32_t kLedsPerCameraGroup = static_cast<uint32_t>(-1);
constexpr uint32_t kCameraStatusGroup = static_cast<uint32_t>(-3);

}  // namespace

// The frame the link makes of the group's cycle message; the values are its
// last bytes, each its type byte and the fields of the cycle's mask.
void ControllerServiceLoop::MakeGroupCycle(GroupCycle& cycle, uint32_t group, const std::vector<int>& types) const
{
    cycle.made = true;
    cycle.frame.clear();
    cycle.valueAt.clear();
    std::vector<std::unique_ptr<ZValue>> owned;
    std::vector<size_t> valueBytes;
    size_t allValueBytes = 0;
    for (const int type : types) {
        owned.push_back(NewValue(type));
        valueBytes.push_back(static_cast<size_t>(GetEncodedSizeOfValue(kCycleFieldMask, *owned.back())));
        allValueBytes += valueBytes.back();
    }
    const std::unique_ptr<ZMessage> message = MakeCycle(m_handle, group, kCycleFieldMask, std::move(owned));
    // A cycle that makes no frame (one longer than a frame can count) stays
    // without one: its sessions are closed when it is due.
    const uint32_t payloadSize = message->GetEncodedSize();
    if (payloadSize < allValueBytes || payloadSize > kMaxCyclePayload) return;
    std::string payload(payloadSize, '\0');
    WireWriter writer(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    if (message->Encode(writer) != 0 || writer.Overrun() || writer.Written() != payload.size()) return;
    cycle.frame = EncodeFrame(WireFrame{kCycleClassId, 0, message->GetReferenceNumber(), payload});
    size_t at = cycle.frame.size() - allValueBytes;
    for (const size_t bytes : valueBytes) {
        cycle.valueAt.push_back(at);
        at += bytes;
    }
}

std::unique_ptr<ZValue> ControllerServiceLoop::NewValue(int type)
{
    switch (type) {
    case 1: return std::make_unique<ZValue1D>();
    case 2: return std::make_unique<ZValue3D>();
    case 3: return std::make_unique<ZValue6D>();
    default: return std::make_unique<ZValueTime>();
    }
}

void ControllerServiceLoop::AddControllerGroups()
{
    m_outputGroups = m_groups.size();
    size_t cameras = 0;
    for (const ControllerServiceController& controller : m_scenario.controllers) cameras += controller.cameras.size();
    ControllerServiceChannelGroup leds;
    leds.valueTypes.assign(kBarLedsPerCamera * cameras, 2);
    ControllerServiceChannelGroup status;
    status.valueTypes.assign(kCameraStatusValues * cameras, 1);
    m_groups.push_back(std::move(leds));
    m_groups.push_back(std::move(status));
}

size_t ControllerServiceLoop::GroupIndex(uint32_t group) const
{
    if (group < m_outputGroups) return group;
    // The LEDs per camera are the bar's: without a bar the service has none.
    if (group == kLedsPerCameraGroup && !m_scenario.barLeds.empty()) return m_outputGroups;
    if (group == kCameraStatusGroup && m_outputGroups + 1 < m_groups.size()) return m_outputGroups + 1;
    return m_groups.size();
}

std::string& ControllerServiceLoop::FillCycle(uint32_t group)
{
    if (m_cycles.size() < m_groups.size()) m_cycles.resize(m_groups.size());
    const size_t index = GroupIndex(group);
    GroupCycle& cycle = m_cycles[index];
    if (!cycle.made) MakeGroupCycle(cycle, group, m_groups[index].valueTypes);
    if (cycle.frame.empty()) return cycle.frame;
    const std::vector<char*>& values = ValuePlaces(cycle);
    if (index >= m_outputGroups) {
        FillControllerGroup(index, values);
    } else {
        FillOutputGroup(m_groups[index], values);
    }
    return cycle.frame;
}

const std::vector<char*>& ControllerServiceLoop::ValuePlaces(GroupCycle& cycle)
{
    m_valuePlaces.resize(cycle.valueAt.size());
    char* const frame = cycle.frame.data();
    for (size_t i = 0; i < cycle.valueAt.size(); ++i) m_valuePlaces[i] = frame + cycle.valueAt[i];
    return m_valuePlaces;
}

bool ControllerServiceLoop::Updated(uint32_t group, bool triggered) const
{
    const size_t index = GroupIndex(group);
    return index < m_groups.size() && (triggered || !m_groups[index].sampledOnly);
}

bool ControllerServiceLoop::Subscribed(const Session& session) const
{
    return !session.closed && std::any_of(session.groups.begin(), session.groups.end(),
                                           [this](const auto& group) { return group.first == m_handle; });
}

int ControllerServiceLoop::CyclesThatFit(int wanted)
{
    int fit = wanted;
    std::vector<uint32_t> withoutRoom;
    const SteadyClock::time_point now = SlowReaderNow();
    for (const auto& session : m_sessions) {
        if (!Subscribed(*session)) continue;
        long perCycle = 0;
        for (const auto& [handle, group] : session->groups) {
            if (handle == m_handle && Updated(group, m_triggered)) perCycle += CycleBytes(group);
        }
        // Subscribed only to groups no cycle updates: it takes no bytes.
        if (perCycle == 0) continue;
        int queued = 0;
        int buffer = 0;
        socklen_t length = sizeof buffer;
        if (::ioctl(session->data.fd, SIOCOUTQ, &queued) != 0 ||
            ::getsockopt(session->data.fd, SOL_SOCKET, SO_SNDBUF, &buffer, &length) != 0) {
            continue;  // the send will find out what is wrong
        }
        const long room = static_cast<long>(buffer) / 2 - queued;
        const long cycles = room <= 0 || perCycle == 0 ? 0 : room / perCycle;
        if (cycles > 0) {
            session->withoutRoomSince.reset();
        } else if (!session->withoutRoomSince) {
            session->withoutRoomSince = now;
        } else if (now - *session->withoutRoomSince > m_settings.sendTimeout) {
            CloseSession(*session, "took no cycle within the send time-out");
            continue;
        }
        if (cycles == 0) withoutRoom.push_back(session->id);
        fit = std::min<long>(fit, cycles);
    }
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_readersWithoutRoom = std::move(withoutRoom);
    }
    m_owner.m_changed.notify_all();
    return fit;
}

long ControllerServiceLoop::CycleBytes(uint32_t group)
{
    const size_t index = GroupIndex(group);
    if (index >= m_cycles.size() || !m_cycles[index].made) return static_cast<long>(FillCycle(group).size());
    return static_cast<long>(m_cycles[index].frame.size());
}

void ControllerServiceLoop::FollowCycleHold()
{
    std::lock_guard lock(m_owner.m_mutex);
    if (m_owner.m_holdCycles == m_cyclesHeld) return;
    m_cyclesHeld = m_owner.m_holdCycles;
    m_owner.m_cyclesHeld = m_cyclesHeld;
    m_owner.m_firstHeldCycle = m_cycle;
    // Released, the next cycle goes at once and the rest at the scenario's
    // pace, without a burst for the time held.
    if (!m_cyclesHeld) m_nextCycle = SteadyClock::now();
    m_owner.m_changed.notify_all();
}

bool ControllerServiceLoop::CyclesGo() const
{
    return m_state == 4 && !m_cyclesHeld &&
           (m_settings.cyclesPerMeasurement == 0 || m_measurementCycle < m_settings.cyclesPerMeasurement);
}

void ControllerServiceLoop::SendCycles()
{
    if (!CyclesGo()) return;
    const SteadyClock::time_point now = SteadyClock::now();
    if ((!BackToBack() && now < m_nextCycle) || now < m_retryAt) return;
    // Without a period the cycles go out back to back, a batch per pass so
    // that requests are still read in between.
    const int batch = CyclesThatFit(BackToBack() ? 64 : 1);
    if (batch == 0) {
        // poll() counts a connection writable a little earlier than the
        // room test does; rather than spin between the two, look again shortly.
        if (m_sawWritable) {
            m_retryAt = SteadyClock::now() + std::chrono::milliseconds(1);
        } else {
            m_awaitWritable = true;
        }
        return;
    }
    m_sawWritable = false;
    // A batch goes out in full segments rather than one small segment per
    // cycle; the last one leaves when the batch is complete.
    const bool cork = batch > 1;
    if (cork) SetCork(true);
    for (int i = 0; i < batch && CyclesGo(); ++i) SendCycle();
    if (cork) SetCork(false);
}

void ControllerServiceLoop::SetCork(bool on)
{
    const int value = on ? 1 : 0;
    for (const auto& session : m_sessions) {
        if (Subscribed(*session)) {
            static_cast<void>(::setsockopt(session->data.fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value));
        }
    }
}

void ControllerServiceLoop::SendCycle()
{
    const bool triggered = std::exchange(m_triggered, false);
    m_filled.assign(m_groups.size(), false);
    std::vector<bool>& filled = m_filled;
    bool writing = false;
    const auto send = [&](Session& session, uint32_t group) {
        const size_t index = GroupIndex(group);
        std::string& frame = filled[index] ? m_cycles[index].frame : FillCycle(group);
        filled[index] = true;
        if (!writing && m_settings.onCycleSending) m_settings.onCycleSending(m_cycle, m_measurementCycle);
        writing = true;
        SendCycleFrame(session, frame);
    };
    for (auto& session : m_sessions) {
        // The controller's own groups go first, the LEDs per camera before
        // the output groups: a pose is taken with the LEDs of its cycle.
        for (auto it = session->groups.rbegin(); it != session->groups.rend(); ++it) {
            if (session->closed || it->first != m_handle || it->second < m_outputGroups ||
                !Updated(it->second, triggered)) {
                continue;
            }
            send(*session, it->second);
        }
        for (const auto& [handle, group] : session->groups) {
            if (session->closed || handle != m_handle || group >= m_outputGroups || !Updated(group, triggered)) continue;
            send(*session, group);
        }
        for (const ControllerServiceFeedback& feedback : m_scenario.feedback) {
            if (feedback.cycle == m_measurementCycle && !session->closed &&
                session->feedback.count({m_handle, feedback.channel}) != 0) {
                SendTo(*session, *MakeFeedback(m_handle, feedback.channel, feedback.text));
            }
        }
    }
    for (const ControllerServiceFeedback& feedback : m_scenario.feedback) {
        if (feedback.cycle == m_measurementCycle) NoteButton(feedback.channel, feedback.text);
    }
    if (m_settings.onCycleSent) m_settings.onCycleSent(m_cycle);
    ++m_cycle;
    ++m_measurementCycle;
    if (!BackToBack()) {
        m_nextCycle += std::chrono::microseconds(m_scenario.cyclePeriodUs);
        // A service that fell far behind (a stalled reader) does not burst to catch up.
        if (m_nextCycle < SteadyClock::now() - std::chrono::milliseconds(100)) m_nextCycle = SteadyClock::now();
    }
}

}  // namespace vornsim
