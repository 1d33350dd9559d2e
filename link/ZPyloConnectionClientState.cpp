#include "link/ZPyloConnectionClientState.h"

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "link/ZPyloConnectionClient.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"
#include "net/ZMessage.h"
#include "net/ZNetObject.h"

int ZPyloConnectionClientState::TransitionTo(ZPyloConnectionClientStateConnected&)
{
    return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENTSTATE_ILLEGALTRANSITION, this);
}

int ZPyloConnectionClientState::TransitionTo(ZPyloConnectionClientStateConnecting&)
{
    return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENTSTATE_ILLEGALTRANSITION, this);
}

int ZPyloConnectionClientState::TransitionTo(ZPyloConnectionClientStateIdle&)
{
    return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENTSTATE_ILLEGALTRANSITION, this);
}

int ZPyloConnectionClientState::ReactToAllPendingEventsOnDataConnection()
{
    // Every cycle and feedback waiting there, in order, up to the place the
    // next message of the command connection still to act had come at (see
    // ReactToAllPendingEventsOnClientServerConnection). Each cycle is
    // decoded into the message of the one before, whose values it refills,
    // so that a steady measurement allocates nothing here; any other frame
    // gets a message of its own. A reaction that comes back here meanwhile
    // finds no spare and makes its own.
    for (ZNetObject* data = m_client->GetDataConnection(); data != nullptr; data = m_client->GetDataConnection()) {
        if (data->GetConsumedPlace() >= m_client->DataPlaceBeforeNextCommand()) break;
        std::unique_ptr<ZMessage> message = std::move(m_spareCycle);
        auto* const spare = dynamic_cast<ZMessagePyloServer2PyloClient_cycle*>(message.get());
        if (spare != nullptr) spare->MarkUnread();
        const int result = data->Receive(message);
        if (result != 0) {
            if (GetThreadErrorHandler()->GetErrorCode() == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT) break;
            return AddCascadedError(ZPYLOCONNECTIONCLIENTSTATE_REACTTOALLPENDINGEVENTSONCLIENTSERVERCONNECTION, this);
        }
        if (!message) break;
        if (message.get() == spare && spare->IsUnread()) {
            m_spareCycle = std::move(message);   // no frame waiting
            break;
        }
        if (m_client->ReactToEvent(message.get()) != 0) {
            return AddCascadedError(ZPYLOCONNECTIONCLIENTSTATE_REACTTOALLPENDINGEVENTSONCLIENTSERVERCONNECTION, this);
        }
        if (dynamic_cast<ZMessagePyloServer2PyloClient_cycle*>(message.get()) != nullptr) {
            m_spareCycle = std::move(message);
        }
    }
    return 0;
}

int ZPyloConnectionClientState::ReactToAllPendingEventsOnClientServerConnection()
{
    // The controller sends its cycles on the data connection and everything
    // else (the probe's buttons among them) on the command connection, and
    // TCP keeps no order between the two. A message of the command
    // connection acts only once the data connection has been read after it
    // came in, so that every cycle sent before it has acted before it,
    // whatever the client waited on meanwhile (a reply, a slow reaction).
    // While the client's thread waits on something else (a companion's
    // acknowledgement) it notes every millisecond or so how far each stream
    // has come (NoteArrivals): the data connection is then read no further
    // than the place noted for the next message still to act, so that the
    // cycles that came after it act after it too. Where nothing was noted,
    // the data connection is read empty. The presses that came in while a
    // reply was awaited were held by the handler and go first, in order.
    if (const int failed = ReactToAllPendingEventsOnDataConnection(); failed != 0) return failed;
    ZMessageEventHandler<ZPyloConnectionClient>* handler = m_client->GetMessageEventHandler();
    if (handler == nullptr) return 0;
    // Held messages below this place came in before the data connection was
    // last read empty.
    uint64_t dataReadAfter = handler->GetHeldCount();
    const uint32_t budget = m_client->GetEventBudgetMs();
    const Clock& clock = m_client->GetClock();
    const Clock::TimePoint start = clock.Now();
    int result = 0;
    do {
        if (!handler->HasHeldEvents()) {
            result = handler->HoldPendingEvent();
            if (result != 0) break;
        }
        const bool noted = m_client->DataPlaceBeforeNextCommand() != ZNetObject::kUnknownPlace;
        if (noted || handler->GetOldestHeldPlace() >= dataReadAfter) {
            if (const int failed = ReactToAllPendingEventsOnDataConnection(); failed != 0) return failed;
            // A reaction may have closed the connections (the handler with them).
            if (m_client->GetMessageEventHandler() != handler) return 0;
            dataReadAfter = handler->GetHeldCount();
        }
        result = handler->ReactToPendingEvent();
        if (m_client->GetMessageEventHandler() != handler) return 0;
    } while (result == 0 && (budget == 0 || clock.ElapsedMs(start) < budget));
    if (result == 0 || result == message_event_handler::kNothingPending) return 0;
    AddCascadedError(static_cast<int>(message_event_handler::kErrReactToAllPendingEvents), this);
    return AddCascadedError(ZPYLOCONNECTIONCLIENTSTATE_REACTTOALLPENDINGEVENTSONCLIENTSERVERCONNECTION, this);
}

ZPyloConnectionClientStateIdle::ZPyloConnectionClientStateIdle(ZPyloConnectionClient* client)
    : ZPyloConnectionClientState(client)
{
}

ZPyloConnectionClientStateConnecting::ZPyloConnectionClientStateConnecting(ZPyloConnectionClient* client,
                                                                           const ZPyloClientInfo& clientInfo,
                                                                           ZDoubleConnectionConnector::Options options)
    : ZPyloConnectionClientState(client), m_connector(client, clientInfo, std::move(options))
{
}

int ZPyloConnectionClientStateConnecting::HandleEvents()
{
    if (m_connector.Open() != 0) return AddCascadedError(ZPYLOCONNECTIONCLIENTSTATECONNECTING_HANDLEEVENTS, this);
    if (const int result = m_connector.Go(); result != 0) LogDismissedError(result, this);
    return 0;
}

int ZPyloConnectionClientStateConnecting::TransitionTo(ZPyloConnectionClientStateIdle&)
{
    BestEffort(m_connector.Close());   // leaving for idle either way; Close logs what went wrong
    return 0;
}

ZPyloConnectionClientStateConnected::ZPyloConnectionClientStateConnected(ZPyloConnectionClient* client)
    : ZPyloConnectionClientState(client)
{
}

int ZPyloConnectionClientStateConnected::HandleEvents()
{
    if (ReactToAllPendingEventsOnClientServerConnection() != 0) {
        return AddCascadedError(ZPYLOCONNECTIONCLIENTSTATECONNECTED_HANDLEEVENTS, this);
    }
    return 0;
}

int ZPyloConnectionClientStateConnected::TransitionTo(ZPyloConnectionClientStateConnecting&)
{
    m_client->CloseConnections();
    return 0;
}

int ZPyloConnectionClientStateConnected::TransitionTo(ZPyloConnectionClientStateIdle&)
{
    m_client->CloseConnections();
    return 0;
}

std::span<const ErrorText> PyloConnectionClientStateErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {134500, true, "ZPyloConnectionClientState::TransitionTo() Error  \n\t State transition illegal. (ZPYLOCONNECTIONCLIENTSTATE_ILLEGALTRANSITION)"},
        {134501, false, "ZPyloConnectionClientState::OpenConfigurationConnection() Error  \n\t (ZPYLOCONNECTIONCLIENTSTATE_OPENCONFIGURATIONCONNECTION)"},
        {134502, false, "ZPyloConnectionClientState::OpenClientServerConnection() Error  \n\t (ZPYLOCONNECTIONCLIENTSTATE_OPENCLIENTSERVERCONNECTION)"},
        {134503, false, "ZPyloConnectionClientState::ReactToAllPendingEventsOnClientServerConnection() Error  \n\t (ZPYLOCONNECTIONCLIENTSTATE_REACTTOALLPENDINGEVENTSONCLIENTSERVERCONNECTION)"},
        {134700, false, "ZPyloConnectionClientStateConnecting::HandleEvents() Error  \n\t (ZPYLOCONNECTIONCLIENTSTATECONNECTING_HANDLEEVENTS)"},
        {134800, false, "ZPyloConnectionClientStateConnected::HandleEvents() Error  \n\t (ZPYLOCONNECTIONCLIENTSTATECONNECTED_HANDLEEVENTS)"},
    };
    return kTexts;
}
