/*
 * Lets message tests run without sockets. The framing of the base class calls the send and receive
 * functions here, which append to one string and consume another from its front. The fake server
 * funnels its message handlers through Handle, so one result setting decides how they all answer.
 */
#include "command/remote/testsupport/MemoryConnection.h"

#include <algorithm>
#include <cstring>

#include "core/ZErrorReport.h"
#include "net/ZSocket.h"

namespace remotetest {

MemoryConnection::MemoryConnection(uint32_t maximumMessageSize)
    : ZNetObjectEthernet(maximumMessageSize, maximumMessageSize, "memory", 0, true, false, 0, 0, 100, 10)
{
}

int MemoryConnection::WaitForIncomingData(bool& dataAvailable)
{
    dataAvailable = !m_incoming.empty();
    return 0;
}

int MemoryConnection::Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent)
{
    sent = 0;
    // Tested before the append, so a broken send leaves no bytes behind for TakeSent.
    if (m_sendsBroken) return Z740_EPIPE;
    m_sent.append(reinterpret_cast<const char*>(bytes), length);
    sent = length;
    return 0;
}

int MemoryConnection::Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    received = 0;
    // Nothing to read is reported as would-block with a count of 0, not as a successful empty
    // read.
    if (m_incoming.empty()) return Z740_EWOULDBLOCK;
    // Takes at most what is waiting: with 10 bytes fed and a capacity of 4, 4 are delivered and 6
    // stay for the next call.
    received = static_cast<uint32_t>(std::min<size_t>(capacity, m_incoming.size()));
    std::memcpy(buffer, m_incoming.data(), received);
    m_incoming.erase(0, received);
    return 0;
}

std::string MemoryConnection::TakeSent()
{
    // The swap empties the store, so each call yields only what was sent since the previous one.
    std::string sent;
    sent.swap(m_sent);
    return sent;
}

FakeConnectionServer::FakeConnectionServer()
    // The command connection takes frames up to 40000 bytes, as the real one.
    : command(std::make_unique<MemoryConnection>(40000)), data(std::make_unique<MemoryConnection>())
{
}

int FakeConnectionServer::Handle(const std::string& call)
{
    // Recorded before the result is looked at, so refused calls show up in the list too.
    calls.push_back(call);
    if (handlerResult == 0) return 0;
    return SetRootErrorFromMap(handlerResult);
}

int FakeConnectionServer::OnDisconnectMessage()
{
    return Handle("disconnect");
}

int FakeConnectionServer::OnStartMessage(uint16_t requestNumber)
{
    return Handle("start " + std::to_string(requestNumber));
}

int FakeConnectionServer::OnTriggerMessage(uint16_t requestNumber)
{
    return Handle("trigger " + std::to_string(requestNumber));
}

int FakeConnectionServer::OnStopMessage(uint16_t requestNumber)
{
    return Handle("stop " + std::to_string(requestNumber));
}

int FakeConnectionServer::OnResumeMessage(uint16_t requestNumber)
{
    return Handle("resume " + std::to_string(requestNumber));
}

int FakeConnectionServer::OnGetSettingsMessage(std::string& settingsText)
{
    // The text is handed out even when handlerResult makes the call fail.
    settingsText = settingsToGive;
    return Handle("get settings");
}

int FakeConnectionServer::OnSetSettingsMessage(const std::string& settingsText)
{
    return Handle("settings " + settingsText);
}

int FakeConnectionServer::OnSubscribeToOutputChannelGroupMessage(uint32_t group, uint16_t fieldMask)
{
    return Handle("subscribe " + std::to_string(group) + " " + std::to_string(fieldMask));
}

}  // namespace remotetest
