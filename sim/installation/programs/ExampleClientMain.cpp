// example-client: a remote-control client for the example installation. It
// waits until Vorn admits it, selects the installation's camera and probe,
// subscribes to the probe's pose (output channel group 0), starts a
// measurement and prints each pose it receives as one line
//
//   pose <x> <y> <z>
//
// until it has printed --cycles poses (0: no limit) or SIGINT or SIGTERM
// arrives; then it stops the measurement and leaves. Exit code 0 when poses
// were printed and the measurement stopped, 1 otherwise. A request Vorn
// refuses, or a measurement that does not start or stop, is told on the
// error output with Vorn's reason, in the words Vorn's own boxes use; a
// client Vorn does not admit before --wait runs out, with the reason of
// Vorn's last refusal.
//
// While it measures it reads its command connection too: a measurement that
// Vorn's error ends (the controller went away) is told with Vorn's reason;
// the client then resumes Vorn's error and starts again, every second until
// the measurement runs (each failure whose reason differs from the one told
// last is told, the same reason again after a minute; the new start told),
// and prints the poses that follow. Every pose Vorn sent before its error is
// printed, once and in order, also one that arrives while the client tries
// again. SIGINT or SIGTERM meanwhile ends it as a measurement stopped (by
// the error); Vorn's server resumes an error that a leaving client leaves.
//
// With --commands it selects the camera and the probe as well, then takes
// its requests from standard input, one word a line (start, trigger, stop,
// resume), sends each as it comes and prints every frame Vorn sends on the
// command connection as it arrives ("frame <class> ref <number> <reason>"),
// until standard input ends: the way to play a client's timing by hand.
//
//   example-client [--port N] [--data-port N] [--cycles N] [--wait SECONDS]
//   example-client [--port N] [--data-port N] [--wait SECONDS] --commands

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "app/shell/AppShellRegistration.h"
#include "command/remote/VornTCPConnectionServer.h"
#include "core/ZErrorHandler.h"
#include "settings/VornSettings.h"
#include "sim/RemoteControlClient.h"
#include "sim/installation/ExampleInstallation.h"

namespace {

using vornsim::RemoteControlClient;
using vornsim::RemoteFrame;

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int)
{
    g_stop = 1;
}

const char kUsage[] =
    "Usage: example-client [--port N] [--data-port N] [--cycles N] [--wait SECONDS]\n"
    "       example-client [--port N] [--data-port N] [--wait SECONDS] --commands\n"
    "\n"
    "Connects to Vorn's remote-control server on 127.0.0.1, starts a measurement and\n"
    "prints every pose it receives (\"pose x y z\", mm) until --cycles poses (0: until\n"
    "SIGINT or SIGTERM), then stops the measurement. With --commands it sends the\n"
    "requests read from standard input (start, trigger, stop, resume; one a line)\n"
    "and prints every frame on the command connection.\n";

struct Arguments {
    uint16_t port = 50040;
    uint16_t dataPort = 50041;
    long cycles = 0;
    long waitSeconds = 60;
    bool commands = false;
};

bool ReadNumber(const char* text, long maximum, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 && value <= maximum;
}

bool Parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        long value = 0;
        if (name == "--commands") {
            arguments.commands = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        if (!ReadNumber(argv[i + 1], name == "--port" || name == "--data-port" ? 65535 : 1000000000, value)) return false;
        ++i;
        if (name == "--port") {
            arguments.port = static_cast<uint16_t>(value);
        } else if (name == "--data-port") {
            arguments.dataPort = static_cast<uint16_t>(value);
        } else if (name == "--cycles") {
            arguments.cycles = value;
        } else if (name == "--wait") {
            arguments.waitSeconds = value;
        } else {
            return false;
        }
    }
    return true;
}

double DoubleAt(const std::string& bytes, size_t offset)
{
    uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = (raw << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// The result of the request; nothing when the connection closes, SIGINT or
// SIGTERM arrives (when interruptible) or, otherwise, the deadline passes.
std::optional<RemoteFrame> ReadResult(RemoteControlClient& client, uint16_t request, bool interruptible = true,
                                      std::chrono::seconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (interruptible ? g_stop == 0 : std::chrono::steady_clock::now() < end) {
        const auto frame = client.ReadCommand(nullptr, std::chrono::seconds(1));
        if (!frame && client.CommandClosed()) return std::nullopt;
        if (!frame) continue;
        if ((frame->classId == RemoteControlClient::kResultSuccess ||
             frame->classId == RemoteControlClient::kResultFailure) &&
            RemoteControlClient::U16Of(*frame) == request) {
            return frame;
        }
    }
    return std::nullopt;
}

// An error tree as it travels (code, 0xA7, text, for every entry) in the
// words Vorn's boxes show it: the user message that fits the tree, then its
// codes. The messages are the installation's table when one lies where
// Vorn looks for it beside the program, else the texts registered here,
// which are what the staged installation's table holds.
std::string ReasonText(const std::string& encodedTree)
{
    if (encodedTree.find('\xA7') == std::string::npos) return encodedTree.empty() ? "no reason given" : encodedTree;
    ZErrorHandler tree;
    if (!tree.LoadUserMessages()) tree.ResetUserMessagesFromErrorMap();
    tree.DecodeFromString(encodedTree);
    return tree.GetUserMessage(-1);
}

// The reason a reply gives: an error's tree, a failed result's tree after
// its request number.
std::string ReasonOf(const std::optional<RemoteFrame>& reply)
{
    if (!reply) return "no reply";
    RemoteFrame text = *reply;
    if (text.classId == RemoteControlClient::kResultFailure) text.payload.erase(0, 2);
    const std::optional<std::string> tree = RemoteControlClient::TextOf(text);
    return tree ? ReasonText(*tree) : "a reply that does not read (class " + std::to_string(reply->classId) + ")";
}

// Why Vorn's server refused the client, from the admission status of its
// last answer (none when it never answered).
std::string RefusalText(std::optional<int> status, uint16_t port)
{
    if (!status) return "no answer from Vorn's remote-control server on 127.0.0.1:" + std::to_string(port);
    const std::string number = "status " + std::to_string(*status);
    switch (*status) {
    case 0: return number + ", ACCEPTED, but Vorn closed the connection before the client's data connection paired";
    case 1: return number + ", ALREADYCONNECTED: another client is connected to Vorn";
    case 2: return number + ", TAKEN: another command source, such as Quenlo, controls Vorn";
    case 3: return number + ", UNSUPPORTEDPROTOCOL: Vorn does not speak the client's protocol version 2.0";
    case 4: return number + ", UPDATING: Vorn's settings are being edited";
    case 5: return number + ", HANDLINGERROR: Vorn is handling an error";
    case 7:
        return number + ", OTHER: Vorn refused control for another reason; it does so while a calibration "
                        "interrupts measuring, as when Ostrel calibrates a probe";
    default: return number + ": Vorn refused control";
    }
}

bool Acknowledged(const std::optional<RemoteFrame>& reply, const char* what)
{
    if (reply && reply->classId == RemoteControlClient::kServerAcknowledgement) return true;
    std::fprintf(stderr, "example-client: %s refused: %s\n", what, ReasonOf(reply).c_str());
    return false;
}

// Why a measurement's poses ended.
enum class PosesEnd { kAsked, kVornClosed, kVornError };

// Prints the poses of one cycle frame of the data connection.
void PrintCycle(const RemoteFrame& frame, long& printed)
{
    const auto cycle = RemoteControlClient::CycleOf(frame);
    if (!cycle) return;
    for (const RemoteControlClient::Value& value : cycle->values) {
        if (value.payload.size() < 24) continue;
        std::printf("pose %.3f %.3f %.3f\n", DoubleAt(value.payload, 0), DoubleAt(value.payload, 8),
                    DoubleAt(value.payload, 16));
        std::fflush(stdout);
        ++printed;
    }
}

// Prints the poses of the measurement that runs until --cycles poses were
// printed, SIGINT or SIGTERM arrives, Vorn closes a connection or Vorn's
// error (a spontaneous error on the command connection, whose reason goes to
// reason) ends the measurement. The command connection is read whenever no
// pose waits, and at least every 50 ms; a pose read is printed before.
PosesEnd PrintPoses(RemoteControlClient& client, long cycles, long& printed, std::string& reason)
{
    constexpr auto kCommandEvery = std::chrono::milliseconds(50);
    auto commandRead = std::chrono::steady_clock::now();
    while (g_stop == 0 && (cycles == 0 || printed < cycles)) {
        const auto frame = client.ReadData(nullptr, kCommandEvery);
        if (frame) PrintCycle(*frame, printed);
        if (!frame && client.DataClosed()) return PosesEnd::kVornClosed;
        if (!frame || std::chrono::steady_clock::now() - commandRead >= kCommandEvery) {
            commandRead = std::chrono::steady_clock::now();
            while (const auto notice = client.ReadCommand(nullptr, std::chrono::milliseconds(1))) {
                if (notice->classId != RemoteControlClient::kSpontaneousError) continue;
                reason = ReasonOf(notice);
                return PosesEnd::kVornError;
            }
            if (client.CommandClosed()) return PosesEnd::kVornClosed;
        }
    }
    return PosesEnd::kAsked;
}

// Prints the poses that have arrived on the data connection (while nothing
// measures, those Vorn sent before its error), up to --cycles poses.
void PrintArrivedPoses(RemoteControlClient& client, long cycles, long& printed)
{
    while (cycles == 0 || printed < cycles) {
        const auto frame = client.ReadData(nullptr, std::chrono::milliseconds(1));
        if (!frame) return;
        PrintCycle(*frame, printed);
    }
}

// Sends the request and waits for its result, however SIGINT or SIGTERM
// come meanwhile; the reason of a refusal or a failure goes to reason.
bool Carried(RemoteControlClient& client, uint16_t sent, uint16_t request, std::string& reason)
{
    const auto reply = client.WaitForReply(sent, nullptr);
    if (!reply || reply->classId != RemoteControlClient::kServerAcknowledgement) {
        reason = ReasonOf(reply);
        return false;
    }
    const auto result = ReadResult(client, request, false);
    if (result && result->classId == RemoteControlClient::kResultSuccess) return true;
    reason = result ? ReasonOf(result) : "no result";
    return false;
}

// After Vorn's error ended the measurement: resumes the error and starts
// again, every second, until the measurement runs (true) or SIGINT, SIGTERM
// or a closed connection ends the client (false). A failure is told when its
// reason differs from the one told last, or a minute after that was told;
// the poses that arrive meanwhile are printed.
bool MeasureAgain(RemoteControlClient& client, uint16_t& request, long cycles, long& printed)
{
    constexpr auto kTellAgainAfter = std::chrono::minutes(1);
    std::optional<std::string> told;   // the reason told last
    auto toldAt = std::chrono::steady_clock::now();
    for (;;) {
        std::string reason;
        const uint16_t resume = request++;
        // A RESUME that Vorn refuses finds no error to resume: the START tells.
        static_cast<void>(Carried(client, client.SendQueueResume(resume), resume, reason));
        if (g_stop != 0 || client.CommandClosed()) return false;
        const uint16_t start = request++;
        if (Carried(client, client.SendQueueStart(start), start, reason)) {
            client.Unsolicited().clear();   // the notices of the attempts before
            std::fputs("example-client: measuring again\n", stderr);
            return true;
        }
        if (!told || *told != reason) {
            std::fprintf(stderr, "example-client: the measurement does not start again (trying every second): %s\n",
                         reason.c_str());
            told = reason;
            toldAt = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - toldAt >= kTellAgainAfter) {
            std::fprintf(stderr, "example-client: the measurement has not started again for a minute: %s\n",
                         reason.c_str());
            toldAt = std::chrono::steady_clock::now();
        }
        // The notices the failed start brings are read and let go.
        const auto retry = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (g_stop == 0 && !client.CommandClosed() && std::chrono::steady_clock::now() < retry) {
            PrintArrivedPoses(client, cycles, printed);
            static_cast<void>(client.ReadCommand(nullptr, std::chrono::milliseconds(100)));
        }
        if (g_stop != 0 || client.CommandClosed()) return false;
    }
}

// Sends the requests read from standard input and prints each frame of the
// command connection as it arrives, until standard input ends, Vorn hangs
// up or SIGINT or SIGTERM arrives.
int RunCommands(RemoteControlClient& client)
{
    const auto print = [](const RemoteFrame& frame) {
        const bool hasReason = frame.classId == RemoteControlClient::kError ||
                               frame.classId == RemoteControlClient::kResultFailure ||
                               frame.classId == RemoteControlClient::kSpontaneousError;
        std::printf("frame %u ref %u %s\n", static_cast<unsigned>(frame.classId),
                    static_cast<unsigned>(frame.referenceNumber),
                    hasReason ? ReasonOf(frame).c_str() : "");
        std::fflush(stdout);
    };
    for (const RemoteFrame& frame : client.Unsolicited()) print(frame);
    client.Unsolicited().clear();
    std::string line;
    uint16_t request = 1;
    while (g_stop == 0) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0) {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0) return 0;
            if (byte != '\n') {
                if (line.size() < 64) line += byte;
                continue;
            }
            uint16_t sent = 0;
            if (line == "start") sent = client.SendQueueStart(request++);
            else if (line == "trigger") sent = client.SendQueueTrigger(request++);
            else if (line == "stop") sent = client.SendQueueStop(request++);
            else if (line == "resume") sent = client.SendQueueResume(request++);
            std::printf("%s %s\n", sent != 0 ? "sent" : "not sent:", line.c_str());
            std::fflush(stdout);
            line.clear();
            continue;
        }
        const auto frame = client.ReadCommand(nullptr, std::chrono::milliseconds(50));
        if (frame) print(*frame);
        if (client.CommandClosed() || (frame && frame->classId == RemoteControlClient::kServerDisconnect)) return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!Parse(argc, argv, arguments)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::signal(SIGINT, &OnStop);
    std::signal(SIGTERM, &OnStop);
    RegisterAppShellLibrary();   // the settings tree's classes and Vorn's error texts

    // Vorn opens its server once its threads run: try until it admits us
    // and greets us, which it does once our data connection has paired (a
    // client it dropped while pairing connects again).
    RemoteControlClient client(arguments.port, arguments.dataPort);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(arguments.waitSeconds);
    std::optional<RemoteControlClient::Admission> admission;
    std::optional<int> refusal;   // the status of Vorn's last refusal
    while (g_stop == 0 && std::chrono::steady_clock::now() < giveUp) {
        admission = client.Connect(RemoteControlClient::Identity(1, 1, "example-client"), "2.0", nullptr,
                                   std::chrono::seconds(2));
        if (admission && admission->status == 0 && client.WaitForGreeting(nullptr, std::chrono::seconds(20))) break;
        if (admission) refusal = admission->status;
        admission.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!admission) {
        std::fprintf(stderr, "example-client: Vorn did not admit the client (%s)\n",
                     RefusalText(refusal, arguments.port).c_str());
        return 1;
    }

    const auto current = client.WaitForReply(client.SendGetSettings(), nullptr);
    VornSettings settings;
    if (!current) {
        std::fputs("example-client: Vorn did not send its settings\n", stderr);
        return 1;
    }
    if (const int status = ReadSettingsText(RemoteControlClient::SettingsTextOf(*current).value_or(""), settings)) {
        std::fprintf(stderr, "example-client: Vorn's settings do not read (%d)\n", status);
        return 1;
    }
    vornsim::SelectExampleCameraAndProbe(settings);
    std::string text;
    if (WriteSettingsText(settings, text) != 0) return 1;
    if (!Acknowledged(client.WaitForReply(client.SendSetSettings(text), nullptr), "setSettings")) return 1;
    if (arguments.commands) return RunCommands(client);
    if (!Acknowledged(client.WaitForReply(client.SendSubscribe(0, 1), nullptr), "subscribe")) return 1;
    if (!Acknowledged(client.WaitForReply(client.SendQueueStart(1), nullptr), "queueStart")) return 1;
    const auto started = ReadResult(client, 1);
    if (!started || started->classId != RemoteControlClient::kResultSuccess) {
        std::fprintf(stderr, "example-client: the measurement did not start: %s\n",
                     started ? ReasonOf(started).c_str() : "no result");
        return 1;
    }

    client.Unsolicited().clear();   // what came before the measurement ran
    long printed = 0;
    uint16_t request = 2;
    bool measuring = true;   // false once Vorn's error ended the measurement for good
    bool vornClosed = false;   // while the client waited to measure again
    for (;;) {
        std::string reason;
        const PosesEnd end = PrintPoses(client, arguments.cycles, printed, reason);
        if (end == PosesEnd::kVornClosed) std::fputs("example-client: Vorn closed the connection\n", stderr);
        if (end != PosesEnd::kVornError) break;
        std::fprintf(stderr, "example-client: Vorn's error ended the measurement: %s\n", reason.c_str());
        measuring = MeasureAgain(client, request, arguments.cycles, printed);
        if (measuring) continue;
        if (client.CommandClosed()) {
            std::fputs("example-client: Vorn closed the connection\n", stderr);
            vornClosed = true;
        }
        break;
    }
    g_stop = 0;
    std::optional<RemoteFrame> stopped;
    if (measuring) {
        const uint16_t stop = request++;
        const bool stopSent = Acknowledged(client.WaitForReply(client.SendQueueStop(stop), nullptr), "queueStop");
        stopped = stopSent ? ReadResult(client, stop) : std::nullopt;
    }
    if (client.SendDisconnect() == 0) std::fputs("example-client: the disconnect was not sent\n", stderr);
    const bool clean =
        measuring ? stopped && stopped->classId == RemoteControlClient::kResultSuccess : !vornClosed;
    if (stopped && !clean) {
        std::fprintf(stderr, "example-client: the measurement did not stop: %s\n", ReasonOf(stopped).c_str());
    }
    std::fprintf(stderr, "example-client: %ld poses%s\n", printed, clean ? ", measurement stopped" : "");
    return printed > 0 && clean ? 0 : 1;
}
