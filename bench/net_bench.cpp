// Message throughput over loopback through the real non-blocking framed
// connections, TCP and UDP, each beside a raw socket pump with the same frame
// sizes (TCP with TCP_NODELAY; the physical limit here), and the
// compressed-text codec beside direct zlib calls. The sender of every
// transfer runs on the first processor and its reader on the second, ours and
// raw alike.

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench/BenchRatio.h"
#include "core/UniqueFd.h"
#include "net/NetRegistration.h"
#include "net/ZCodec.h"
#include "net/ZMessageNBytes.h"
#include "net/ZNetObject.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZSocketTCP.h"
#include "net/testsupport/LoopbackSocket.h"

namespace {

const bool kRegistered = (RegisterNetLibrary(), true);

// The largest payload one frame carries (a 64 KiB payload does not fit).
constexpr int kLargestPayload = 65535 - 8;
constexpr uint32_t kMaximumMessageSize = 65535;
// Each repetition of a transfer runs this long: a batch of messages takes
// milliseconds, and a repetition of a few batches would be one moment of the
// machine's load rather than the code's pace.
constexpr double kTransferSeconds = 0.25;
// Where a transfer's sender and reader run (see the top).
constexpr int kSenderProcessor = 0;
constexpr int kReaderProcessor = 1;

int MessagesPerBatch(int payload)
{
    return payload >= 16384 ? 64 : 2048;
}

// Datagrams in flight at once: few enough that the receiver's socket buffer
// never overflows, so that nothing is lost on either side.
constexpr int kDatagramWindow = 32;
constexpr auto kTransferDeadline = std::chrono::seconds(5);

// Waits until the counter reaches the target; false when the other side
// stalled for good.
bool WaitFor(const std::atomic<int64_t>& counter, int64_t target, const std::atomic<bool>& failed)
{
    const auto end = std::chrono::steady_clock::now() + kTransferDeadline;
    while (counter.load(std::memory_order_acquire) < target) {
        if (failed || std::chrono::steady_clock::now() > end) return false;
    }
    return true;
}

// Two connected blocking loopback sockets with the send delay off, for the
// raw anchor.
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

// The real non-blocking TCP connections at both ends, as the controller link
// and the remote-control server use them.
struct FramedTcpPair {
    std::unique_ptr<ZNetObjectEthernetTCP> sender;
    std::unique_ptr<ZNetObjectEthernetTCP> receiver;
    bool ok = false;

    FramedTcpPair()
    {
        const TcpConnectionOptions options{.sendBufferSize = kMaximumMessageSize,
                                           .maximumMessageSize = kMaximumMessageSize,
                                           .nonBlocking = true,
                                           .minimumLatency = true,
                                           .connectSeconds = 2,
                                           .receiveTimeoutMs = 2000,
                                           .sendTimeoutMs = 2000};
        ZSocketTCP server;
        if (server.OpenServerSocket(0, 1) != 0) return;
        sender = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", server.GetLocalPort(), options);
        std::unique_ptr<ZSocketTCP> accepted;
        if (!sender->IsValid() || server.AcceptConnection(accepted, 2, 0) != 0 || !accepted) return;
        receiver = std::make_unique<ZNetObjectEthernetTCP>(std::move(accepted), options);
        ok = receiver->IsValid();
    }
};

std::unique_ptr<ZMessageNBytes> MakeBlock(int payload, bool filled)
{
    auto block = std::make_unique<ZMessageNBytes>(static_cast<uint16_t>(payload), 0);
    if (block->SetLength(static_cast<uint16_t>(payload)) != 0) return nullptr;
    for (int i = 0; filled && i < payload; ++i) block->SetByte(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7));
    return block;
}

// Receives one message into the slot's block (filled in place) within the
// deadline. A received frame never carries sequence number 0, so a slot still
// at 0 after a non-blocking Receive means that nothing has come yet.
int ReceiveBlock(ZNetObject& connection, std::unique_ptr<ZMessage>& slot)
{
    const auto end = std::chrono::steady_clock::now() + kTransferDeadline;
    slot->SetSequenceNumber(0);
    while (std::chrono::steady_clock::now() < end) {
        if (const int result = connection.Receive(slot); result != 0) return result;
        if (slot->GetSequenceNumber() != 0) return 0;
        connection.WaitReadable(100);
    }
    return -1;
}

void BM_FramedTcp_Ours(benchmark::State& state)
{
    const vornbench::PinnedToProcessor placed(kSenderProcessor);
    const int payload = static_cast<int>(state.range(0));
    FramedTcpPair pair;
    if (!pair.ok) return state.SkipWithError("no loopback connection");
    const std::unique_ptr<ZMessageNBytes> outgoing = MakeBlock(payload, true);
    std::unique_ptr<ZMessage> slot = MakeBlock(payload, false);
    if (!outgoing || !slot) return state.SkipWithError("no message");

    // Check once that a message arrives whole before timing.
    if (pair.sender->Send(*outgoing) != 0 || ReceiveBlock(*pair.receiver, slot) != 0 ||
        std::memcmp(static_cast<ZMessageNBytes*>(slot.get())->GetBytes(), outgoing->GetBytes(),
                    static_cast<size_t>(payload)) != 0) {
        return state.SkipWithError("message did not arrive whole");
    }

    std::atomic<int64_t> received{0};
    std::atomic<bool> failed{false};
    std::thread reader([&] {
        const vornbench::PinnedToProcessor readerPlaced(kReaderProcessor);
        ZNetObjectEthernetTCP& receiver = *pair.receiver;
        for (;;) {
            slot->SetSequenceNumber(0);
            const int result = receiver.Receive(slot);
            if (result != 0) {
                if (result != ZNETOBJECTETHERNET_NOTHING_RECEIVED) failed = true;
                return;
            }
            if (slot->GetSequenceNumber() == 0) {
                // Nothing complete yet: sleep on the socket, as a service loop does.
                receiver.WaitReadable(100);
                continue;
            }
            received.fetch_add(1, std::memory_order_release);
        }
    });
    const int batch = MessagesPerBatch(payload);
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            if (pair.sender->Send(*outgoing) != 0) failed = true;
        }
        sent += batch;
        if (!WaitFor(received, sent, failed)) failed = true;
        if (failed) break;
    }
    pair.sender->Close();
    reader.join();
    if (failed) return state.SkipWithError("transfer failed");
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * payload);
}

void BM_FramedTcp_Anchor(benchmark::State& state)
{
    const vornbench::PinnedToProcessor placed(kSenderProcessor);
    const int payload = static_cast<int>(state.range(0));
    const size_t frame = static_cast<size_t>(payload) + 8;
    LoopbackPair pair;
    if (!pair.ok) return state.SkipWithError("no loopback connection");
    const int senderHandle = pair.sender->GetHandle();
    const int receiverHandle = pair.receiver->GetHandle();
    const std::vector<char> outgoing(frame, 'r');

    std::atomic<int64_t> receivedBytes{0};
    std::atomic<bool> failed{false};
    std::thread reader([&] {
        const vornbench::PinnedToProcessor readerPlaced(kReaderProcessor);
        std::vector<char> buffer(kMaximumMessageSize);
        for (;;) {
            const ssize_t n = ::recv(receiverHandle, buffer.data(), buffer.size(), 0);
            if (n <= 0) return;
            receivedBytes.fetch_add(n, std::memory_order_release);
        }
    });
    const int batch = MessagesPerBatch(payload);
    int64_t sentBytes = 0;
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
        if (failed || !WaitFor(receivedBytes, sentBytes, failed)) {
            failed = true;
            break;
        }
    }
    ::shutdown(senderHandle, SHUT_WR);
    reader.join();
    if (failed) return state.SkipWithError("transfer failed");
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * payload);
}

// Datagrams through the real UDP connections: each frame one datagram, sent
// in windows that the receiver's buffer holds whole.
void BM_FramedUdp_Ours(benchmark::State& state)
{
    const vornbench::PinnedToProcessor placed(kSenderProcessor);
    const int payload = static_cast<int>(state.range(0));
    const UdpConnectionOptions options{.sendBufferSize = 2048, .maximumMessageSize = 2048, .localAddress = "127.0.0.1"};
    ZNetObjectEthernetUDP receiver(nullptr, 0, options);
    if (!receiver.IsValid()) return state.SkipWithError("no receiver");
    ZNetObjectEthernetUDP sender("127.0.0.1", receiver.GetLocalPort(), options);
    if (!sender.IsValid()) return state.SkipWithError("no sender");
    const std::unique_ptr<ZMessageNBytes> outgoing = MakeBlock(payload, true);
    std::unique_ptr<ZMessage> slot = MakeBlock(payload, false);
    if (!outgoing || !slot) return state.SkipWithError("no message");

    std::atomic<int64_t> received{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const vornbench::PinnedToProcessor readerPlaced(kReaderProcessor);
        while (!done) {
            slot->SetSequenceNumber(0);
            if (receiver.Receive(slot) != 0) {
                failed = true;
                return;
            }
            if (slot->GetSequenceNumber() == 0) {
                receiver.WaitReadable(20);
                continue;
            }
            received.fetch_add(1, std::memory_order_release);
        }
    });
    if (sender.Send(*outgoing) != 0 || !WaitFor(received, 1, failed) ||
        std::memcmp(static_cast<ZMessageNBytes*>(slot.get())->GetBytes(), outgoing->GetBytes(),
                    static_cast<size_t>(payload)) != 0) {
        failed = true;
    }
    int64_t sent = 1;
    for (auto _ : state) {
        if (failed) break;
        for (int i = 0; i < kDatagramWindow; ++i) {
            if (sender.Send(*outgoing) != 0) failed = true;
        }
        sent += kDatagramWindow;
        if (!WaitFor(received, sent, failed)) failed = true;
    }
    done = true;
    reader.join();
    if (failed) return state.SkipWithError("transfer failed");
    state.SetItemsProcessed(state.iterations() * kDatagramWindow);
    state.SetBytesProcessed(state.iterations() * kDatagramWindow * payload);
}

void BM_FramedUdp_Anchor(benchmark::State& state)
{
    const vornbench::PinnedToProcessor placed(kSenderProcessor);
    const int payload = static_cast<int>(state.range(0));
    const size_t frame = static_cast<size_t>(payload) + 8;
    const UniqueFd receiver(loopback::BindLoopback(SOCK_DGRAM, 0));
    const UniqueFd sender(loopback::BindLoopback(SOCK_DGRAM, 0));
    if (!receiver || !sender) return state.SkipWithError("no sockets");
    const sockaddr_in destination = loopback::LoopbackAddress(loopback::BoundPort(receiver.Get()));
    const std::vector<char> outgoing(frame, 'r');

    std::atomic<int64_t> received{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const vornbench::PinnedToProcessor readerPlaced(kReaderProcessor);
        std::vector<char> buffer(2048);
        while (!done) {
            pollfd p{receiver.Get(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if (::recv(receiver.Get(), buffer.data(), buffer.size(), 0) > 0) {
                received.fetch_add(1, std::memory_order_release);
            }
        }
    });
    int64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kDatagramWindow; ++i) {
            if (::sendto(sender.Get(), outgoing.data(), frame, MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != static_cast<ssize_t>(frame)) {
                failed = true;
            }
        }
        sent += kDatagramWindow;
        if (failed || !WaitFor(received, sent, failed)) {
            failed = true;
            break;
        }
    }
    done = true;
    reader.join();
    if (failed) return state.SkipWithError("transfer failed");
    state.SetItemsProcessed(state.iterations() * kDatagramWindow);
    state.SetBytesProcessed(state.iterations() * kDatagramWindow * payload);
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
        static_cast<void>(codec.Encode(output, document));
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
        static_cast<void>(codec.Decode(output, packed));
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
VORN_RATIO_TARGET(FramedUdp, ">=", 0.5);
VORN_RATIO_TARGET_WALL(CodecEncode, "<=", 1.05);
VORN_RATIO_TARGET_WALL(CodecDecode, "<=", 1.05);

BENCHMARK(BM_FramedTcp_Anchor)->Arg(16)->Arg(1024)->Arg(kLargestPayload)->UseRealTime()->MinTime(kTransferSeconds);
BENCHMARK(BM_FramedTcp_Ours)->Arg(16)->Arg(1024)->Arg(kLargestPayload)->UseRealTime()->MinTime(kTransferSeconds);
BENCHMARK(BM_FramedUdp_Anchor)->Arg(16)->Arg(1024)->UseRealTime()->MinTime(kTransferSeconds);
BENCHMARK(BM_FramedUdp_Ours)->Arg(16)->Arg(1024)->UseRealTime()->MinTime(kTransferSeconds);
BENCHMARK(BM_CodecEncode_Anchor);
BENCHMARK(BM_CodecEncode_Ours);
BENCHMARK(BM_CodecDecode_Anchor);
BENCHMARK(BM_CodecDecode_Ours);
