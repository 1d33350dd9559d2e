#pragma once
// Finds the controller service: the double-connection connector with the
// service's scan group, ports and times, its echo request as scan message,
// and the connection client as the judge of a responder and the taker of the
// connections.
//
//   ZPyloConnector connector(&client, clientInfo);    // the service's defaults
//   connector.Open();  connector.Go();  ...

#include <cstdint>
#include <memory>
#include <string>

#include "link/ZDoubleConnectionConnector.h"
#include "link/ZPyloConfigMessages.h"

class ZNetObject;
class ZPyloClientInfo;

enum : int {
    ZPYLOCONNECTOR_ISSUITABLE = 135300,
    ZPYLOCONNECTOR_TRANSFERDOUBLECONNECTION = 135301,
    ZPYLOCONNECTOR_TRANSFERDOUBLECONNECTION_NOHANDLER = 135302,
};

// What the connector asks of its owner (the connection client).
class ZPyloConnectorClient {
public:
    virtual ~ZPyloConnectorClient() = default;
    // Whether the service that answered from this dotted address is wanted.
    [[nodiscard]] virtual bool IsSuitable(const std::string& address) = 0;
    // Takes both connections over, whatever it returns; 0 or an error code.
    [[nodiscard]] virtual int OnConnectionEstablished(const std::string& address, std::unique_ptr<ZNetObject> command,
                                        std::unique_ptr<ZNetObject> data) = 0;
};

class ZPyloConnector : public ZDoubleConnectionConnector {
public:
    static constexpr uint32_t kProtocolVersion = 2;
    static constexpr const char* kProtocolRevision = "3.1";

    // client may be null (then no service is suitable); both outlive the connector.
    ZPyloConnector(ZPyloConnectorClient* client, const ZPyloClientInfo& clientInfo, Options options = Options());
    ~ZPyloConnector() override;

protected:
    [[nodiscard]] int IsSuitable(const std::string& address, bool& suitable, uint32_t& protocolVersion,
                   std::string& protocolRevision, std::string& description) override;
    [[nodiscard]] int TransferDoubleConnection(const std::string& address, const std::string& acceptorDescription,
                                 std::unique_ptr<ZNetObject>& primary, std::unique_ptr<ZNetObject>& secondary) override;

private:
    ZPyloConnectorClient* m_client;
    const ZPyloClientInfo& m_clientInfo;
    ZMessageRemote2PyloConfig_echoRequest m_echoRequest;
};
