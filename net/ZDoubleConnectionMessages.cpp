/*
 * Builds the messages that pair two connections of one client and enters their classes into the
 * class registry. The manifest and accept constructors hand the base only the reference number and
 * keep their contents in fields of their own, while the token message leaves its value to its
 * base. Each constructor also records the new object under its class id, so the number passed
 * there must match the one in the class definition above it.
 */
#include "net/ZDoubleConnectionMessages.h"

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/internal/NetTrace.h"

VORN_DEFINE_CLASS(ZMessageConnector2Acceptor_manifest, ZMessageEmpty, 1422)
VORN_DEFINE_CLASS(ZMessageAcceptor2Connector_accept, ZMessageEmpty, 1423)
VORN_DEFINE_CLASS(ZMessageConnector2Acceptor_token, ZMessageUnsignedShort, 1424)

void RegisterDoubleConnectionMessageClasses()
{
    RegisterClass<ZMessageConnector2Acceptor_manifest>();
    RegisterClass<ZMessageAcceptor2Connector_accept>();
    RegisterClass<ZMessageConnector2Acceptor_token>();
}

// Zero numbers and empty texts come from the member initialisers in the header, which makes this a
// blank object for Decode to fill.
ZMessageConnector2Acceptor_manifest::ZMessageConnector2Acceptor_manifest() : ZMessageEmpty(0)
{
    nettrace::LogConstruction(1422, this);
}

ZMessageConnector2Acceptor_manifest::ZMessageConnector2Acceptor_manifest(uint32_t metaprotocolVersion,
                                                                         uint32_t protocolNumber,
                                                                         const std::string& protocolText,
                                                                         const std::string& clientText)
    : ZMessageEmpty(0),
      m_metaprotocolVersion(metaprotocolVersion),
      m_protocolNumber(protocolNumber),
      m_protocolText(protocolText),
      m_clientText(clientText)
{
    nettrace::LogConstruction(1422, this);
}

ZMessageAcceptor2Connector_accept::ZMessageAcceptor2Connector_accept() : ZMessageEmpty(0)
{
    nettrace::LogConstruction(1423, this);
}

// The reference number goes to the base because it travels in the frame header, not among the
// listed payload fields.
ZMessageAcceptor2Connector_accept::ZMessageAcceptor2Connector_accept(const std::string& errorText,
                                                                     const std::string& replyText, uint16_t token,
                                                                     uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber), m_errorText(errorText), m_replyText(replyText), m_token(token)
{
    nettrace::LogConstruction(1423, this);
}

ZMessageConnector2Acceptor_token::ZMessageConnector2Acceptor_token(uint16_t token) : ZMessageUnsignedShort(token, 0)
{
    nettrace::LogConstruction(1424, this);
}

uint16_t ZMessageConnector2Acceptor_token::GetToken() const
{
    // The base holds the only copy of the token.
    return GetValue();
}
