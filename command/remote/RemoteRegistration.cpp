/*
 * Prepares the process for the remote-control protocol by putting its error texts into the shared
 * error map and registering its message classes. A single public function does all the work; the
 * table of texts and the list of classes are private helpers that it calls. It first registers the
 * net, link and archive libraries, so a caller need not do that separately. The work runs once per
 * process, on the first call, and later calls return without repeating it. A new message class
 * normally needs an entry in both helpers: its texts in the table and its type in the list.
 */
#include "command/remote/RemoteRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "command/remote/ZMessageVornClient2VornServer.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"
#include "link/LinkRegistration.h"
#include "net/NetRegistration.h"

namespace {

// The texts: the class, the operation and the code's name, with their
// irregular blanks kept. Remote clients show them and
// key on them. Codes that name the client side of the protocol or the two
// result-text messages are registered although nothing raises them.
std::span<const ErrorText> RemoteMessageErrorTexts()
{
    // Message codes begin with the class number: sendSettings is class 1552 and owns 155200 to
    // 155202. The last two digits mostly mean 00 for GenerateEvent, 01 for no connection and 02
    // for ReactToEvent, but buttonEvent has the last two swapped and HardwareConfigChanged uses 01
    // for ReactToEvent, so look a code up instead of computing it. The flag is true where the text
    // gives a cause and false where it names just the operation. Blocks are not in numeric order,
    // 153900 follows 157004, so a search must not assume sorting.
    static constexpr ErrorText kTexts[] = {
        {154200, false, "ZMessageVornServer2VornClient_disconnect::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT)"},
        {154201, true, "ZMessageVornServer2VornClient_disconnect::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT_NOCONNECTION)"},
        {154202, false, "ZMessageVornServer2VornClient_disconnect::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_REACTTOEVENT)"},
        {154300, false, "ZMessageVornServer2VornClient_acknowledgement::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_ACKNOWLEDGEMENT_GENERATEEVENT)"},
        {154301, true, "ZMessageVornServer2VornClient_acknowledgement::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_ACKNOWLEDGEMENT_GENERATEEVENT_NOCONNECTION)"},
        {154400, false, "ZMessageVornServer2VornClient_error::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_GENERATEEVENT)"},
        {154401, true, "ZMessageVornServer2VornClient_error::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_GENERATEEVENT_NOCONNECTION)"},
        {154402, false, "ZMessageVornServer2VornClient_error::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_REACTTOEVENT_SUCCESS)"},
        {154500, false, "ZMessageVornServer2VornClient_resultSuccess::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT)"},
        {154501, true, "ZMessageVornServer2VornClient_resultSuccess::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT_NOCONNECTION)"},
        {154502, false, "ZMessageVornServer2VornClient_resultSuccess::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_REACTTOEVENT)"},
        {154600, false, "ZMessageVornServer2VornClient_resultFailure::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_GENERATEEVENT)"},
        {154601, true, "ZMessageVornServer2VornClient_resultFailure::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_GENERATEEVENT_NOCONNECTION)"},
        {154602, false, "ZMessageVornServer2VornClient_resultFailure::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_REACTTOEVENT)"},
        {154700, false, "ZMessageVornServer2VornClient_resultStringSuccess::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSTRINGSUCCESS_GENERATEEVENT)"},
        {154701, true, "ZMessageVornServer2VornClient_resultStringSuccess::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSTRINGSUCCESS_GENERATEEVENT_NOCONNECTION)"},
        {154702, false, "ZMessageVornServer2VornClient_resultStringSuccess::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSTRINGSUCCESS_REACTTOEVENT)"},
        {154800, false, "ZMessageVornServer2VornClient_resultStringFailure::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSTRINGFAILURE_GENERATEEVENT)"},
        {154801, true, "ZMessageVornServer2VornClient_resultStringFailure::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSTRINGFAILURE_GENERATEEVENT_NOCONNECTION)"},
        {154802, false, "ZMessageVornServer2VornClient_resultStringFailure::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSTRINGFAILURE_REACTTOEVENT)"},
        {154900, false, "ZMessageVornServer2VornClient_cycle::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT)"},
        {154901, true, "ZMessageVornServer2VornClient_cycle::GenerateEvent(): Error. \n\t No connection.(ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION)"},
        {154902, false, "ZMessageVornServer2VornClient_cycle::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_REACTTOEVENT)"},
        {155000, false, "ZMessageVornServer2VornClient_stateChange::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_GENERATEEVENT)"},
        {155001, true, "ZMessageVornServer2VornClient_stateChange::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_GENERATEEVENT_NOCONNECTION)"},
        {155002, false, "ZMessageVornServer2VornClient_stateChange::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_REACTTOEVENT)"},
        {155100, false, "ZMessageVornServer2VornClient_spontaneousError::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_GENERATEEVENT)"},
        {155101, true, "ZMessageVornServer2VornClient_spontaneousError::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_GENERATEEVENT_NOCONNECTION)"},
        {155102, false, "ZMessageVornServer2VornClient_spontaneousError::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_REACTTOEVENT)"},
        {155200, false, "ZMessageVornClient2VornServer_sendSettings::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT)"},
        {155201, true, "ZMessageVornServer2VornClient_sendSettings::GenerateEvent(): Error. \n\t No connection.(ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT_NOCONNECTION)"},
        {155202, false, "ZMessageVornClient2VornServer_sendSettings::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_REACTTOEVENT)"},
        {155300, false, "ZMessageVornServer2VornClient_buttonEvent::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_GENERATEEVENT)"},
        {155301, false, "ZMessageVornServer2VornClient_buttonEvent::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_REACTTOEVENT)"},
        {155302, true, "ZMessageVornServer2VornClient_buttonEvent::GenerateEvent(): Error. \n\t No connection.(ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_GENERATEEVENT_NOCONNECTION)"},
        {155400, false, "ZMessageVornServer2VornClient_HardwareConfigChanged::GenerateEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_HARDWARECONFIGCHANGED_GENERATEEVENT)"},
        {155401, false, "ZMessageVornServer2VornClient_HardwareConfigChanged::ReactToEvent(): Error. \n\t (ZMESSAGEVORNSERVER2VORNCLIENT_HARDWARECONFIGCHANGED_REACTTOEVENT)"},
        {156200, false, "ZMessageVornClient2VornServer_disconnect::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_DISCONNECT_GENERATEEVENT)"},
        {156201, true, "ZMessageVornClient2VornServer_disconnect::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_DISCONNECT_GENERATEEVENT_NOCONNECTION)"},
        {156202, false, "ZMessageVornClient2VornServer_disconnect::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_DISCONNECT_REACTTOEVENT)"},
        {156300, false, "ZMessageVornClient2VornServer_acknowledgement::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEGEMENT_GENERATEEVENT)"},
        {156301, true, "ZMessageVornClient2VornServer_acknowledgement::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_GENERATEEVENT_NOCONNECTION)"},
        {156400, false, "ZMessageVornClient2VornServer_queueStart::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTART_GENERATEEVENT)"},
        {156401, true, "ZMessageVornClient2VornServer_queueStart::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTART_NOCONNECTION)"},
        {156402, false, "ZMessageVornClient2VornServer_queueStart::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTART_REACTTOEVENT)"},
        {156500, false, "ZMessageVornClient2VornServer_queueTrigger::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUETRIGGER_GENERATEEVENT)"},
        {156501, true, "ZMessageVornClient2VornServer_queueTrigger::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUETRIGGER_NOCONNECTION)"},
        {156502, false, "ZMessageVornClient2VornServer_queueTrigger::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUETRIGGER_REACTTOEVENT)"},
        {156600, false, "ZMessageVornClient2VornServer_queueStop::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTOP_GENERATEEVENT)"},
        {156601, true, "ZMessageVornClient2VornServer_queueStop::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTOP_NOCONNECTION)"},
        {156602, false, "ZMessageVornClient2VornServer_queueStop::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTOP_REACTTOEVENT)"},
        {156700, false, "ZMessageVornClient2VornServer_queueResume::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUERESUME_GENERATEEVENT)"},
        {156702, false, "ZMessageVornClient2VornServer_queueResume::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUERESUME_REACTTOEVENT)"},
        {156800, false, "ZMessageVornClient2VornServer_getSettings::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_GETSETTINGS_GENERATEEVENT)"},
        {156802, false, "ZMessageVornClient2VornServer_getSettings::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_GETSETTINGS_REACTTOEVENT)"},
        {156900, false, "ZMessageVornClient2VornServer_setSettings::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_GENERATEEVENT)"},
        {156901, true, "ZMessageVornClient2VornServer_setSettings::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_GENERATEEVENT_NOCONNECTION)"},
        {156902, false, "ZMessageVornClient2VornServer_setSettings::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_REACTTOEVENT)"},
        {157000, false, "ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::GenerateEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOCHANNELGROUP_GENERATEEVENT)"},
        {157001, true, "ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::GenerateEvent(): Error. \n\t No connection. (ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOCHANNELGROUP_GENERATEEVENT_NOCONNECTION)"},
        {157002, false, "ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::ReactToEvent(): Error. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOCHANNELGROUP_REACTTOEVENT)"},
        {157003, true, "ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::Encode() \n\t Invalid output channel group number. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_ENCODE)"},
        {157004, true, "ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::Decode() \n\t Invalid output channel group number received. \n\t (ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_DECODE)"},
        {153900, true,
         "VornTCPServerAcceptor::CheckAcceptable() Error  \n\t TCP Server did not accept new connection. "
         "(VORNTCPSERVERACCEPTOR_CHECKACCEPTABLE)"},
        {153800, false, "VornTCPServer::AddClient() Error  \n\t (VORNTCPSERVER_ADDCLIENT)"},
        {153803, false, "VornTCPServer::OnResult() Error  \n\t (VORNTCPSERVER_REPLYTOREQUEST)"},
        {153806, false, "VornTCPServer::HandleEvents() Error  \n\t (VORNTCPSERVER_HANDLEEVENTS)"},
        {153807, false, "VornTCPServer::OnVornSettingsChange() Error  \n\t (VORNTCPSERVER_ONVORNSETTINGSCHANGE)"},
        {153808, false, "VornTCPServer::OnButtonEvent() Error  \n\t (VORNTCPSERVER_ONBUTTONEVENT)"},
        {153809, false, "VornTCPServer::OnCycle() Error  \n\t (VORNTCPSERVER_ONCYCLE)"},
        {153811, false, "VornTCPServer::OnStart() Error  \n\t (VORNTCPSERVER_ONSTART)"},
        {153812, false, "VornTCPServer::OnStop() Error  \n\t (VORNTCPSERVER_ONSTOP)"},
        {153813, false, "VornTCPServer::OnTrigger() Error  \n\t (VORNTCPSERVER_ONTRIGGER)"},
        {153814, false, "VornTCPServer::OnResume() Error  \n\t (VORNTCPSERVER_ONRESUME)"},
        {153815, false, "VornTCPServer::OnGetSettings() Error  \n\t (VORNTCPSERVER_ONGETSETTINGS)"},
        {153816, false, "VornTCPServer::OnSetSettings() Error  \n\t (VORNTCPSERVER_ONSETSETTINGS)"},
        {153818, true, "VornTCPServer::SubscribeToChannelGroup() Error  \n\t Format descriptor not supported. (VORNTCPSERVER_SUBSCRIBETOCHANNELGROUP_FORMAT)"},
        {153820, false, "VornTCPServer::OnHardwareConfigurationChange() Error  \n\t (VORNTCPSERVER_ONHARDWARECONFIGURATIONCHANGE)"},
        {153826, false, "VornTCPServer::RevokeControl() Error  \n\t (VORNTCPSERVER_REVOKECONTROL)"},
        {153829, false, "VornTCPServer::OnVornStateChange() Error  \n\t (VORNTCPSERVER_ONVORNSTATECHANGE)"},
        {153830, true, "VornTCPServer::HandleEvents() Error  \n\t The client has disappeared. (VORNTCPSERVER_HANDLEEVENTS_CLIENTDISAPPEARED)"},
        {153831, true, "VornTCPServer::OnGetSettings() Error  \n\t The TCPServer has already acquired the settings. (VORNTCPSERVER_ONGETSETTINGS_ALREADYUSER)"},
        {153832, true, "VornTCPServer::OnSetSettings() Error  \n\t The TCPServer does not hold the settings. (VORNTCPSERVER_ONSETSETTINGS_NOTUSER)"},
        {153836, false, "VornTCPServer::GrantControl() Error  \n\t (VORNTCPSERVER_GRANTCONTROL)"},
        {153500, false, "VornTCPConnectionServer::HandleEvents(): Error \n \t (VORNTCPCONNECTIONSERVER_HANDLEEVENTS)"},
        {153501, true, "VornTCPConnectionServer::ConnectToClient(): Error \n \t Server is already connected. (VORNTCPCONNECTIONSERVER_CONNECTTOCLIENT_ALREADYCONNECTED)"},
        {153502, true, "VornTCPConnectionServer::ConnectToClient(): Error \n \t No sockets to accept connection on. (VORNTCPCONNECTIONSERVER_CONNECTTOCLIENT_NOSOCKETS)"},
        {153506, false, "VornTCPConnectionServer::SendStateChange(): Error \n \t (VORNTCPCONNECTIONSERVER_SENDSTATECHANGE)"},
        {153507, false, "VornTCPConnectionServer::SendErrorMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_SENDERRORMESSAGE)"},
        {153508, false, "VornTCPConnectionServer::SendOutputChannelGroupCycleBlock(): Error \n \t (VORNTCPCONNECTIONSERVER_SENDOUTPUTCHANNELGROUPCYCLEBLOCK)"},
        {153509, false, "VornTCPConnectionServer::ReplyToRequest(): Error \n \t (VORNTCPCONNECTIONSERVER_REPLYTOREQUEST)"},
        {153511, false, "VornTCPConnectionServer::ReactToEvent(): Error \n \t (VORNTCPCONNECTIONSERVER_REACTTOEVENT)"},
        {153513, false, "VornTCPConnectionServer::OnResumeMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONRESUMEMESSAGE)"},
        {153514, false, "VornTCPConnectionServer::OnStartMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONSTARTMESSAGE)"},
        {153515, false, "VornTCPConnectionServer::OnTriggerMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONTRIGGERMESSAGE)"},
        {153516, false, "VornTCPConnectionServer::OnStopMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONSTOPMESSAGE)"},
        {153517, false, "VornTCPConnectionServer::OnGetSettingsMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONGETSETTINGSMESSAGE)"},
        {153518, false, "VornTCPConnectionServer::OnSetSettingsMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONSETSETTINGSMESSAGE)"},
        {153519, false, "VornTCPConnectionServer::OnSubscribeToOutputChannelGroupMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONSUBSCRIBETOOUTPUTCHANNELGROUPMESSAGE)"},
        {153520, false, "VornTCPConnectionServer::SendButtonEvent(): Error \n \t (VORNTCPCONNECTIONSERVER_SENDBUTTONEVENT)"},
        {153521, false, "VornTCPConnectionServer::SendHardwareConfigChange(): Error \n \t (VORNTCPCONNECTIONSERVER_SENDHARDWARECONFIGCHANGE)"},
        {153840, true, "VornTCPServer::OnSetSettings() Error  \n\t The settings switch on the diagnostic mode or name a file outside the program's folders. (VORNTCPSERVER_ONSETSETTINGS_REFUSED)"},
        {153400, false, "VornConfiguration::ReactToEvent(): Error  \n\t (VORNCONFIGURATION_REACTTOEVENT)"},
        {153401, false, "VornConfiguration::GenerateEvent(): Error  \n\t(VORNCONFIGURATION_GENERATEEVENT)"},
        {153402, false, "VornConfiguration::ReactToAllPendingEvents(): Error  \n\t (VORNCONFIGURATION_ERROR_REACTTOALLPENDINGEVENTS)"},
        {153403, false, "VornConfiguration::TestNetworkConnection(): Error  \n\t (VORNCONFIGURATION_TESTNETWORKCONNECTION)"},
        {153404, false, "VornConfiguration::HandleConnectionReset(): Error  \n\t (VORNCONFIGURATION_HANDLECONNECTIONRESET)"},
        {153406, true, "VornConfiguration::OpenSockets(): Error  \n\t Sockets are already opened. (VORNCONFIGURATION_OPENSOCKETS_ALREADYOPEN)"},
        {153407, false, "VornConfiguration::OpenSockets(): Error  \n\t (VORNCONFIGURATION_OPENSOCKETS_CONFIGCONNECTION_NOK)"},
        {153408, true, "VornConfiguration::ReactToAllPendingEvents(): Error  \n\t No connection. (VORNCONFIGURATION_REACTTOALLPENDINGEVENTS_NOCONNECTION)"},
        {153418, false, "VornConfiguration::HandleClientRequests(): Error  \n\t(VORNCONFIGURATION_HANDLECLIENTREQUESTS)"},
        {153419, false, "VornConfiguration::AddRoute(): Error  \n\t(VORNCONFIGURATION_ADDROUTE)"},
        {153421, true, "VornConfiguration::OnEchoRoute(): Error  \n\t Route requests are not allowed by the settings. (VORNCONFIGURATION_ECHOROUTE_NOTALLOWED)"},
        {153841, true, "VornTCPServer: Error  \n\t The remote-control settings name an address that is not dotted IPv4, or a port above 65535. (VORNTCPSERVER_SETTINGS_ADDRESS)"},
        {156904, true, "ZMessageVornClient2VornServer_setSettings::Decode(): Error. \n\t The settings text is longer than allowed. (ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_DECODE_TOOLONG)"},
    };
    // The span does not own the entries. It stays valid after the return because the array is
    // static and the texts are string literals; a plain local array would leave the caller with a
    // dangling view. The length comes from the array type, so adding an entry needs no count
    // changed elsewhere.
    return kTexts;
}

// Registers the concrete message types of both directions. Just the type is passed, without a
// number or an object, so what identifies a class has to come from the class itself. Both
// directions are needed in one process: the tests receive client requests on the server's
// connection and read a server reply back through a second connection. The two result-text
// messages have codes in the table, 154700 to 154802, but no class in this list.
void RegisterRemoteMessageClasses()
{
    // From here to HardwareConfigChanged come the messages the server sends. They follow the order
    // of their code blocks, which makes a forgotten class easy to spot when the list is held
    // against the table.
    RegisterClass<ZMessageVornServer2VornClient_disconnect>();
    // This is the reply to a request whose handler succeeded. Its reference number is the sequence
    // number of that request, so request 3 is acknowledged with reference 3. If it cannot be sent,
    // 154300 is raised and the request adds its own code above it.
    RegisterClass<ZMessageVornServer2VornClient_acknowledgement>();
    // The reply to a request whose handler failed. It carries the error tree as text, starting
    // with the code, and refers to the request by number in the same way as the acknowledgement.
    // spontaneousError below also carries a text, but is a separate class with its own codes,
    // 155100 to 155102.
    RegisterClass<ZMessageVornServer2VornClient_error>();
    RegisterClass<ZMessageVornServer2VornClient_resultSuccess>();
    RegisterClass<ZMessageVornServer2VornClient_resultFailure>();
    // The code blocks jump here from 1546 to 1549, over the two result-text messages. cycle and
    // buttonEvent are the two messages in this group that travel on the data connection; the
    // others use the command connection. A server without a data connection therefore fails these
    // two with 154901 and 155302 while its replies still go out.
    RegisterClass<ZMessageVornServer2VornClient_cycle>();
    RegisterClass<ZMessageVornServer2VornClient_stateChange>();
    RegisterClass<ZMessageVornServer2VornClient_spontaneousError>();
    // The answer to getSettings, sent in place of an acknowledgement. It refers to the request by
    // number and holds a value and the settings text; the value is 0 when the handler succeeded.
    RegisterClass<ZMessageVornServer2VornClient_sendSettings>();
    RegisterClass<ZMessageVornServer2VornClient_buttonEvent>();
    // The table has no separate text for a missing connection here, so 155400 covers both that
    // case and a failed send. A caller cannot tell the two apart by this code alone.
    RegisterClass<ZMessageVornServer2VornClient_HardwareConfigChanged>();
    // From here on come the requests a client sends. disconnect and acknowledgement exist in both
    // directions under the same last name, but they are distinct types with distinct codes, 1542
    // and 1543 against 1562 and 1563, so registering one does not cover the other.
    RegisterClass<ZMessageVornClient2VornServer_disconnect>();
    // Reacting to this message calls no handler and sends nothing back. An answer to an
    // acknowledgement would itself call for an answer, and the two sides would never stop.
    RegisterClass<ZMessageVornClient2VornServer_acknowledgement>();
    // The four queue requests behave alike: the reaction passes the number in the message to the
    // matching server handler, then replies with an acknowledgement or an error. They keep
    // separate classes and code blocks, so a failed reply shows which request it belonged to:
    // 156402 for start, 156502 for trigger, 156602 for stop and 156702 for resume.
    RegisterClass<ZMessageVornClient2VornServer_queueStart>();
    RegisterClass<ZMessageVornClient2VornServer_queueTrigger>();
    RegisterClass<ZMessageVornClient2VornServer_queueStop>();
    RegisterClass<ZMessageVornClient2VornServer_queueResume>();
    // Neither this class nor queueResume has a no-connection text: 156801 and 156701 are absent
    // from the table, although the neighbouring blocks have theirs.
    RegisterClass<ZMessageVornClient2VornServer_getSettings>();
    // The settings text has its own code for being longer than allowed when decoded, 156904. That
    // entry stands at the very end of the table, away from the rest of the 1569 block.
    RegisterClass<ZMessageVornClient2VornServer_setSettings>();
    // Besides the usual codes, this class has two for an invalid output channel group number:
    // 157003 when encoding and 157004 when decoding. The number is thus checked on both sides of
    // the connection.
    RegisterClass<ZMessageVornClient2VornServer_subscribeToOutputChannelGroup>();
}

}  // namespace

// Call this before remote messages are received or their error texts are looked up. Calling it
// again is harmless and cheap, so each user of the library can call it without knowing whether
// another has done so.
void RegisterRemoteLibrary()
{
    // The initialiser of a function-local static runs once, and the language makes other threads
    // wait until it has finished, so no caller returns while the registration is half done. If a
    // step throws, the static stays uninitialised and the next call starts again from the first
    // step, repeating those that had succeeded. None of the functions called inside may call
    // RegisterRemoteLibrary in turn, because re-entering the initialisation of the same static is
    // undefined behaviour.
    static const bool registered = [] {
        // The three libraries go first, so their registration is complete before anything of this
        // library is added.
        RegisterNetLibrary();
        RegisterLinkLibrary();   // the echo messages of the configuration service
        RegisterArchiveLibrary();
        // The error map is a single instance shared by the process, so these codes share one
        // number space with those of the other libraries, and a new code must be free there too.
        // The texts reach clients unchanged: the error reply for 153514 holds 6 digits, a
        // separator and the 93 characters from the table, 100 bytes in all. Editing a text
        // therefore changes the frame as well as its wording.
        ZErrorMap::GetInstance().AddEntries(RemoteMessageErrorTexts());
        // The texts are already in the map at this point, so a class is not registered before its
        // errors can be described.
        RegisterRemoteMessageClasses();
        // The value itself carries no information. The static needs something to be initialised
        // with, and reaching this line means that none of the steps threw; the cast to void below
        // keeps the compiler from warning about an unused variable.
        return true;
    }();
    (void)registered;
}
