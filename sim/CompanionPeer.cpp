/*
 * Reads a command line into options, then plays one companion program in a single loop on the
 * calling thread. Each turn first decides whether the end code is due, then takes at most one code
 * from the link, logs it and updates the counters that the next decision rests on. The log must
 * open before the link, because the link's messages and its failure to open are written there.
 * Once the loop ends, the link is closed and the loop's outcome is returned.
 */
#include "sim/CompanionPeer.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <chrono>
#include <memory>
#include <system_error>

#include "core/AtomicFileWriter.h"
#include "reference/ZOstrelCommunication.h"
#include "sim/internal/PeerArguments.h"
#include "sim/internal/PeerLog.h"

namespace vornsim {

namespace {

// Shortest exact text of a number, whatever the locale says.
std::string PeerNumberText(double value)
{
    char buffer[64];   // the shortest form of a double takes 24 characters at most
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the text is cut at result.ptr; a failed conversion
    // gives an empty text.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// The casts are unchecked: dovan must be the flag by which RunCompanionPeer chose the link's
// class. The leading blank separates the text from the "took 0" it is appended to. Two points with
// first x 1.5, a first temperature of 21 and a reference x of -2.25 give " points=2 x=1.5 mark=21
// reference=-2.25"; for Ostrel the reference stays 0.
std::string DescribeNewData(const ZSharedMemoryCommunication& link, bool dovan)
{
    const VectorArray* points = nullptr;
    double mark = 0.0;
    double reference = 0.0;
    if (dovan) {
        const auto& payload = static_cast<const DovanCommunication&>(link);
        points = &payload.GetPoints();
        mark = payload.GetTemperature(0);
        reference = payload.GetReferencePoint()[0];
    } else {
        const auto& payload = static_cast<const ZOstrelCommunication&>(link);
        points = &payload.GetPoints();
        mark = payload.GetGroupFlag();
    }
    const int count = points->GetCount();
    const double first = count > 0 ? (*points)(0, 0) : 0.0;
    return " points=" + std::to_string(count) + " x=" + PeerNumberText(first) + " mark=" + PeerNumberText(mark) +
           " reference=" + PeerNumberText(reference);
}

// Dovan leaves its results before it says it is done; the file is whole or
// absent, never half-written.
bool WritePeerResults(const CompanionPeerOptions& options)
{
    AtomicFileWriter writer;
    // The chain stops at the first call that does not return 0, so Commit is reached only after
    // Open and Write have succeeded.
    return writer.Open(options.resultsFile) == 0 &&
           writer.Write(options.resultsText.data(), options.resultsText.size()) == 0 && writer.Commit() == 0;
}

}  // namespace

bool ParseCompanionPeerOptions(const std::vector<std::string>& arguments, CompanionPeerOptions& options,
                               std::string& why)
{
    options.channel = ZSharedMemoryCommunication::kDefaultBaseName;
    const auto passed = [&options](const std::string& argument, std::string&) {
        options.passed.push_back(argument);
        return true;
    };
    // Values are stored before the verdict: "--companion tymbrel" has already set dovan to false
    // when it is refused, so a caller must not use the options after a false return.
    const auto option = [&options](const std::string& name, const std::string& value) {
        bool good = true;
        if (name == "--channel") {
            options.channel = value;
            good = !value.empty();
        } else if (name == "--companion") {
            good = value == "dovan" || value == "ostrel";
            options.dovan = value == "dovan";
        } else if (name == "--complete-after") {
            good = ReadPeerNumber(value, options.completeAfter) && options.completeAfter >= -1;
        } else if (name == "--end-code") {
            good = ReadPeerNumber(value, options.endCode) && (options.endCode == 3 || options.endCode == 4);
        } else if (name == "--results-file") {
            options.resultsFile = value;
        } else if (name == "--results-text") {
            options.resultsText = value;
        } else if (name == "--log") {
            options.logFile = value;
        } else if (name == "--pause-after") {
            good = ReadPeerNumber(value, options.pauseAfter) && options.pauseAfter >= -1;
        } else if (name == "--idle-exit-ms") {
            // With 0 the loop of RunCompanionPeer would end before its first turn.
            good = ReadPeerNumber(value, options.idleExitMs) && options.idleExitMs > 0;
        } else {
            return PeerOption::Unknown;
        }
        return good ? PeerOption::Taken : PeerOption::BadValue;
    };
    if (!WalkPeerArguments(arguments, passed, option, why)) return false;
    // Checked after the walk because --end-code may come before --companion on the line.
    if (options.endCode == 4 && !options.dovan) {
        why = "only Dovan says end code 4";
        return false;
    }
    return true;
}

std::string CompanionPeerUsage()
{
    return "usage: vorn_companion_peer [--companion ostrel|dovan] [--channel NAME] [--complete-after N]\n"
           "                           [--end-code 3|4] [--results-file PATH] [--results-text TEXT]\n"
           "                           [--log PATH] [--idle-exit-ms N] [--pause-after N] [ARGUMENT...]\n"
           "Plays Ostrel (the default) or Dovan on the shared-memory channel NAME: acknowledges and\n"
           "logs every code of the worker, one line each; after N blocks of new data (and a first\n"
           "word of the worker) writes the results file and says the end code (3, complete, ends it).\n"
           "--pause-after N stops the peer's own process (SIGSTOP) once it took N blocks of new data\n"
           "after the worker's first life tick; it goes on when continued (SIGCONT).\n"
           "Leaves on the worker's abort or after N ms without a word from it (30000).\n";
}

int RunCompanionPeer(const CompanionPeerOptions& options)
{
    PeerLog log;
    if (!log.Open(options.logFile)) return 1;
    for (const std::string& argument : options.passed) log.Line("argument " + argument);

    std::unique_ptr<ZSharedMemoryCommunication> link;
    if (options.dovan) {
        link = std::make_unique<DovanCommunication>(options.channel);
    } else {
        link = std::make_unique<ZOstrelCommunication>(options.channel);
    }
    // The handler keeps a reference to log, which is declared before link and is therefore
    // destroyed after it.
    link->SetUserMessageHandler([&log](const std::string& text) { log.Line("message " + text); });
    if (!link->Open(true, false)) {
        log.Line("failed to open the channel");
        return 1;
    }
    log.Line(options.dovan ? "open dovan" : "open ostrel");

    using PeerClock = std::chrono::steady_clock;
    // Starting from now makes the idle limit cover the wait for the worker's first code too.
    auto lastWord = PeerClock::now();
    bool heard = false;   // the worker has the channel open
    // End code 4 leaves the loop running; this flag keeps the code and the results file from being
    // repeated on the next turn.
    bool said = false;
    int taken = 0;        // blocks of new data
    int takenAfterTick = -1;   // the same since the first life tick; -1 before it
    int result = 2;
    while (PeerClock::now() - lastWord < std::chrono::milliseconds(options.idleExitMs)) {
        // With completeAfter 1, a life tick sets heard but leaves taken at 0; the first block
        // raises taken to 1 and is logged, and the next turn says the end code. With 0, the first
        // code other than an abort is enough.
        if (!said && heard && options.completeAfter >= 0 && taken >= options.completeAfter) {
            said = true;
            if (!options.resultsFile.empty()) {
                log.Line(WritePeerResults(options) ? "results " + options.resultsFile
                                                   : "failed to write " + options.resultsFile);
            }
            // Complete stays set, acknowledged or not, for the worker to take.
            const int sent = link->Send(options.endCode);
            log.Line("said " + std::to_string(options.endCode) + " " + std::to_string(sent));
            if (options.endCode == SharedMemoryCode::Complete) {
                result = 0;
                break;
            }
        }
        int code = SharedMemoryCode::None;
        const int received = link->Receive(code);
        // An empty turn leaves lastWord alone, so silence adds up towards the idle limit.
        if (code == SharedMemoryCode::None) continue;
        lastWord = PeerClock::now();
        heard = true;
        std::string line = "took " + std::to_string(code);
        // The first tick starts this counter and later ones leave it alone. After data, tick,
        // data, data it stands at 2 while taken is 3.
        if (code == SharedMemoryCode::LifeTick && takenAfterTick < 0) takenAfterTick = 0;
        if (code == SharedMemoryCode::NewData) {
            ++taken;
            if (takenAfterTick >= 0) ++takenAfterTick;
            line += received == 0 ? DescribeNewData(*link, options.dovan) : " refused";
        }
        log.Line(line);
        // The counter only grows, so the equality holds for one block and the stop happens once.
        if (code == SharedMemoryCode::NewData && options.pauseAfter >= 0 && takenAfterTick == options.pauseAfter) {
            // The worker's next send finds nobody to acknowledge it.
            log.Line("paused");
            std::raise(SIGSTOP);
            log.Line("continued");
            // The steady clock ran on during the stop; without this reset a stop longer than
            // idleExitMs would end the loop as silence.
            lastWord = PeerClock::now();
        }
        if (code == SharedMemoryCode::Abort) {
            result = 0;
            break;
        }
    }
    // The creator's close removes the channel's names; a worker that still
    // maps the block keeps what it holds.
    link->Close();
    log.Line("closed");
    return result;
}

}  // namespace vornsim
