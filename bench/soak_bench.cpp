// The program's memory over a long measurement and over client sessions
// that come and go. Two programs in this one process, each the simulated
// controller at 1000 cycles a second, the worker and the command side with
// the remote-control server on threads of their own: the first with its
// measuring client, admitted, subscribed to the probe's frames and reading
// every cycle for the whole run; the second with a client session after a
// session (admitted, settings, START, some frames, STOP, disconnect, the
// server's close awaited), one a second. The server serves one client at a
// time, so the sessions have a program of their own; its data list, worker
// and server set up and tear down each measurement. Every session must be
// served. Resident memory is sampled every second; after the first minute
// (the first half, in a run shorter than two minutes) it must stay within
// 1 MB of what it was then. And the heap in use (what the allocator has
// handed out and not had back), taken as each session has ended, when no
// session's connections or measurement are alive: what it gained from the
// first session to end after that minute to the last, divided by the
// sessions between them, within 0.25 KB a session. A session that leaves a
// kilobyte behind passes the first bound for hours; resident memory alone
// cannot hold the second, as it moves by whole pages wherever the allocator
// first touches one (a few pages in a run, when the heap is level): its
// growth per session is printed beside.
//
// The course of resident memory is printed a line a minute, with the heap in
// use then (sessions under way among it), the sessions served so far and the
// frames waiting in the protocol thread's frame buffer (nobody takes them
// here; the buffer keeps the newest 100,000).
//
//   soak_bench [--duration=SECONDS]        (600 unless given)
//
// Everything runs in this one process, the controller and the clients too:
// they count against the figure as well, so that a leak anywhere shows.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "app_data/VornThreadInterface.h"
#include "bench/BenchRemote.h"
#include "core/DebugOutput.h"
#include "sim/RemoteControlClient.h"

namespace {

using vornbench::MeasurementEndToEnd;
using vornbench::ServedCommandSide;
using vornsim::RemoteControlClient;

constexpr long kDefaultSoakSeconds = 600;
constexpr long kSettledSeconds = 60;
constexpr auto kSessionPause = std::chrono::seconds(1);
// The probe frames a session reads between its START and its STOP.
constexpr int kSessionFrames = 200;
constexpr double kAllowedGrowthMb = 1.0;
constexpr double kAllowedGrowthKbPerSession = 0.25;

void QuietSoakLine(const std::string&) {}

// The bytes the allocator has handed out and not had back, in all its arenas, in KB.
double HeapInUseKb()
{
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / 1024.0;
}

// The heap in use as a session has ended, and when.
struct SessionEnd {
    double second = 0;   // since the start
    double heapKb = 0;
};

// What is sampled every second.
struct SoakSample {
    double residentMb = 0;
    double heapKb = 0;   // the bytes the allocator has handed out and not had back
    long served = 0;   // the sessions served by then
    double bufferedFrames = 0;   // in the protocol thread's frame buffer, which nobody empties here
};

// --duration=SECONDS (or --duration SECONDS) from the command line; the
// benchmark library leaves arguments it does not know alone.
long SoakSeconds()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0')) arguments.push_back(argument);
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].rfind("--duration=", 0) == 0) text = arguments[i].substr(11);
        if (arguments[i] == "--duration" && i + 1 < arguments.size()) text = arguments[i + 1];
    }
    if (text.empty()) return kDefaultSoakSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && seconds > 0 ? seconds : kDefaultSoakSeconds;
}

void SoakPause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

constexpr const char* kNoAnswer = "no answer to the handshake";

// One whole client session on the program's server: admitted, the settings,
// START, frames of the probe, STOP, disconnect and the server's close. The
// step it failed at, or nullptr when it was served.
const char* SoakSession(MeasurementEndToEnd& program)
{
    ServedCommandSide& side = program.CommandSide();
    RemoteControlClient client(side.CommandPort(), side.DataPort());
    const auto admission = client.Connect(RemoteControlClient::Identity(31, 12, "Session"), "2.0", &SoakPause,
                                          ServedCommandSide::DeadlineMs());
    if (!admission) return kNoAnswer;
    if (admission->status != 0 || !admission->errorText.empty()) return "refused";
    const std::string probeFolder = program.appSettings.GetFileLocations().GetOstrelSearchPath();
    if (!vornbench::StartMeasurementAs(client, 7, probeFolder)) return "START";
    for (int read = 0; read < kSessionFrames;) {
        const auto frame = client.ReadData([] {}, ServedCommandSide::DeadlineMs());
        if (!frame) return "frames";
        if (frame->classId == RemoteControlClient::kCycle) ++read;
    }
    if (!vornbench::RunCommandAs(client, 8, &RemoteControlClient::SendQueueStop)) return "STOP";
    if (client.SendDisconnect() == 0) return "disconnect";
    if (!client.WaitCommandClosed(&SoakPause, ServedCommandSide::DeadlineMs())) return "close";
    return nullptr;
}

void BM_SoakResidentMemory(benchmark::State& state)
{
    const long seconds = SoakSeconds();
    // At least the first second: a run of one second settles at once.
    const long settledAt = std::max(1L, std::min(kSettledSeconds, seconds / 2));
    const DebugOutputFunction previous = SetDebugOutput(&QuietSoakLine);
    std::optional<MeasurementEndToEnd> measurement;
    std::optional<MeasurementEndToEnd> sessions;
    measurement.emplace(1000);
    sessions.emplace(1000, MeasurementEndToEnd::Client::kNone);
    if (!measurement->IsReady() || !sessions->IsReady()) {
        measurement.reset();
        sessions.reset();
        SetDebugOutput(previous);
        return state.SkipWithError("the measurement did not start");
    }
    std::atomic<bool> running{true};
    std::atomic<long> frames{0};
    std::atomic<bool> readerFailed{false};
    std::atomic<long> served{0};
    std::atomic<long> unserved{0};
    std::string firstFailure;   // the session thread's until it is joined
    // The reader: every frame of the admitted client, as it comes.
    std::thread reader([&] {
        RemoteControlClient& client = measurement->CommandSide().Client();
        while (running) {
            const auto frame = client.ReadData([] {}, std::chrono::seconds(5));
            if (!frame) {
                readerFailed = true;
                return;
            }
            if (frame->classId == RemoteControlClient::kCycle) ++frames;
        }
    });
    // Every second's sample has its place, written once before the start:
    // the samples' own growth would count as the program's.
    std::vector<SoakSample> samples(static_cast<size_t>(seconds));
    size_t taken = 0;
    // At most a session a second.
    std::vector<SessionEnd> sessionEnds(static_cast<size_t>(seconds) + 1);
    size_t ended = 0;   // the session thread's until it is joined
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::thread sessionThread([&] {
            // The server opens its ports a moment after its start: until then
            // a handshake finds nobody (as the measuring client's admission
            // does, the first session tries again), and that is no session.
            const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            const char* failure = SoakSession(*sessions);
            while (running && failure == kNoAnswer && std::chrono::steady_clock::now() < opened) {
                SoakPause();
                failure = SoakSession(*sessions);
            }
            for (bool first = true; running; first = false) {
                if (!first) failure = SoakSession(*sessions);
                if (failure != nullptr) {
                    if (firstFailure.empty()) firstFailure = failure;
                    ++unserved;
                } else {
                    ++served;
                }
                const auto until = std::chrono::steady_clock::now() + kSessionPause;
                while (running && std::chrono::steady_clock::now() < until) SoakPause();
                // After the pause the server has let the session go whole.
                if (failure == nullptr && running && ended < sessionEnds.size()) {
                    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
                    sessionEnds[ended++] = {since.count(), HeapInUseKb()};
                }
            }
        });
        for (long second = 1; second <= seconds && !readerFailed; ++second) {
            std::this_thread::sleep_until(start + std::chrono::seconds(second));
            samples[taken++] = {vornbench::ResidentMb(), HeapInUseKb(), served.load(),
                                VornThreadInterface::GetBufferSize()};
        }
        running = false;
        sessionThread.join();
    }
    running = false;
    reader.join();
    const long read = frames.load();
    measurement.reset();
    sessions.reset();
    SetDebugOutput(previous);
    if (readerFailed || taken < samples.size()) {
        return state.SkipWithError("the reader stopped getting frames");
    }
    // The course of resident memory, a line a minute (every tenth of a shorter run).
    const size_t step = std::max<size_t>(1, std::min<size_t>(60, samples.size() / 10));
    for (size_t at = step; at <= samples.size(); at += step) {
        const SoakSample& sample = samples[at - 1];
        std::printf("soak second %zu resident_mb %.3f heap_kb %.1f sessions %ld buffered_frames %.0f\n", at,
                    sample.residentMb, sample.heapKb, sample.served, sample.bufferedFrames);
    }
    const SoakSample& settledSample = samples[static_cast<size_t>(settledAt) - 1];
    const double settled = settledSample.residentMb;
    double highest = settled;
    for (size_t at = static_cast<size_t>(settledAt) - 1; at < samples.size(); ++at) {
        highest = std::max(highest, samples[at].residentMb);
    }
    state.counters["frames"] = static_cast<double>(read);
    state.counters["sessions"] = static_cast<double>(served.load() + unserved.load());
    vornbench::ReportFigure("Soak/seconds", static_cast<double>(seconds));
    vornbench::ReportFigure("Soak/frames_per_second", static_cast<double>(read) / static_cast<double>(seconds));
    vornbench::ReportFigure("Soak/resident_mb_settled", settled);
    vornbench::ReportFigure("Soak/resident_mb_highest_after", highest, "settled", settled);
    vornbench::AddWorstRatio("Soak/resident_growth_mb", highest - settled, kAllowedGrowthMb);
    // The heap's growth per session from the first session to end after the
    // settled sample to the last; resident memory's from that sample, beside.
    size_t first = 0;
    while (first < ended && sessionEnds[first].second < static_cast<double>(settledAt)) ++first;
    const long sessionsAfter = first < ended ? static_cast<long>(ended - 1 - first) : 0;
    const double heapGrowthKb = sessionsAfter > 0 ? sessionEnds[ended - 1].heapKb - sessionEnds[first].heapKb : 0;
    const long residentSessions = std::max(1L, samples.back().served - settledSample.served);
    std::printf("soak resident_growth_kb_per_session %.3f (not held: resident memory moves by whole pages)\n",
                (samples.back().residentMb - settled) * 1024.0 / static_cast<double>(residentSessions));
    vornbench::ReportFigure("Soak/sessions_after_settled", static_cast<double>(sessionsAfter));
    vornbench::AddWorstRatio("Soak/heap_growth_kb_per_session",
                             heapGrowthKb / static_cast<double>(std::max(1L, sessionsAfter)), kAllowedGrowthKbPerSession);
    vornbench::ReportFigure("Soak/sessions_served", static_cast<double>(served.load()));
    vornbench::AddWorstRatio("Soak/sessions_unserved", static_cast<double>(unserved.load()), 0);
    if (served.load() == 0 || unserved.load() != 0) {
        const std::string why = "a client session was not served (" + (firstFailure.empty() ? "none ran" : firstFailure) + ")";
        return state.SkipWithError(why.c_str());
    }
}

}  // namespace

// One run however many repetitions the command line asks of the others.
BENCHMARK(BM_SoakResidentMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
