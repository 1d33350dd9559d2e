// How many cycles a second the simulated controller service sends to one
// subscribed client, with 1, 10 and 100 3D values a cycle, beside a plain TCP
// sender that writes the very same frame bytes back to back (the limit of the
// loopback connection). The service must never be what holds an end-to-end
// measurement back: the target is at most twice the time per cycle.
//
// Both readers are the same: raw reads of the data connection, counting frames
// by their length, so that only the sending side differs. The raw sender's
// socket has the data connection's options (no delay) and sends as the service
// does when it runs back to back: 64 cycles a batch, one write per cycle, the
// batch corked so that it leaves in full segments. Both thus put the same
// segments on the wire.
//
// Placement: the sending thread of either side (the service's loop, the raw
// sender) is started while its maker runs on the second processor, and so
// runs there; the reader runs on the first. Both sides thus hand their bytes
// between the same two processors.

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "link/LinkRegistration.h"
#include "link/ZMessagePyloClient2PyloServer.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "net/ZDoubleConnectionMessages.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/testsupport/LoopbackSocket.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceSetup.h"
#include "sim/DoubleConnectionConnector.h"

namespace {

const bool kRegistered = (RegisterLinkLibrary(), true);
// The cycles the service sends in one corked batch when it runs back to back.
constexpr int kCyclesPerBatch = 64;
// The client's ends of the connections: as the link's, connected within a second.
const TcpConnectionOptions kClientOptions{.minimumLatency = true, .connectSeconds = 1, .connectMicroseconds = 0,
                                          .receiveTimeoutMs = 1000};

// Reads whole frames from a stream socket; the frame length is the first u16.
class FrameReader {
public:
    explicit FrameReader(int fd) : m_fd(fd), m_buffer(1 << 16) {}
    ~FrameReader()
    {
        if (m_fd >= 0) close(m_fd);
    }

    // The bytes of the next frame; empty when the connection ends.
    bool Next(std::string* copy = nullptr)
    {
        for (;;) {
            if (m_end - m_begin >= 2) {
                size_t length = 0;
                std::memcpy(&length, m_buffer.data() + m_begin, 2);
                if (length < 8) return false;
                if (m_end - m_begin >= length) {
                    if (copy) copy->assign(m_buffer.data() + m_begin, length);
                    m_begin += length;
                    return true;
                }
            }
            if (m_begin > 0) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
                m_end -= m_begin;
                m_begin = 0;
            }
            const ssize_t got = recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, 0);
            if (got <= 0) return false;
            m_end += static_cast<size_t>(got);
        }
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The service, measuring back to back, with one client subscribed to the group.
class ServiceSource {
public:
    explicit ServiceSource(int points)
    {
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        if (!vornsim::ControllerServiceScenario::Parse("cycle-period-us 0\npose circle 0 0 1500 radius 100 cycles 360\n",
                                                       scenario, error)) {
            return;
        }
        vornsim::ControllerServiceSettings settings;
        settings.commandPort = 0;
        settings.dataPort = 0;
        settings.discovery = false;
        settings.sendTimeout = std::chrono::seconds(10);
        m_service = std::make_unique<vornsim::ControllerService>(scenario, settings);
        if (!m_service->Start(error)) return;

        m_command = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", m_service->GetCommandPort(), kClientOptions);
        ZMessageConnector2Acceptor_manifest manifest(2, 2, "3.1", "");
        if (!m_command->IsValid() || m_command->Send(manifest) != 0) return;
        auto accept = NextCommand<ZMessageAcceptor2Connector_accept>();
        if (!accept) return;
        const int data = loopback::ConnectLoopback(m_service->GetDataPort());
        m_reader = std::make_unique<FrameReader>(data);
        const std::string token = vornsim::DoubleConnectionConnector::TokenFrame(accept->GetToken(), 1);
        if (data < 0 || send(data, token.data(), token.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(token.size())) {
            return;
        }
        ZMessagePyloClient2PyloServer_queueGlobalActionInitialise initialise(1, vornsim::SetupWithPoints(points));
        if (m_command->Send(initialise) != 0) return;
        auto grant = NextCommand<ZMessagePyloServer2PyloClient_grantMeasurementHandle>();
        if (!grant) return;
        const uint16_t handle = grant->GetMeasurementHandle();
        ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup subscribe(handle, 0, 1);
        ZMessagePyloClient2PyloServer_queueInputActionArm arm(handle, 2);
        ZMessagePyloClient2PyloServer_queueInputActionStart start(handle, 3);
        if (m_command->Send(subscribe) != 0 || m_command->Send(arm) != 0 || m_command->Send(start) != 0) return;
        m_ready = true;
    }

    bool Ready() const { return m_ready; }
    FrameReader& Reader() { return *m_reader; }

private:
    template <class Message>
    std::unique_ptr<Message> NextCommand()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::unique_ptr<ZMessage> message;
            if (m_command->Receive(message) != 0) return nullptr;
            if (auto* wanted = dynamic_cast<Message*>(message.get())) {
                message.release();
                return std::unique_ptr<Message>(wanted);
            }
            if (!message) m_command->WaitReadable(100);
        }
        return nullptr;
    }

    std::unique_ptr<vornsim::ControllerService> m_service;
    std::unique_ptr<ZNetObjectEthernetTCP> m_command;
    std::unique_ptr<FrameReader> m_reader;
    bool m_ready = false;
};

// One cycle frame as the service sends it, for the anchor to repeat.
const std::string& CycleFrame(int points)
{
    static std::map<int, std::string> frames;
    std::string& frame = frames[points];
    if (frame.empty()) {
        ServiceSource source(points);
        if (source.Ready()) source.Reader().Next(&frame);
    }
    return frame;
}

// A thread that writes the same frame over and over into a loopback TCP connection.
class RawSource {
public:
    explicit RawSource(const std::string& frame) : m_frame(frame)
    {
        const int server = loopback::BindLoopback(SOCK_STREAM, 0);
        if (server < 0 || listen(server, 1) != 0) return;
        const int client = loopback::ConnectLoopback(loopback::BoundPort(server));
        m_sender = accept(server, nullptr, nullptr);
        close(server);
        if (client < 0 || m_sender < 0) return;
        // As the service's data connection: every frame goes out at once.
        const int one = 1;
        setsockopt(m_sender, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_reader = std::make_unique<FrameReader>(client);
        m_thread = std::thread([this] {
            const int on = 1;
            const int off = 0;
            bool sending = true;
            while (sending && !m_stop) {
                setsockopt(m_sender, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
                for (int i = 0; i < kCyclesPerBatch && sending; ++i) {
                    sending = send(m_sender, m_frame.data(), m_frame.size(), MSG_NOSIGNAL) > 0;
                }
                setsockopt(m_sender, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
            }
        });
    }
    ~RawSource()
    {
        m_stop = true;
        m_reader.reset();  // closing the reading end ends a blocked send
        if (m_thread.joinable()) m_thread.join();
        if (m_sender >= 0) close(m_sender);
    }

    bool Ready() const { return m_reader != nullptr; }
    FrameReader& Reader() { return *m_reader; }

private:
    std::string m_frame;
    int m_sender = -1;
    std::unique_ptr<FrameReader> m_reader;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

template <class Source>
void ReadCycles(benchmark::State& state, Source& source)
{
    std::string first;
    if (!source.Ready() || !source.Reader().Next(&first)) return state.SkipWithError("no cycles arrive");
    if (first.size() != CycleFrame(static_cast<int>(state.range(0))).size()) {
        return state.SkipWithError("the cycle frame is not the expected size");
    }
    for (auto _ : state) {
        if (!source.Reader().Next()) return state.SkipWithError("the cycles stopped");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(first.size()));
}

// Where the senders and the reader run (see the top).
constexpr int kSenderProcessor = 1;
constexpr int kReaderProcessor = 0;

// A source whose sending thread is started on the sender's processor.
template <class Source, class Argument>
std::unique_ptr<Source> StartOnSenderProcessor(const Argument& argument)
{
    const vornbench::PinnedToProcessor placed(kSenderProcessor);
    return std::make_unique<Source>(argument);
}

void BM_ControllerServiceCycles_Ours(benchmark::State& state)
{
    const std::unique_ptr<ServiceSource> source =
        StartOnSenderProcessor<ServiceSource>(static_cast<int>(state.range(0)));
    const vornbench::PinnedToProcessor placed(kReaderProcessor);
    ReadCycles(state, *source);
}

void BM_ControllerServiceCycles_Anchor(benchmark::State& state)
{
    const std::string& frame = CycleFrame(static_cast<int>(state.range(0)));
    if (frame.empty()) return state.SkipWithError("the service sent no cycle to copy");
    const std::unique_ptr<RawSource> source = StartOnSenderProcessor<RawSource>(frame);
    const vornbench::PinnedToProcessor placed(kReaderProcessor);
    ReadCycles(state, *source);
}

}  // namespace

BENCHMARK(BM_ControllerServiceCycles_Anchor)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
BENCHMARK(BM_ControllerServiceCycles_Ours)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
VORN_RATIO_TARGET(ControllerServiceCycles, "<=", 2.0);
