// Message throughput over loopback TCP through the framed connection, beside
// a raw socket pump with the same write sizes and TCP_NODELAY (the physical
// limit here), and the compressed-text codec beside direct zlib calls.

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench/BenchRatio.h"
#include "net/NetRegistration.h"
#include "net/ZCodec.h"
#include "net/ZMessageNBytes.h"
#include "net/ZNetObject.h"
#include "net/ZSocketTCP.h"

namespace {

const bool kRegistered = (RegisterNetLibrary(), true);

// The largest payload one frame carries (a 64 KiB payload does not fit).
constexpr int kLargestPayload = 65535 - 8;
constexpr uint32_t kMaximumMessageSize = 65535;

int MessagesPerBatch(int payload)
{
    return payload >= 16384 ? 64 : 2048;
}

// A framed connection over a connected TCP socket in blocking mode.
class BenchConnection : public ZNetObjectEthernet {
public:
    explicit BenchConnection(std::unique_ptr<ZSocketTCP> socket)
        : ZNetObjectEthernet(kMaximumMessageSize, kMaximumMessageSize, nullptr, 0, false, true, 1, 0, 2000, 2000),
          m_socket(std::move(socket))
    {
    }
    bool IsValid() override { return m_socket != nullptr; }
    bool IsClosed() override { return m_socket->IsClosed(); }
    void Close() override { m_socket->Close(); }
    int WaitForIncomingData(bool& dataAvailable) override
    {
        return m_socket->WaitForIncomingData(dataAvailable, 1, 0);
    }
    int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override
    {
        int count = 0;
        const int result = m_socket->Send(bytes, static_cast<int>(length), count);
        sent = static_cast<uint32_t>(count);
        return result;
    }
    int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override
    {
        int count = 0;
        const int result = m_socket->Receive(buffer, static_cast<int>(capacity), count);
        received = static_cast<uint32_t>(count);
        return result;
    }

private:
    std::unique_ptr<ZSocketTCP> m_socket;
};

// Two connected blocking loopback sockets with the send delay off.
struct LoopbackPair {
    std::unique_ptr<ZSocketTCP> sender = std::make_unique<ZSocketTCP>();
    std::unique_ptr<ZSocketTCP> receiver;
    bool ok = false;

    LoopbackPair()
    {
        ZSocketTCP server;
        ok = server.OpenServerSocket(0, 1) == 0 &&
             sender->OpenClientSocket("127.0.0.1", server.GetLocalPort(), 2, 0) == 0 &&
             server.AcceptConnection(receiver, 2, 0) == 0 && receiver && sender->SetBlocking() == 0 &&
             sender->SetMinimumLatency() == 0 && receiver->SetMinimumLatency() == 0;
    }
};

void WaitFor(const std::atomic<int64_t>& counter, int64_t target)
{
    while (counter.load(std::memory_order_acquire) < target) {
    }
}

void BM_FramedTcp_Ours(benchmark::State& state)
{
    const int payload = static_cast<int>(state.range(0));
    LoopbackPair pair;
    if (!pair.ok) return state.SkipWithError("no loopback connection");
    BenchConnection sender(std::move(pair.sender));
    BenchConnection receiver(std::move(pair.receiver));

    ZMessageNBytes outgoing(static_cast<uint16_t>(payload), 0);
    for (int i = 0; i < payload; ++i) outgoing.SetByte(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7));
    ZMessageNBytes incoming(static_cast<uint16_t>(payload), 0);
    incoming.SetLength(static_cast<uint16_t>(payload));

    // Check once that a message arrives whole before timing.
    ZMessage* slot = &incoming;
    if (sender.Send(outgoing) != 0 || receiver.Receive(slot) != 0 || slot != &incoming ||
        std::memcmp(incoming.GetBytes(), outgoing.GetBytes(), static_cast<size_t>(payload)) != 0) {
        return state.SkipWithError("message did not arrive whole");
    }

    std::atomic<int64_t> received{0};
    std::atomic<bool> failed{false};
    std::thread reader([&] {
        for (;;) {
            ZMessage* into = &incoming;
            const int result = receiver.Receive(into);
            if (result == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT) continue;
            if (result != 0 || into != &incoming) {
                if (result != ZNETOBJECTETHERNET_NOTHING_RECEIVED) failed = true;
                return;
            }
            received.fetch_add(1, std::memory_order_release);
        }
    });
    const int batch = MessagesPerBatch(payload);
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            if (sender.Send(outgoing) != 0) failed = true;
        }
        sent += batch;
        WaitFor(received, sent);
    }
    sender.Close();
    reader.join();
    if (failed) state.SkipWithError("transfer failed");
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * payload);
}

void BM_FramedTcp_Anchor(benchmark::State& state)
{
    const int payload = static_cast<int>(state.range(0));
    const size_t frame = static_cast<size_t>(payload) + 8;
    LoopbackPair pair;
    if (!pair.ok) return state.SkipWithError("no loopback connection");
    const int senderHandle = pair.sender->GetHandle();
    const int receiverHandle = pair.receiver->GetHandle();
    const std::vector<char> outgoing(frame, 'r');

    std::atomic<int64_t> receivedBytes{0};
    std::thread reader([&] {
        std::vector<char> buffer(kMaximumMessageSize);
        for (;;) {
            const ssize_t n = ::recv(receiverHandle, buffer.data(), buffer.size(), 0);
            if (n <= 0) return;
            receivedBytes.fetch_add(n, std::memory_order_release);
        }
    });
    const int batch = MessagesPerBatch(payload);
    int64_t sentBytes = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            size_t done = 0;
            while (done < frame) {
                const ssize_t n = ::send(senderHandle, outgoing.data() + done, frame - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    failed = true;
                    break;
                }
                done += static_cast<size_t>(n);
            }
        }
        sentBytes += batch * static_cast<int64_t>(frame);
        if (!failed) WaitFor(receivedBytes, sentBytes);
    }
    ::shutdown(senderHandle, SHUT_WR);
    reader.join();
    if (failed) state.SkipWithError("transfer failed");
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * payload);
}

// A set-up document as the controller link sends it: probes, cameras and
// their settings, with the repetition of real set-ups.
std::string MakeSetupDocument()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<SETUP version=\"3.1\">\n";
    for (int camera = 0; camera < 3; ++camera) {
        xml += "  <CAMERA ref=\"" + std::to_string(camera + 1) + "\">\n";
        for (int row = 0; row < 40; ++row) {
            xml += "    <row" + std::to_string(row) + ">" + std::to_string(0.001 * row * (camera + 1)) + " " +
                   std::to_string(1.5 + row * 0.25) + " " + std::to_string(-3.0 + camera * 0.125) + "</row" +
                   std::to_string(row) + ">\n";
        }
        xml += "  </CAMERA>\n";
    }
    for (int probe = 0; probe < 200; ++probe) {
        xml += "  <PROBE name=\"Probe" + std::to_string(probe) + "\" leds=\"" + std::to_string(6 + probe % 5) +
               "\"><TIP>" + std::to_string(probe * 0.37) + " " + std::to_string(probe * -1.21) +
               " 12.5</TIP><DIAMETER>" + std::to_string(1.0 + (probe % 7) * 0.5) + "</DIAMETER></PROBE>\n";
    }
    return xml + "</SETUP>\n";
}

const std::string& SetupDocument()
{
    static const std::string document = MakeSetupDocument();
    return document;
}

std::string DirectCompress(const std::string& input)
{
    uLongf size = compressBound(input.size());
    std::string output(size + 4, '\0');
    if (compress2(reinterpret_cast<Bytef*>(output.data() + 4), &size, reinterpret_cast<const Bytef*>(input.data()),
                  input.size(), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    output.resize(size + 4);
    const uint32_t plain = static_cast<uint32_t>(input.size());
    for (int i = 0; i < 4; ++i) output[static_cast<size_t>(i)] = static_cast<char>(plain >> (8 * i));
    return output;
}

std::string DirectUncompress(const std::string& input)
{
    uint32_t plain = 0;
    for (int i = 0; i < 4; ++i) plain |= static_cast<uint32_t>(static_cast<uint8_t>(input[static_cast<size_t>(i)])) << (8 * i);
    std::string output(plain, '\0');
    uLongf size = plain;
    if (uncompress(reinterpret_cast<Bytef*>(output.data()), &size,
                   reinterpret_cast<const Bytef*>(input.data() + 4), input.size() - 4) != Z_OK) {
        return {};
    }
    output.resize(size);
    return output;
}

// Checks the codec once before timing: the document encoded (or the given
// packed text) decodes to the document. Its strings are freed before the loop,
// so that ours times on the same heap as the anchor, whose checks hold nothing:
// zlib's large work areas land in a heap shaped by what is still alive.
bool OurCodecRoundTrips(const std::string& document, const std::string* packed)
{
    std::string ownPacked;
    if (packed == nullptr) {
        if (ZCodecZLib(-1).Encode(ownPacked, document) != 0) return false;
        packed = &ownPacked;
    }
    std::string plain;
    return ZCodecZLib(-1).Decode(plain, *packed) == 0 && plain == document;
}

void BM_CodecEncode_Ours(benchmark::State& state)
{
    const std::string& document = SetupDocument();
    if (!OurCodecRoundTrips(document, nullptr)) return state.SkipWithError("round trip differs");
    // A new output string each time, as the anchor's: reusing one would spare
    // ours the allocation and zero fill that the anchor pays.
    for (auto _ : state) {
        ZCodecZLib codec(-1);
        std::string output;
        codec.Encode(output, document);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}

void BM_CodecEncode_Anchor(benchmark::State& state)
{
    const std::string& document = SetupDocument();
    if (DirectUncompress(DirectCompress(document)) != document) return state.SkipWithError("round trip differs");
    for (auto _ : state) {
        std::string packed = DirectCompress(document);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}

void BM_CodecDecode_Ours(benchmark::State& state)
{
    const std::string& document = SetupDocument();
    const std::string packed = DirectCompress(document);
    if (!OurCodecRoundTrips(document, &packed)) return state.SkipWithError("round trip differs");
    for (auto _ : state) {
        ZCodecZLib codec(-1);
        std::string output;
        codec.Decode(output, packed);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}

void BM_CodecDecode_Anchor(benchmark::State& state)
{
    const std::string& document = SetupDocument();
    const std::string packed = DirectCompress(document);
    if (DirectUncompress(packed) != document) return state.SkipWithError("round trip differs");
    for (auto _ : state) {
        std::string plain = DirectUncompress(packed);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}

}  // namespace

VORN_RATIO_TARGET(FramedTcp, ">=", 0.5);
VORN_RATIO_TARGET(CodecEncode, "<=", 1.05);
VORN_RATIO_TARGET(CodecDecode, "<=", 1.05);

BENCHMARK(BM_FramedTcp_Anchor)->Arg(16)->Arg(1024)->Arg(kLargestPayload)->UseRealTime();
BENCHMARK(BM_FramedTcp_Ours)->Arg(16)->Arg(1024)->Arg(kLargestPayload)->UseRealTime();
BENCHMARK(BM_CodecEncode_Anchor);
BENCHMARK(BM_CodecEncode_Ours);
BENCHMARK(BM_CodecDecode_Anchor);
BENCHMARK(BM_CodecDecode_Ours);
