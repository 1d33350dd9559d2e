#pragma once
// Test doubles for the remote-control messages: a framed connection whose
// transport is two byte strings, and a connection server that records what
// its handlers were asked and answers as a test tells it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/remote/VornTCPConnectionServer.h"
#include "net/ZNetObject.h"

namespace remotetest {

// The real framing over memory: what is sent piles up in Sent(), what a test
// feeds is received. Non-blocking. The largest frame both ways is the
// maximum message size.
class MemoryConnection : public ZNetObjectEthernet {
public:
    explicit MemoryConnection(uint32_t maximumMessageSize = 65535);

    bool IsValid() override { return true; }
    bool IsClosed() override { return m_closed; }
    void Close() override { m_closed = true; }
    [[nodiscard]] int WaitForIncomingData(bool& dataAvailable) override;
    [[nodiscard]] int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override;
    [[nodiscard]] int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;

    // The next frame sent carries this sequence number.
    void SetNextSequenceNumber(uint16_t number) { m_sequenceCounter = static_cast<uint16_t>(number - 1); }
    void Feed(const std::string& bytes) { m_incoming += bytes; }
    // Takes what was sent so far.
    std::string TakeSent();
    // Every send fails from now on, as on a broken connection.
    void BreakSends() { m_sendsBroken = true; }

private:
    std::string m_incoming;
    std::string m_sent;
    bool m_closed = false;
    bool m_sendsBroken = false;
};

// Connection server for the messages' tests. A handler whose result is set
// to a code records that code as a root error and returns it.
class FakeConnectionServer : public VornTCPConnectionServer {
public:
    FakeConnectionServer();

    ZNetObject* GetCommandConnection() override { return command.get(); }
    ZNetObject* GetDataConnection() override { return data.get(); }
    int OnDisconnectMessage() override;
    int OnStartMessage(uint16_t requestNumber) override;
    int OnTriggerMessage(uint16_t requestNumber) override;
    int OnStopMessage(uint16_t requestNumber) override;
    int OnResumeMessage(uint16_t requestNumber) override;
    int OnGetSettingsMessage(std::string& settingsText) override;
    int OnSetSettingsMessage(const std::string& settingsText) override;
    int OnSubscribeToOutputChannelGroupMessage(uint32_t group, uint16_t fieldMask) override;

    std::unique_ptr<MemoryConnection> command;   // null: not connected
    std::unique_ptr<MemoryConnection> data;
    int handlerResult = 0;
    std::string settingsToGive;
    std::vector<std::string> calls;   // "start 7", "settings <text>", "subscribe 1 13", ...

private:
    int Handle(const std::string& call);
};

}  // namespace remotetest
