/*
 * Decides which answering services are wanted and passes a finished pair of connections on to the
 * client. The base class does the scanning and calls the two overrides: IsSuitable() asks the
 * client about an address and supplies the protocol data and the client description, and
 * TransferDoubleConnection() gives both connections away. A missing client makes every service
 * unsuitable and turns a transfer into an error.
 */
#include "link/ZPyloConnector.h"

#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZPyloClientInfo.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"
#include "net/ZNetObject.h"

namespace {
constexpr int kPyloConnectorClass = 1353;
}  // namespace

ZPyloConnector::ZPyloConnector(ZPyloConnectorClient* client, const ZPyloClientInfo& clientInfo, Options options)
    : ZDoubleConnectionConnector(&m_echoRequest, std::move(options)), m_client(client), m_clientInfo(clientInfo)
{
    ZLogger::GetInstance()->RegisterClassName(kPyloConnectorClass, "ZPyloConnector");
    linkreport::LogConstruction(kPyloConnectorClass, this);
}

ZPyloConnector::~ZPyloConnector()
{
    linkreport::LogDestruction(kPyloConnectorClass, this);
}

// An unwanted service is no error: it returns 0 with suitable false and leaves the other outputs
// as they were.
int ZPyloConnector::IsSuitable(const std::string& address, bool& suitable, uint32_t& protocolVersion,
                               std::string& protocolRevision, std::string& description)
{
    if (m_client == nullptr || !m_client->IsSuitable(address)) {
        suitable = false;
        return 0;
    }
    protocolVersion = kProtocolVersion;
    protocolRevision = kProtocolRevision;
    ZArchiveXML archive("", 0, false, "");
    if (archive.SetContents("", false) != 0) return AddCascadedError(ZPYLOCONNECTOR_ISSUITABLE, this);
    // Writes from a copy, so the owner's client info is not touched.
    ZPyloClientInfo info = m_clientInfo;
    if (info.WriteObject(archive) != 0) return AddCascadedError(ZPYLOCONNECTOR_ISSUITABLE, this);
    description = archive.GetContents();
    // Set last: if writing the description fails, suitable is never turned to true here.
    suitable = true;
    return 0;
}

int ZPyloConnector::TransferDoubleConnection(const std::string& address, const std::string&,
                                             std::unique_ptr<ZNetObject>& primary,
                                             std::unique_ptr<ZNetObject>& secondary)
{
    if (m_client == nullptr) {
        primary.reset();
        secondary.reset();
        return SetRootErrorFromMap(ZPYLOCONNECTOR_TRANSFERDOUBLECONNECTION_NOHANDLER, this);
    }
    // Both pointers are empty afterwards, whatever the client returns, so the caller must not use
    // them again.
    if (m_client->OnConnectionEstablished(address, std::move(primary), std::move(secondary)) != 0) {
        return AddCascadedError(ZPYLOCONNECTOR_TRANSFERDOUBLECONNECTION, this);
    }
    return 0;
}

std::span<const ErrorText> PyloConnectorErrorTexts()
{
    // Static, because the returned span only refers to the table. The flag is true for the code
    // raised as a root error above and false for the codes that are added to an existing tree.
    static constexpr ErrorText kTexts[] = {
        {135300, false, "ZPyloConnector::IsSuitable() Error  \n\t (ZPYLOCONNECTOR_ISSUITABLE)"},
        {135301, false, "ZPyloConnector::TransferDoubleConnection() Error  \n\t (ZPYLOCONNECTOR_TRANSFERDOUBLECONNECTION)"},
        {135302, true, "ZPyloConnector::TransferDoubleConnection() Error  \n\t No handler registered for connections. (ZPYLOCONNECTOR_TRANSFERDOUBLECONNECTION_NOHANDLER)"},
        {134100, false, "ZPyloClientInfo::ReadObject() Error  \n\t (ZPYLOCLIENTINFO_READOBJECT)"},
        {134101, false, "ZPyloClientInfo::WriteObject() Error  \n\t (ZPYLOCLIENTINFO_WRITEOBJECT)"},
        {134200, false, "ZNetObjectPyloConfig::ZNetObjectPyloConfig() Error  \n\t (ZNETOBJECTPYLOCONFIG_OPENING_SOCKET)"},
    };
    return kTexts;
}
