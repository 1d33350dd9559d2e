#pragma once
// A stand-in for the camera controller service, speaking the real bytes of the
// controller link: it answers discovery echo requests over UDP, accepts the
// command and data connections of the double-connection handshake (any number
// of clients at a time), acknowledges and answers every request, reports its
// state to subscribed clients, describes the hardware of its scenario and,
// while measuring, sends cycles whose values follow the scenario's pose path.
//
// Everything runs on one thread of its own, which waits in poll() on its
// sockets; the methods below may be called from any thread. Tests script
// faults and wait for requests without sleeping:
//
//   vornsim::ControllerServiceSettings settings;             // ports 0: free ones
//   settings.commandPort = 0;
//   settings.dataPort = 0;
//   settings.discoveryPort = 0;
//   vornsim::ControllerService service(scenario, settings);
//   ASSERT_TRUE(service.Start(error));
//   service.Script({vornsim::ControllerServiceFault::WithholdAcknowledgement, kQueueInputActionArm});
//   ... the client under test connects to 127.0.0.1:service.GetCommandPort() ...
//   ASSERT_TRUE(service.WaitForRequest(kQueueInputActionArm, 1, std::chrono::seconds(10)));
//
// The program sim/controller-service runs the same object (see --help).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "sim/ControllerServiceScenario.h"

namespace vornsim {

class ControllerServiceLoop;

struct ControllerServiceSettings {
    // TCP ports of the command and data connections; 0 takes free ones.
    uint16_t commandPort = 50020;
    uint16_t dataPort = 50021;
    // Discovery: the UDP port of echo requests (0: a free one) and the group
    // joined on it (empty: none, for loopback tests).
    bool discovery = true;
    uint16_t discoveryPort = 10002;
    std::string discoveryGroup = "225.0.0.39";
    // 1: an empty echo reply; 2: the XML reply naming advertisedAddress.
    int echoReplyVersion = 1;
    std::string advertisedAddress = "127.0.0.1";
    // Replies go to the sender of the request (works on loopback); with a
    // reply group they go to that group at the sender's port instead.
    std::string replyGroup;
    // A client that does not finish its handshake within this time is dropped.
    std::chrono::milliseconds handshakeTimeout{2000};
    // How long one frame may wait for a slow reader before the client is
    // dropped; also how long a subscriber may lack room for the next cycle
    // before it is dropped and the cycles go on for the others.
    std::chrono::milliseconds sendTimeout{1000};
    // The send buffer of each data connection, in bytes as setsockopt takes
    // them; 0 leaves the system's own, which grows with the traffic. A small
    // one makes a reader that stops reading lack room after a few cycles.
    int dataSendBufferBytes = 0;
    // The clock the slow-reader time-out runs on (the steady clock unless
    // set). Tests move one by hand; its hooks are called from the service's
    // thread.
    Clock clock;
    // The acceptor description sent in the accept.
    std::string description = "Simulated controller service";
    // GetRequests gives the newest this many requests, so that a service
    // that runs for hours keeps its memory; WaitForRequest counts them all.
    size_t requestsKept = 65536;
    // Called on the service's thread once a measuring cycle has gone out to
    // every subscriber, with its number (the time stamp its values carry).
    std::function<void(uint64_t cycle)> onCycleSent;
    // Called on the service's thread with a measuring cycle's number just
    // before its first byte is written (its values are made by then): where a
    // latency measurement starts the clock, as a relay does before its write.
    // The second number counts the cycles of the current measurement from 0
    // (the first counts on across measurements, with the scenario's clock).
    std::function<void(uint64_t cycle, uint64_t measurementCycle)> onCycleSending;
    // 0: a measurement's cycles go on until it stops. Otherwise a measurement
    // sends this many cycles, then none until the next one starts (a test
    // whose reader may be slower than the scenario's pace gets a bounded
    // stream).
    uint64_t cyclesPerMeasurement = 0;
};

// What a test can make the service do wrong. A fault that answers a request
// applies to the next request of the named class (0: of any class); the
// others happen at once when onRequest is 0, else when that request arrives
// (before its acknowledgement, which then follows as usual).
enum class ControllerServiceFault {
    WithholdAcknowledgement,  // no acknowledgement; the answer still comes
    LateAnswer,               // the answer comes `delay` after the acknowledgement
    EarlyAnswer,              // the answer comes before the acknowledgement
    FailAnswer,               // the answer is a failure carrying errorTree
    ErrorMessage,             // an error message carrying errorTree
    DisconnectMessage,        // the service's disconnect message
    HardwareAlarm,            // an event notification with a hardware alarm
    DropConnection,           // both connections of the client closed (no acknowledgement)
    MalformedFrame,           // a state-change frame two bytes longer than its payload
    FeedbackMessage,          // feedbackText on feedbackChannel, to the clients subscribed to it
                              // with the current handle (a probe's button pressed at a moment of the test's);
                              // a press on the button's channel fires the trigger as a scenario's does
    ProbesConnected,          // the probes become the connected ones (plugged in or out): every
                              // description names them from then on, and each client subscribed to
                              // notifications gets the probe feedback driver's configuration change
};

struct ControllerServiceFaultStep {
    ControllerServiceFault fault = ControllerServiceFault::WithholdAcknowledgement;
    uint16_t onRequest = 0;  // class id of the triggering request
    std::chrono::milliseconds delay{100};
    std::string errorTree = "990001\xA7Simulated controller failure.";
    uint32_t alarmCode = 130805;
    std::string alarmDevice = "Probe feedback driver";
    std::vector<std::pair<std::string, std::string>> alarmParameters = {{"SerialNumber", "4711"},
                                                                        {"BrokenLeds", "3"}};
    uint32_t feedbackChannel = 0;
    std::string feedbackText{};
    std::vector<ControllerServiceProbe> probes{};
};

// One request as it arrived.
struct ControllerServiceRequest {
    uint32_t client = 0;  // 1, 2, ... in the order of their handshakes
    uint16_t classId = 0;
    uint16_t sequenceNumber = 0;
};

class ControllerService {
public:
    using LogSink = std::function<void(const std::string& line)>;

    ControllerService(ControllerServiceScenario scenario, ControllerServiceSettings settings);
    ~ControllerService();
    ControllerService(const ControllerService&) = delete;
    ControllerService& operator=(const ControllerService&) = delete;

    // Receives every line the service logs (what it receives and sends);
    // called on the service's thread. Set it before Start.
    void SetLog(LogSink sink);
    // Opens the sockets and starts the thread; false with a reason.
    bool Start(std::string& error);
    // Closes every connection and ends the thread; also done by the destructor.
    void Stop();

    uint16_t GetCommandPort() const { return m_commandPort; }
    uint16_t GetDataPort() const { return m_dataPort; }
    uint16_t GetDiscoveryPort() const { return m_discoveryPort; }

    void Script(ControllerServiceFaultStep step);
    // The operator presses the probe's button once: the text "3" (a
    // confirming release) on feedback channel 2 to the clients subscribed to
    // it, which while measuring also fires the trigger.
    void PressProbeButton();
    // The operator plugs these probes in (and any others out): the
    // ProbesConnected fault at once.
    void ConnectProbes(std::vector<ControllerServiceProbe> probes);
    // The operator keeps the controller from measuring a while: no measuring
    // cycle goes out until ReleaseCycles, while requests, answers and the
    // scripted faults go on. True once the service's thread holds them, with
    // firstHeld the number (time stamp) of the first cycle held: every cycle
    // before it went out to every subscriber, before anything the service
    // sends from then on. False when the deadline passes first.
    bool HoldCycles(uint64_t& firstHeld, std::chrono::milliseconds deadline);
    // The cycles go on from now, at the scenario's pace.
    void ReleaseCycles();

    // The requests received, oldest first: the newest requestsKept of them.
    std::vector<ControllerServiceRequest> GetRequests() const;
    // Waits until `count` requests of the class (0: of any class) have come
    // in all; false when the deadline passes first.
    bool WaitForRequest(uint16_t classId, size_t count, std::chrono::milliseconds deadline) const;
    // Waits until `count` clients have finished their handshake in all.
    bool WaitForClients(size_t count, std::chrono::milliseconds deadline) const;
    // Waits until no client is connected any more.
    bool WaitForNoClients(std::chrono::milliseconds deadline) const;
    // Waits until exactly `count` clients are connected.
    bool WaitForConnectedClients(size_t count, std::chrono::milliseconds deadline) const;
    // Waits until the latest look at the subscribers, while Measuring, found
    // exactly these clients (1, 2, ... as in ControllerServiceRequest) without
    // room for the next cycle.
    bool WaitForReadersWithoutRoom(const std::vector<uint32_t>& clients, std::chrono::milliseconds deadline) const;
    // The controller state: 0 Idle, 1 Initialised, 2 Ready, 3 Armed, 4 Measuring.
    int GetState() const;

private:
    friend class ControllerServiceLoop;

    // Shared with the service thread under m_mutex.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<ControllerServiceFaultStep> m_script;
    std::deque<ControllerServiceRequest> m_requests;   // the newest requestsKept
    std::map<uint16_t, size_t> m_requestCounts;        // by class, every request received
    size_t m_requestTotal = 0;
    size_t m_clientsAccepted = 0;
    size_t m_clientsConnected = 0;
    std::vector<uint32_t> m_readersWithoutRoom;
    int m_state = 0;
    bool m_holdCycles = false;    // asked for by HoldCycles, until ReleaseCycles
    bool m_cyclesHeld = false;    // as the service's thread took it
    uint64_t m_firstHeldCycle = 0;

    std::unique_ptr<ControllerServiceLoop> m_loop;
    std::thread m_thread;
    uint16_t m_commandPort = 0;
    uint16_t m_dataPort = 0;
    uint16_t m_discoveryPort = 0;
};

}  // namespace vornsim
