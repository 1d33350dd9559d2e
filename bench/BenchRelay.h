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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/BenchRatio.h"
#include "core/UniqueFd.h"
#include "net/testsupport/LoopbackSocket.h"

namespace vornbench {

using SteadyTime = std::chrono::steady_clock;

inline double Microseconds(SteadyTime::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

class LoopbackRelay {
public:
    // hopProcessor: the processor each hop's thread runs on (as
    // PinnedToProcessor counts them); negative: wherever the system puts it.
    explicit LoopbackRelay(int hops = 1, int hopProcessor = -1)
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
        }
        // The writer writes connection 0 at its connecting end; hop h reads
        // connection h at its accepted end and writes connection h + 1 at its
        // connecting end; the reader reads the accepted end of the last one.
        for (size_t hop = 0; hop + 1 < m_outer.size(); ++hop) {
            const int from = m_inner[hop].Get();
            const int to = m_outer[hop + 1].Get();
            m_threads.emplace_back([from, to, hopProcessor] {
                const PinnedToProcessor placed(hopProcessor);
                Copy(from, to);
            });
        }
        m_ready = true;
    }
    ~LoopbackRelay()
    {
        // Every connection shut, so that each hop's read returns.
        for (UniqueFd& fd : m_outer) {
            if (fd) ::shutdown(fd.Get(), SHUT_RDWR);
        }
        for (UniqueFd& fd : m_inner) {
            if (fd) ::shutdown(fd.Get(), SHUT_RDWR);
        }
        for (std::thread& thread : m_threads) thread.join();
    }
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    bool IsReady() const { return m_ready; }

    // The time from the first byte written to the last byte read.
    std::optional<SteadyTime::duration> Forward(const std::string& bytes)
    {
        m_pending += bytes.size();
        const SteadyTime::time_point start = SteadyTime::now();
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t now = ::write(m_outer.front().Get(), bytes.data() + sent, bytes.size() - sent);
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

private:
    static void Copy(int from, int to)
    {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::read(from, buffer.data(), buffer.size());
            if (got <= 0) return;
            ssize_t sent = 0;
            while (sent < got) {
                const ssize_t now = ::write(to, buffer.data() + sent, static_cast<size_t>(got - sent));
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
    // The forwarding thread runs where its maker runs; the hops as LoopbackRelay's.
    PacedRelay(int hops, std::string bytes, SteadyTime::duration period, int hopProcessor = -1)
        : m_relay(hops, hopProcessor), m_bytes(std::move(bytes)), m_period(period)
    {
        if (!m_relay.IsReady()) return;
        m_thread = std::thread([this] { Run(); });
    }
    ~PacedRelay() { Stop(); }
    PacedRelay(const PacedRelay&) = delete;
    PacedRelay& operator=(const PacedRelay&) = delete;

    bool IsReady() const { return m_relay.IsReady(); }

    // Ends the forwards; their times in µs, none when one failed.
    std::vector<double> Stop()
    {
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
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
            next += m_period;
            std::this_thread::sleep_until(next);
        }
    }

    LoopbackRelay m_relay;
    const std::string m_bytes;
    const SteadyTime::duration m_period;
    std::atomic<bool> m_running{true};
    std::vector<double> m_samples;   // the thread's until it is joined
    bool m_failed = false;
    std::thread m_thread;
};

}  // namespace vornbench
