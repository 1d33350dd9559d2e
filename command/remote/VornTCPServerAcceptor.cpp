/*
 * Decides during the double-connection handshake whether a client gets in, and passes an admitted
 * client's two connections on to the gate. The base class runs the handshake and calls the two
 * overrides: CheckAcceptable parses the client's text and writes the reply, and
 * TransferDoubleConnection later parses the text again, since no identity is kept between the
 * calls.
 */
#include "command/remote/VornTCPServerAcceptor.h"

#include <algorithm>

#include "core/Status.h"
#include "core/ZLogger.h"
#include "core/ZErrorReport.h"
#include "net/ZNetObject.h"

namespace {
constexpr int kRemoteAcceptorClass = 1539;
}  // namespace

// The allow-list is copied here, so later changes to the caller's options do not alter who is
// admitted.
VornTCPServerAcceptor::VornTCPServerAcceptor(RemoteClientGate& gate, const RemoteAcceptorOptions& options,
                                             Clock clock)
    : ZDoubleConnectionAcceptor(options.connection, std::move(clock)),
      m_gate(&gate),
      m_allowedClients(options.allowedClients)
{
    ZLogger::GetInstance()->RegisterClassName(kRemoteAcceptorClass, "VornTCPServerAcceptor");
}

VornTCPServerAcceptor::~VornTCPServerAcceptor()
{
    // The base's destructor closes what is held; nothing may reach the gate
    // from there.
    Stop();
    m_gate = nullptr;
}

bool VornTCPServerAcceptor::IsAllowed(const std::string& peerAddress) const
{
    // Addresses are compared as exact text, so an entry with a stray blank matches no client.
    return m_allowedClients.empty() ||
           std::find(m_allowedClients.begin(), m_allowedClients.end(), peerAddress) != m_allowedClients.end();
}

int VornTCPServerAcceptor::CheckAcceptable(uint32_t, const std::string& protocolText, const std::string& clientText,
                                           std::string& replyText)
{
    const ClientIdentity identity = ParseClientIdentity(clientText, IdentityDefaults::kAdmission);
    const std::string peer = GetControlPeerAddress();
    int status = ACCEPTED;
    // The first failed test sets the status: an unlisted client with a wrong protocol version gets
    // 7, not 3, and the gate is not asked.
    if (!IsAllowed(peer)) {
        status = OTHER;
    } else if (!IsSupportedProtocolVersion(protocolText)) {
        status = UNSUPPORTEDPROTOCOL;
    } else if (m_gate != nullptr) {
        status = m_gate->CheckAcceptable(protocolText, identity, peer);
    }
    // The client's own identity in every case, never that of the one
    // connected.
    replyText = WriteClientIdentityReply(identity, status);
    if (status == ACCEPTED) return 0;
    return SetRootErrorFromMap(VORNTCPSERVERACCEPTOR_CHECKACCEPTABLE, this);
}

int VornTCPServerAcceptor::TransferDoubleConnection(const std::string& clientText,
                                                    std::unique_ptr<ZNetObject>& control,
                                                    std::unique_ptr<ZNetObject>& data)
{
    // Without a gate nothing is moved, so both connections stay with the caller.
    if (m_gate == nullptr) return 0;
    // control is the base's own pointer: the address is asked before it moves.
    const std::string peer = GetControlPeerAddress();
    // The moves leave the caller's pointers empty whatever AddClient returns, so its failure
    // cannot be undone here.
    BestEffort(m_gate->AddClient(ParseClientIdentity(clientText, IdentityDefaults::kHandOver), peer,
                                 std::move(control), std::move(data)));
    return 0;
}
