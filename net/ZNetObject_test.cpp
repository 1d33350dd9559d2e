/*
 * Tests the framing layer shared by the transports: header layout, numbering, size limits,
 * buffering and the error for each kind of bad input. Stream tests use StreamFixture, which joins
 * a connection to one end of a socket pair, while datagram tests build their pair themselves.
 * Input is mostly packed by Frame and StringFrame rather than by Send, so reading is checked
 * independently of writing. ReceiveOne hides the repeated waits of blocking mode; tests that care
 * about a single call use Receive directly.
 */
#include "net/ZNetObject.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageByte.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageNBytes.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedLong.h"
#include "net/ZMessageUnsignedShort.h"
#include "net/testsupport/TestTransports.h"

namespace {

// Maps names to raw frames, one per line with the name before the first blank and the hex bytes
// after it. Empty lines and those starting with # are skipped. An unreadable file gives an empty
// map, which the size comparison in the golden test turns into a failure.
std::map<std::string, std::string> LoadGoldenFrames()
{
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/frames.txt");
    std::map<std::string, std::string> frames;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t blank = line.find(' ');
        frames[line.substr(0, blank)] = FromHex(line.substr(blank + 1));
    }
    return frames;
}

// Encodes the payload alone, without the 8 header bytes: a string message "abc" gives 03 00 61 62
// 63. The buffer has exactly the size the message announces, which must therefore match what
// Encode writes.
std::string EncodePayload(ZMessage& message)
{
    std::string bytes(message.GetEncodedSize(), '\0');
    WireWriter cursor(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(message.Encode(cursor), 0u);
    return bytes;
}

int RootCode()
{
    return GetThreadErrorHandler()->GetErrorCode();
}

// Receives until a message or an error comes (blocking-mode connections
// return 2000 while the bytes are still on their way).
int ReceiveOne(ZNetObjectEthernet& connection, std::unique_ptr<ZMessage>& slot)
{
    int result = 0;
    // The limit ends the loop if nothing comes; the caller then sees the time-out code and its
    // check fails. A non-blocking connection with nothing waiting returns 0 and ends the loop on
    // the first try.
    for (int attempt = 0; attempt < 50; ++attempt) {
        result = connection.Receive(slot);
        if (result != ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT) break;
    }
    return result;
}

struct StreamFixture {
    // Must stay declared before connection, whose initialiser takes its end of the pair from it.
    SocketPair pair{SOCK_STREAM};
    StreamPairConnection connection;
    explicit StreamFixture(bool nonBlocking = false, uint32_t sendBufferSize = 65535,
                           uint32_t maximumMessageSize = 65535, uint32_t receiveTimeoutMs = 2000)
        : connection(pair.TakeOwn(), nonBlocking, sendBufferSize, maximumMessageSize, receiveTimeoutMs)
    {
    }
};

TEST(ZNetObjectEthernet, SendsTheGoldenFrames)
{
    // The keys must be the names used in the frames file. The size check below catches an entry
    // that one side lacks, and at() throws for a name it does not know.
    const std::map<std::string, std::function<std::unique_ptr<ZMessage>()>> makers = {
        {"string_abc", [] { return std::make_unique<ZMessageString>("abc", 0); }},
        {"string_empty", [] { return std::make_unique<ZMessageString>("", 0); }},
        {"string_with_zero_byte", [] { return std::make_unique<ZMessageString>(std::string("\0A", 2), 0); }},
        {"ushort_258", [] { return std::make_unique<ZMessageUnsignedShort>(258, 0); }},
        {"ulong_258", [] { return std::make_unique<ZMessageUnsignedLong>(258, 0); }},
        {"byte_255", [] { return std::make_unique<ZMessageByte>(255, 0); }},
        {"acknowledgement_of_7", [] { return std::make_unique<ZMessageAcknowledgement>(7); }},
        {"empty_answering_300", [] { return std::make_unique<ZMessageEmpty>(300); }},
        {"nbytes_6",
         [] {
             // The block has room for 8 bytes, but setting index 5 makes its length 6, the number
             // of payload bytes in the frame.
             auto block = std::make_unique<ZMessageNBytes>(8, 0);
             block->SetByte(5, 0x2A);
             return block;
         }},
    };
    const auto golden = LoadGoldenFrames();
    ASSERT_EQ(golden.size(), makers.size());
    for (const auto& [name, frame] : golden) {
        SCOPED_TRACE(name);
        // A new connection for each frame, because numbering starts again at 2 with it and the
        // golden frames carry that number.
        StreamFixture fixture;
        std::unique_ptr<ZMessage> message = makers.at(name)();
        ASSERT_EQ(fixture.connection.Send(*message), 0u);
        EXPECT_EQ(ToHex(fixture.pair.ReadFromPeer()), ToHex(frame));
        EXPECT_EQ(message->GetSequenceNumber(), 2);

        // And the same bytes come back as an equal message. A block has no
        // count on the wire: its receiver hands in one of the expected length.
        std::unique_ptr<ZMessage> received;
        if (name == "nbytes_6") {
            auto block = std::make_unique<ZMessageNBytes>(6, 0);
            ASSERT_EQ(block->SetLength(6), 0);
            received = std::move(block);
        }
        fixture.pair.WriteToPeer(frame);
        ASSERT_EQ(ReceiveOne(fixture.connection, received), 0u);
        EXPECT_EQ(received->GetClassID(), message->GetClassID());
        EXPECT_EQ(received->GetSequenceNumber(), 2);
        EXPECT_EQ(received->GetReferenceNumber(), message->GetReferenceNumber());
        // The payloads are compared without the first 8 bytes, as the header fields have just been
        // checked one by one.
        EXPECT_EQ(ToHex(EncodePayload(*received)), ToHex(frame.substr(8)));
    }
}

// A frame packed by hand: four little-endian u16 fields, then the payload.
std::string Frame(uint16_t totalLength, uint16_t classId, uint16_t sequence, uint16_t reference,
                  const std::string& payload)
{
    // The length is taken as given and not worked out from the payload, so tests can build frames
    // whose header does not match. Each field goes out low byte first: class 153 becomes 99 00.
    std::string bytes;
    for (uint16_t field : {totalLength, classId, sequence, reference}) {
        bytes.push_back(static_cast<char>(field & 0xFF));
        bytes.push_back(static_cast<char>(field >> 8));
    }
    return bytes + payload;
}

std::string StringFrame(const std::string& text, uint16_t sequence = 9, uint16_t reference = 0)
{
    // The text is preceded by its 16-bit count, so "abc" makes a payload of 5 bytes and a frame of
    // 13.
    const std::string payload = std::string{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)} + text;
    return Frame(static_cast<uint16_t>(8 + payload.size()), 153, sequence, reference, payload);
}

TEST(ZNetObjectEthernet, NumbersFramesFromTwoAndWrapsPastZero)
{
    StreamFixture fixture;
    ZMessageEmpty message;
    ASSERT_EQ(fixture.connection.Send(message), 0u);
    EXPECT_EQ(message.GetSequenceNumber(), 2);
    ASSERT_EQ(fixture.connection.Send(message), 0u);
    EXPECT_EQ(message.GetSequenceNumber(), 3);
    // Each call uses up one number, which moves the counter close to its end without sending
    // 65,000 frames. It stops once 65534 has been taken, so the next Send gets 65535.
    while (fixture.connection.NextSequenceNumber() != 65534) {
    }
    // Zero is left out when the counter wraps: 65535 is followed by 1.
    const uint16_t expected[] = {65535, 1, 2};
    for (uint16_t number : expected) {
        ASSERT_EQ(fixture.connection.Send(message), 0u);
        EXPECT_EQ(message.GetSequenceNumber(), number);
    }
    const std::string sent = fixture.pair.ReadFromPeer();
    ASSERT_EQ(sent.size(), 5u * 8u);
    // Offset 16 is the third of the five 8-byte frames, the one numbered 65535; the next starts at
    // 24 and carries number 1.
    EXPECT_EQ(ToHex(sent.substr(16, 8)), "08 00 97 00 FF FF 00 00");
    EXPECT_EQ(ToHex(sent.substr(24, 8)), "08 00 97 00 01 00 00 00");
}

TEST(ZNetObjectEthernet, RefusesOversizeMessagesWithoutUsingANumber)
{
    struct Case {
        const char* name;
        size_t textLength;
        uint32_t sendBufferSize;
        int expected;
    };
    // A string frame is 10 bytes longer than its text, so 65525 gives exactly 65535, the most the
    // 16-bit length can hold. For 65534 and 65535 the payload with its count is 65536 and 65537
    // bytes, which cut to 16 bits would look like 0 and 1. The last case needs 110 bytes where the
    // send buffer allows 100.
    const Case cases[] = {
        {"LargestFrame", 65525, 65535, 0},
        {"OneByteTooMany", 65526, 65535, ZNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX},
        {"SizeWouldWrapToZero", 65534, 65535, ZNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX},
        {"SizeWouldWrapToOne", 65535, 65535, ZNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX},
        {"LongerThanSendBuffer", 100, 100, ZNETOBJECTETHERNET_ERROR_MAXIMUM_MESSAGE_LENGTH_EXCEEDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFixture fixture(false, c.sendBufferSize);
        ZMessageString message(std::string(c.textLength, 'x'), 0);
        EXPECT_EQ(fixture.connection.Send(message), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(RootCode(), c.expected);
            // Nothing may have reached the peer, not even a header, or the next frame would be
            // read from the wrong place.
            EXPECT_EQ(fixture.pair.ReadFromPeer(0), "");
            ZMessageEmpty next;
            ASSERT_EQ(fixture.connection.Send(next), 0u);
            // Still the first number, so the refusal came before one was taken.
            EXPECT_EQ(next.GetSequenceNumber(), 2);
        } else {
            EXPECT_EQ(fixture.pair.ReadFromPeer().size(), 65535u);
        }
    }
}

TEST(ZNetObjectEthernet, FailedEncodeUsesUpItsNumber)
{
    StreamFixture fixture;
    // The base class cannot encode itself and fails with 1, above which Send puts 2103.
    ZMessage bare;
    EXPECT_EQ(fixture.connection.Send(bare), ZNETOBJECTETHERNET_ERROR_SEND);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1:2103");
    ZMessageEmpty next;
    ASSERT_EQ(fixture.connection.Send(next), 0u);
    // Number 2 went to the failed message. The 8 bytes read below are this frame alone, so nothing
    // of the failed one was sent.
    EXPECT_EQ(next.GetSequenceNumber(), 3);
    EXPECT_EQ(fixture.pair.ReadFromPeer().size(), 8u);
}

TEST(ZNetObjectEthernet, GivesUpOnATransportThatStaysBlocked)
{
    SocketPair pair(SOCK_STREAM);
    StreamPairConnection connection(pair.TakeOwn(), true, 65535, 65535, 2000, 200000, 0);
    ZMessageString large(std::string(60000, 'x'), 0);
    int result = 0;
    // The peer reads nothing, so the socket's buffers fill up and a send stays blocked. A thousand
    // frames of 60,010 bytes are the upper limit in case that takes long.
    for (int i = 0; i < 1000 && result == 0; ++i) result = connection.Send(large);
    EXPECT_EQ(result, ZNETOBJECTETHERNET_SEND_TIMEOUT);
    // Closed because the time-out may have cut a frame in the middle, and the peer could not find
    // the start of another one after that.
    EXPECT_TRUE(connection.IsClosed());
}

TEST(ZNetObjectEthernet, NonBlockingReceiveWithNothingWaitingLeavesTheSlot)
{
    StreamFixture fixture(true);
    std::unique_ptr<ZMessage> slot;
    // A result of 0 does not mean that a message came: the caller has to look at the slot, or at
    // the index, which is set to -1 in the list version.
    EXPECT_EQ(fixture.connection.Receive(slot), 0u);
    EXPECT_EQ(slot, nullptr);
    // Starts at a value the call would not leave by chance, so the -1 below must have been written
    // by Receive.
    int index = 7;
    ZMessageEmpty entry;
    EXPECT_EQ(fixture.connection.Receive({&entry}, index), 0u);
    EXPECT_EQ(index, -1);
}

TEST(ZNetObjectEthernet, ReturnsTwoBufferedFramesOneByOne)
{
    StreamFixture fixture(true);
    // Both frames are written at once, so reading for the first one brings the second into the
    // buffer as well.
    fixture.pair.WriteToPeer(StringFrame("one", 4, 0) + StringFrame("two", 5, 4));
    std::unique_ptr<ZMessage> first;
    ASSERT_EQ(ReceiveOne(fixture.connection, first), 0u);
    ASSERT_NE(first, nullptr);
    const int callsAfterFirst = fixture.connection.ReceiveCalls();
    std::unique_ptr<ZMessage> second;
    ASSERT_EQ(fixture.connection.Receive(second), 0u);
    // An unchanged count of transport reads shows that the second frame came from the buffer.
    EXPECT_EQ(fixture.connection.ReceiveCalls(), callsAfterFirst);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<ZMessageString*>(first.get())->GetValue(), "one");
    EXPECT_EQ(static_cast<ZMessageString*>(second.get())->GetValue(), "two");
    EXPECT_EQ(second->GetSequenceNumber(), 5);
    EXPECT_EQ(second->GetReferenceNumber(), 4);
}

TEST(ZNetObjectEthernet, FillsAReusedMessageWithTheHeaderNumbers)
{
    StreamFixture fixture;
    auto owned = std::make_unique<ZMessageString>("old", 99);
    // Taken before the pointer moves into the slot, so the test can check afterwards that the same
    // object was filled and not replaced.
    ZMessageString& reused = *owned;
    // Old numbers that the header's 77 and 76 must overwrite.
    reused.SetSequenceNumber(1234);
    std::unique_ptr<ZMessage> slot = std::move(owned);
    fixture.pair.WriteToPeer(StringFrame("new", 77, 76));
    ASSERT_EQ(ReceiveOne(fixture.connection, slot), 0u);
    EXPECT_EQ(slot.get(), &reused);
    EXPECT_EQ(reused.GetValue(), "new");
    EXPECT_EQ(reused.GetSequenceNumber(), 77);
    EXPECT_EQ(reused.GetReferenceNumber(), 76);
}

TEST(ZNetObjectEthernet, ReplacesTheSlotMessageWhenItHoldsAnotherClass)
{
    StreamFixture fixture;
    // The slot holds a byte message while a string arrives. The connection must then put a new
    // message there, because the old one cannot take the text.
    std::unique_ptr<ZMessage> slot = std::make_unique<ZMessageByte>(5, 0);
    fixture.pair.WriteToPeer(StringFrame("x"));
    ASSERT_EQ(ReceiveOne(fixture.connection, slot), 0u);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetClassID(), 153);
    EXPECT_EQ(static_cast<ZMessageString*>(slot.get())->GetValue(), "x");
}

TEST(ZNetObjectEthernet, ReceivesIntoTheLastMatchingListEntry)
{
    StreamFixture fixture;
    ZMessageString first;
    ZMessageByte other;
    ZMessageString last;
    fixture.pair.WriteToPeer(StringFrame("abc") + StringFrame("def"));
    int index = -5;
    int result = ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT;
    // The list version has no helper like ReceiveOne, so the waits of blocking mode are repeated
    // here.
    for (int attempt = 0; attempt < 50 && result == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT; ++attempt) {
        result = fixture.connection.Receive({&other}, index);
    }
    EXPECT_EQ(result, ZNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED);
    // A refused frame leaves the index alone, unlike an empty non-blocking call, which sets it to
    // -1.
    EXPECT_EQ(index, -5);
    // The same answer again shows that the frame is still at the front of the buffer. The call
    // after it, with string entries in its list, gets "abc" and not "def".
    EXPECT_EQ(fixture.connection.Receive({&other}, index), ZNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED);
    ASSERT_EQ(fixture.connection.Receive({&first, &other, &last}, index), 0u);
    // Entries 0 and 2 both fit; the last one is filled and the first stays empty.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(last.GetValue(), "abc");
    EXPECT_EQ(first.GetValue(), "");
}

TEST(ZNetObjectEthernet, SkipsFramesItCannotUseAndGoesOn)
{
    struct Case {
        const char* name;
        std::string badFrame;
        int expected;
    };
    // All these headers give the true size of their frame; the fault is in the class or the
    // payload. In LengthBeyondPayload the text takes 4 of the 6 payload bytes and leaves 2 over.
    // In CountPastTheFrame the count says 255 where 2 bytes follow.
    const Case cases[] = {
        {"UnregisteredClass", Frame(10, 14999, 3, 0, "ab"), ZNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT},
        {"NotAMessageClass", Frame(8, 10, 3, 0, ""), ZNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT},
        {"LengthBeyondPayload", Frame(14, 153, 3, 0, std::string("\x02\x00xy\x00\x00", 6)),
         ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
        {"CountPastTheFrame", Frame(12, 153, 3, 0, std::string("\xFF\x00xy", 4)),
         ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
        {"ShortOfItsValue", Frame(9, 159, 3, 0, "\x01"), ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
        {"BlockForAnEmptyRegistryMessage", Frame(9, 158, 3, 0, "\x01"), ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFixture fixture;
        fixture.pair.WriteToPeer(c.badFrame + StringFrame("next"));
        std::unique_ptr<ZMessage> slot;
        EXPECT_EQ(ReceiveOne(fixture.connection, slot), c.expected);
        EXPECT_EQ(RootCode(), c.expected);
        std::unique_ptr<ZMessage> next;
        // The length field was right, so the connection knew where the bad frame ended and could
        // go on with the next one.
        ASSERT_EQ(ReceiveOne(fixture.connection, next), 0u);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(static_cast<ZMessageString*>(next.get())->GetValue(), "next");
        EXPECT_FALSE(fixture.connection.IsClosed());
    }
}

// Hostile and awkward byte streams from a peer: the connection must deliver
// every good frame whole, and end with a clear error (never a read past its
// buffer, never a stall) when the stream cannot be read any further.
TEST(ZNetObjectEthernet, ReadsHostileStreams)
{
    const std::string good = StringFrame("hello") + StringFrame("world", 10, 9);
    struct Case {
        const char* name;
        std::vector<std::string> chunks;   // written one after the other
        bool closePeer;
        std::vector<std::string> texts;    // expected messages, in order
        int finalError;               // after them; 0: none
        bool closes;
    };
    std::vector<std::string> singleBytes;
    // Turns the 30 bytes of the two frames into 30 separate writes.
    for (char c : good) singleBytes.emplace_back(1, c);
    // The splits fall inside the first header, at 3, and after the first letter of its text, at 11
    // = 8 + 2 + 1. A length below 8 or above the maximum of 256 hides where the next frame starts,
    // so the connection closes even though good frames may follow. The truncated case sends 11 of
    // the 13 bytes of its last frame.
    const Case cases[] = {
        {"Whole", {good}, false, {"hello", "world"}, 0, false},
        {"OneByteAtATime", singleBytes, false, {"hello", "world"}, 0, false},
        {"SplitInTheHeader", {good.substr(0, 3), good.substr(3)}, false, {"hello", "world"}, 0, false},
        {"SplitInThePayload", {good.substr(0, 11), good.substr(11)}, false, {"hello", "world"}, 0, false},
        {"LengthBelowHeader", {Frame(7, 153, 2, 0, "") + good}, false, {}, ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, true},
        {"LengthZero", {Frame(0, 153, 2, 0, "")}, false, {}, ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, true},
        {"LengthAboveMaximum", {Frame(300, 153, 2, 0, "")}, false, {}, ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, true},
        {"TruncatedPayloadThenClose", {good + StringFrame("cut").substr(0, 11)}, true, {"hello", "world"},
         ZNETOBJECTETHERNET_NOTHING_RECEIVED, true},
        {"CloseBetweenFrames", {good}, true, {"hello", "world"}, ZNETOBJECTETHERNET_NOTHING_RECEIVED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFixture fixture(false, 256, 256);
        for (const std::string& chunk : c.chunks) fixture.pair.WriteToPeer(chunk);
        // Closed after all the writes; bytes already in the socket can still be read, so the good
        // frames must arrive before the error.
        if (c.closePeer) fixture.pair.ClosePeer();
        for (const std::string& text : c.texts) {
            std::unique_ptr<ZMessage> slot;
            ASSERT_EQ(ReceiveOne(fixture.connection, slot), 0u);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(static_cast<ZMessageString*>(slot.get())->GetValue(), text);
        }
        std::unique_ptr<ZMessage> slot;
        // Where no error is expected, one Receive has to run into its time-out; ReceiveOne would
        // sit through fifty of them.
        const int last = c.finalError ? ReceiveOne(fixture.connection, slot) : fixture.connection.Receive(slot);
        EXPECT_EQ(last, c.finalError ? c.finalError : int{ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT});
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(fixture.connection.IsClosed(), c.closes);
    }
}

TEST(ZNetObjectEthernet, GivesUpOnTheRestOfABegunFrame)
{
    {
        SCOPED_TRACE("NonBlocking");
        // With a receive time-out of 0 the begun frame is overdue almost at once. The 30 seconds
        // below are merely a limit against hanging.
        StreamFixture fixture(true, 65535, 65535, 0);
        // Five of 13 bytes, so not even the header is complete.
        fixture.pair.WriteToPeer(StringFrame("abc").substr(0, 5));
        std::unique_ptr<ZMessage> slot;
        // Each call returns at once; one after the time-out gives up.
        int result = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (result == 0 && !slot && std::chrono::steady_clock::now() < deadline) {
            result = fixture.connection.Receive(slot);
        }
        EXPECT_EQ(result, ZNETOBJECTETHERNET_RECEIVE_TIMEOUT);
        EXPECT_EQ(slot, nullptr);
        EXPECT_TRUE(fixture.connection.IsClosed());
    }
    {
        SCOPED_TRACE("Blocking");
        StreamFixture fixture(false);
        fixture.pair.WriteToPeer(StringFrame("abc").substr(0, 5));
        std::unique_ptr<ZMessage> slot;
        // In blocking mode the wait for data runs out first. That code is no failure of the
        // connection, which stays open.
        EXPECT_EQ(fixture.connection.Receive(slot), ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT);
        EXPECT_FALSE(fixture.connection.IsClosed());
        // The begun frame is kept: its rest completes it.
        fixture.pair.WriteToPeer(StringFrame("abc").substr(5));
        ASSERT_EQ(ReceiveOne(fixture.connection, slot), 0u);
        EXPECT_EQ(static_cast<ZMessageString*>(slot.get())->GetValue(), "abc");
    }
}

// One thread serves many connections, one Receive each per pass: a peer that
// sends half a frame and goes quiet must not hold the others' frames back.
TEST(ZNetObjectEthernet, ServesOtherConnectionsWhileAFrameWaitsForItsRest)
{
    // The receive time-out lies far beyond the test's own run: what is
    // checked is that no call waits for the rest, not how long anything takes.
    StreamFixture quiet(true, 65535, 65535, 30000);
    StreamFixture busy(true, 65535, 65535, 30000);
    const std::string frame = StringFrame("late");
    // Cut after 11 of 14 bytes: the header, the count and the first letter.
    quiet.pair.WriteToPeer(frame.substr(0, 11));
    busy.pair.WriteToPeer(StringFrame("one") + StringFrame("two"));

    // The quiet connection is asked first in each pass, so if it waited for its missing bytes the
    // busy one would be held up.
    for (const char* text : {"one", "two"}) {
        SCOPED_TRACE(text);
        std::unique_ptr<ZMessage> quietSlot;
        EXPECT_EQ(quiet.connection.Receive(quietSlot), 0);
        EXPECT_EQ(quietSlot, nullptr);
        EXPECT_FALSE(quiet.connection.IsClosed());
        // The 11 bytes have been read out of the socket and are kept in the connection until the
        // rest comes.
        EXPECT_TRUE(quiet.connection.HasBufferedBytes());
        std::unique_ptr<ZMessage> busySlot;
        ASSERT_EQ(busy.connection.Receive(busySlot), 0);
        ASSERT_NE(busySlot, nullptr);
        EXPECT_EQ(static_cast<ZMessageString*>(busySlot.get())->GetValue(), text);
    }

    // A socketpair holds what was written by the time the write returns.
    quiet.pair.WriteToPeer(frame.substr(11));
    std::unique_ptr<ZMessage> slot;
    ASSERT_EQ(quiet.connection.Receive(slot), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(static_cast<ZMessageString*>(slot.get())->GetValue(), "late");
    // Nothing may be left in the buffer once the completed frame has been handed out.
    EXPECT_FALSE(quiet.connection.HasBufferedBytes());
}

TEST(ZNetObjectEthernet, KeepsLongStreamsInOrder)
{
    // Many frames of varying size through a small buffer exercise the
    // moving of unread bytes to the front.
    StreamFixture fixture(false, 256, 64);
    std::string stream;
    // Text lengths run from 0 to 49, which makes frames of 10 to 59 bytes, within the maximum of
    // 64. All 300 together are 10,350 bytes. The letter changes with each frame, so a shifted or
    // repeated piece shows up in the comparison.
    for (int i = 0; i < 300; ++i) stream += StringFrame(std::string(static_cast<size_t>(i % 50), static_cast<char>('a' + i % 26)));
    fixture.pair.WriteToPeer(stream);
    for (int i = 0; i < 300; ++i) {
        std::unique_ptr<ZMessage> slot;
        ASSERT_EQ(ReceiveOne(fixture.connection, slot), 0u) << i;
        ASSERT_EQ(static_cast<ZMessageString*>(slot.get())->GetValue(),
                  std::string(static_cast<size_t>(i % 50), static_cast<char>('a' + i % 26)));
    }
}

// UDP-like transports: one datagram, one frame.
TEST(ZNetObjectEthernet, DropsBadDatagramsAndKeepsTheSocket)
{
    struct Case {
        const char* name;
        std::string datagram;
        int expected;        // what Receive reports for it
    };
    // The first two are dropped inside Receive, which goes on to the next datagram in the same
    // call. The others end the call with an error. The cut frame claims 13 bytes and has 11; the
    // double one claims 11 and has 22, since a datagram must hold exactly one frame.
    const Case cases[] = {
        {"Empty", "", 0},
        {"LongerThanAnyFrame", std::string(300, 'z'), 0},
        {"ShorterThanAHeader", "\x0A\x00\x99", ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
        {"LengthFieldLongerThanDatagram", StringFrame("abc").substr(0, 11), ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
        {"TwoFramesInOne", StringFrame("a") + StringFrame("b"), ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair(SOCK_DGRAM);
        DatagramPairConnection connection(pair.TakeOwn(), 256);
        // Sent with one call, because each send makes one datagram, and an empty one is a real
        // datagram too. The result is compared with the size, which is 0 in that case.
        ASSERT_EQ(::send(pair.Peer(), c.datagram.data(), c.datagram.size(), 0),
                  static_cast<ssize_t>(c.datagram.size()));
        pair.WriteToPeer(StringFrame("after"));
        std::unique_ptr<ZMessage> slot;
        EXPECT_EQ(connection.Receive(slot), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(slot, nullptr);
            // The bad datagram is used up by the failed call, so this one delivers the frame
            // behind it.
            EXPECT_EQ(connection.Receive(slot), 0u);
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(static_cast<ZMessageString*>(slot.get())->GetValue(), "after");
        // A datagram ends where it ends, so bad content cannot shift the start of the next frame,
        // and the socket stays usable.
        EXPECT_FALSE(connection.IsClosed());
    }
}

// A datagram transport whose socket fails outright (not one bad datagram).
class FailingDatagramTransport : public ZNetObjectEthernet {
public:
    FailingDatagramTransport() : ZNetObjectEthernet(256, 256, nullptr, 0, true, false, 0, 0, 2000, 1000) {}

    bool IsValid() override { return true; }
    bool IsClosed() override { return m_closed; }
    void Close() override { m_closed = true; }
    // Reports data at once so that a Receive that asks here goes straight on to the failing read.
    int WaitForIncomingData(bool& dataAvailable) override
    {
        dataAvailable = true;
        return 0;
    }
    int Send_interfaceFunction(const uint8_t*, uint32_t, uint32_t& sent) override
    {
        sent = 0;
        return 0;
    }
    int Receive_interfaceFunction(uint8_t*, uint32_t, uint32_t& received) override
    {
        received = 0;
        // Leaves the two codes a failing socket would, a root and one above it, and returns the
        // upper one.
        GetThreadErrorHandler()->SetRootError(4048, "unknown");
        GetThreadErrorHandler()->SetError(4303, "receive");
        return 4303;
    }

protected:
    bool IsDatagramTransport() const override { return true; }

private:
    bool m_closed = false;
};

TEST(ZNetObjectEthernet, FailingDatagramSocketIsClosed)
{
    FailingDatagramTransport connection;
    std::unique_ptr<ZMessage> slot;
    EXPECT_EQ(connection.Receive(slot), ZNETOBJECTETHERNET_ERROR_RECEIVE);
    EXPECT_EQ(slot, nullptr);
    // Receive keeps the transport's codes and adds 2105 above them.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4048:4303:2105");
    // An error of the socket itself closes the connection, in contrast to the bad datagrams of the
    // test before.
    EXPECT_TRUE(connection.IsClosed());
}

TEST(ZNetObjectEthernet, KeepsAnUnplacedDatagramForTheNextList)
{
    SocketPair pair(SOCK_DGRAM);
    DatagramPairConnection connection(pair.TakeOwn(), 256);
    // The one datagram sent in this test, so the second Receive can get its text from nowhere but
    // the connection's own buffer.
    pair.WriteToPeer(StringFrame("kept"));
    ZMessageByte other;
    ZMessageString text;
    int index = -1;
    // The list has no string entry. The datagram has already left the socket, so it would be lost
    // if the connection did not keep it.
    EXPECT_EQ(connection.Receive({&other}, index), ZNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED);
    ASSERT_EQ(connection.Receive({&other, &text}, index), 0u);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(text.GetValue(), "kept");
}

}  // namespace
