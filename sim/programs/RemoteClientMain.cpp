// remote-client: a remote-control client on 127.0.0.1 for trying the program
// by hand. It connects, subscribes to an output channel group, starts a
// measurement, prints the cycles it receives, stops and leaves.
//
//   remote-client [--port 50040] [--data-port 50041] [--version 2.0]
//                 [--group 0] [--cycles 10] [--settings]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/RemoteControlClient.h"

namespace {

struct RemoteClientArguments {
    uint16_t port = 50040;
    uint16_t dataPort = 50041;
    std::string version = "2.0";
    uint32_t group = 0;
    int cycles = 10;
    bool settings = false;
};

void PrintRemoteClientUsage()
{
    std::puts("usage: remote-client [--port N] [--data-port N] [--version TEXT] [--group N] [--cycles N] [--settings]");
}

// False for an unknown name and for an option that stands last without its value, which falls
// through to the final branch. Options read before that have already changed arguments, so main
// does not use them after false.
bool ParseRemoteClientArguments(int argc, char** argv, RemoteClientArguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--settings") {
            arguments.settings = true;
        } else if (name == "--port" && hasValue) {
            arguments.port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (name == "--data-port" && hasValue) {
            arguments.dataPort = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (name == "--version" && hasValue) {
            arguments.version = argv[++i];
        } else if (name == "--group" && hasValue) {
            arguments.group = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (name == "--cycles" && hasValue) {
            arguments.cycles = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

// The reply to a request, described in one line.
void PrintRemoteReply(const char* request, const std::optional<vornsim::RemoteFrame>& reply)
{
    if (!reply) {
        std::printf("%s: no reply\n", request);
    } else if (reply->classId == vornsim::RemoteControlClient::kError) {
        // TextOf may give nothing even for an error frame; "?" then stands in for the text.
        std::printf("%s: error %s\n", request, vornsim::RemoteControlClient::TextOf(*reply).value_or("?").c_str());
    } else {
        std::printf("%s: reply %u\n", request, static_cast<unsigned>(reply->classId));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    RemoteClientArguments arguments;
    // Handled before parsing, because the parser does not know --help and would turn it into exit
    // code 2.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        PrintRemoteClientUsage();
        return 0;
    }
    if (!ParseRemoteClientArguments(argc, argv, arguments)) {
        PrintRemoteClientUsage();
        return 2;
    }
    vornsim::RemoteControlClient client(arguments.port, arguments.dataPort);
    const auto admission = client.Connect(vornsim::RemoteControlClient::Identity(1, 1, "remote-client"),
                                          arguments.version, nullptr, std::chrono::seconds(5));
    if (!admission) {
        std::puts("handshake failed");
        return 1;
    }
    // Printed before the status is judged, so a refused client still shows what was answered; any
    // status but 0 ends the run.
    std::printf("status %d\n%s", admission->status, admission->replyText.c_str());
    if (admission->status != 0) return 1;
    if (!client.WaitForGreeting(nullptr, std::chrono::seconds(5))) {
        std::puts("dropped before the data connection paired");
        return 1;
    }

    if (arguments.settings) {
        const auto reply = client.WaitForReply(client.SendGetSettings(), nullptr);
        // A missing reply and a reply without settings text both become nullopt and print as "no
        // settings".
        const auto text = reply ? vornsim::RemoteControlClient::SettingsTextOf(*reply) : std::nullopt;
        std::printf("%s\n", text.value_or("no settings").c_str());
    }
    // Subscribing goes before the start, so the group is already asked for when the measurement
    // begins. A reply that is missing or an error is only printed; the run goes on, and the loop
    // below shows whether cycles come.
    PrintRemoteReply("subscribe", client.WaitForReply(client.SendSubscribe(arguments.group, 13), nullptr));
    PrintRemoteReply("start", client.WaitForReply(client.SendQueueStart(1), nullptr));
    // Takes one data frame per pass, with a limit of five seconds. No frame, or a frame that is no
    // cycle, ends the loop early; --cycles 0 skips it.
    for (int i = 0; i < arguments.cycles; ++i) {
        const auto frame = client.ReadData(nullptr, std::chrono::seconds(5));
        const auto cycle = frame ? vornsim::RemoteControlClient::CycleOf(*frame) : std::nullopt;
        if (!cycle) {
            std::puts("no cycle");
            break;
        }
        std::printf("cycle group %u: %zu values\n", cycle->group, cycle->values.size());
    }
    // Also reached after an early break, so a measurement that was started is asked to stop
    // however the loop ended.
    PrintRemoteReply("stop", client.WaitForReply(client.SendQueueStop(2), nullptr));
    if (client.SendDisconnect() == 0) std::puts("disconnect not sent");
    return 0;
}
