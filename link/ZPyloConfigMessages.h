#pragma once
// The three UDP messages of discovery, each one text (a u16 count and the
// bytes):
//   echo request (1360), sent by a searching client; its default text asks
//     for a version-2 reply;
//   echo reply (1361), the configuration service's answer: empty (version 1)
//     or "<Reply><Version>2</Version><IpAddressRemote>...</IpAddressRemote></Reply>";
//     its reference number is the request's sequence number;
//   echo route (1377), the client's route text for a service on another
//     machine, sent to the replying service.
// The echo reply reacts to the double-connection connector (ZDoubleConnection
// Connector::OnEchoReply, 136102 above its failure); every other pairing is
// refused by the message base.

#include <cstdint>
#include <string>

#include "net/ZMessageString.h"

class ZDoubleConnectionConnector;

enum : int {
    ZMESSAGEPYLOCONFIG2PYLOCLIENT_ECHOREPLY_REACTTOEVENT = 136102,
};

class ZMessageRemote2PyloConfig_echoRequest : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessageRemote2PyloConfig_echoRequest)
public:
    static constexpr const char* kDefaultText = "<Request><Version>2</Version></Request>";
    ZMessageRemote2PyloConfig_echoRequest();
};

class ZMessagePyloConfig2Remote_echoReply : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessagePyloConfig2Remote_echoReply)
public:
    ZMessagePyloConfig2Remote_echoReply() = default;
    ZMessagePyloConfig2Remote_echoReply(const std::string& text, uint16_t referenceNumber);
    using ZMessage::ReactToEvent;
    [[nodiscard]] int ReactToEvent(ZDoubleConnectionConnector* destination) override;
};

class ZMessageRemote2PyloConfig_echoRoute : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessageRemote2PyloConfig_echoRoute)
public:
    ZMessageRemote2PyloConfig_echoRoute() = default;
    ZMessageRemote2PyloConfig_echoRoute(const std::string& text, uint16_t referenceNumber);
};
