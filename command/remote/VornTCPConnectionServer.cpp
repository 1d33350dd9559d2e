/*
 * Serves one remote client over a command and a data connection, between the message classes and
 * the owner that carries out the requests. HandleEvents reads the command connection and lets each
 * message react on this object, whose On... methods ask the owner. The Send methods and
 * ReplyToRequest go the other way and turn program events into messages. Once m_closing is set
 * they send nothing more, and HandleEvents closes the connections and may ask the owner to shut
 * down. ConnectToClient has to come first; without a client, handling events and sending do
 * nothing and return 0.
 */
#include "command/remote/VornTCPConnectionServer.h"

#include <utility>

#include "archive/ZArchiveXML.h"
#include "command/remote/ZMessageVornClient2VornServer.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "command/remote/internal/TraceNames.h"
#include "core/ZLogger.h"
#include "net/ZNetObject.h"
#include "settings/VornHardwareConfiguration.h"
#include "settings/VornSettings.h"
#include "worker_boundary/VornHardwareConfigurationFromWorker.h"

namespace {

// The message handler's codes, which stand between the connection's error
// and the server's; they have no text of their own.
constexpr int kConnectionMessageHandlerCode = 17004;
constexpr int kConnectionMessageLoopCode = 17000;

// The archive clients exchange settings and hardware texts in: no file, no
// cipher, the root element of the archive format 2.0.
int StartRemoteArchive(ZArchiveXML& archive)
{
    return archive.SetContents("<ZArchiveXML version=\"2.0\"/>", false);
}

// Starts the archive on the bare root element and writes the object into it. The text is assigned
// only after both steps succeeded, so a failure leaves the caller's string as it was.
int WriteObjectText(ZAnyObject& object, std::string& text)
{
    ZArchiveXML archive("", 0, false, "");
    if (const int status = StartRemoteArchive(archive); status != 0) return status;
    if (const int status = object.WriteObject(archive); status != 0) return status;
    text = archive.GetContents();
    return 0;
}

// Called for each connection object, but the static local runs the registration once per process,
// also when threads arrive together.
void RegisterConnectionServerNames()
{
    static const bool registered = [] {
        static constexpr remote_internal::TracePointName kConnectionServerPoints[] = {
            {1, "CloseConnection()"}, {2, "ConnectToClient()"}, {3, "DisconnectFromClient()"},
            {4, "ReactToEvent()"}, {5, "ReplyToRequest()"}, {10, "SendOutputChannelGroupCycleBlock()"},
            {11, "SendStateChange()"}, {12, "SendErrorMessage()"}, {101, "OnControlMessage()"},
            {102, "OnDisconnectMessage()"}, {103, "OnStartMessage()"}, {104, "OnTriggerMessage()"},
            {105, "OnStopMessage()"}, {106, "OnResumeMessage()"}, {107, "OnGetSettingsMessage()"},
            {108, "OnSetSettingsMessage()"}, {109, "OnSubscribeToOutputChannelGroupMessage()"},
        };
        remote_internal::RegisterTraceNames(VornTCPConnectionServer::kClassNumber, "VornTCPConnectionServer", kConnectionServerPoints);
        return true;
    }();
    static_cast<void>(registered);
}

}  // namespace

int WriteSettingsText(VornSettings& settings, std::string& text)
{
    return WriteObjectText(settings, text);
}

int ReadSettingsText(const std::string& text, VornSettings& settings)
{
    ZArchiveXML archive("", 0, false, "");
    if (const int status = archive.SetContents(text, true); status != 0) return status;
    return settings.ReadObject(archive);
}

VornTCPConnectionServer::VornTCPConnectionServer() : m_settings(std::make_unique<VornSettings>())
{
    RegisterConnectionServerNames();
    ZLogger::GetInstance()->Log(kLogConstruction, 0, kClassNumber, 0, this, nullptr);
}

// Delegates first, so names and settings are in place. The handlers check m_owner for null, and
// those that need an owner fail without one.
VornTCPConnectionServer::VornTCPConnectionServer(RemoteConnectionOwner& owner) : VornTCPConnectionServer()
{
    m_owner = &owner;
}

VornTCPConnectionServer::~VornTCPConnectionServer()
{
    // The client gets no farewell here; DisconnectFromClient sends one and has to be called
    // before.
    CloseConnection();
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kClassNumber, 0, this, nullptr);
}

void VornTCPConnectionServer::LogPoint(int point, int code) const
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, kClassNumber, point, this, nullptr);
}

// Takes over both connections or neither; a refused pair is destroyed on return, since the
// parameters own it. It also refuses while m_closing is set, so the end of the previous client has
// to be finished first.
int VornTCPConnectionServer::ConnectToClient(std::unique_ptr<ZNetObject> command, std::unique_ptr<ZNetObject> data)
{
    LogPoint(2);
    if (IsConnected() || m_closing) {
        return SetRootErrorFromMap(VORNTCPCONNECTIONSERVER_CONNECTTOCLIENT_ALREADYCONNECTED, this);
    }
    if (!command || !data) return SetRootErrorFromMap(VORNTCPCONNECTIONSERVER_CONNECTTOCLIENT_NOSOCKETS, this);
    m_command = std::move(command);
    m_data = std::move(data);
    return 0;
}

// The farewell is sent while the connections are still open, and its failure is only logged, since
// they are closed in any case. m_closing is set after that, and ConnectToClient refuses for as
// long as it stays set.
int VornTCPConnectionServer::DisconnectFromClient()
{
    LogPoint(3);
    if (IsConnected() && !m_closing) {
        ZMessageVornServer2VornClient_disconnect farewell;
        if (farewell.GenerateEvent(this) != 0) LogDismissedError(ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT, this);
    }
    CloseConnection();
    m_closing = true;
    return 0;
}

// A connection's name in the log goes with it: names are kept by address,
// so one left behind would stay for the life of the program, two a client,
// and would name a later object made at the same address.
void VornTCPConnectionServer::CloseConnection()
{
    LogPoint(1);
    ZLogger* logger = ZLogger::GetInstance();
    // The address is needed to find the name, so this comes before the reset. The null checks let
    // the method run again when the connections are already gone, as the destructor may do.
    if (m_data) logger->UnregisterObjectName(m_data.get());
    if (m_command) logger->UnregisterObjectName(m_command.get());
    m_data.reset();
    m_command.reset();
}

// Finishes a client for HandleEvents. Clearing m_closing lets ConnectToClient take a new client.
// The owner is asked to shut down only if the settings copied last say so, and not for a client
// that AfterFailedSend marked as dropped.
void VornTCPConnectionServer::CloseAndCheckShutDown()
{
    CloseConnection();
    m_closing = false;
    if (m_dropped) return;
    if (m_settings->GetShutDownOnTCPDisconnect() != 0 && m_owner != nullptr) m_owner->OnShutDownRequested();
}

int VornTCPConnectionServer::HandleEvents()
{
    if (!IsConnected()) return 0;
    // Losing either connection ends the client, as the two are used as a pair.
    if (m_command->IsClosed() || m_data->IsClosed()) m_closing = true;
    if (m_closing) {
        CloseAndCheckShutDown();
        return 0;
    }
    // Every message that has arrived is handled, also those behind a
    // disconnect in the same read; the closing flag is looked at only once
    // no further message waits.
    for (;;) {
        std::unique_ptr<ZMessage> message;
        if (m_command->Receive(message) != 0) {
            // A client that closes its end right behind its disconnect ends
            // the connection; that is no error.
            if (m_closing) {
                CloseAndCheckShutDown();
                return 0;
            }
            // A request that was read but not understood may still be owed
            // an answer (settings that could not be inflated).
            if (message && AnswerUndecodedRequest(*message, this) != 0) {
                LogDismissedError(VORNTCPCONNECTIONSERVER_HANDLEEVENTS, this);
            }
            AddCascadedError(kConnectionMessageHandlerCode, this);
            AddCascadedError(kConnectionMessageLoopCode, this);
            return AddCascadedError(VORNTCPCONNECTIONSERVER_HANDLEEVENTS, this);
        }
        // No error and no message means the input is used up, and only now does an earlier
        // disconnect take effect: with start, disconnect and stop waiting, stop is still handled
        // before the connections close.
        if (!message) return m_closing ? (CloseAndCheckShutDown(), 0) : 0;
        if (ReactToEvent(*message) != 0) {
            AddCascadedError(kConnectionMessageHandlerCode, this);
            AddCascadedError(kConnectionMessageLoopCode, this);
            return AddCascadedError(VORNTCPCONNECTIONSERVER_HANDLEEVENTS, this);
        }
        if (!IsConnected()) return 0;   // the owner dropped the client meanwhile
    }
}

int VornTCPConnectionServer::ReactToEvent(ZMessage& message)
{
    LogPoint(4, message.GetClassID());
    if (message.ReactToEvent(this) != 0) return AddCascadedError(VORNTCPCONNECTIONSERVER_REACTTOEVENT, this);
    return 0;
}

int VornTCPConnectionServer::OnDisconnectMessage()
{
    LogPoint(102);
    // Only the flag is set: the loop in HandleEvents is still using the connections and closes
    // them once no message waits.
    m_closing = true;
    return 0;
}

// Makes the four handlers that only pass a request number to the owner. OnStartMessage(7), for
// instance, logs point 103 with 7 and calls OnStart(7); a null owner or a status other than 0
// gives the handler's own code.
#define VORN_CONNECTION_REQUEST(Handler, Point, OwnerCall, Code)                                 \
    int VornTCPConnectionServer::Handler(uint16_t requestNumber)                                 \
    {                                                                                            \
        LogPoint(Point, requestNumber);                                                          \
        if (m_owner == nullptr || m_owner->OwnerCall(requestNumber) != 0) {                      \
            return AddCascadedError(Code, this);                                                 \
        }                                                                                        \
        return 0;                                                                                \
    }
VORN_CONNECTION_REQUEST(OnStartMessage, 103, OnStart, VORNTCPCONNECTIONSERVER_ONSTARTMESSAGE)
VORN_CONNECTION_REQUEST(OnTriggerMessage, 104, OnTrigger, VORNTCPCONNECTIONSERVER_ONTRIGGERMESSAGE)
VORN_CONNECTION_REQUEST(OnStopMessage, 105, OnStop, VORNTCPCONNECTIONSERVER_ONSTOPMESSAGE)
VORN_CONNECTION_REQUEST(OnResumeMessage, 106, OnResume, VORNTCPCONNECTIONSERVER_ONRESUMEMESSAGE)
#undef VORN_CONNECTION_REQUEST

int VornTCPConnectionServer::OnGetSettingsMessage(std::string& settingsText)
{
    LogPoint(107);
    VornSettings settings;
    // The owner fills the settings before they are written as text, and the first failure skips
    // the rest.
    if (m_owner == nullptr || m_owner->OnGetSettings(settings) != 0 || WriteSettingsText(settings, settingsText) != 0) {
        return AddCascadedError(VORNTCPCONNECTIONSERVER_ONGETSETTINGSMESSAGE, this);
    }
    return 0;
}

int VornTCPConnectionServer::OnSetSettingsMessage(const std::string& settingsText)
{
    LogPoint(108);
    // Read into a local object first, so a text that cannot be read leaves m_settings unchanged.
    VornSettings settings;
    if (ReadSettingsText(settingsText, settings) != 0) {
        return AddCascadedError(VORNTCPCONNECTIONSERVER_ONSETSETTINGSMESSAGE, this);
    }
    // Kept before the owner is asked, so the shut-down choice in it counts even if the owner
    // refuses the settings.
    m_settings->Copy(settings);
    if (m_owner == nullptr || m_owner->OnSetSettings(settings) != 0) {
        return AddCascadedError(VORNTCPCONNECTIONSERVER_ONSETSETTINGSMESSAGE, this);
    }
    return 0;
}

int VornTCPConnectionServer::OnSubscribeToOutputChannelGroupMessage(uint32_t group, uint16_t fieldMask)
{
    LogPoint(109, static_cast<int>(group));
    if (m_owner == nullptr) return AddCascadedError(VORNTCPCONNECTIONSERVER_ONSUBSCRIBETOOUTPUTCHANNELGROUPMESSAGE, this);
    const int groupNumber = static_cast<int>(group);
    // A field mask of 0 means unsubscribe: group 3 with mask 5 subscribes, group 3 with mask 0
    // ends it.
    const int result = fieldMask != 0 ? m_owner->SubscribeToChannelGroup(groupNumber, fieldMask)
                                      : m_owner->UnsubscribeFromChannelGroup(groupNumber);
    if (result != 0) return AddCascadedError(VORNTCPCONNECTIONSERVER_ONSUBSCRIBETOOUTPUTCHANNELGROUPMESSAGE, this);
    return 0;
}

// Common end of the failed sends. A closed connection is turned into status 0 and m_closing, which
// HandleEvents acts on; with both still open the error goes up to the caller.
int VornTCPConnectionServer::AfterFailedSend(int code)
{
    // Tells the two cases apart: a closed command connection counts as the peer leaving, a closed
    // data connection alone as a drop by the program.
    const bool peerWent = m_command->IsClosed();
    if (peerWent || m_data->IsClosed()) {
        // The peer went, or stopped reading until the send time-out closed
        // the connection: the client is dropped, once, without an error. A
        // client the program dropped did not ask the program to end.
        LogDismissedError(code, this);
        if (!peerWent) m_dropped = true;
        m_closing = true;
        return 0;
    }
    return AddCascadedError(code, this);
}

int VornTCPConnectionServer::SendStateChange(int remoteState)
{
    // With no client, or one that is leaving, there is nobody to tell; that counts as success, so
    // a caller need not ask first. The other sends do the same.
    if (!IsConnected() || m_closing) return 0;
    LogPoint(11, remoteState);
    ZMessageVornServer2VornClient_stateChange message(static_cast<uint16_t>(remoteState), 0);
    if (message.GenerateEvent(this) != 0) return AfterFailedSend(VORNTCPCONNECTIONSERVER_SENDSTATECHANGE);
    return 0;
}

int VornTCPConnectionServer::SendOutputChannelGroupCycleBlock(int group, std::vector<ZValue*>& values)
{
    if (!IsConnected() || m_closing) return 0;
    LogPoint(10, group);
    ZMessageVornServer2VornClient_cycle message(static_cast<uint32_t>(group), kCycleFieldMask, std::move(values), 0);
    const int sent = message.GenerateEvent(this);
    // The values are only lent to the message: moved in above and taken back here before the
    // status is looked at, so the caller has them again after a failed send too.
    values = message.TakeValues();
    if (sent != 0) return AfterFailedSend(VORNTCPCONNECTIONSERVER_SENDOUTPUTCHANNELGROUPCYCLEBLOCK);
    return 0;
}

int VornTCPConnectionServer::SendErrorMessage(const std::string& text)
{
    if (!IsConnected() || m_closing) return 0;
    LogPoint(12);
    ZMessageVornServer2VornClient_spontaneousError message(text, 0);
    if (message.GenerateEvent(this) != 0) return AfterFailedSend(VORNTCPCONNECTIONSERVER_SENDERRORMESSAGE);
    return 0;
}

// An empty result means success; other text is sent along with the failure. Request numbers are 16
// bits wide in the handlers above, so the cast loses nothing for a number that came from there.
int VornTCPConnectionServer::ReplyToRequest(uint32_t requestNumber, const std::string& result)
{
    if (!IsConnected() || m_closing) return 0;
    LogPoint(5, static_cast<int>(requestNumber));
    const auto number = static_cast<uint16_t>(requestNumber);
    int sent = 0;
    if (!result.empty()) {
        ZMessageVornServer2VornClient_resultFailure message(number, result, 0);
        sent = message.GenerateEvent(this);
    } else {
        ZMessageVornServer2VornClient_resultSuccess message(number, 0);
        sent = message.GenerateEvent(this);
    }
    if (sent != 0) return AfterFailedSend(VORNTCPCONNECTIONSERVER_REPLYTOREQUEST);
    return 0;
}

int VornTCPConnectionServer::SendSettingsChange(const VornSettings& settings)
{
    // Copied before the connection check, because CloseAndCheckShutDown reads m_settings and needs
    // the current choice even if the change came while no client was connected.
    m_settings->Copy(settings);
    if (!IsConnected() || m_closing) return 0;
    std::string text;
    if (WriteSettingsText(*m_settings, text) != 0) {
        return AddCascadedError(VORNTCPCONNECTIONSERVER_ONGETSETTINGSMESSAGE, this);
    }
    ZMessageVornServer2VornClient_sendSettings message(text, 0);
    if (message.GenerateEvent(this) != 0) {
        return AfterFailedSend(VORNTCPCONNECTIONSERVER_ONSUBSCRIBETOOUTPUTCHANNELGROUPMESSAGE);
    }
    return 0;
}

int VornTCPConnectionServer::SendButtonEvent(int buttonEventCode)
{
    if (!IsConnected() || m_closing) return 0;
    ZMessageVornServer2VornClient_buttonEvent message(static_cast<uint32_t>(buttonEventCode), 0);
    if (message.GenerateEvent(this) != 0) return AfterFailedSend(VORNTCPCONNECTIONSERVER_SENDBUTTONEVENT);
    return 0;
}

int VornTCPConnectionServer::SendHardwareConfigChange(const VornWorkerHardwareConfigurationInterface& hardware)
{
    if (!IsConnected() || m_closing) return 0;
    VornHardwareConfiguration configuration;
    // The worker's interface cannot be archived directly, so its values go into a configuration
    // object that WriteObjectText accepts. That work is done only when a client is there to
    // receive it.
    SetFromWorkerConfiguration(configuration, hardware);
    std::string text;
    if (WriteObjectText(configuration, text) != 0) {
        return AddCascadedError(VORNTCPCONNECTIONSERVER_SENDHARDWARECONFIGCHANGE, this);
    }
    ZMessageVornServer2VornClient_HardwareConfigChanged message(text, 0);
    if (message.GenerateEvent(this) != 0) {
        return AfterFailedSend(VORNTCPCONNECTIONSERVER_ONSUBSCRIBETOOUTPUTCHANNELGROUPMESSAGE);
    }
    return 0;
}
