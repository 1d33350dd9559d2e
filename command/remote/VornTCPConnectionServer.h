#pragma once
// The server side of one remote-control client: it owns the client's command
// and data connections, reads the client's requests from the command
// connection and lets each request react with this object as its destination,
// and sends the program's notices. The remote-control server creates one for
// an admitted client and deletes it once IsConnected() turns false.
//
//   VornTCPConnectionServer client(owner);               // owner: a RemoteConnectionOwner
//   if (client.ConnectToClient(std::move(command), std::move(data)) != 0) ...
//   for (;;) { if (client.HandleEvents() != 0) ...; if (!client.IsConnected()) break; }
//
// A client that says disconnect is closed once the requests that came with it
// in the same read are handled; one that goes otherwise (a broken
// connection) or stops reading is marked closing and closed on the next pass. A send that fails on either
// connection after the transport closed it (the peer went, or did not read
// within the send time-out, so that the socket's buffers stayed full) drops
// the client with a log line and is no error: a stalled client costs one
// send time-out, never one per cycle, and never holds the other work back.
//
// The request handlers are virtual so that the messages' tests can put a
// double in their place. Everything runs on the thread that runs the server.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VornSettings;
class VornWorkerHardwareConfigurationInterface;
class ZMessage;
class ZNetObject;
class ZValue;

enum : int {
    VORNTCPCONNECTIONSERVER_HANDLEEVENTS = 153500,
    VORNTCPCONNECTIONSERVER_CONNECTTOCLIENT_ALREADYCONNECTED = 153501,
    VORNTCPCONNECTIONSERVER_CONNECTTOCLIENT_NOSOCKETS = 153502,
    VORNTCPCONNECTIONSERVER_SENDSTATECHANGE = 153506,
    VORNTCPCONNECTIONSERVER_SENDERRORMESSAGE = 153507,
    VORNTCPCONNECTIONSERVER_SENDOUTPUTCHANNELGROUPCYCLEBLOCK = 153508,
    VORNTCPCONNECTIONSERVER_REPLYTOREQUEST = 153509,
    VORNTCPCONNECTIONSERVER_REACTTOEVENT = 153511,
    VORNTCPCONNECTIONSERVER_ONRESUMEMESSAGE = 153513,
    VORNTCPCONNECTIONSERVER_ONSTARTMESSAGE = 153514,
    VORNTCPCONNECTIONSERVER_ONTRIGGERMESSAGE = 153515,
    VORNTCPCONNECTIONSERVER_ONSTOPMESSAGE = 153516,
    VORNTCPCONNECTIONSERVER_ONGETSETTINGSMESSAGE = 153517,
    VORNTCPCONNECTIONSERVER_ONSETSETTINGSMESSAGE = 153518,
    VORNTCPCONNECTIONSERVER_ONSUBSCRIBETOOUTPUTCHANNELGROUPMESSAGE = 153519,
    VORNTCPCONNECTIONSERVER_SENDBUTTONEVENT = 153520,
    VORNTCPCONNECTIONSERVER_SENDHARDWARECONFIGCHANGE = 153521,
};

// What a connection server asks of the remote-control server that owns it.
// Every call returns 0 or a code recorded in the thread's error handler.
class RemoteConnectionOwner {
public:
    virtual ~RemoteConnectionOwner() = default;
    [[nodiscard]] virtual int OnStart(uint32_t requestNumber) = 0;
    [[nodiscard]] virtual int OnTrigger(uint32_t requestNumber) = 0;
    [[nodiscard]] virtual int OnStop(uint32_t requestNumber) = 0;
    [[nodiscard]] virtual int OnResume(uint32_t requestNumber) = 0;
    // Fills the settings (and locks them for the client).
    [[nodiscard]] virtual int OnGetSettings(VornSettings& settings) = 0;
    // The settings the client sent, read and complete.
    [[nodiscard]] virtual int OnSetSettings(const VornSettings& settings) = 0;
    [[nodiscard]] virtual int SubscribeToChannelGroup(int group, uint16_t fieldMask) = 0;
    [[nodiscard]] virtual int UnsubscribeFromChannelGroup(int group) = 0;
    // The client ended the connection and its last settings ask the program
    // to end with it.
    virtual void OnShutDownRequested() = 0;
};

// The settings tree as the text of an XML archive, as clients exchange it.
[[nodiscard]] int WriteSettingsText(VornSettings& settings, std::string& text);
// Reads the text into the settings; 0 or the archive's code (the settings
// may then be half read: read into a scratch object).
[[nodiscard]] int ReadSettingsText(const std::string& text, VornSettings& settings);

class VornTCPConnectionServer {
public:
    static constexpr int kClassNumber = 1535;
    // Values, status and time stamp of every value: never the quality.
    static constexpr uint16_t kCycleFieldMask = 13;

    explicit VornTCPConnectionServer(RemoteConnectionOwner& owner);
    // Closes the connections without a disconnect message.
    virtual ~VornTCPConnectionServer();
    VornTCPConnectionServer(const VornTCPConnectionServer&) = delete;
    VornTCPConnectionServer& operator=(const VornTCPConnectionServer&) = delete;

    // Takes over both connections: 153501 when connected or closed before,
    // 153502 when one is missing.
    [[nodiscard]] int ConnectToClient(std::unique_ptr<ZNetObject> command, std::unique_ptr<ZNetObject> data);
    // Sends disconnect (a failure is only logged) and closes; for good.
    [[nodiscard]] int DisconnectFromClient();
    void CloseConnection();
    bool IsConnected() const { return m_command != nullptr; }
    // One pass: every whole request waiting, in arrival order, then closes
    // after a disconnect; closes a connection found closed. 153500 when a
    // receive or a reaction failed, except a receive behind a disconnect.
    [[nodiscard]] int HandleEvents();
    [[nodiscard]] int ReactToEvent(ZMessage& message);

    // The connections the messages are sent on; null while not connected.
    // Requests, replies and notices travel on the command connection, cycles
    // and button events on the data connection.
    virtual ZNetObject* GetCommandConnection() { return m_command.get(); }
    virtual ZNetObject* GetDataConnection() { return m_data.get(); }

    // The handlers the client's requests call; 0 or the code the request
    // answers the client with.
    [[nodiscard]] virtual int OnDisconnectMessage();
    [[nodiscard]] virtual int OnStartMessage(uint16_t requestNumber);
    [[nodiscard]] virtual int OnTriggerMessage(uint16_t requestNumber);
    [[nodiscard]] virtual int OnStopMessage(uint16_t requestNumber);
    [[nodiscard]] virtual int OnResumeMessage(uint16_t requestNumber);
    // Fills the settings text (the settings tree as XML archive text).
    [[nodiscard]] virtual int OnGetSettingsMessage(std::string& settingsText);
    // The settings text the client sent, already inflated.
    [[nodiscard]] virtual int OnSetSettingsMessage(const std::string& settingsText);
    // Group 0, 1 or 2 (the request refuses any other when it is read); a
    // mask of 0 ends the subscription.
    [[nodiscard]] virtual int OnSubscribeToOutputChannelGroupMessage(uint32_t group, uint16_t fieldMask);

    // Notices to the client. Each sends nothing and returns 0 while not
    // connected or closing.
    [[nodiscard]] int SendStateChange(int remoteState);
    // values is lent to the message and comes back as it went, so that a
    // caller that keeps the list reuses its storage for the next cycle.
    [[nodiscard]] int SendOutputChannelGroupCycleBlock(int group, std::vector<ZValue*>& values);
    [[nodiscard]] int SendErrorMessage(const std::string& text);
    // resultFailure with the text, or resultSuccess when it is empty.
    [[nodiscard]] int ReplyToRequest(uint32_t requestNumber, const std::string& result);
    [[nodiscard]] int SendSettingsChange(const VornSettings& settings);
    [[nodiscard]] int SendButtonEvent(int buttonEventCode);
    [[nodiscard]] int SendHardwareConfigChange(const VornWorkerHardwareConfigurationInterface& hardware);

    bool IsClosing() const { return m_closing; }

protected:
    // For test doubles that answer every handler themselves.
    VornTCPConnectionServer();

private:
    // After a failed send: 0 (client marked closing, a log line) when the
    // transport closed a connection, else the code added on top.
    [[nodiscard]] int AfterFailedSend(int code);
    void CloseAndCheckShutDown();
    void LogPoint(int point, int code = 0) const;

    RemoteConnectionOwner* m_owner = nullptr;   // outlives this object; null in doubles
    std::unique_ptr<VornSettings> m_settings;   // the last settings sent or received
    bool m_closing = false;
    bool m_dropped = false;   // closed for not reading: no shut-down check
    std::unique_ptr<ZNetObject> m_command;
    std::unique_ptr<ZNetObject> m_data;
};
