#pragma once
// Who a remote-control client says it is: the ClientIdentity document it sends
// in the handshake's manifest, the reply document the program answers with,
// and the rules the admission applies to them.
//
//   <ClientIdentity>
//   <InstanceIdentifier>7</InstanceIdentifier>
//   <ApplicationCode>12</ApplicationCode>
//   <ApplicationVersion>4.1</ApplicationVersion>
//   <ApplicationDisplayName>Inspector</ApplicationDisplayName>
//   <VornTCPProtocolVersion>2.0</VornTCPProtocolVersion>
//   </ClientIdentity>
//
// Clients of every version send the children in this order, and each one is
// looked for after the one before: a child out of order keeps its default.
// Plain functions; any thread.

#include <cstdint>
#include <string>

struct ClientIdentity {
    int32_t instanceIdentifier = 0;
    int32_t applicationCode = 0;
    std::string applicationVersion;
    std::string applicationDisplayName;
    std::string protocolVersion;   // echoed, never compared
};

// The admission status a refused or admitted client finds in the reply.
enum ClientAdmissionStatus : int {
    ACCEPTED = 0,
    ALREADYCONNECTED = 1,
    TAKEN = 2,
    UNSUPPORTEDPROTOCOL = 3,
    UPDATING = 4,
    HANDLINGERROR = 5,
    OTHER = 7,
};

// The values of missing elements: the admission check reads "0.0",
// "unknown", "0.0"; the hand-over of an admitted client empty texts.
enum class IdentityDefaults { kAdmission, kHandOver };

// Reads the document; a document that is no XML, or whose root is not
// "ClientIdentity", gives the defaults. Numbers read as atoi does (leading
// blanks, a sign, digits; anything else ends the number, none gives 0;
// beyond 32 bits the nearest limit).
ClientIdentity ParseClientIdentity(const std::string& text, IdentityDefaults defaults);

// The reply: a "ClientIdentity" element with the five children and "Status",
// each element followed by CR LF; texts are escaped.
std::string WriteClientIdentityReply(const ClientIdentity& identity, int status);

// Whether the manifest's protocol text names the program's protocol 2.0: the
// parts before and after the first "." read as atoi must be 2 and 0 ("2",
// "02.00" and "2.0.7" do; "2.1", "1.0" and "" do not).
bool IsSupportedProtocolVersion(const std::string& protocolText);

// Two identities denote the same client when instance identifier and
// application code are equal.
bool DenoteSameClient(const ClientIdentity& first, const ClientIdentity& second);

// Whether a new client may drop the connected one: it names the same client
// and comes from the same peer address. The identity alone does not do:
// anybody who had seen a client's identity could throw it out by replaying it.
bool MayReplaceConnectedClient(const ClientIdentity& connected, const std::string& connectedPeer,
                               const ClientIdentity& candidate, const std::string& candidatePeer);
