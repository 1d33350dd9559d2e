// Frames from a peer through a framed connection's receive path: header,
// class registry, each message's Decode. Input: one byte giving the size of
// the transport's pieces (0: all at once), then the stream.
//
// Checks: every message received is sent again as the same frame (but for
// the sequence number, which the sender stamps).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "fuzz/FuzzSupport.h"
#include "net/ZMessage.h"
#include "net/ZNetObject.h"

namespace {

// Receive calls per input; with small pieces a frame takes several.
constexpr int kMaxCalls = 4096;

// A stream transport over bytes in memory; what is sent is kept. The end of
// the bytes reads as the peer having closed.
class MemoryConnection : public ZNetObjectEthernet {
public:
    MemoryConnection(std::string incoming, size_t pieceSize)
        : ZNetObjectEthernet(65535, 65535, "fuzz", 0, true, false, 0, 0, 0, 0),
          m_incoming(std::move(incoming)),
          m_pieceSize(pieceSize)
    {
    }
    ~MemoryConnection() override = default;

    bool IsValid() override { return !m_closed; }
    bool IsClosed() override { return m_closed; }
    void Close() override { m_closed = true; }
    int WaitForIncomingData(bool& dataAvailable) override
    {
        dataAvailable = m_position < m_incoming.size();
        return 0;
    }
    int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override
    {
        m_sent.append(reinterpret_cast<const char*>(bytes), length);
        sent = length;
        return 0;
    }
    int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override
    {
        size_t count = std::min<size_t>(capacity, m_incoming.size() - m_position);
        if (m_pieceSize != 0) count = std::min(count, m_pieceSize);
        std::copy_n(m_incoming.data() + m_position, count, buffer);
        m_position += count;
        received = static_cast<uint32_t>(count);
        return 0;
    }

    std::string TakeSent() { return std::exchange(m_sent, {}); }
    size_t Position() const { return m_position; }

private:
    std::string m_incoming;
    size_t m_pieceSize;
    size_t m_position = 0;
    std::string m_sent;
    bool m_closed = false;
};

uint16_t U16At(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    if (size < 1) return 0;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    MemoryConnection connection(stream, data[0]);
    MemoryConnection sender({}, 0);

    // Frames lie back to back; each call takes the next one whole, or stops.
    size_t frameStart = 0;
    for (int n = 0; n < kMaxCalls && !connection.IsClosed() && frameStart + 8 <= stream.size(); ++n) {
        const uint16_t totalLength = U16At(stream, frameStart);
        std::unique_ptr<ZMessage> owned;
        const int status = connection.Receive(owned);
        if (status != 0) {
            // A message made for a frame that failed to decode is the caller's too.
            if (connection.IsClosed()) break;
            frameStart += totalLength;
            continue;
        }
        if (owned == nullptr) {
            // Nothing whole yet: the transport has more pieces, or the stream ended.
            if (connection.Position() < stream.size()) continue;
            break;
        }
        FUZZ_CHECK(totalLength >= 8 && frameStart + totalLength <= stream.size());
        const std::string frame = stream.substr(frameStart, totalLength);
        frameStart += totalLength;

        FUZZ_CHECK(sender.Send(*owned) == 0);
        std::string sent = sender.TakeSent();
        FUZZ_CHECK(sent.size() == frame.size());
        sent[4] = frame[4];  // the sequence number is the sender's own
        sent[5] = frame[5];
        FUZZ_CHECK(sent == frame);
    }
    return 0;
}
