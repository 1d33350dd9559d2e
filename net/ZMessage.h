#pragma once
// The base of every object that travels over a framed connection (ZNetObject):
// the basic messages, the handshake and router helper messages, the message
// sets of the controller link and of the remote-control server, and the
// camera-system settings that travel as messages.
//
// A message knows its class id (also its type on the wire), how to write its
// payload and read it back, and how to act when an endpoint sends or receives
// it. The connection writes the 8-byte frame header and stamps the sequence
// and reference numbers; a message never sees the header.
//
// A message class with fields of its own lists them once (net/WireFields.h);
// size, encoding and decoding all follow that list:
//
//   class ZMessageProbeName : public ZMessageString {       // names made up
//       VORN_DECLARE_CLASS(ZMessageProbeName)
//   public:
//       VORN_MESSAGE_FIELDS(ZMessageString, m_tip)
//   private:
//       uint32_t m_tip = 0;
//   };
//
// Decode never needs to check counts itself: a cursor that ran past the frame
// makes the connection refuse the frame (2107). Sending through an endpoint
// (double dispatch): the endpoint calls message.GenerateEvent(this); the
// override for that endpoint kind sends the message through the endpoint's
// connection. A receiving endpoint calls message->ReactToEvent(this). Every
// overload that a class does not override refuses with its own code as the
// root error of the calling thread. A class that overrides some overloads
// adds `using ZMessage::GenerateEvent;` (and ReactToEvent) so that the others
// stay visible through its own type.
//
// A message object is used by one thread at a time. Sending does not take it
// over; a received message belongs to the caller of Receive.

#include <cstdint>

#include "core/ZAnyObject.h"
#include "net/WireCursor.h"

// Endpoint kinds of the product family. Most are only parameter types here.
class Z740Camera;
class Z740CameraProxy;
class Z740Controller;
class Z740ControllerProxy;
class Z740DriverProcess;
class Z740DriverNetwork;
class Z740DriverProxyServer;
class Z740DriverProxy;
class ZTimingBoard;
class ZControllerInterfaceBoard;
class ZIOTechAcqDlg;
class ZIOTechDaq;
class ZRouterService;
class ZRouterHelperProxy;
class ZPyloConfiguration;
class ZPyloConnectionClient;
class ZPyloConnectionServer;
class ZProbeConnection;
class VornConfiguration;
class VornTCPConnectionClient;
class VornTCPConnectionServer;
class ZArchiveZMatStreamedRemoteServerClientConnection;
class ZArchiveZMatStreamedRemoteClient;
class ZPVWorker;
class ZDoubleConnectionConnector;

// Codes of the message base.
enum : int {
    ZMESSAGE_Z740CAMERA_IS_INVALID_DESTINATION = 15000,
    ZMESSAGE_Z740CAMERA_IS_INVALID_SOURCE = 15009,
    ZMESSAGE_ZROUTERHELPERPROXY_IS_INVALID_SOURCE = 15026,
    ZMESSAGE_ZROUTERHELPERPROXY_IS_INVALID_DESTINATION = 15027,
    ZMESSAGE_ZPYLOCONNECTIONCLIENT_IS_INVALID_SOURCE = 15032,
    ZMESSAGE_ZPYLOCONNECTIONCLIENT_IS_INVALID_DESTINATION = 15033,
    ZMESSAGE_VORNTCPCONNECTIONSERVER_IS_INVALID_SOURCE = 15042,
    ZMESSAGE_VORNTCPCONNECTIONSERVER_IS_INVALID_DESTINATION = 15043,
    ZMESSAGE_VORNCONFIGURATION_IS_INVALID_SOURCE = 15060,
    ZMESSAGE_VORNCONFIGURATION_IS_INVALID_DESTINATION = 15061,
    ZMESSAGE_INVALID_SOURCE = 15064,
    ZMESSAGE_INVALID_DESTINATION = 15065,
};

class ZMessage : public ZAnyObject {
    VORN_DECLARE_CLASS(ZMessage)
public:
    explicit ZMessage(uint16_t referenceNumber = 0) : m_referenceNumber(referenceNumber) {}
    ~ZMessage() override = default;

    // Stamped by the connection on sending and on receipt; undefined before.
    uint16_t GetSequenceNumber() const { return m_sequenceNumber; }
    void SetSequenceNumber(uint16_t number) { m_sequenceNumber = number; }
    // The sequence number of the message this one answers, 0 for none.
    uint16_t GetReferenceNumber() const { return m_referenceNumber; }
    void SetReferenceNumber(uint16_t number) { m_referenceNumber = number; }

    // The payload size in bytes at its true value: a payload too big for one
    // frame is reported as it is, never cut to 16 bits, so that the connection
    // refuses it. Must equal what Encode writes and Decode reads. Base: 0.
    virtual uint32_t GetEncodedSize() const { return 0; }
    // Writes exactly GetEncodedSize bytes; 0 or a recorded error code. Base:
    // root error 1 (a bare message cannot be sent).
    [[nodiscard]] virtual int Encode(WireWriter& cursor);
    // Reads the payload into the fields; 0 or a recorded error code. Base:
    // root error 1.
    [[nodiscard]] virtual int Decode(WireReader& cursor);

    // Sends this message through the issuer's connection.
    [[nodiscard]] virtual int GenerateEvent(ZPVWorker* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZArchiveZMatStreamedRemoteClient* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZArchiveZMatStreamedRemoteServerClientConnection* issuer);
    [[nodiscard]] virtual int GenerateEvent(VornTCPConnectionServer* issuer);
    [[nodiscard]] virtual int GenerateEvent(VornTCPConnectionClient* issuer);
    [[nodiscard]] virtual int GenerateEvent(VornConfiguration* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZProbeConnection* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZPyloConnectionServer* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZPyloConnectionClient* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZPyloConfiguration* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZRouterHelperProxy* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZRouterService* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZIOTechDaq* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZIOTechAcqDlg* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZControllerInterfaceBoard* issuer);
    [[nodiscard]] virtual int GenerateEvent(ZTimingBoard* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740DriverProxy* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740DriverProxyServer* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740DriverNetwork* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740DriverProcess* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740Controller* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740ControllerProxy* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740CameraProxy* issuer);
    [[nodiscard]] virtual int GenerateEvent(Z740Camera* issuer);

    // Acts on the destination that received this message.
    [[nodiscard]] virtual int ReactToEvent(ZDoubleConnectionConnector* destination);
    [[nodiscard]] virtual int ReactToEvent(ZPVWorker* destination);
    [[nodiscard]] virtual int ReactToEvent(ZArchiveZMatStreamedRemoteClient* destination);
    [[nodiscard]] virtual int ReactToEvent(ZArchiveZMatStreamedRemoteServerClientConnection* destination);
    [[nodiscard]] virtual int ReactToEvent(VornTCPConnectionServer* destination);
    [[nodiscard]] virtual int ReactToEvent(VornTCPConnectionClient* destination);
    [[nodiscard]] virtual int ReactToEvent(VornConfiguration* destination);
    [[nodiscard]] virtual int ReactToEvent(ZProbeConnection* destination);
    [[nodiscard]] virtual int ReactToEvent(ZPyloConnectionServer* destination);
    [[nodiscard]] virtual int ReactToEvent(ZPyloConnectionClient* destination);
    [[nodiscard]] virtual int ReactToEvent(ZPyloConfiguration* destination);
    [[nodiscard]] virtual int ReactToEvent(ZRouterHelperProxy* destination);
    [[nodiscard]] virtual int ReactToEvent(ZRouterService* destination);
    [[nodiscard]] virtual int ReactToEvent(ZIOTechDaq* destination);
    [[nodiscard]] virtual int ReactToEvent(ZIOTechAcqDlg* destination);
    [[nodiscard]] virtual int ReactToEvent(ZControllerInterfaceBoard* destination);
    [[nodiscard]] virtual int ReactToEvent(ZTimingBoard* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740DriverProxy* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740DriverProxyServer* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740DriverNetwork* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740DriverProcess* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740ControllerProxy* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740Controller* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740CameraProxy* destination);
    [[nodiscard]] virtual int ReactToEvent(Z740Camera* destination);

private:
    uint16_t m_sequenceNumber = 0;
    uint16_t m_referenceNumber;
};
