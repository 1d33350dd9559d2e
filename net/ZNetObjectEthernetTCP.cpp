#include "net/ZNetObjectEthernetTCP.h"


#include "net/ZSocketTCP.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/ConnectionReport.h"

namespace {
constexpr int kClassNumber = 22;
constexpr uint32_t kErrOpeningServer = 2200;
constexpr uint32_t kErrOpeningClient = 2201;
constexpr uint32_t kErrAcceptedOptions = 2203;
constexpr uint32_t kErrNoSocket = 2204;
constexpr uint32_t kErrNoPort = 2205;
constexpr uint32_t kErrWaitNoSocket = 2206;
constexpr uint32_t kErrSendNoSocket = 2207;
constexpr uint32_t kErrReceiveNoSocket = 2208;
constexpr uint32_t kErrWaitForIncomingData = 2113;
constexpr uint32_t kServerReceiveTimeoutMs = 2000;
constexpr uint32_t kServerSendTimeoutMs = 1000;

enum TimingPoint { kAcceptConnection = 1, kSend = 2, kReceive = 3 };

void RegisterNames()
{
    RegisterConnectionLayer();
    connreport::RegisterClassName(kClassNumber, "ZNetObjectEthernetTCP");
    connreport::RegisterTimingPointName(kClassNumber, kAcceptConnection, "AcceptConnectionToOpenServerSocket()");
    connreport::RegisterTimingPointName(kClassNumber, kSend, "Send_interfaceFunction()");
    connreport::RegisterTimingPointName(kClassNumber, kReceive, "Receive_interfaceFunction()");
}
}  // namespace

ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(const char* address, uint32_t port, uint32_t sendBufferSize,
                                             uint32_t maximumMessageSize, bool nonBlocking, bool minimumLatency,
                                             uint32_t waitSeconds, uint32_t waitMicroseconds, uint32_t connectSeconds,
                                             uint32_t connectMicroseconds, uint32_t receiveTimeoutMs,
                                             uint32_t sendTimeoutMs)
    : ZNetObjectEthernet(sendBufferSize, maximumMessageSize, address, port, nonBlocking, minimumLatency, waitSeconds,
                         waitMicroseconds, receiveTimeoutMs, sendTimeoutMs)
{
    RegisterNames();
    connreport::LogConstruction(kClassNumber, this);
    m_socket = std::make_unique<ZSocketTCP>();
    if (m_socket->OpenClientSocket(address == nullptr ? "" : address, static_cast<uint16_t>(port),
                                   static_cast<int32_t>(connectSeconds),
                                   static_cast<int32_t>(connectMicroseconds)) != 0 ||
        ApplyOptions(nonBlocking, minimumLatency) != 0) {
        m_socket.reset();
        connreport::RaiseCascade(kErrOpeningClient, this);
    }
}

ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(std::unique_ptr<ZSocketTCP> socket, uint32_t sendBufferSize,
                                             uint32_t maximumMessageSize, bool nonBlocking, bool minimumLatency,
                                             uint32_t waitSeconds, uint32_t waitMicroseconds,
                                             uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs)
    : ZNetObjectEthernet(sendBufferSize, maximumMessageSize, nullptr, 0, nonBlocking, minimumLatency, waitSeconds,
                         waitMicroseconds, receiveTimeoutMs, sendTimeoutMs),
      m_socket(std::move(socket))
{
    RegisterNames();
    connreport::LogConstruction(kClassNumber, this);
    if (!m_socket) {
        connreport::RaiseRoot(kErrNoSocket, this);
        return;
    }
    if (ApplyOptions(nonBlocking, minimumLatency) != 0) {
        m_socket.reset();
        connreport::RaiseCascade(kErrAcceptedOptions, this);
    }
}

ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(uint16_t localPort, uint32_t sendBufferSize, uint32_t maximumMessageSize,
                                             bool nonBlocking, bool minimumLatency, uint32_t waitSeconds,
                                             uint32_t waitMicroseconds, uint32_t acceptSeconds,
                                             uint32_t acceptMicroseconds)
    : ZNetObjectEthernet(sendBufferSize, maximumMessageSize, nullptr, 0, nonBlocking, minimumLatency, waitSeconds,
                         waitMicroseconds, kServerReceiveTimeoutMs, kServerSendTimeoutMs)
{
    RegisterNames();
    connreport::LogConstruction(kClassNumber, this);
    if (localPort == 0) {
        connreport::RaiseRoot(kErrNoPort, this);
        return;
    }
    m_socket = std::make_unique<ZSocketTCP>();
    if (m_socket->OpenServerSocketAndConnect(localPort, static_cast<int32_t>(acceptSeconds),
                                             static_cast<int32_t>(acceptMicroseconds)) != 0 ||
        ApplyOptions(nonBlocking, minimumLatency) != 0) {
        m_socket.reset();
        connreport::RaiseCascade(kErrOpeningServer, this);
    }
}

ZNetObjectEthernetTCP::~ZNetObjectEthernetTCP()
{
    if (m_socket) m_socket->Close();
    m_socket.reset();
    connreport::LogDestruction(kClassNumber, this);
}

uint32_t ZNetObjectEthernetTCP::ApplyOptions(bool nonBlocking, bool minimumLatency)
{
    if (nonBlocking) {
        if (const uint32_t result = m_socket->SetNonBlocking(); result != 0) return result;
    }
    if (minimumLatency) {
        if (const uint32_t result = m_socket->SetMinimumLatency(); result != 0) return result;
    }
    return 0;
}

bool ZNetObjectEthernetTCP::IsValid()
{
    return m_socket != nullptr;
}

bool ZNetObjectEthernetTCP::IsClosed()
{
    return !m_socket || m_socket->IsClosed();
}

void ZNetObjectEthernetTCP::Close()
{
    if (m_socket) m_socket->Close();
}

uint32_t ZNetObjectEthernetTCP::WaitForIncomingData(bool& dataAvailable)
{
    if (!m_socket) return connreport::RaiseRoot(kErrWaitNoSocket, this);
    if (m_socket->WaitForIncomingData(dataAvailable, static_cast<int32_t>(m_waitSeconds),
                                      static_cast<int32_t>(m_waitMicroseconds)) != 0) {
        dataAvailable = false;
        return connreport::RaiseCascade(kErrWaitForIncomingData, this);
    }
    return 0;
}

uint32_t ZNetObjectEthernetTCP::Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent)
{
    connreport::LogTimingPoint(kClassNumber, kSend, static_cast<int32_t>(length), this);
    sent = 0;
    if (!m_socket) return connreport::RaiseRoot(kErrSendNoSocket, this);
    int count = 0;
    const uint32_t result = m_socket->Send(bytes, static_cast<int>(length), count);
    sent = static_cast<uint32_t>(count);
    return result;
}

uint32_t ZNetObjectEthernetTCP::Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    received = 0;
    if (!m_socket) return connreport::RaiseRoot(kErrReceiveNoSocket, this);
    int count = 0;
    const uint32_t result = m_socket->Receive(buffer, static_cast<int>(capacity), count);
    received = static_cast<uint32_t>(count);
    return result;
}

bool ZNetObjectEthernetTCP::WaitReadable(int timeoutMs)
{
    return connreport::WaitReadable(m_socket.get(), timeoutMs);
}

std::span<const ErrorText> NetObjectEthernetTcpErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {2200, false,
         "ZNetObjectEthernetTCP(): error opening server socket\n \t(ZNETOBJECTETHERNETTCP_ERROR_OPENING_SERVER_SOCKET)"},
        {2201, false,
         "ZNetObjectEthernetTCP(): error opening client socket\n \t(ZNETOBJECTETHERNETTCP_ERROR_OPENING_CLIENT_SOCKET)"},
        {2202, false,
         "ZNetObjectEthernetTCP::AcceptConnectionToOpenServerSocket(): Error \n "
         "\t(ZNETOBJECTETHERNETTCP_ACCEPTCONNECTIONTOOPENSERVERSOCKET)"},
        {2204, true,
         "ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_ZNETOBJECTETHERNETTCP_NOSOCKET)"},
        {2205, true,
         "ZNetObjectEthernetTCP::ZNetObjectEthernetTCP(): Error  \n\t No local port number specified. "
         "(ZNETOBJECTETHERNETTCP_ZNETOBJECTETHERNETTCP_NOPORTNUMBER)"},
        {2206, true,
         "ZNetObjectEthernetTCP::WaitForIncomingData(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_WAITFORINCOMINGDATA_NOSOCKET)"},
        {2207, true,
         "ZNetObjectEthernetTCP::Send_interfaceFunction(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_SEND_INTERFACEFUNCTION_NOSOCKET)"},
        {2208, true,
         "ZNetObjectEthernetTCP::Receive_interfaceFunction(): Error  \n\t Socket is null. "
         "(ZNETOBJECTETHERNETTCP_RECEIVE_INTERFACEFUNCTION_NOSOCKET)"},
    };
    return kTexts;
}
