#pragma once
// The blocking request and reply pattern of one framed connection.
//
// After its owner has sent a request, WaitForReply receives from the
// connection until the answer to that request has come or the time-out has
// passed; every message it receives acts on the owner (Owner::ReactToEvent,
// taking a ZMessage* and returning 0 or an error code, keeping no pointer to
// it). The handler also takes in messages that arrive while nobody waits.
// An owner whose connection is one of several that must be taken in the
// order they were sent names the messages that wait, while a reply is
// awaited, until it has taken what waits elsewhere (Owner::
// HoldsWhileAwaitingReply, taking a const ZMessage&): those of them that
// answer no waiting request are held, and act on the owner, oldest first,
// at its next ReactToPendingEvent. HoldPendingEvent holds one outside a wait.
// It keeps the messages it received, one per class for the last few classes,
// and decodes the next one of a class into that class's message, so that a
// steady exchange (a connection check, say) takes nothing from the heap.
//
// The owner creates the handler once its connection is open and destroys it
// when it closes the connection; the handler owns neither of them and is used
// from the owner's thread only. The time-out runs on the handler's clock (the
// steady clock unless a test hands in its own).
//
//   ZMessageEventHandler<ZRouterHelperProxy> handler(this, connection);
//   connection->Send(request);
//   if (handler.WaitForReply(request.GetSequenceNumber(), 2003) != 0) { ... }

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "core/Clock.h"
#include "core/ZErrorReport.h"
#include "net/ZMessage.h"
#include "net/ZNetObject.h"
#include "net/ZPendingReplyList.h"

namespace message_event_handler {
constexpr int kClassNumber = 170;
constexpr int kErrReactToAllPendingEvents = 17000;
constexpr int kErrWaitForReply = 17001;
constexpr int kErrWaitForReplyTimeout = 17003;
constexpr int kErrReactToPendingEvent = 17004;
constexpr int kNothingPending = 17005;

// The handler's trace records, kept out of this header.
void RegisterNames();
void LogTimingPoint(int point, int32_t code, const void* handler);
void LogConstruction(const void* handler);
void LogDestruction(const void* handler);
}  // namespace message_event_handler

template <class Owner>
class ZMessageEventHandler {
public:
    // Both outlive the handler.
    ZMessageEventHandler(Owner* owner, ZNetObject* connection, Clock clock = {})
        : m_owner(owner), m_connection(connection), m_clock(std::move(clock)), m_lastReception(m_clock.Now())
    {
        message_event_handler::RegisterNames();
        message_event_handler::LogConstruction(this);
    }
    ~ZMessageEventHandler()
    {
        message_event_handler::LogDestruction(this);
    }
    ZMessageEventHandler(const ZMessageEventHandler&) = delete;
    ZMessageEventHandler& operator=(const ZMessageEventHandler&) = delete;

    // Waits for the answer to the request with this sequence number: 0 when it
    // has come, 17003 (a new error tree) when more than the time-out has
    // passed, 17001 when receiving or a reaction failed. An answer taken in
    // the same pass in which the time-out runs out counts as an answer. When
    // the wait fails the request's entry is dropped, so that an answer that
    // comes after the sequence numbers have wrapped cannot be taken for the
    // answer of a newer request. A message that answers no waiting request
    // is held when the owner holds its kind while awaiting a reply.
    [[nodiscard]] int WaitForReply(uint16_t sequenceNumber, int32_t timeoutMs)
    {
        using namespace message_event_handler;
        LogTimingPoint(2, timeoutMs, this);
        m_pending.Add(sequenceNumber);
        const Clock::TimePoint start = m_clock.Now();
        for (;;) {
            bool received = false;
            if (Receive(received) != 0) {
                m_pending.Remove(sequenceNumber);
                return AddCascadedError(kErrWaitForReply, this);
            }
            bool answered = false;
            if (received && HoldsWhileAwaiting(*m_kept[static_cast<size_t>(m_received)])) {
                Hold();
            } else if (received) {
                const int reaction = Dispatch();
                if (reaction != 0) {
                    m_pending.Remove(sequenceNumber);
                    return AddCascadedError(kErrWaitForReply, this);
                }
                answered = m_pending.RemoveIfReplied(sequenceNumber);
            }
            if (answered) return 0;
            const int64_t elapsed = m_clock.ElapsedMs(start);
            if (elapsed > timeoutMs) {
                m_pending.Remove(sequenceNumber);
                return SetRootErrorFromMap(kErrWaitForReplyTimeout, this);
            }
            // Nothing came in this pass: sleep on the socket until data comes
            // or the time-out has passed, whichever is first.
            // The sum is taken in 64 bits: the longest wait would overflow int and
            // poll would then wait without limit.
            if (!received)
                WaitForData(static_cast<int>(std::min<int64_t>(int64_t{timeoutMs} - elapsed + 1, INT32_MAX)));
        }
    }

    // Takes in one message, the oldest held one first: 0 when it acted on the
    // owner, 17005 when nothing was held or waiting (the error tree
    // untouched), 17004 on a failure.
    [[nodiscard]] int ReactToPendingEvent()
    {
        using namespace message_event_handler;
        if (!m_held.empty()) {
            std::unique_ptr<ZMessage> message = std::move(m_held.front());
            m_held.pop_front();
            m_heldEnds.pop_front();
            ++m_heldTaken;
            if (m_owner->ReactToEvent(message.get()) != 0) return AddCascadedError(kErrReactToPendingEvent, this);
            return 0;
        }
        bool received = false;
        if (Receive(received) != 0) {
            return AddCascadedError(kErrReactToPendingEvent, this);
        }
        if (!received) return kNothingPending;
        if (Dispatch() != 0) {
            return AddCascadedError(kErrReactToPendingEvent, this);
        }
        return 0;
    }

    // Takes in every waiting message; stops at the first failure with 17000.
    [[nodiscard]] int ReactToAllPendingEvents()
    {
        using namespace message_event_handler;
        for (;;) {
            const int result = ReactToPendingEvent();
            if (result == kNothingPending) return 0;
            if (result != 0) return AddCascadedError(kErrReactToAllPendingEvents, this);
        }
    }

    // Receives one waiting message and holds it, not acting on the owner: 0
    // when it held one, 17005 when nothing was waiting (the error tree
    // untouched), 17004 on a failure. A reply it takes (in a reaction
    // within a wait) answers its request at once.
    [[nodiscard]] int HoldPendingEvent()
    {
        using namespace message_event_handler;
        bool received = false;
        if (Receive(received) != 0) return AddCascadedError(kErrReactToPendingEvent, this);
        if (!received) return kNothingPending;
        m_pending.MarkReplied(m_kept[static_cast<size_t>(m_received)]->GetReferenceNumber());
        Hold();
        return 0;
    }

    bool HasHeldEvents() const { return !m_held.empty(); }
    // Where the oldest held message ended in the connection's stream
    // (ZNetObject::GetConsumedPlace); the connection's place when none is held.
    uint64_t GetOldestHeldEnd() const
    {
        return m_heldEnds.empty() ? m_connection->GetConsumedPlace() : m_heldEnds.front();
    }
    // The messages held so far, counted from the handler's creation, and the
    // place in that count of the oldest one still held (the count itself when
    // none is held): an owner tells by them whether a held message came
    // before or after a moment it noted.
    uint64_t GetHeldCount() const { return m_heldTaken + m_held.size(); }
    uint64_t GetOldestHeldPlace() const { return m_heldTaken; }

    const ZPendingReplyList& GetPendingReplyList() const { return m_pending; }
    Clock::TimePoint GetLastReception() const { return m_lastReception; }

private:
    // Receives into a kept message; a failed decode leaves nothing to decode into again.
    [[nodiscard]] int Receive(bool& received)
    {
        const int result = m_connection->Receive(m_kept, m_received);
        if (result != 0 && m_received >= 0) m_kept[static_cast<size_t>(m_received)].reset();
        received = result == 0 && m_received >= 0;
        return result;
    }

    // Acts on the owner with the message just received. A reaction may wait
    // for a reply of its own, which then receives into a message of its own;
    // one whose reaction failed is not used again.
    [[nodiscard]] int Dispatch()
    {
        const auto place = static_cast<size_t>(m_received);
        std::unique_ptr<ZMessage> message = std::move(m_kept[place]);
        m_lastReception = m_clock.Now();
        m_pending.MarkReplied(message->GetReferenceNumber());
        const int reaction = m_owner->ReactToEvent(message.get());
        if (reaction == 0 && !m_kept[place]) m_kept[place] = std::move(message);
        return reaction;
    }

    bool HoldsWhileAwaiting(const ZMessage& message) const
    {
        if constexpr (requires(Owner& owner) {
                          { owner.HoldsWhileAwaitingReply(message) } -> std::convertible_to<bool>;
                      }) {
            return m_pending.Find(message.GetReferenceNumber()) == 0 && m_owner->HoldsWhileAwaitingReply(message);
        } else {
            return false;
        }
    }

    // Keeps the message just received for a later ReactToPendingEvent, which
    // marks no request answered by it.
    void Hold()
    {
        m_lastReception = m_clock.Now();
        m_held.push_back(std::move(m_kept[static_cast<size_t>(m_received)]));
        m_heldEnds.push_back(m_connection->GetConsumedPlace());
    }

    void WaitForData(int timeoutMs)
    {
        if (!m_connection->WaitReadable(timeoutMs)) {
            m_clock.SleepMs(1);
        }
    }

    ZPendingReplyList m_pending;
    static constexpr size_t kKeptClasses = 4;
    std::array<std::unique_ptr<ZMessage>, kKeptClasses> m_kept;   // one per class
    int m_received = -1;                                          // the place of the last one
    std::deque<std::unique_ptr<ZMessage>> m_held;                 // oldest first
    std::deque<uint64_t> m_heldEnds;                              // each one's end in the stream
    uint64_t m_heldTaken = 0;                                     // held ones that have acted
    Owner* m_owner;            // outlives the handler
    ZNetObject* m_connection;  // the owner's; outlives the handler
    Clock m_clock;
    Clock::TimePoint m_lastReception;
};
