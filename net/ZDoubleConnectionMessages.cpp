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

uint32_t ZMessageConnector2Acceptor_manifest::GetEncodedSize() const
{
    return ZMessageEmpty::GetEncodedSize() + static_cast<uint32_t>(14 + m_protocolText.size() + m_clientText.size() + m_spareText.size());
}

int ZMessageConnector2Acceptor_manifest::Encode(WireWriter& cursor)
{
    if (const int result = ZMessageEmpty::Encode(cursor); result != 0) return result;
    cursor.PutU32(m_metaprotocolVersion);
    cursor.PutU32(m_protocolNumber);
    cursor.PutText(m_protocolText);
    cursor.PutText(m_clientText);
    cursor.PutText(m_spareText);
    return 0;
}

int ZMessageConnector2Acceptor_manifest::Decode(WireReader& cursor)
{
    if (const int result = ZMessageEmpty::Decode(cursor); result != 0) return result;
    cursor.GetU32(m_metaprotocolVersion);
    cursor.GetU32(m_protocolNumber);
    cursor.GetText(m_protocolText);
    cursor.GetText(m_clientText);
    cursor.GetText(m_spareText);
    return 0;
}

ZMessageAcceptor2Connector_accept::ZMessageAcceptor2Connector_accept() : ZMessageEmpty(0)
{
    nettrace::LogConstruction(1423, this);
}

ZMessageAcceptor2Connector_accept::ZMessageAcceptor2Connector_accept(const std::string& errorText,
                                                                     const std::string& replyText, uint16_t token,
                                                                     uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber), m_errorText(errorText), m_replyText(replyText), m_token(token)
{
    nettrace::LogConstruction(1423, this);
}

uint32_t ZMessageAcceptor2Connector_accept::GetEncodedSize() const
{
    return ZMessageEmpty::GetEncodedSize() + static_cast<uint32_t>(8 + m_errorText.size() + m_replyText.size() + m_spareText.size());
}

int ZMessageAcceptor2Connector_accept::Encode(WireWriter& cursor)
{
    if (const int result = ZMessageEmpty::Encode(cursor); result != 0) return result;
    cursor.PutText(m_errorText);
    cursor.PutText(m_replyText);
    cursor.PutU16(m_token);
    cursor.PutText(m_spareText);
    return 0;
}

int ZMessageAcceptor2Connector_accept::Decode(WireReader& cursor)
{
    if (const int result = ZMessageEmpty::Decode(cursor); result != 0) return result;
    cursor.GetText(m_errorText);
    cursor.GetText(m_replyText);
    cursor.GetU16(m_token);
    cursor.GetText(m_spareText);
    return 0;
}

ZMessageConnector2Acceptor_token::ZMessageConnector2Acceptor_token(uint16_t token) : ZMessageUnsignedShort(token, 0)
{
    nettrace::LogConstruction(1424, this);
}

uint16_t ZMessageConnector2Acceptor_token::GetToken() const
{
    return GetValue();
}
