#pragma once
// Framed message connections. Every message connection of the system (the
// controller link, the remote-control server and its configuration service,
// the router helper client, the double-connection handshake) carries whole
// messages in frames of this layout, all fields little-endian u16:
//
//   offset 0  total length      8 + payload length, 8..65535
//   offset 2  class id          the message's class (a kind of ZMessage, 150)
//   offset 4  sequence number   the sender's counter: 2, 3, ... 65535, 1, 2 ...
//   offset 6  reference number  the sequence number this message answers, or 0
//   offset 8  payload           written by the message's Encode
//
// Frames follow each other on a stream without gap or marker; a datagram
// carries exactly one frame.
//
// ZNetObject holds the buffers and the sequence counter; ZNetObjectEthernet
// sends and receives over two transport primitives that a concrete
// connection supplies:
//
//   class ZNetObjectEthernetTCP : public ZNetObjectEthernet {
//       int Send_interfaceFunction(const uint8_t*, uint32_t, uint32_t& sent) override;     // one send
//       int Receive_interfaceFunction(uint8_t*, uint32_t, uint32_t& received) override;   // one receive
//       int WaitForIncomingData(bool& dataAvailable) override;
//       bool IsValid() override;  bool IsClosed() override;  void Close() override;
//   };
//
//   std::unique_ptr<ZMessage> message;
//   if (connection.Receive(message) == 0 && message) {      // non-blocking: empty = nothing yet
//       static_cast<void>(message->ReactToEvent(this));
//   }
//
// The primitives return 0 or a socket error code; Z740_EWOULDBLOCK (4051)
// when a non-blocking socket cannot go on now. Send waits that out on the
// socket (WaitWritable; a transport that cannot be waited on is retried in
// 10 ms steps) up to the send time-out; Receive never waits for the rest of a
// frame (see Receive). A datagram transport overrides IsDatagramTransport(); its receive primitive delivers
// one datagram per call and reports a datagram that did not fit as a failure
// whose root error is Z740_EMSGSIZE (4010).
//
// A connection has no lock: one thread at a time (its owner's loop) uses it.
// Errors go to the calling thread's error handler.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/WireCursor.h"

class ZMessage;

enum : int {
    ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT = 2000,
    ZNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT = 2100,
    ZNETOBJECTETHERNET_ATTEMPT_TO_SEND_NONMESSAGE_OBJECT = 2101,
    ZNETOBJECTETHERNET_ERROR_MAXIMUM_MESSAGE_LENGTH_EXCEEDED = 2102,
    ZNETOBJECTETHERNET_ERROR_SEND = 2103,
    ZNETOBJECTETHERNET_ZERO_BYTES_SENT = 2104,
    ZNETOBJECTETHERNET_ERROR_RECEIVE = 2105,
    ZNETOBJECTETHERNET_RECEIVE_DYNAMIC_CAST_FAILED = 2106,
    ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT = 2107,
    ZNETOBJECTETHERNET_UPDATE_DYNAMIC_CAST_FAILED = 2108,
    ZNETOBJECTETHERNET_ERROR_UPDATE = 2109,
    ZNETOBJECTETHERNET_NOTIFIED_BY_NONMESSAGEOBJECT = 2110,
    ZNETOBJECTETHERNET_NOTHING_RECEIVED = 2111,
    ZNETOBJECTETHERNET_WAITFORINCOMINGDATA = 2113,
    ZNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX = 2114,
    ZNETOBJECTETHERNET_RECEIVE_TIMEOUT = 2115,
    ZNETOBJECTETHERNET_SEND_TIMEOUT = 2118,
    ZNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED = 2119,
};

// The abstract connection: frame header, sequence counter and buffers.
class ZNetObject {
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kMaxFrameSize = 65535;
    // At most this many datagrams that are no frame for this connection are
    // dropped in one Receive; it then returns as if nothing had come.
    static constexpr uint32_t kMaxDroppedDatagrams = 32;

    // sendBufferSize bounds the frames this side sends, maximumMessageSize
    // those it receives (the receive buffer holds five of them); the wait
    // time-out is what WaitForIncomingData waits.
    ZNetObject(uint32_t sendBufferSize, uint32_t maximumMessageSize, uint32_t waitSeconds,
               uint32_t waitMicroseconds);
    ZNetObject(const ZNetObject&) = delete;
    ZNetObject& operator=(const ZNetObject&) = delete;

    // Whether the transport was opened; test it right after construction.
    virtual bool IsValid() = 0;
    virtual ~ZNetObject();
    // Sends one message as one frame; 0 or an error code.
    [[nodiscard]] virtual int Send(ZMessage& message) = 0;
    // Receives at most one message; see ZNetObjectEthernet::Receive.
    [[nodiscard]] virtual int Receive(std::unique_ptr<ZMessage>& message) = 0;
    // The same into one of the caller's kept messages, so that it can decode
    // into them again: the one of the frame's class, else a new one in the
    // first empty place, else in the last place. index is the place, -1 when
    // nothing came; on a failure it names the place a frame was taken into,
    // whose message may then be half decoded.
    [[nodiscard]] virtual int Receive(std::span<std::unique_ptr<ZMessage>> kept, int& index) = 0;
    // Waits up to the wait time-out until the transport has data.
    [[nodiscard]] virtual int WaitForIncomingData(bool& dataAvailable) = 0;
    // The transport is closed or its last error ended the connection.
    virtual bool IsClosed() = 0;
    // Sleeps until the transport has something to read (or has closed) or the
    // time has passed, without reading. True when there is something to read
    // (a closed transport counts); false after the time, and at once for a
    // transport that cannot be waited on.
    virtual bool WaitReadable(int timeoutMs)
    {
        static_cast<void>(timeoutMs);
        return false;
    }
    // The same for room to send.
    virtual bool WaitWritable(int timeoutMs)
    {
        static_cast<void>(timeoutMs);
        return false;
    }
    // The descriptor an owner waits on when it watches several connections in
    // one poll; -1 without one (closed, or a transport that cannot be waited on).
    // The connection keeps it: never close it or read from it.
    virtual int GetPollHandle() { return -1; }

    // Writes total length, class id, the current sequence counter and the
    // reference number; advances the cursor by 8.
    virtual void WriteMessageHeader(WireWriter& cursor, uint16_t totalLength, uint16_t classId,
                                    uint16_t referenceNumber);
    // Reads the four header fields; advances the cursor by 8.
    virtual void ReadMessageHeader(uint16_t& totalLength, uint16_t& classId, uint16_t& sequenceNumber,
                                   uint16_t& referenceNumber, WireReader& cursor);
    // Advances the counter (0 is skipped) and returns the new number.
    uint16_t NextSequenceNumber();
    // Bytes have come that no Receive has handed out yet (a begun frame, or
    // frames waiting for the next call).
    bool HasBufferedBytes() const { return m_writePosition > m_readPosition; }

    // Places in the received stream, counted in bytes from the connection's
    // start: the end of the last frame handed out, and the end of what has
    // come so far (read into the buffer or waiting in the transport). An
    // owner that notes the second on two connections at one moment can tell
    // later which frames of one came before a frame of the other. Without a
    // transport that tells what waits in it, the second is kUnknownPlace.
    static constexpr uint64_t kUnknownPlace = UINT64_MAX;
    uint64_t GetConsumedPlace() const { return m_consumedPlace; }
    virtual uint64_t GetArrivedPlace() { return kUnknownPlace; }

protected:
    std::vector<uint8_t> m_sendBuffer;      // one whole frame is assembled here
    std::vector<uint8_t> m_receiveBuffer;   // five maximum messages
    uint32_t m_maximumMessageSize;
    size_t m_readPosition = 0;              // unread bytes lie in [read, write)
    size_t m_writePosition = 0;
    uint64_t m_consumedPlace = 0;           // see GetConsumedPlace
    uint64_t m_receivedPlace = 0;           // every byte read into the buffer
    uint32_t m_waitSeconds;
    uint32_t m_waitMicroseconds;
    uint16_t m_sequenceCounter = 1;
};

// Sending and receiving over the transport primitives of a subclass.
class ZNetObjectEthernet : public ZNetObject {
public:
    // address null: "Undefined". receiveTimeoutMs bounds how long a frame
    // that has begun to arrive may take to complete, sendTimeoutMs the wait
    // for a blocked transport (both in non-blocking mode).
    ZNetObjectEthernet(uint32_t sendBufferSize, uint32_t maximumMessageSize, const char* address, uint32_t port,
                       bool nonBlocking, bool minimumLatency, uint32_t waitSeconds, uint32_t waitMicroseconds,
                       uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs);
    ~ZNetObjectEthernet() override;

    // Stamps the next sequence number into the message, writes header and
    // payload into the send buffer and hands them to the transport until all
    // is out. Refused before a sequence number is used: a frame above 65535
    // bytes (2114), above the send buffer (2102). Encode failing: 2103 (the
    // number stays used). Transport: 0 bytes taken 2104; blocked beyond the
    // send time-out 2118 (closes); failed 2103 (closes once part was sent).
    [[nodiscard]] int Send(ZMessage& message) override;

    // Receives at most one message into the slot. On 0 the slot holds the
    // message, or is unchanged when nothing waits (non-blocking mode). A slot
    // message of the frame's class is filled in place; otherwise a new object
    // is made and takes the slot's place (the slot owns what it holds, so the
    // object that was there goes). Errors:
    // 2000 nothing within the wait time-out (blocking mode; bytes kept);
    // 2100 class id is no message (frame skipped); 2106 no object for it
    // (skipped); 2105 Decode failed (the frame is skipped, the connection
    // stays) or the transport failed (the transport closes);
    // 2107 a count ran past the frame or the length field does not match the
    // decoded size (skipped); 2111 the peer closed (closes); 2115 the rest of
    // a begun frame did not come within the receive time-out (closes).
    // In non-blocking mode a begun frame never holds the call: it stays in the
    // buffer, the call returns 0 with the slot unchanged, and a later call
    // completes it when its rest has come; the receive time-out counts from
    // its first bytes over those calls, and the first call that finds it run
    // out fails with 2115.
    // A length field below 8 or above the maximum message size is 2107 too:
    // on a stream it closes the connection (nothing after it can be found),
    // a datagram is dropped. Empty and oversized datagrams are dropped with a
    // Dismissed_error record and never close the connection; after
    // kMaxDroppedDatagrams of them one call returns 0 with the slot unchanged,
    // so that a flood of them cannot hold a receive.
    [[nodiscard]] int Receive(std::unique_ptr<ZMessage>& message) override;
    [[nodiscard]] int Receive(std::span<std::unique_ptr<ZMessage>> kept, int& index) override;

    // Receives into one of the caller's messages: the last entry whose class
    // id equals the frame's; index is its position, -1 when nothing waits.
    // No entry of that class: 2119, and the frame stays for the next call.
    [[nodiscard]] int Receive(const std::vector<ZMessage*>& messages, int& index);

    const std::string& GetAddress() const { return m_address; }

    // One transport call: 0 with the count, or a socket error code.
    [[nodiscard]] virtual int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) = 0;
    [[nodiscard]] virtual int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) = 0;
    // Closes the transport; the object stays for queries.
    virtual void Close() = 0;

protected:
    // True for a transport whose receive primitive returns one datagram per
    // call; each datagram must then hold exactly one frame.
    virtual bool IsDatagramTransport() const { return false; }

    std::string m_address;
    uint32_t m_port;
    bool m_nonBlocking;
    bool m_minimumLatency;
    uint32_t m_receiveTimeoutMs;
    uint32_t m_sendTimeoutMs;

private:
    // When the first bytes of the frame still incomplete in the buffer came;
    // empty while the buffer holds no begun frame.
    std::optional<std::chrono::steady_clock::time_point> m_partialFrameBegun;

    struct FrameHeader {
        uint16_t totalLength = 0;
        uint16_t classId = 0;
        uint16_t sequenceNumber = 0;
        uint16_t referenceNumber = 0;
    };

    // Brings one whole frame into the receive buffer: 0 with haveFrame set or
    // clear (nothing waits), or the error that ended the attempt.
    [[nodiscard]] int BufferFrame(bool& haveFrame, FrameHeader& header);
    [[nodiscard]] int BufferStreamFrame(bool& haveFrame, FrameHeader& header);
    [[nodiscard]] int BufferDatagramFrame(bool& haveFrame, FrameHeader& header);
    [[nodiscard]] int WaitInBlockingMode(bool& dataAvailable);
    FrameHeader PeekHeader();
    bool LengthFits(uint16_t totalLength) const;
    // Sets the numbers from the header, decodes the payload and checks its
    // size; the frame is consumed in every case.
    [[nodiscard]] int DecodeFrame(ZMessage& message, const FrameHeader& header);
    // Decodes the frame into message, made anew unless it is of the frame's class.
    [[nodiscard]] int ReceiveInto(std::unique_ptr<ZMessage>& message, const FrameHeader& header);
    void ConsumeFrame(size_t totalLength);
};
