#pragma once
// The three messages of the double-connection handshake, which pairs a
// control and a data connection of one client:
//   manifest (1422), connector to acceptor, the first message on the control
//     connection: who the client is and which protocol it speaks;
//   accept (1423), the acceptor's answer on the control connection: an empty
//     error text admits the client, a non-empty one (an encoded error tree)
//     refuses it; the token goes back on the data connection;
//   token (1424), connector to acceptor, the first message on the data
//     connection.
// All texts are a u16 count and their bytes; the spare texts travel empty and
// nobody reads them.

#include <cstdint>
#include <string>

#include "net/WireCursor.h"
#include "net/WireFields.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageUnsignedShort.h"

// Enters the three classes into the class registry.
void RegisterDoubleConnectionMessageClasses();

class ZMessageConnector2Acceptor_manifest : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageConnector2Acceptor_manifest)
public:
    static constexpr uint32_t kMetaprotocolVersion = 2;

    ZMessageConnector2Acceptor_manifest();
    ZMessageConnector2Acceptor_manifest(uint32_t metaprotocolVersion, uint32_t protocolNumber,
                                        const std::string& protocolText, const std::string& clientText);

    uint32_t GetMetaprotocolVersion() const { return m_metaprotocolVersion; }
    uint32_t GetProtocolNumber() const { return m_protocolNumber; }
    const std::string& GetProtocolText() const { return m_protocolText; }
    const std::string& GetClientText() const { return m_clientText; }

    // 14 bytes and the three texts, never cut to 16 bits.
    VORN_MESSAGE_FIELDS(ZMessageEmpty, m_metaprotocolVersion, m_protocolNumber, m_protocolText, m_clientText,
                        m_spareText)

private:
    uint32_t m_metaprotocolVersion = 0;
    uint32_t m_protocolNumber = 0;
    std::string m_protocolText;
    std::string m_clientText;
    std::string m_spareText;
};

class ZMessageAcceptor2Connector_accept : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageAcceptor2Connector_accept)
public:
    ZMessageAcceptor2Connector_accept();
    // referenceNumber: the reference number that the answered manifest carried.
    ZMessageAcceptor2Connector_accept(const std::string& errorText, const std::string& replyText, uint16_t token,
                                      uint16_t referenceNumber);

    const std::string& GetErrorText() const { return m_errorText; }
    const std::string& GetReplyText() const { return m_replyText; }
    uint16_t GetToken() const { return m_token; }

    // 8 bytes and the three texts, never cut to 16 bits.
    VORN_MESSAGE_FIELDS(ZMessageEmpty, m_errorText, m_replyText, m_token, m_spareText)

private:
    std::string m_errorText;
    std::string m_replyText;
    uint16_t m_token = 0;
    std::string m_spareText;
};

// The token as the payload of an unsigned-short message.
class ZMessageConnector2Acceptor_token : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessageConnector2Acceptor_token)
public:
    explicit ZMessageConnector2Acceptor_token(uint16_t token = 0);

    uint16_t GetToken() const;
};
