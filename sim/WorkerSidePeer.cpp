/*
 * Turns command-line arguments into a list of steps and plays that list over the shared-memory
 * channel. Parsing hands two callbacks to WalkPeerArguments, one appending steps and one setting
 * options, and both write into the caller's options, which the run then only reads. The run opens
 * its log before the channel, and a single result value carries the first failure out of the step
 * loop.
 */
#include "sim/WorkerSidePeer.h"

#include <chrono>
#include <thread>

#include "math/VectorArray.h"
#include "reference/ZOstrelCommunication.h"
#include "sim/internal/PeerArguments.h"
#include "sim/internal/PeerLog.h"

namespace vornsim {

namespace {

using WorkerSideClock = std::chrono::steady_clock;

// "samples:N:FLAG", "code:C" or "wait:C".
bool ReadWorkerSideStep(const std::string& text, WorkerSideStep& step)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);
    if (kind == "samples") {
        const size_t second = rest.find(':');
        step.kind = WorkerSideStep::Kind::Samples;
        // For "samples:10:1" the rest is "10:1", giving count 10 and value 1; "samples:10" has no
        // second colon and is refused. A count of 0 passes: it sends no block but still sets the
        // group flag.
        return second != std::string::npos && ReadPeerNumber(rest.substr(0, second), step.count) &&
               step.count >= 0 && ReadPeerNumber(rest.substr(second + 1), step.value);
    }
    if (kind != "code" && kind != "wait") return false;
    step.kind = kind == "code" ? WorkerSideStep::Kind::Code : WorkerSideStep::Kind::Wait;
    return ReadPeerNumber(rest, step.value) && step.value >= 0;
}

// The k-th sample of the run: three markers, the second not seen.
VectorArray WorkerSideSample(int k)
{
    // The first index is the coordinate, the second the marker. Only the first marker's x depends
    // on k, so a reader can tell the blocks apart.
    VectorArray points(3, 1.0);
    points(0, 0) = k;
    points(1, 0) = 2.0;
    points(2, 0) = 3000.0;
    points(0, 1) = 0.0;
    points(2, 1) = 0.0;
    points(0, 2) = -40.0;
    points(2, 2) = 2990.0;
    return points;
}

}  // namespace

bool ParseWorkerSidePeerOptions(const std::vector<std::string>& arguments, WorkerSidePeerOptions& options,
                                std::string& why)
{
    // Set before the walk so that --channel can replace it. Steps are appended without clearing
    // the list, so the caller should pass fresh options.
    options.channel = ZSharedMemoryCommunication::kDefaultBaseName;
    const auto step = [&options](const std::string& argument, std::string& refusal) {
        WorkerSideStep read;
        if (!ReadWorkerSideStep(argument, read)) {
            refusal = "step \"" + argument + "\" is unknown";
            return false;
        }
        options.steps.push_back(read);
        return true;
    };
    const auto option = [&options](const std::string& name, const std::string& value) {
        bool good = true;
        if (name == "--channel") {
            options.channel = value;
            // The value is already stored when it is refused, so the options are not to be used
            // after a false return.
            good = !value.empty();
        } else if (name == "--log") {
            options.logFile = value;
        } else if (name == "--open-within-ms") {
            good = ReadPeerNumber(value, options.openWithinMs) && options.openWithinMs > 0;
        } else if (name == "--wait-within-ms") {
            good = ReadPeerNumber(value, options.waitWithinMs) && options.waitWithinMs > 0;
        } else {
            return PeerOption::Unknown;
        }
        return good ? PeerOption::Taken : PeerOption::BadValue;
    };
    return WalkPeerArguments(arguments, step, option, why);
}

std::string WorkerSidePeerUsage()
{
    return "usage: vorn_worker_peer [--channel NAME] [--log PATH] [--open-within-ms N] [--wait-within-ms N]\n"
           "                        STEP...\n"
           "Plays the measurement worker against Ostrel on the shared-memory channel NAME, which\n"
           "Ostrel created: opens it, then plays the steps in order and leaves.\n"
           "  samples:N:FLAG  N blocks of new data with group flag FLAG (1 a point's, 0 a live one)\n"
           "  code:C          the code C (1 delete, 2 confirm, 5 abort, 6 life tick)\n"
           "  wait:C          receives until Ostrel says C (3 complete)\n";
}

int RunWorkerSidePeer(const WorkerSidePeerOptions& options)
{
    PeerLog log;
    if (!log.Open(options.logFile)) return 1;

    ZOstrelCommunication link(options.channel);
    const auto openUntil = WorkerSideClock::now() + std::chrono::milliseconds(options.openWithinMs);
    // Ostrel creates the channel as it starts: until then, try again.
    while (!link.Open(false, false)) {
        // Looked at only after a failed attempt, so the channel is tried at least once; with the
        // default 20000 ms and 5 ms pauses that is at most about 4000 tries.
        if (WorkerSideClock::now() > openUntil) {
            log.Line("failed to open the channel");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    log.Line("open");

    int result = 0;
    // Counts across steps: samples:10:1 followed by samples:5:0 sends x = 1 to 10, then 11 to 15.
    int sample = 0;
    for (const WorkerSideStep& step : options.steps) {
        if (step.kind == WorkerSideStep::Kind::Samples) {
            link.SetGroupFlag(step.value);
            for (int i = 0; i < step.count && result == 0; ++i) {
                link.SetPoints(WorkerSideSample(++sample));
                const int sent = link.Send(SharedMemoryCode::NewData);
                log.Line("said 0 " + std::to_string(sent) + " x=" + std::to_string(sample));
                if (sent != 0) result = 1;
            }
        } else if (step.kind == WorkerSideStep::Kind::Code) {
            const int sent = link.Send(step.value);
            log.Line("said " + std::to_string(step.value) + " " + std::to_string(sent));
            if (sent != 0) result = 1;
        } else {
            // Each wait step gets its own full time limit.
            const auto waitUntil = WorkerSideClock::now() + std::chrono::milliseconds(options.waitWithinMs);
            int code = SharedMemoryCode::None;
            while (code != step.value && result == 0) {
                // Cleared before each receive, so that a code taken in an earlier round is not
                // logged again when nothing new arrives.
                code = SharedMemoryCode::None;
                if (link.Receive(code) == 0 && code != SharedMemoryCode::None) log.Line("took " + std::to_string(code));
                // The code is compared first, so the awaited one still counts when it arrives
                // after the deadline. Other codes are logged and dropped; a later wait step does
                // not see them.
                if (code != step.value && WorkerSideClock::now() > waitUntil) {
                    log.Line("no " + std::to_string(step.value) + " came");
                    result = 1;
                }
            }
        }
        // Leaves the loop instead of returning, so that a failed run also closes the channel and
        // logs it.
        if (result != 0) break;
    }
    link.Close();
    log.Line("closed");
    return result;
}

}  // namespace vornsim
