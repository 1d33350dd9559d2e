#pragma once
// A small controller service for the link's scenario tests, written on plain
// sockets so that the bytes the client sends and reads are checked by code
// that shares nothing with it. It runs on its own thread on 127.0.0.1 with
// free ports: it answers echo requests on UDP, runs the acceptor's side of
// the double-connection handshake, acknowledges requests and answers the
// queued ones with results; a test scripts its faults through Script.
//
//   FakePyloService service;
//   ZPyloConnectionClient client(&owner, service.ClientOptions());
//   client.ConnectToServer("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255");

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/ZPyloConnectionClient.h"

namespace linktest {

// What the service does; a test changes it at any time.
struct FakeServiceScript {
    bool answerEcho = true;
    std::string echoReplyText;          // empty: version 1
    int echoReferenceOffset = 0;        // added to the request's sequence number
    std::string refusal;                // non-empty: the accept refuses with this tree
    bool sendAccept = true;             // false: the manifest is never answered
    bool acknowledge = true;            // false: requests are taken in silently
    bool answerRequests = true;         // results for queued requests
    std::string resultDocument = "<Result/>";
};

class FakePyloService {
public:
    using Script = FakeServiceScript;

    explicit FakePyloService(Script script = Script());
    ~FakePyloService();
    FakePyloService(const FakePyloService&) = delete;
    FakePyloService& operator=(const FakePyloService&) = delete;

    uint16_t EchoPort() const { return m_echoPort; }
    uint16_t CommandPort() const { return m_commandPort; }
    uint16_t DataPort() const { return m_dataPort; }
    // Client options aimed at this service: no multicast, no router helper,
    // short hold-off and scan period.
    ZPyloConnectionClient::Options ClientOptions() const;

    // Changes the script from now on (thread-safe).
    void SetScript(const Script& script);
    // Frames to send on the next pass (class id, reference number, payload).
    void SendOnCommand(uint16_t classId, uint16_t reference, const std::string& payload);
    void SendOnData(uint16_t classId, uint16_t reference, const std::string& payload);
    // Closes both connections as a crashed service would.
    void DropConnections();

    // Waits until a frame of that class has come on the command or data
    // connection (or an echo request for 1360), at most the deadline.
    [[nodiscard]] bool WaitForReceived(uint16_t classId, std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Class ids received so far, in order.
    std::vector<uint16_t> Received() const;
    // The payload of the last frame of that class.
    std::string LastPayload(uint16_t classId) const;
    // The sequence number of the last frame of that class.
    uint16_t LastSequence(uint16_t classId) const;
    bool Connected() const { return m_connected.load(); }

private:
    struct Frame {
        uint16_t classId;
        uint16_t sequence;
        uint16_t reference;
        std::string payload;
    };

    void Run();
    void ServeEcho();
    void AcceptCommand();
    void AcceptData();
    void ReadStream(int& fd, std::string& buffer, bool command);
    void OnCommandFrame(const Frame& frame);
    void Record(const Frame& frame);
    void Send(int fd, uint16_t classId, uint16_t reference, const std::string& payload);
    void CloseConnections();

    Script m_script;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Frame> m_received;
    std::vector<std::pair<bool, Frame>> m_outbox;   // true: command connection
    bool m_dropRequested = false;

    int m_echo = -1;
    int m_commandListener = -1;
    int m_dataListener = -1;
    int m_command = -1;
    int m_data = -1;
    uint16_t m_token = 0;
    uint16_t m_echoPort = 0;
    uint16_t m_commandPort = 0;
    uint16_t m_dataPort = 0;
    uint16_t m_sequence = 1;
    std::string m_commandBuffer;
    std::string m_dataBuffer;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace linktest
