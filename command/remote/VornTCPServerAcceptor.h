#pragma once
// The remote-control server's side of the double-connection handshake: it
// listens on the command and data ports (50040 and 50041 unless the settings
// say otherwise), reads the ClientIdentity a client sends in its manifest,
// lets the server decide on admission, answers with the reply document, and
// hands an admitted client's two connections to the server.
//
//   VornTCPServerAcceptor acceptor(server);     // server: a RemoteClientGate
//   acceptor.Start();
//   for (;;) { acceptor.Go(); ... }             // once per pass of the server
//
// Before the server is asked, the acceptor refuses on its own a client whose
// address is not in the allow-list (status 7) and one whose protocol version
// is not 2.0 (status 3). A refused client receives its own identity with the
// status, never another client's, and the error 153900 as the refusal.
// Everything runs on the server's thread.

#include <memory>
#include <string>
#include <vector>

#include "command/remote/ClientIdentity.h"
#include "core/Clock.h"
#include "net/ZDoubleConnectionAcceptor.h"

class ZNetObject;

enum : int {
    VORNTCPSERVERACCEPTOR_CHECKACCEPTABLE = 153900,
};

// What the acceptor asks of the remote-control server.
class RemoteClientGate {
public:
    virtual ~RemoteClientGate() = default;
    // The admission status (ClientAdmissionStatus, 0 admits) of a client that
    // speaks the supported protocol; the peer address lets the server tell a
    // reconnecting client from one that replays another's identity
    // (MayReplaceConnectedClient).
    [[nodiscard]] virtual int CheckAcceptable(const std::string& protocolText, const ClientIdentity& identity,
                                const std::string& peerAddress) = 0;
    // An admitted client's connections, which the server takes over, and the
    // address they come from (to compare with a later client's); the result
    // is not looked at (whatever the server does not keep is closed).
    [[nodiscard]] virtual int AddClient(const ClientIdentity& identity, const std::string& peerAddress,
                                        std::unique_ptr<ZNetObject> command, std::unique_ptr<ZNetObject> data) = 0;
};

struct RemoteAcceptorOptions {
    // Ports, bind address (empty: every local address) and the handshake's
    // times and buffers; the defaults are those clients have always met.
    DoubleConnectionAcceptorOptions connection;
    // Dotted IPv4 addresses of the clients that may connect; empty: any.
    std::vector<std::string> allowedClients;
};

class VornTCPServerAcceptor : public ZDoubleConnectionAcceptor {
public:
    // The gate outlives the acceptor. The clock times the handshake.
    explicit VornTCPServerAcceptor(RemoteClientGate& gate, const RemoteAcceptorOptions& options = {},
                                   Clock clock = {});
    ~VornTCPServerAcceptor() override;

protected:
    [[nodiscard]] int CheckAcceptable(uint32_t protocolNumber, const std::string& protocolText,
                                      const std::string& clientText, std::string& replyText) override;
    [[nodiscard]] int TransferDoubleConnection(const std::string& clientText, std::unique_ptr<ZNetObject>& control,
                                               std::unique_ptr<ZNetObject>& data) override;

private:
    bool IsAllowed(const std::string& peerAddress) const;

    RemoteClientGate* m_gate;   // borrowed; outlives the acceptor
    std::vector<std::string> m_allowedClients;
};
