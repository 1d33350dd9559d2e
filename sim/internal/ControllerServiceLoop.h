#pragma once

// The simulated controller service's loop: one thread that accepts and pairs
// the double connections, answers discovery, reads the clients' requests,
// acts on them as a controller would and sends the measurement's cycles.
// ControllerService owns it and runs Run() on its service thread; Wake() and
// RequestStop() are the only members another thread calls. The loop shares
// the counts and the fault script with its owner under the owner's mutex.
//
// Its members live in four files by what they are about:
//   ControllerServiceWire.cpp      waiting, the handshake, discovery, sessions, sending
//   ControllerServiceRequests.cpp  the clients' requests, the states, scripted faults
//   ControllerServiceGroups.cpp    the served groups: which cycle messages go to whom, when
//   ControllerServiceMotion.cpp    the scenario's motion: what each value of a cycle holds

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/UniqueFd.h"
#include "net/ZMessage.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZSocketTCP.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceScenario.h"
#include "sim/ControllerServiceSetup.h"

class ZValue;

namespace vornsim {

struct ControllerServiceRequestFields;

// The feedback channel of the probe's button.
inline constexpr uint32_t kProbeButtonChannel = 2;

class ControllerServiceLoop {
public:
    ControllerServiceLoop(ControllerService& owner, ControllerServiceScenario scenario,
                          ControllerServiceSettings settings)
        : m_owner(owner), m_scenario(std::move(scenario)), m_settings(std::move(settings))
    {
    }

    void SetLog(ControllerService::LogSink sink) { m_log = std::move(sink); }

    // Opens the wake-up descriptor, both listening ports and discovery; false
    // with the reason in error.
    bool Open(std::string& error);

    uint16_t CommandPort() const { return m_commandServer.GetLocalPort(); }
    uint16_t DataPort() const { return m_dataServer.GetLocalPort(); }
    uint16_t DiscoveryPort() const { return m_discovery ? m_discovery->GetLocalPort() : 0; }

    // From any thread: the loop looks at its work at once.
    void Wake();
    void RequestStop();

    // The service thread's loop, until RequestStop(); closes every session.
    void Run();

private:
    using SteadyClock = std::chrono::steady_clock;

    // The controller's own groups carry the bar's six LEDs per camera and
    // eight status values per camera.
    static constexpr size_t kBarLedsPerCamera = 6;
    static constexpr size_t kCameraStatusValues = 8;

    struct Connection {
        std::unique_ptr<ZNetObjectEthernetTCP> net;
        int fd = -1;
    };

    struct Handshake {
        Connection command;
        SteadyClock::time_point deadline;
        uint16_t token = 0;  // 0 until the manifest was answered
    };

    struct PendingData {
        Connection data;
        SteadyClock::time_point deadline;
    };

    struct Session {
        uint32_t id = 0;
        Connection command;
        Connection data;
        bool notifications = false;
        std::set<std::pair<uint16_t, uint32_t>> groups;    // (handle, output channel group)
        std::set<std::pair<uint16_t, uint32_t>> feedback;  // (handle, feedback channel)
        bool closed = false;
        // Since when its data connection has had no room for the next cycle
        // (on the settings' clock); empty while it has room.
        std::optional<SteadyClock::time_point> withoutRoomSince;
    };

    // A message waiting to go out; client 0 stands for every client subscribed
    // to notifications.
    struct Outgoing {
        uint32_t client = 0;
        std::unique_ptr<ZMessage> message;
    };

    struct Delayed {
        SteadyClock::time_point due;
        Outgoing outgoing;
    };

    // A group's cycle for the current handle, made once per run: the frame
    // that the link's cycle message of the group makes. Only the values
    // change from cycle to cycle, so each cycle writes them over their places
    // in the frame and stamps the connection's sequence number: nothing else
    // is encoded again.
    struct GroupCycle {
        bool made = false;
        std::string frame;             // header and payload; empty when the cycle makes no frame
        std::vector<size_t> valueAt;   // where each value's bytes begin in frame
    };

    // The pose of the cycle being sent, worked out once for all its values.
    struct CyclePose {
        ControllerServicePose pose;
        double cosine = 1.0;
        double sine = 0.0;
    };

    // ---- the wire (ControllerServiceWire.cpp) ----------------------------------

    void Log(const std::string& line);
    // Until a descriptor has work, a message or a cycle is due, or a second passed.
    void Wait();
    Connection Wrap(std::unique_ptr<ZSocketTCP> socket);
    void AcceptConnections();
    // Receives one message; false when the connection is finished with (closed
    // by the peer or broken). A frame that cannot be read (a class the service
    // does not know, a payload that does not decode, a block that does not
    // inflate, a wrong length) is logged and skipped, as the framing layer
    // already left the connection open: the peer's later frames still count.
    // skipped tells such a frame from nothing waiting.
    bool ReceiveOne(Connection& connection, std::unique_ptr<ZMessage>& message, const std::string& who,
                    bool* skipped = nullptr);
    void AdvanceHandshakes();
    bool AnswerManifest(Handshake& handshake, ZMessage& message);
    bool UsedToken(uint16_t token) const;
    bool PairData(PendingData& pending, ZMessage& message);
    void ReadDiscovery();
    void AnswerEcho(const ZMessage& request, const std::string& sender, uint32_t port);
    Session* FindSession(uint32_t id);
    void CloseSession(Session& session, const std::string& why);
    void RemoveClosedSessions();
    void ReadSession(Session& session);
    bool SendTo(Session& session, ZMessage& message, bool onData = false);
    // Sends a cycle's frame on the session's data connection under the
    // connection's next sequence number, waiting for room up to the send
    // time-out; a failed send closes the session.
    bool SendCycleFrame(Session& session, std::string& frame);
    void Deliver(Outgoing& outgoing);
    // Sends now, unless messages are held back: then it queues behind them, so
    // that answers keep the order of their requests.
    void SendOrQueue(Outgoing outgoing, SteadyClock::duration delay = SteadyClock::duration::zero());
    void SendDueMessages();
    // A state change whose header claims two bytes more than the message
    // decodes: the receiver must skip it and go on with the next frame.
    void SendMalformedFrame(Session& session);

    // ---- requests, states and faults (ControllerServiceRequests.cpp) -----------

    // Takes the scripted steps that this request (or, for classId 0, the
    // present moment) triggers.
    std::vector<ControllerServiceFaultStep> TakeFaults(uint16_t classId);
    void RunImmediateFaults();
    void Inflict(Session& session, const ControllerServiceFaultStep& step);
    // A press of the probe's button fires its trigger: the next cycle also
    // samples the groups that only the trigger's evaluations feed. Without a
    // measurement there is no cycle to sample, and none is kept for later.
    void NoteButton(uint32_t channel, const std::string& text);
    void Record(uint32_t client, const ZMessage& message);
    void SetState(int state, std::vector<Outgoing>& answer);
    void Revoke(std::vector<Outgoing>& answer);
    void HandleRequest(Session& session, ZMessage& message);
    // What a request does: messages before its acknowledgement, and its answer.
    // An Initialise that is taken keeps its set-up text, moved out of request.
    void Act(Session& session, ControllerServiceRequestFields& request, std::vector<Outgoing>& beforeAck,
             std::vector<Outgoing>& answer);

    // ---- the served groups (ControllerServiceGroups.cpp) -----------------------

    static std::unique_ptr<ZValue> NewValue(int type);
    // The controller's own groups, beside those the set-up's output device
    // names: the LEDs as each camera sees them (-1) and each camera's status
    // values (-3), after the output groups in m_groups.
    void AddControllerGroups();
    // The index in m_groups and m_cycles of a group number as clients name
    // it; m_groups.size() for a group the service does not send.
    size_t GroupIndex(uint32_t group) const;
    // The cycle of a group, made once per run and refilled for every cycle,
    // so that measuring allocates nothing; gives its frame.
    std::string& FillCycle(uint32_t group);
    void MakeGroupCycle(GroupCycle& cycle, uint32_t group, const std::vector<int>& types) const;
    // The places of the cycle's values in its frame, for the fill.
    const std::vector<char*>& ValuePlaces(GroupCycle& cycle);
    // The group exists and a cycle updates it: a group that only sampled
    // evaluations feed (a trigger's output) only in the cycle after a press
    // of the probe's button fired the trigger.
    bool Updated(uint32_t group, bool triggered) const;
    bool Subscribed(const Session& session) const;
    SteadyClock::time_point SlowReaderNow() const { return m_settings.clock.Now(); }
    // How many more cycles, up to wanted, every subscribed client's data
    // connection takes without its send having to wait: half its send buffer
    // less what is still queued, over the bytes of one cycle for it. The
    // connection's send would otherwise wait out a full socket buffer in long
    // sleeps, and a fast reader would starve meanwhile. A subscriber that has
    // had no room for a whole send time-out stops reading: it is dropped, as
    // a real service drops it, so that it no longer holds the others back.
    int CyclesThatFit(int wanted);
    // The frame bytes of a group's cycle, known once its message is made.
    long CycleBytes(uint32_t group);
    // Takes up a hold of the cycles asked for, or its release (HoldCycles).
    void FollowCycleHold();
    // Measuring, neither held nor past the measurement's cycles.
    bool CyclesGo() const;
    void SendCycles();
    void SetCork(bool on);
    void SendCycle();

    // ---- the scenario's motion (ControllerServiceMotion.cpp) -------------------

    bool BackToBack() const { return m_scenario.cyclePeriodUs == 0; }
    // A real controller's poses follow time, not the measurements a client
    // sets up: the scenario's clock starts with the first measurement, and a
    // measurement set up again (a client that rebuilds its measurement) picks
    // the path up where time has taken it, never at a cycle already sent.
    // Without a period there is no time to follow: the cycles count on. Stops
    // that restart (an operator who begins a sequence with the measurement)
    // are the exception: their pose follows m_measurementCycle instead, while
    // the time stamps go on with the clock.
    void StartMeasuringClock();
    // The fill writes each value's bytes in its cycle's frame: value points
    // at the value's type byte.
    // Writes a point of cycle m_cycle into a 3D value.
    void FillPoint(char* value, double x, double y, double z, int32_t status) const;
    // The status of a point of a pose's probe or bar: a hidden one is not
    // seen whatever its LED's own status; a seen one keeps the LED's.
    static int32_t PointStatus(const ControllerServicePose& pose, int32_t own);
    // Writes fixed LED number led (counted round the scenario's LEDs), which
    // stands still whatever the probe does.
    void FillInputLed(char* value, size_t led) const;
    // Cycle m_cycle of a controller group (its index in m_groups): the bar's
    // LEDs as every camera sees them (all cameras see the world alike here)
    // with the bar's pose's time stamp, or each camera's status block: zeros,
    // then its temperatures.
    void FillControllerGroup(size_t index, const std::vector<char*>& values) const;
    // Cycle m_cycle of an output group of the set-up: the probe's pose and
    // markers, the bar's pose where a channel carries it, the fixed LEDs of
    // the LED inputs, the cycle's number and time.
    void FillOutputGroup(const ControllerServiceChannelGroup& group, const std::vector<char*>& values);
    // Writes cycle m_cycle's value into a value of the channel's type, but for
    // a 3D channel (FillOutputGroup writes the probe's markers itself).
    void FillValue(char* value, int type, const CyclePose& at) const;

    ControllerService& m_owner;
    ControllerServiceScenario m_scenario;
    ControllerServiceSettings m_settings;
    ControllerService::LogSink m_log;
    std::atomic<bool> m_stop{false};
    UniqueFd m_wakeFd;  // written to wake the loop from other threads
    ZSocketTCP m_commandServer;
    ZSocketTCP m_dataServer;
    std::unique_ptr<ZNetObjectEthernetUDP> m_discovery;
    std::vector<Handshake> m_handshakes;
    std::vector<PendingData> m_pendingData;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::deque<Delayed> m_delayed;
    std::minstd_rand m_random{std::random_device{}()};
    uint32_t m_lastSessionId = 0;

    // The controller.
    int m_state = 0;
    uint16_t m_handle = 0;  // 0: none granted
    uint16_t m_lastHandle = 0;
    std::string m_setupBlock;   // the set-up as the client sent it, compressed
    // The set-up's output groups, then the controller's own groups.
    std::vector<ControllerServiceChannelGroup> m_groups;
    size_t m_outputGroups = 0;
    std::vector<GroupCycle> m_cycles;  // by group index, for the current handle
    uint64_t m_cycle = 0;              // on the scenario's clock: the pose and time stamp it sends
    uint64_t m_measurementCycle = 0;   // since the measurement's start: when its feedback texts go,
                                       // and the pose of stops that restart
    bool m_triggered = false;          // the probe's button fired the trigger: the next cycle samples
    bool m_cyclesHeld = false;         // no cycle goes out (ControllerService::HoldCycles)
    bool m_clockStarted = false;
    SteadyClock::time_point m_clockStart;   // cycle 0 of the scenario's clock
    SteadyClock::time_point m_nextCycle;
    bool m_awaitWritable = false;   // a reader's connection is full: wait until it takes more
    bool m_sawWritable = false;     // the last wait for room ended with a connection writable
    SteadyClock::time_point m_retryAt;    // no cycle before this: a reader's connection was full
    std::vector<bool> m_filled;     // by group index: its cycle message holds the current cycle
    // The probe's markers' points in the group being filled, by marker (the
    // channel's number among the group's 3D channels, counted round them).
    struct PlacedPoint {
        double x = 0, y = 0, z = 0;
        int32_t status = 0;
    };
    std::vector<PlacedPoint> m_placedPoints;
    std::vector<char*> m_valuePlaces;   // the group being filled: where its values lie in its frame
};

}  // namespace vornsim
