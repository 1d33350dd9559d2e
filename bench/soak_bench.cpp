// The program's memory over a long measurement: the simulated controller at
// 1000 cycles a second, the worker and the command side with the
// remote-control server on threads of their own, and four clients of the
// server: one admitted, subscribed to the probe's frames and reading every
// cycle; one that connects anew every three seconds (and is refused while the
// first one holds the server) and goes again; two that connect once and
// stay. Resident memory is sampled every second; after the first minute
// (the first half, in a run shorter than two minutes) it must stay within
// 1 MB of what it was then.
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
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "bench/BenchRemote.h"
#include "core/DebugOutput.h"
#include "sim/RemoteControlClient.h"

namespace {

using vornbench::MeasurementEndToEnd;
using vornsim::RemoteControlClient;

constexpr long kDefaultSoakSeconds = 600;
constexpr long kSettledSeconds = 60;
constexpr auto kReconnectPeriod = std::chrono::seconds(3);
constexpr double kAllowedGrowthMb = 1.0;

void QuietSoakLine(const std::string&) {}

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

// The resident set of this process in MB, from /proc/self/statm; 0 when unread.
double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void SoakPause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A client that tries to get in: whatever the answer, it got one (or the
// attempt ended at its deadline).
std::unique_ptr<RemoteControlClient> SoakKnock(MeasurementEndToEnd& measurement, int instance)
{
    auto client = std::make_unique<RemoteControlClient>(measurement.CommandSide().CommandPort(),
                                                        measurement.CommandSide().DataPort());
    static_cast<void>(client->Connect(RemoteControlClient::Identity(instance, 12, "Soak"), "2.0", &SoakPause,
                                      std::chrono::seconds(2)));
    return client;
}

void BM_SoakResidentMemory(benchmark::State& state)
{
    const long seconds = SoakSeconds();
    // At least the first second: a run of one second settles at once.
    const long settledAt = std::max(1L, std::min(kSettledSeconds, seconds / 2));
    const DebugOutputFunction previous = SetDebugOutput(&QuietSoakLine);
    std::optional<MeasurementEndToEnd> measurement;
    measurement.emplace(1000);
    if (!measurement->IsReady()) {
        measurement.reset();
        SetDebugOutput(previous);
        return state.SkipWithError("the measurement did not start");
    }
    std::atomic<bool> running{true};
    std::atomic<long> frames{0};
    std::atomic<bool> readerFailed{false};
    std::atomic<long> knocks{0};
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
    std::vector<double> residentMb;
    for (auto _ : state) {
        std::vector<std::unique_ptr<RemoteControlClient>> stayers;
        stayers.push_back(SoakKnock(*measurement, 21));
        stayers.push_back(SoakKnock(*measurement, 22));
        std::thread reconnecting([&] {
            while (running) {
                const auto until = std::chrono::steady_clock::now() + kReconnectPeriod;
                SoakKnock(*measurement, 23).reset();
                ++knocks;
                while (running && std::chrono::steady_clock::now() < until) SoakPause();
            }
        });
        const auto start = std::chrono::steady_clock::now();
        for (long second = 1; second <= seconds && !readerFailed; ++second) {
            std::this_thread::sleep_until(start + std::chrono::seconds(second));
            residentMb.push_back(ResidentMb());
        }
        running = false;
        reconnecting.join();
    }
    running = false;
    reader.join();
    const long read = frames.load();
    measurement.reset();
    SetDebugOutput(previous);
    if (readerFailed || residentMb.size() < static_cast<size_t>(seconds)) {
        return state.SkipWithError("the reader stopped getting frames");
    }
    const double settled = residentMb[static_cast<size_t>(settledAt) - 1];
    const double highest = *std::max_element(residentMb.begin() + settledAt - 1, residentMb.end());
    state.counters["frames"] = static_cast<double>(read);
    state.counters["reconnections"] = static_cast<double>(knocks.load());
    vornbench::ReportFigure("Soak/seconds", static_cast<double>(seconds), ">=", static_cast<double>(seconds));
    vornbench::ReportFigure("Soak/frames_per_second", static_cast<double>(read) / static_cast<double>(seconds), ">=",
                            990);
    vornbench::ReportFigure("Soak/resident_mb_settled", settled, "<=", settled + kAllowedGrowthMb);
    vornbench::ReportFigure("Soak/resident_mb_highest_after", highest, "<=", settled + kAllowedGrowthMb);
    vornbench::AddWorstRatio("Soak/resident_growth_mb", highest - settled, kAllowedGrowthMb);
}

}  // namespace

// One run however many repetitions the command line asks of the others.
BENCHMARK(BM_SoakResidentMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
