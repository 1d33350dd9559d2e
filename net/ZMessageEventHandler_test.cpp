#include "net/ZMessageEventHandler.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "net/ZMessageString.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/testsupport/RawLoopback.h"

// A text message that counts how many of it were made.
class CountedText : public ZMessageString {
    VORN_DECLARE_CLASS(CountedText)
public:
    CountedText() { ++made; }
    static inline int made = 0;
};
VORN_DEFINE_CLASS(CountedText, ZMessageString, 14970)

namespace {

// Records what acted on it; a text message saying "fail" fails to act.
struct RecordingOwner {
    int ReactToEvent(ZMessage* message)
    {
        auto* text = dynamic_cast<ZMessageString*>(message);
        seen.push_back(text != nullptr ? text->GetValue() : std::to_string(message->GetReferenceNumber()));
        return text != nullptr && text->GetValue() == "fail" ? 4711u : 0u;
    }
    std::vector<std::string> seen;
};

// A frame of a text message (153, or another class of that layout) with the given reference number.
std::string TextFrame(const std::string& text, uint16_t reference, uint16_t classId = 153)
{
    const size_t total = 8 + 2 + text.size();
    std::string frame;
    for (const uint16_t field : {static_cast<uint16_t>(total), classId, uint16_t{900}, reference}) {
        frame.push_back(static_cast<char>(field & 0xFF));
        frame.push_back(static_cast<char>(field >> 8));
    }
    frame.push_back(static_cast<char>(text.size()));
    frame.push_back(0);
    return frame + text;
}

class HandlerTest : public testing::Test {
protected:
    HandlerTest()
        : peer(rawloopback::OpenUdp(peerPort)),
          connection(256, 256, "127.0.0.1", peerPort, 0, true, false, 0, 0),
          handler(&owner, &connection)
    {
    }

    // Sends a request and returns its sequence number.
    uint16_t SendRequest()
    {
        ZMessageString request("request", 0);
        EXPECT_EQ(connection.Send(request), 0u);
        EXPECT_FALSE(rawloopback::ReceiveDatagram(peer).empty());
        return request.GetSequenceNumber();
    }

    void Answer(const std::string& text, uint16_t reference)
    {
        ASSERT_TRUE(rawloopback::SendTo(peer, TextFrame(text, reference), connection.GetLocalPort()));
    }

    uint16_t peerPort = 0;
    rawloopback::Fd peer;
    ZNetObjectEthernetUDP connection;
    RecordingOwner owner;
    ZMessageEventHandler<RecordingOwner> handler;
};

TEST_F(HandlerTest, AnswerEndsTheWaitAfterOtherMessagesActed)
{
    const uint16_t sequence = SendRequest();
    Answer("unsolicited", 0);
    Answer("other request", static_cast<uint16_t>(sequence + 7));
    Answer("answer", sequence);
    EXPECT_EQ(handler.WaitForReply(sequence, 2000), 0u);
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"unsolicited", "other request", "answer"}));
    EXPECT_EQ(handler.GetPendingReplyList().GetCount(), 0u);
}

TEST_F(HandlerTest, SilenceTimesOutAndForgetsTheRequest)
{
    const uint16_t sequence = SendRequest();
    EXPECT_EQ(handler.WaitForReply(sequence, 30), 17003u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 17003);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
    EXPECT_EQ(handler.GetPendingReplyList().Find(sequence), 0u);

    // The late answer only acts on the owner.
    Answer("late", sequence);
    EXPECT_EQ(handler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(owner.seen.back(), "late");
}

// With no time to wait, an answer that is already there still counts.
TEST_F(HandlerTest, AnswerTakenInTheLastPassCountsAsAnswer)
{
    const uint16_t sequence = SendRequest();
    Answer("answer", sequence);
    ASSERT_TRUE(connection.WaitReadable(2000));
    EXPECT_EQ(handler.WaitForReply(sequence, 0), 0u);
}

// The time-out runs on the handler's clock: a clock that leaps past it ends
// the wait however long the time-out is, without the test waiting for it.
TEST_F(HandlerTest, TimeOutRunsOnTheHandlersClock)
{
    constexpr int32_t kTimeoutMs = 60000;
    Clock::TimePoint now{std::chrono::hours(1)};
    int reads = 0;
    Clock leaping;
    leaping.now = [&] {
        ++reads;
        const Clock::TimePoint read = now;
        now += std::chrono::milliseconds(kTimeoutMs + 1);
        return read;
    };
    ZMessageEventHandler<RecordingOwner> leapingHandler(&owner, &connection, std::move(leaping));
    const uint16_t sequence = SendRequest();
    EXPECT_EQ(leapingHandler.WaitForReply(sequence, kTimeoutMs), 17003u);
    EXPECT_GE(reads, 2);  // the wait read the handler's clock
    EXPECT_EQ(leapingHandler.GetPendingReplyList().Find(sequence), 0u);
}

TEST_F(HandlerTest, FailingReactionEndsTheWait)
{
    const uint16_t sequence = SendRequest();
    GetThreadErrorHandler()->SetRootError(4711, "the reaction's own error");
    Answer("fail", sequence);
    EXPECT_EQ(handler.WaitForReply(sequence, 2000), 17001u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4711:17001");
    EXPECT_EQ(handler.GetPendingReplyList().Find(sequence), 0u);
}

TEST_F(HandlerTest, NothingPendingLeavesTheErrorTreeAlone)
{
    GetThreadErrorHandler()->SetRootError(12345, "earlier");
    EXPECT_EQ(handler.ReactToPendingEvent(), 17005u);
    EXPECT_EQ(handler.ReactToAllPendingEvents(), 0u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "12345");
}

TEST_F(HandlerTest, TakingInAllStopsAtTheFirstFailure)
{
    Answer("first", 0);
    Answer("fail", 0);
    Answer("third", 0);
    ASSERT_TRUE(connection.WaitReadable(2000));
    GetThreadErrorHandler()->SetRootError(4711, "the reaction's own error");
    EXPECT_EQ(handler.ReactToAllPendingEvents(), 17000u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4711:17004:17000");
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"first", "fail"}));
    EXPECT_EQ(handler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(owner.seen.back(), "third");
}

TEST_F(HandlerTest, MessagesOfOneClassAreDecodedIntoOneBetweenOthers)
{
    RegisterClass<CountedText>();
    CountedText::made = 0;
    // Each answer of the one class comes after a message of another.
    for (const char* text : {"first", "second", "third"}) {
        const uint16_t sequence = SendRequest();
        Answer("unsolicited", 0);
        ASSERT_TRUE(rawloopback::SendTo(peer, TextFrame(text, sequence, 14970), connection.GetLocalPort()));
        EXPECT_EQ(handler.WaitForReply(sequence, 2000), 0u);
    }
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"unsolicited", "first", "unsolicited", "second", "unsolicited",
                                                    "third"}));
    EXPECT_EQ(CountedText::made, 1);
}

// A reaction that takes in a message of its own while it still reads its own.
struct NestingOwner {
    int ReactToEvent(ZMessage* message)
    {
        auto& text = dynamic_cast<ZMessageString&>(*message).GetValue();
        if (text == "outer") {
            if (handler->ReactToPendingEvent() != 0) return 4711;
            seen.push_back(text);   // still its own after the inner one acted
        } else {
            seen.push_back(text);
        }
        return 0;
    }
    ZMessageEventHandler<NestingOwner>* handler = nullptr;
    std::vector<std::string> seen;
};

TEST_F(HandlerTest, AReactionThatTakesInAnotherKeepsItsOwnMessage)
{
    NestingOwner nesting;
    ZMessageEventHandler<NestingOwner> nestingHandler(&nesting, &connection);
    nesting.handler = &nestingHandler;
    Answer("outer", 0);
    Answer("inner", 0);
    ASSERT_TRUE(connection.WaitReadable(2000));
    EXPECT_EQ(nestingHandler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(nesting.seen, (std::vector<std::string>{"inner", "outer"}));
    // Both went back whole: the next message decodes into one of them.
    Answer("third", 0);
    ASSERT_TRUE(connection.WaitReadable(2000));
    EXPECT_EQ(nestingHandler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(nesting.seen.back(), "third");
}

// Holds, while a reply is awaited, the texts that begin with "press" (as a
// connection owner holds what must wait for another connection).
struct HoldingOwner : RecordingOwner {
    bool HoldsWhileAwaitingReply(const ZMessage& message) const
    {
        const auto* text = dynamic_cast<const ZMessageString*>(&message);
        return text != nullptr && text->GetValue().rfind("press", 0) == 0;
    }
};

// A held message waits for the owner's next take-in, behind none of the
// others: what the owner does not hold acts during the wait, and a message
// of a held kind that answers the request ends the wait as any answer.
TEST_F(HandlerTest, WhatTheOwnerHoldsWaitsForItsNextTakeIn)
{
    HoldingOwner holding;
    ZMessageEventHandler<HoldingOwner> holdingHandler(&holding, &connection);
    const uint16_t sequence = SendRequest();
    Answer("press 1", 0);
    Answer("state", 0);
    Answer("press 2", static_cast<uint16_t>(sequence + 7));
    Answer("answer", sequence);
    EXPECT_EQ(holdingHandler.WaitForReply(sequence, 2000), 0u);
    EXPECT_EQ(holding.seen, (std::vector<std::string>{"state", "answer"}));
    EXPECT_TRUE(holdingHandler.HasHeldEvents());
    EXPECT_EQ(holdingHandler.GetHeldCount(), 2u);
    EXPECT_EQ(holdingHandler.GetOldestHeldPlace(), 0u);

    // Outside a wait a message acts when taken in; the held ones go first.
    Answer("press 3", 0);
    ASSERT_TRUE(connection.WaitReadable(2000));
    for (int take = 0; take < 3; ++take) EXPECT_EQ(holdingHandler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(holding.seen, (std::vector<std::string>{"state", "answer", "press 1", "press 2", "press 3"}));
    EXPECT_FALSE(holdingHandler.HasHeldEvents());
    EXPECT_EQ(holdingHandler.GetOldestHeldPlace(), 2u);

    const uint16_t next = SendRequest();
    Answer("press answer", next);
    EXPECT_EQ(holdingHandler.WaitForReply(next, 2000), 0u);
    EXPECT_EQ(holding.seen.back(), "press answer");
    EXPECT_FALSE(holdingHandler.HasHeldEvents());
}

// HoldPendingEvent takes one message in without letting it act; the owner
// lets it act later with ReactToPendingEvent.
TEST_F(HandlerTest, AMessageHeldOutsideAWaitActsAtTheNextTakeIn)
{
    GetThreadErrorHandler()->SetRootError(12345, "earlier");
    EXPECT_EQ(handler.HoldPendingEvent(), 17005u);
    Answer("first", 0);
    Answer("second", 0);
    ASSERT_TRUE(connection.WaitReadable(2000));
    EXPECT_EQ(handler.HoldPendingEvent(), 0u);
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_EQ(handler.GetHeldCount(), 1u);
    EXPECT_EQ(handler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(owner.seen, std::vector<std::string>{"first"});
    EXPECT_EQ(handler.ReactToPendingEvent(), 0u);
    EXPECT_EQ(owner.seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "12345");
}

// A reaction within a wait that holds a message in (a pass of the owner's)
// may take the awaited reply: the reply answers the wait all the same.
struct HoldingNestedOwner {
    int ReactToEvent(ZMessage* message)
    {
        const std::string& text = dynamic_cast<ZMessageString&>(*message).GetValue();
        seen.push_back(text);
        if (text != "outer") return 0;
        if (handler->HoldPendingEvent() != 0) return 4711;
        return handler->ReactToPendingEvent();
    }
    ZMessageEventHandler<HoldingNestedOwner>* handler = nullptr;
    std::vector<std::string> seen;
};

TEST_F(HandlerTest, AReplyHeldInByAReactionAnswersTheWait)
{
    HoldingNestedOwner nesting;
    ZMessageEventHandler<HoldingNestedOwner> nestingHandler(&nesting, &connection);
    nesting.handler = &nestingHandler;
    const uint16_t sequence = SendRequest();
    Answer("outer", 0);
    Answer("answer", sequence);
    ASSERT_TRUE(connection.WaitReadable(2000));
    EXPECT_EQ(nestingHandler.WaitForReply(sequence, 2000), 0u);
    EXPECT_EQ(nesting.seen, (std::vector<std::string>{"outer", "answer"}));
}

}  // namespace
