#pragma once
// What the output-protocol thread shares with the objects of its script (the
// parser, the events and the commands): the host connections the commands
// write to, the count of events that fired in the current cycle, the debug
// output of the echo command, the start and end markers of received messages
// and the receive events' state. One instance lives for the whole process
// (GetProtocolSharedState); a test makes its own.
//
// The host connections are borrowed: the protocol thread opens the serial
// port or the TCP connection, hands it in, and takes it away again before it
// closes it. Everything but the debug output belongs to the protocol thread;
// the debug output may be withdrawn from any thread (the application does so
// while it stops the protocol), under its own lock.
//
//   ProtocolSharedState& shared = GetProtocolSharedState();
//   shared.serialPort = &port;                 // the thread's open port
//   shared.SetDebugOutput([](const std::string& text) { ... });
//   ... parse and run ...
//   shared.WithdrawDebugOutput();              // from the application's thread

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "command/protocol/RepeatedFailureGate.h"
#include "core/ZCriticalSection.h"

// A host of the output protocol: the serial port or the TCP connection, as
// the protocol thread provides it. Calls come from the protocol thread only.
class ScriptHostPort {
public:
    virtual ~ScriptHostPort() = default;
    // Writes the bytes in one go; false when the write failed.
    [[nodiscard]] virtual bool Write(const std::string& bytes) = 0;
    // Appends to received what has arrived, at most maxBytes, without
    // waiting; false when the read failed.
    [[nodiscard]] virtual bool ReadAvailable(std::string& received, size_t maxBytes) = 0;
    // True while a host is there to write to.
    virtual bool IsConnected() const = 0;
};

// The receive events' common state: every receive event reads the serial
// port and steps one machine over the received text.
struct ScriptReceiveState {
    std::string received;     // read and not yet consumed
    std::string message;      // the message cut out for comparison
    int32_t eventCount = 0;   // receive events that exist
    size_t longestPattern = 0;
    int32_t compared = 0;     // receive events that compared the message
    int32_t matched = 0;      // one of them matched it
    int32_t state = 0;        // 0 start, 1 find start marker, 2 find end, 3 compare, 4 discard
    // A serial line that fails, fails every cycle's read: the failed reads
    // are told as RepeatedFailureGate says, once per run of the protocol
    // (a script parsed anew starts a new gate, the user's OK renews it)
    // unless they stayed away for minutes.
    RepeatedFailureGate readFailures;
};

class ProtocolSharedState {
public:
    using DebugOutput = std::function<void(const std::string& text)>;

    ScriptHostPort* serialPort = nullptr;     // borrowed; null while no port is open
    ScriptHostPort* tcpConnection = nullptr;  // borrowed; null while there is none
    int32_t tcpMode = 0;                      // 1: send commands go to the TCP connection
    int32_t firedEventCount = 0;              // events that fired in this cycle so far
    // Bound to #StartString and #EndString; kept from one run to the next.
    std::string StartString;
    std::string EndString;
    ScriptReceiveState receive;

    // Where echo writes; an empty function writes nothing.
    void SetDebugOutput(DebugOutput output);
    void WithdrawDebugOutput();
    // Hands the text to the debug output under its lock; nothing when none is set.
    void WriteDebugOutput(const std::string& text);

private:
    ZCriticalSection m_debugSection;
    DebugOutput m_debugOutput;
};

// The process-wide instance that the protocol thread uses.
ProtocolSharedState& GetProtocolSharedState();
