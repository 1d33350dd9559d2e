#pragma once
// The anchor of the latency benchmarks: a raw TCP relay on loopback, the least
// any forwarding of the same bytes can cost. A writer puts the bytes on the
// first connection; each hop is a thread that copies whatever arrives on one
// connection to the next; a reader takes them off the last one.
//
//   vornbench::LoopbackRelay relay(2);               // two hops, three connections
//   if (!relay.IsReady()) ...
//   const auto took = relay.Forward(bytes);          // nullopt: they did not come through
//
// A benchmark that places the threads of the path it compares (see
// PinnedToProcessor) places the hops' threads alike: LoopbackRelay(1, 1)
// runs its hop on the second processor of the benchmark's set, as the
// path's forwarding thread; the writer and reader run where their caller does.
//
// A path that runs at its own pace (a controller's cycles) has the relay beside
// it at the same pace, on a thread of its own, so that neither delays the other:
//
//   vornbench::PacedRelay paced(2, bytes, std::chrono::milliseconds(1));
//   ... the path runs ...
//   const std::vector<double> relayUs = paced.Stop();   // empty: a forward failed
//
// Both sides stamp at the same points: the first byte's write (before it) and
// the last byte's read (after it). And the percentiles the latency benchmarks
// report, over every repetition, with their figures and ratio line.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "bench/BenchRatio.h"
#include "core/UniqueFd.h"
#include "net/testsupport/LoopbackSocket.h"
#include "platform/ThreadTimeSlice.h"

namespace vornbench {

using SteadyTime = std::chrono::steady_clock;

inline double Microseconds(SteadyTime::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// The processor time a running thread has used so far (its own clock, which
// counts none of its waits), in µs; -1 when it cannot be read.
inline double ThreadProcessorUs(std::thread& thread)
{
    clockid_t clock{};
    timespec used{};
    if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &used) != 0) return -1;
    return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

class LoopbackRelay {
public:
    // hopProcessor: the processor each hop's thread runs on (as
    // PinnedToProcessor counts them); negative: wherever the system puts it.
    // noSendDelay: every connection sends without delay (TCP_NODELAY), as a
    // path that asks for it does; a small write is then never held back
    // until the peer acknowledges the last one.
    // hopSlice: the time slice each hop's thread asks for (RequestTimeSlice),
    // as the path's forwarding thread does; zero: the system's.
    explicit LoopbackRelay(int hops = 1, int hopProcessor = -1, bool noSendDelay = false,
                           std::chrono::microseconds hopSlice = std::chrono::microseconds(0))
    {
        // Connection i: m_outer[i] its connecting end, m_inner[i] its accepted end.
        const int connections = hops + 1;
        m_outer.resize(static_cast<size_t>(connections));
        m_inner.resize(static_cast<size_t>(connections));
        for (size_t i = 0; i < m_outer.size(); ++i) {
            uint16_t port = 0;
            UniqueFd listener(loopback::ReserveTcpPort(port));
            if (!listener || ::listen(listener.Get(), 1) != 0) return;
            m_outer[i] = UniqueFd(loopback::ConnectLoopback(port));
            m_inner[i] = UniqueFd(::accept(listener.Get(), nullptr, nullptr));
            if (!m_outer[i] || !m_inner[i]) return;
            const int on = 1;
            if (noSendDelay && (::setsockopt(m_outer[i].Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
                                ::setsockopt(m_inner[i].Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)) {
                return;
            }
        }
        // The writer writes connection 0 at its connecting end; hop h reads
        // connection h at its accepted end and writes connection h + 1 at its
        // connecting end; the reader reads the accepted end of the last one.
        for (size_t hop = 0; hop + 1 < m_outer.size(); ++hop) {
            const int from = m_inner[hop].Get();
            const int to = m_outer[hop + 1].Get();
            m_threads.emplace_back([from, to, hopProcessor, hopSlice] {
                const PinnedToProcessor placed(hopProcessor);
                if (hopSlice.count() > 0) static_cast<void>(RequestTimeSlice(hopSlice));
                Copy(from, to);
            });
        }
        m_ready = true;
    }
    ~LoopbackRelay()
    {
        Shut();
        for (std::thread& thread : m_threads) thread.join();
    }
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    bool IsReady() const { return m_ready; }

    // The processor time the hops' threads have used so far, in µs; -1 when
    // it cannot be read.
    double HopsProcessorUs()
    {
        double used = 0;
        for (std::thread& thread : m_threads) {
            const double hop = ThreadProcessorUs(thread);
            if (hop < 0) return -1;
            used += hop;
        }
        return used;
    }

    // The time from the first byte written to the last byte read.
    std::optional<SteadyTime::duration> Forward(const std::string& bytes)
    {
        m_pending += bytes.size();
        const SteadyTime::time_point start = SteadyTime::now();
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t now = ::send(m_outer.front().Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (now <= 0) return std::nullopt;
            sent += static_cast<size_t>(now);
            // Read as it comes, as a client does, so that a frame larger than
            // the socket buffers does not stall the writer.
            if (!Drain(false)) return std::nullopt;
        }
        while (m_pending > 0) {
            if (!Drain(true)) return std::nullopt;
        }
        return SteadyTime::now() - start;
    }

    // For a writer and a reader on threads of their own (each alone at its
    // end): writes all the bytes on the first connection, waiting while the
    // connection is full; false when it failed.
    bool Write(const std::string& bytes) { return loopback::SendAll(m_outer.front().Get(), bytes); }
    // Reads what arrived on the last connection into the relay's buffer, at
    // most waitMs long: the byte count, 0 when none came, -1 when the
    // connection failed or closed.
    ssize_t Read(int waitMs)
    {
        pollfd p{ReaderFd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready <= 0) return ready;
        const ssize_t got = ::read(ReaderFd(), m_buffer.data(), m_buffer.size());
        return got > 0 ? got : -1;
    }
    // Shuts every connection, so that each hop's read and a waiting write
    // return. A write that meets a shut connection fails with EPIPE and ends
    // its hop or its writer: every write here sends without the signal
    // (MSG_NOSIGNAL), which would otherwise end the whole process.
    void Shut()
    {
        for (UniqueFd& fd : m_outer) {
            if (fd) ::shutdown(fd.Get(), SHUT_RDWR);
        }
        for (UniqueFd& fd : m_inner) {
            if (fd) ::shutdown(fd.Get(), SHUT_RDWR);
        }
    }

private:
    static void Copy(int from, int to)
    {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::read(from, buffer.data(), buffer.size());
            if (got <= 0) return;
            ssize_t sent = 0;
            while (sent < got) {
                const ssize_t now = ::send(to, buffer.data() + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
                if (now <= 0) return;
                sent += now;
            }
        }
    }

    int ReaderFd() const { return m_inner.back().Get(); }

    bool Drain(bool wait)
    {
        if (m_pending == 0 && !wait) return true;
        pollfd p{ReaderFd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, wait ? 5000 : 0);
        if (ready < 0) return false;
        if (ready == 0) return !wait;
        const ssize_t got = ::read(ReaderFd(), m_buffer.data(), m_buffer.size());
        if (got <= 0) return false;
        m_pending -= std::min(m_pending, static_cast<size_t>(got));
        return true;
    }

    std::vector<UniqueFd> m_outer;
    std::vector<UniqueFd> m_inner;
    std::vector<std::thread> m_threads;
    std::vector<char> m_buffer = std::vector<char>(1 << 16);
    size_t m_pending = 0;
    bool m_ready = false;
};

// A relay forwarding the bytes once a period from its own thread, from
// construction until Stop, keeping the time of every forward.
class PacedRelay {
public:
    enum class Sending {
        // Each forward waits for the last one's bytes to arrive.
        kAfterArrival,
        // A writer sends each frame at its time whether the last one arrived
        // or not, and a reader times each frame as its last byte comes, as a
        // controller sends its cycles and a client reads them: a stall on the
        // way delays every frame sent meanwhile, not only the one under way.
        // A writer more than 100 ms behind its times goes on from now, as the
        // simulated controller does.
        kOnTheClock,
    };

    // The forwarding threads (the writer and the reader) run where their
    // maker runs; the hops, noSendDelay and hopSlice as LoopbackRelay's.
    PacedRelay(int hops, std::string bytes, SteadyTime::duration period, int hopProcessor = -1,
               Sending sending = Sending::kAfterArrival, bool noSendDelay = false,
               std::chrono::microseconds hopSlice = std::chrono::microseconds(0))
        : m_relay(hops, hopProcessor, noSendDelay, hopSlice), m_bytes(std::move(bytes)), m_period(period)
    {
        if (!m_relay.IsReady() || m_bytes.empty()) return;
        if (sending == Sending::kAfterArrival) {
            m_thread = std::thread([this] { Run(); });
            return;
        }
        m_reader = std::thread([this] { ReadOnTheClock(); });
        m_thread = std::thread([this] { WriteOnTheClock(); });
    }
    ~PacedRelay() { Stop(); }
    PacedRelay(const PacedRelay&) = delete;
    PacedRelay& operator=(const PacedRelay&) = delete;

    bool IsReady() const { return m_relay.IsReady(); }

    // The frames forwarded so far.
    size_t Forwards() const { return m_forwards.load(); }
    // The processor time the forwarding (the hops' threads, which take each
    // frame off one connection and hand it to the next) has used so far, in
    // µs; -1 when it cannot be read. Read before Stop.
    double ForwardingProcessorUs() { return m_relay.HopsProcessorUs(); }
    // Sending on the clock: the forwarding's processor time per frame over
    // each kChunkFrames frames written, in µs, from the start; read after Stop.
    const std::vector<double>& ForwardingChunksUs() const { return m_chunksUs; }
    static constexpr size_t kChunkFrames = 100;

    // Waits until count forwards were made, at most until the deadline;
    // false when they were not (or one failed).
    bool WaitForForwards(size_t count, SteadyTime::duration deadline) const
    {
        const auto until = SteadyTime::now() + deadline;
        while (m_forwards.load() < count && !m_failed.load() && SteadyTime::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_forwards.load() >= count;
    }

    // Ends the forwards; their times in µs, none when one failed.
    std::vector<double> Stop()
    {
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
        m_written = true;   // the reader takes what is on the way and ends
        if (m_reader.joinable()) m_reader.join();
        return m_failed ? std::vector<double>{} : m_samples;
    }

private:
    void Run()
    {
        SteadyTime::time_point next = SteadyTime::now();
        while (m_running) {
            const auto took = m_relay.Forward(m_bytes);
            if (!took) {
                m_failed = true;
                return;
            }
            m_samples.push_back(Microseconds(*took));
            ++m_forwards;
            next += m_period;
            std::this_thread::sleep_until(next);
        }
    }

    void WriteOnTheClock()
    {
        SteadyTime::time_point next = SteadyTime::now();
        double chunkFromUs = m_relay.HopsProcessorUs();
        size_t written = 0;
        while (m_running && !m_failed) {
            if (written > 0 && written % kChunkFrames == 0) {
                const double processorUs = m_relay.HopsProcessorUs();
                if (chunkFromUs >= 0 && processorUs >= 0) {
                    m_chunksUs.push_back((processorUs - chunkFromUs) / static_cast<double>(kChunkFrames));
                }
                chunkFromUs = processorUs;
            }
            ++written;
            {
                const std::lock_guard<std::mutex> lock(m_stampsMutex);
                m_stamps.push_back(SteadyTime::now());
            }
            if (!m_relay.Write(m_bytes)) {
                m_failed = true;
                return;
            }
            next += m_period;
            if (next < SteadyTime::now() - std::chrono::milliseconds(100)) next = SteadyTime::now();
            std::this_thread::sleep_until(next);
        }
    }

    // Ends once every frame written arrived after the writer stopped, or no
    // byte came for five seconds (a failure).
    void ReadOnTheClock()
    {
        const size_t frameSize = m_bytes.size();
        size_t arrived = 0;   // bytes of the frame under way
        size_t timed = 0;     // frames arrived
        SteadyTime::time_point lastByte = SteadyTime::now();
        for (;;) {
            const ssize_t got = m_relay.Read(20);
            const SteadyTime::time_point now = SteadyTime::now();
            if (got < 0 || now - lastByte > kSampleWait) {
                m_failed = true;
                m_relay.Shut();   // a writer waiting for room gives up
                return;
            }
            if (got > 0) lastByte = now;
            arrived += static_cast<size_t>(got);
            const std::lock_guard<std::mutex> lock(m_stampsMutex);
            for (; arrived >= frameSize && timed < m_stamps.size(); ++timed) {
                arrived -= frameSize;
                m_samples.push_back(Microseconds(now - m_stamps[timed]));
                ++m_forwards;
            }
            if (m_written && timed == m_stamps.size()) return;
            if (got == 0 && timed == m_stamps.size()) lastByte = now;   // nothing on the way
        }
    }

    static constexpr auto kSampleWait = std::chrono::seconds(5);

    LoopbackRelay m_relay;
    const std::string m_bytes;
    const SteadyTime::duration m_period;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_written{false};   // kOnTheClock: the writer ended
    std::mutex m_stampsMutex;
    // kOnTheClock: when each frame's first byte was written, under m_stampsMutex.
    std::vector<SteadyTime::time_point> m_stamps;
    std::vector<double> m_samples;   // the timing thread's until it is joined
    std::vector<double> m_chunksUs;  // the writer's until it is joined
    std::atomic<size_t> m_forwards{0};   // m_samples's size, for other threads
    std::atomic<bool> m_failed{false};
    std::thread m_reader;
    std::thread m_thread;
};

}  // namespace vornbench
