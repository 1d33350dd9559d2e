#pragma once
// The client side of the double-connection handshake, step by step, for
// testing an acceptor that its test drives with Go() on the same thread.
//
// A connect completes in the acceptor's listen backlog, and a send goes into
// the socket buffer, so only reading (the accept, or the close of a
// connection) has to wait; those steps call the test's pump (usually the
// acceptor's Go) between short polls until their deadline.
//
//   vornsim::DoubleConnectionConnector client(controlPort, dataPort);
//   auto accept = client.Handshake(7, "proto", "<ClientIdentity/>", [&] { acceptor.Go(); });
//
// Scripted faults come from calling the steps in another order, leaving them
// out, sending a wrong token, or sending part of a frame and closing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/UniqueFd.h"

namespace vornsim {

class DoubleConnectionConnector {
public:
    using Pump = std::function<void()>;

    struct Accept {
        uint16_t referenceNumber = 0;
        std::string errorText;
        std::string replyText;
        uint16_t token = 0;
        std::string spareText;
    };

    DoubleConnectionConnector(uint16_t controlPort, uint16_t dataPort);
    ~DoubleConnectionConnector();
    DoubleConnectionConnector(const DoubleConnectionConnector&) = delete;
    DoubleConnectionConnector& operator=(const DoubleConnectionConnector&) = delete;

    bool ConnectControl();
    bool ConnectData();
    // The same without waiting for the acceptor: true when the connection
    // stands at once, false when the listen queue was full (the system dropped
    // the handshake and would try again a second later). The socket is kept.
    bool ConnectControlAtOnce();
    bool ConnectDataAtOnce();
    void CloseControl();
    void CloseData();
    // Resets the control connection (no orderly close), as a crashed client does.
    void AbortControl();

    // A TCP port of 127.0.0.1 on which nothing listens, kept from every other
    // program while the result is held; an acceptor of ours can still listen
    // there. Older tests picked a free port, closed it and handed out its
    // number, which a test running beside them could take first.
    static UniqueFd ReservePort(uint16_t& port);

    // The manifest frame: metaprotocol version 2, then the texts, empty spare.
    static std::string ManifestFrame(uint32_t protocolNumber, const std::string& protocolText,
                                     const std::string& clientText, uint16_t sequenceNumber,
                                     uint16_t referenceNumber);
    static std::string TokenFrame(uint16_t token, uint16_t sequenceNumber);

    bool SendOnControl(const std::string& bytes);
    bool SendOnData(const std::string& bytes);

    // Reads the accept from the control connection; nothing when the
    // connection closes, the frame is not an accept or the deadline passes.
    std::optional<Accept> ReadAccept(const Pump& pump, std::chrono::milliseconds deadline);
    // True when the peer closes the connection (end of stream or reset) before
    // the deadline; bytes that arrive meanwhile are read and dropped.
    bool WaitControlClosed(const Pump& pump, std::chrono::milliseconds deadline);
    bool WaitDataClosed(const Pump& pump, std::chrono::milliseconds deadline);

    // The whole exchange of a well-behaved client: connect, manifest, accept,
    // and when admitted the data connection and the token.
    std::optional<Accept> Handshake(uint32_t protocolNumber, const std::string& protocolText,
                                    const std::string& clientText, const Pump& pump,
                                    std::chrono::milliseconds deadline = std::chrono::seconds(5));

private:
    UniqueFd m_control;
    UniqueFd m_data;
    uint16_t m_controlPort;
    uint16_t m_dataPort;
    std::string m_controlBytes;  // received on the control connection, not yet parsed
};

}  // namespace vornsim
