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
// A message class with fields of its own:
//
//   class ZMessageProbeName : public ZMessageString {       // names made up
//       VORN_DECLARE_CLASS(ZMessageProbeName)
//   public:
//       uint32_t GetEncodedSize() const override { return ZMessageString::GetEncodedSize() + 4; }
//       uint32_t Encode(WireWriter& cursor) override
//       {
//           if (uint32_t result = ZMessageString::Encode(cursor)) return result;
//           cursor.PutU32(m_tip);
//           return 0;
//       }
//       uint32_t Decode(WireReader& cursor) override { ... GetU32(m_tip) after the base ... }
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
enum : uint32_t {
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
    virtual uint32_t Encode(WireWriter& cursor);
    // Reads the payload into the fields; 0 or a recorded error code. Base:
    // root error 1.
    virtual uint32_t Decode(WireReader& cursor);

    // Sends this message through the issuer's connection.
    virtual uint32_t GenerateEvent(ZPVWorker* issuer);
    virtual uint32_t GenerateEvent(ZArchiveZMatStreamedRemoteClient* issuer);
    virtual uint32_t GenerateEvent(ZArchiveZMatStreamedRemoteServerClientConnection* issuer);
    virtual uint32_t GenerateEvent(VornTCPConnectionServer* issuer);
    virtual uint32_t GenerateEvent(VornTCPConnectionClient* issuer);
    virtual uint32_t GenerateEvent(VornConfiguration* issuer);
    virtual uint32_t GenerateEvent(ZProbeConnection* issuer);
    virtual uint32_t GenerateEvent(ZPyloConnectionServer* issuer);
    virtual uint32_t GenerateEvent(ZPyloConnectionClient* issuer);
    virtual uint32_t GenerateEvent(ZPyloConfiguration* issuer);
    virtual uint32_t GenerateEvent(ZRouterHelperProxy* issuer);
    virtual uint32_t GenerateEvent(ZRouterService* issuer);
    virtual uint32_t GenerateEvent(ZIOTechDaq* issuer);
    virtual uint32_t GenerateEvent(ZIOTechAcqDlg* issuer);
    virtual uint32_t GenerateEvent(ZControllerInterfaceBoard* issuer);
    virtual uint32_t GenerateEvent(ZTimingBoard* issuer);
    virtual uint32_t GenerateEvent(Z740DriverProxy* issuer);
    virtual uint32_t GenerateEvent(Z740DriverProxyServer* issuer);
    virtual uint32_t GenerateEvent(Z740DriverNetwork* issuer);
    virtual uint32_t GenerateEvent(Z740DriverProcess* issuer);
    virtual uint32_t GenerateEvent(Z740Controller* issuer);
    virtual uint32_t GenerateEvent(Z740ControllerProxy* issuer);
    virtual uint32_t GenerateEvent(Z740CameraProxy* issuer);
    virtual uint32_t GenerateEvent(Z740Camera* issuer);

    // Acts on the destination that received this message.
    virtual uint32_t ReactToEvent(ZDoubleConnectionConnector* destination);
    virtual uint32_t ReactToEvent(ZPVWorker* destination);
    virtual uint32_t ReactToEvent(ZArchiveZMatStreamedRemoteClient* destination);
    virtual uint32_t ReactToEvent(ZArchiveZMatStreamedRemoteServerClientConnection* destination);
    virtual uint32_t ReactToEvent(VornTCPConnectionServer* destination);
    virtual uint32_t ReactToEvent(VornTCPConnectionClient* destination);
    virtual uint32_t ReactToEvent(VornConfiguration* destination);
    virtual uint32_t ReactToEvent(ZProbeConnection* destination);
    virtual uint32_t ReactToEvent(ZPyloConnectionServer* destination);
    virtual uint32_t ReactToEvent(ZPyloConnectionClient* destination);
    virtual uint32_t ReactToEvent(ZPyloConfiguration* destination);
    virtual uint32_t ReactToEvent(ZRouterHelperProxy* destination);
    virtual uint32_t ReactToEvent(ZRouterService* destination);
    virtual uint32_t ReactToEvent(ZIOTechDaq* destination);
    virtual uint32_t ReactToEvent(ZIOTechAcqDlg* destination);
    virtual uint32_t ReactToEvent(ZControllerInterfaceBoard* destination);
    virtual uint32_t ReactToEvent(ZTimingBoard* destination);
    virtual uint32_t ReactToEvent(Z740DriverProxy* destination);
    virtual uint32_t ReactToEvent(Z740DriverProxyServer* destination);
    virtual uint32_t ReactToEvent(Z740DriverNetwork* destination);
    virtual uint32_t ReactToEvent(Z740DriverProcess* destination);
    virtual uint32_t ReactToEvent(Z740ControllerProxy* destination);
    virtual uint32_t ReactToEvent(Z740Controller* destination);
    virtual uint32_t ReactToEvent(Z740CameraProxy* destination);
    virtual uint32_t ReactToEvent(Z740Camera* destination);

private:
    uint16_t m_sequenceNumber = 0;
    uint16_t m_referenceNumber;
};
