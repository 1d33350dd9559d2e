#pragma once
// A remote-control client for tests and for trying the program by hand: it
// speaks the remote-control protocol from the bytes up (frames, handshake,
// requests, replies, cycles) with plain sockets, sharing no code with the
// program's message classes, so that a layout fault on the program's side
// cannot be matched by the same fault here.
//
//   vornsim::RemoteControlClient client(commandPort, dataPort);
//   auto admission = client.Connect(vornsim::RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", pump);
//   uint16_t sent = client.SendQueueStart(1);
//   auto reply = client.WaitForReply(sent, pump);        // acknowledgement or error
//   auto cycle = client.ReadData(pump);                 // then RemoteControlClient::CycleOf(*cycle)
//
// Every wait polls in short steps and calls the test's pump (usually one pass
// of the server under test, on the same thread) between them, up to its
// deadline. Frames that arrive in pieces are put together here; frames the
// client sends can be split, cut short, stated longer than they are or
// written raw, to script a misbehaving client. One thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/UniqueFd.h"

namespace vornsim {

struct RemoteFrame {
    uint16_t classId = 0;
    uint16_t sequenceNumber = 0;
    uint16_t referenceNumber = 0;
    std::string payload;
};

class RemoteControlClient {
public:
    using Pump = std::function<void()>;
    static constexpr std::chrono::milliseconds kDefaultDeadline{2000};

    // Class ids of the protocol, as the client knows them.
    enum ClassId : uint16_t {
        kServerDisconnect = 1542, kServerAcknowledgement = 1543, kError = 1544, kResultSuccess = 1545,
        kResultFailure = 1546, kCycle = 1549, kStateChange = 1550, kSpontaneousError = 1551, kSendSettings = 1552,
        kButtonEvent = 1553, kHardwareConfigChanged = 1554,
        kDisconnect = 1562, kAcknowledgement = 1563, kQueueStart = 1564, kQueueTrigger = 1565, kQueueStop = 1566,
        kQueueResume = 1567, kGetSettings = 1568, kSetSettings = 1569, kSubscribe = 1570,
    };

    struct Admission {
        std::string errorText;   // empty when admitted
        std::string replyText;   // the program's ClientIdentity document
        uint16_t token = 0;
        int status = -1;         // the reply's Status, -1 when it has none
    };

    // One measured value of a cycle, its parts as the field mask selects them.
    struct Value {
        uint8_t type = 0;
        std::string payload;     // 8, 24, 96, 8 or 20 bytes by type, with mask bit 1
        int32_t status = 0;      // with mask bit 4
        int32_t timestamp = 0;   // with mask bit 8
    };
    struct Cycle {
        uint32_t group = 0;
        uint16_t fieldMask = 0;
        std::vector<Value> values;
    };

    RemoteControlClient(uint16_t commandPort, uint16_t dataPort);
    ~RemoteControlClient();
    RemoteControlClient(const RemoteControlClient&) = delete;
    RemoteControlClient& operator=(const RemoteControlClient&) = delete;

    // A ClientIdentity document with the five children in their order.
    static std::string Identity(int instanceIdentifier, int applicationCode, const std::string& displayName,
                                const std::string& applicationVersion = "1.0",
                                const std::string& protocolVersion = "2.0");

    // The handshake: command connection, manifest, accept; when admitted the
    // data connection and the token. Nothing when a step fails.
    std::optional<Admission> Connect(const std::string& identity, const std::string& protocolText, const Pump& pump,
                                     std::chrono::milliseconds deadline = kDefaultDeadline);

    // Requests on the command connection; each returns the sequence number
    // it went out with (0 when the connection took it not).
    uint16_t SendQueueStart(uint16_t requestNumber) { return SendRequest(kQueueStart, U16(requestNumber)); }
    uint16_t SendQueueTrigger(uint16_t requestNumber) { return SendRequest(kQueueTrigger, U16(requestNumber)); }
    uint16_t SendQueueStop(uint16_t requestNumber) { return SendRequest(kQueueStop, U16(requestNumber)); }
    uint16_t SendQueueResume(uint16_t requestNumber) { return SendRequest(kQueueResume, U16(requestNumber)); }
    uint16_t SendGetSettings() { return SendRequest(kGetSettings, U16(0)); }
    // The settings in stored zlib blocks; an empty text travels as count 0.
    uint16_t SendSetSettings(const std::string& settingsText);
    uint16_t SendSubscribe(uint32_t group, uint16_t fieldMask);
    uint16_t SendAcknowledgement(uint16_t referenceNumber);
    uint16_t SendDisconnect() { return SendRequest(kDisconnect, std::string()); }
    // Any request frame with the next sequence number.
    uint16_t SendRequest(uint16_t classId, const std::string& payload, uint16_t referenceNumber = 0);

    // Misbehaving: raw bytes; bytes in pieces of pieceSize with the pump
    // called after each (a stall between pieces); a setSettings whose block
    // states a plain length of 4 GiB - 1; a frame header whose length runs
    // far beyond what follows.
    bool SendRawCommand(const std::string& bytes);
    bool SendRawData(const std::string& bytes);
    bool SendInPieces(const std::string& bytes, size_t pieceSize, const Pump& pump);
    uint16_t SendSettingsStatingHugeLength();
    static std::string Frame(uint16_t classId, uint16_t sequenceNumber, uint16_t referenceNumber,
                             const std::string& payload);
    uint16_t NextSequenceNumber();

    // The next whole frame of a connection; nothing when it closes or the
    // deadline passes.
    std::optional<RemoteFrame> ReadCommand(const Pump& pump, std::chrono::milliseconds deadline = kDefaultDeadline);
    std::optional<RemoteFrame> ReadData(const Pump& pump, std::chrono::milliseconds deadline = kDefaultDeadline);
    // The reply whose reference number is the sequence number; what comes
    // before it goes to Unsolicited().
    std::optional<RemoteFrame> WaitForReply(uint16_t sequenceNumber, const Pump& pump,
                                            std::chrono::milliseconds deadline = kDefaultDeadline);
    std::vector<RemoteFrame>& Unsolicited() { return m_unsolicited; }
    // True once a read found the program closed that connection: every
    // later read then returns nothing at once, without waiting.
    bool CommandClosed() const { return m_commandClosed; }
    bool DataClosed() const { return m_dataClosed; }
    // After an admission: true once the program greets the client (its first
    // frame on the command connection, kept in Unsolicited()), which it does
    // only when the data connection and the token have paired. False when it
    // closes the connection first (it dropped the client while pairing: the
    // client connects again) or the deadline passes.
    bool WaitForGreeting(const Pump& pump, std::chrono::milliseconds deadline = kDefaultDeadline);
    // True when the program closes the connection before the deadline.
    bool WaitCommandClosed(const Pump& pump, std::chrono::milliseconds deadline = kDefaultDeadline);

    // For a test whose pump runs the program's passes on the same thread:
    // what a pass sent is there when it returns, so a wait goes on with the
    // next pass as soon as bytes came (or after a step of 1 ms without them)
    // instead of polling 2 ms for bytes, and the client
    // acknowledges what it reads at once, so that the program's next piece
    // of a reply is not held back for the acknowledgement (up to 40 ms).
    void SetDrivenByPump() { m_drivenByPump = true; }

    void CloseCommand();
    void CloseData();
    // Both connections end with a reset (no orderly close).
    void ResetConnections();

    // Payload readers; nothing when the payload does not have the layout.
    static std::optional<uint16_t> U16Of(const RemoteFrame& frame);
    static std::optional<std::string> TextOf(const RemoteFrame& frame);
    // The text of a resultFailure, after its request number.
    static std::optional<std::string> FailureTextOf(const RemoteFrame& frame);
    // The inflated settings text of a sendSettings.
    static std::optional<std::string> SettingsTextOf(const RemoteFrame& frame);
    static std::optional<Cycle> CycleOf(const RemoteFrame& frame);
    static std::string U16(uint16_t value);

private:
    std::optional<RemoteFrame> ReadFrame(int fd, std::string& buffer, bool& closed, const Pump& pump,
                                         std::chrono::milliseconds deadline);

    uint16_t m_commandPort;
    uint16_t m_dataPort;
    UniqueFd m_command;
    UniqueFd m_data;
    std::string m_commandBytes;   // received, not yet a whole frame
    std::string m_dataBytes;
    bool m_commandClosed = false;   // a read found the program's end closed
    bool m_dataClosed = false;
    uint16_t m_sequenceCounter = 1;
    bool m_drivenByPump = false;
    std::vector<RemoteFrame> m_unsolicited;
};

}  // namespace vornsim
