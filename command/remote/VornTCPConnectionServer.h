#pragma once
// The server side of one remote-control client as the remote-control messages
// see it: the two connections they send themselves on, and the handlers that
// the client's requests call. The per-client connection server implements it;
// its message loop hands every received request to the request's
// ReactToEvent with itself as the destination, and builds the server's own
// messages and lets them GenerateEvent with itself as the issuer.
//
//   std::unique_ptr<ZMessage> request;
//   if (command->Receive(request) == 0 && request) {
//       if (request->ReactToEvent(this) != 0) { ... }   // the reply could not be sent
//   }
//
// The handlers return 0 or a code recorded in the calling thread's error tree;
// the request then answers the client with that tree. All calls come from the
// thread that runs the connection server.

#include <cstdint>
#include <string>

class ZNetObject;

class VornTCPConnectionServer {
public:
    virtual ~VornTCPConnectionServer() = default;

    // The connections the messages are sent on, owned by the server; null
    // while the client is not connected. Requests, replies and notifications
    // travel on the command connection, cycles and button events on the data
    // connection.
    virtual ZNetObject* GetCommandConnection() = 0;
    virtual ZNetObject* GetDataConnection() = 0;

    // The client leaves: the connection closes on the server's next pass.
    [[nodiscard]] virtual int OnDisconnectMessage() = 0;
    // The four measurement requests, with the client's request number.
    [[nodiscard]] virtual int OnStartMessage(uint16_t requestNumber) = 0;
    [[nodiscard]] virtual int OnTriggerMessage(uint16_t requestNumber) = 0;
    [[nodiscard]] virtual int OnStopMessage(uint16_t requestNumber) = 0;
    [[nodiscard]] virtual int OnResumeMessage(uint16_t requestNumber) = 0;
    // Fills the settings text (the settings tree as XML archive text).
    [[nodiscard]] virtual int OnGetSettingsMessage(std::string& settingsText) = 0;
    // The settings text the client sent, already inflated.
    [[nodiscard]] virtual int OnSetSettingsMessage(const std::string& settingsText) = 0;
    // Group 0, 1 or 2 (the request refuses any other when it is read); a
    // mask of 0 ends the subscription.
    [[nodiscard]] virtual int OnSubscribeToOutputChannelGroupMessage(uint32_t group, uint16_t fieldMask) = 0;
};
