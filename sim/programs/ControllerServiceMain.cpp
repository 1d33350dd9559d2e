// sim/controller-service: the simulated controller service as a program, for
// running Vorn on one machine without cameras. See --help.

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

#include <pthread.h>

#include "sim/ControllerService.h"

namespace {

// main changes a setting only when its option is given, so the defaults named in this text come
// from ControllerServiceSettings; when one changes there, this text must be changed by hand.
const char kHelp[] =
    "Usage: controller-service [options] SCENARIO\n"
    "\n"
    "A stand-in for the camera controller service: answers discovery, accepts the\n"
    "command and data connections of the controller link, acknowledges and answers\n"
    "every request, describes the hardware of SCENARIO and, while measuring, sends\n"
    "cycles whose values follow the scenario's pose path. Every message received and\n"
    "sent is logged to standard output. Stop it with Ctrl-C (SIGINT) or SIGTERM.\n"
    "\n"
    "SIGUSR1 presses the probe's button once (kill -USR1 PID): the text \"3\" on\n"
    "feedback channel 2 goes to the clients subscribed to it and, while measuring,\n"
    "fires the trigger, so the next cycle also sends the groups the trigger feeds.\n"
    "\n"
    "Options:\n"
    "  --command-port N      TCP port of the command connection (default 50020; 0: any)\n"
    "  --data-port N         TCP port of the data connection (default 50021; 0: any)\n"
    "  --discovery-port N    UDP port of discovery echo requests (default 10002; 0: any)\n"
    "  --discovery-group G   multicast group joined for discovery (default 225.0.0.39;\n"
    "                        \"\" joins none and answers direct requests only)\n"
    "  --no-discovery        do not answer discovery at all\n"
    "  --echo-version 1|2    1: empty echo replies (default); 2: XML replies naming\n"
    "                        the --advertise address\n"
    "  --advertise ADDRESS   the address a version-2 echo reply names (default 127.0.0.1)\n"
    "  --reply-group G       send echo replies to this group at the requester's port\n"
    "                        instead of to the requester itself\n"
    "  --help                show this text\n"
    "\n"
    "The scenario file format is described in sim/README-controller-service.md;\n"
    "sim/scenarios/two-cameras-one-probe.txt is an example.\n";

// from_chars reads straight into the 16-bit port, so 70000 fails as out of range, and "", "-1" and
// " 80" fail as no number. The end check refuses "80x", by which time port already holds 80; the
// callers leave the program on false.
bool ReadPort(const char* text, uint16_t& port)
{
    const std::string word(text);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), port);
    return ec == std::errc() && end == word.data() + word.size();
}

// Gives back 2 so that main can return it directly: 2 means a wrong command line, while 1 is kept
// for a scenario that does not load or a service that does not start.
int Usage(const std::string& problem)
{
    std::cerr << "controller-service: " << problem << "\nTry 'controller-service --help'.\n";
    return 2;
}

std::string TimeText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds: 12345 ms since the epoch leaves 345.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return buffer;
}

}  // namespace

int main(int argc, char** argv)
{
    vornsim::ControllerServiceSettings settings;
    std::string scenarioPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that stands last has no value; it then matches none of the value branches and
        // ends at the '-' branch, whose message covers both cases.
        const bool hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (option == "--no-discovery") {
            settings.discovery = false;
        } else if (option == "--command-port" && hasValue) {
            // The increment steps onto the value, so argv[i] in the message names the text that
            // was refused.
            if (!ReadPort(argv[++i], settings.commandPort)) return Usage("bad port " + std::string(argv[i]));
        } else if (option == "--data-port" && hasValue) {
            if (!ReadPort(argv[++i], settings.dataPort)) return Usage("bad port " + std::string(argv[i]));
        } else if (option == "--discovery-port" && hasValue) {
            if (!ReadPort(argv[++i], settings.discoveryPort)) return Usage("bad port " + std::string(argv[i]));
        } else if (option == "--discovery-group" && hasValue) {
            settings.discoveryGroup = argv[++i];
        } else if (option == "--echo-version" && hasValue) {
            const std::string version = argv[++i];
            if (version != "1" && version != "2") return Usage("--echo-version takes 1 or 2");
            settings.echoReplyVersion = version == "1" ? 1 : 2;
        } else if (option == "--advertise" && hasValue) {
            settings.advertisedAddress = argv[++i];
        } else if (option == "--reply-group" && hasValue) {
            settings.replyGroup = argv[++i];
        } else if (!option.empty() && option[0] == '-') {
            return Usage("unknown option or missing value: " + option);
        } else if (scenarioPath.empty()) {
            scenarioPath = option;
        } else {
            return Usage("more than one scenario file");
        }
    }
    if (scenarioPath.empty()) return Usage("no scenario file");

    vornsim::ControllerServiceScenario scenario;
    std::string error;
    if (!vornsim::ControllerServiceScenario::Load(scenarioPath, scenario, error)) {
        std::cerr << "controller-service: " << error << "\n";
        return 1;
    }

    // The service thread inherits the blocked signals, so only sigwait below
    // sees them: no handler runs, and the press is scripted on this thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    // This must come before Start, since a new thread takes the mask of the thread that creates
    // it. A SIGUSR1 that arrives before the loop below stays pending instead of ending the
    // process; several that arrive while one is pending count as one press.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Declared before the service, so it is destroyed after it: the log callback holds a reference
    // to this mutex.
    std::mutex outputMutex;
    vornsim::ControllerService service(std::move(scenario), settings);
    // Set before Start so that lines logged while starting are printed too. The lock keeps lines
    // of different threads from mixing, and endl flushes each one, so a reader on a pipe sees it
    // at once.
    service.SetLog([&outputMutex](const std::string& line) {
        std::lock_guard lock(outputMutex);
        std::cout << TimeText() << ' ' << line << std::endl;
    });
    if (!service.Start(error)) {
        std::cerr << "controller-service: " << error << "\n";
        return 1;
    }
    int received = 0;
    while (sigwait(&signals, &received) == 0 && received == SIGUSR1) {
        {
            // The braces release the lock before PressProbeButton: the mutex is not recursive, and
            // a line logged on this thread during the press would wait for itself.
            std::lock_guard lock(outputMutex);
            std::cout << TimeText() << " SIGUSR1: pressing the probe's button" << std::endl;
        }
        service.PressProbeButton();
    }
    {
        // Released before Stop for the same reason, and so that a thread about to log is not held
        // up while Stop runs.
        std::lock_guard lock(outputMutex);
        std::cout << TimeText() << " stopping on signal " << received << std::endl;
    }
    service.Stop();
    return 0;
}
