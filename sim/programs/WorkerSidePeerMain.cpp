// vorn_worker_peer: the measurement worker as Ostrel meets it over the
// shared-memory channel, for tests of Ostrel's link intake that need Vorn in
// a process of its own (sim/WorkerSidePeer.h says what it plays and logs).
//
//   vorn_worker_peer --channel NAME --log PATH samples:10:1 code:6 wait:3

#include <cstdio>
#include <string>
#include <vector>

#include "sim/WorkerSidePeer.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs(vornsim::WorkerSidePeerUsage().c_str(), stdout);
        return 0;
    }
    vornsim::WorkerSidePeerOptions options;
    std::string why;
    if (!vornsim::ParseWorkerSidePeerOptions(arguments, options, why)) {
        std::fprintf(stderr, "vorn_worker_peer: %s\n%s", why.c_str(), vornsim::WorkerSidePeerUsage().c_str());
        return 2;
    }
    return vornsim::RunWorkerSidePeer(options);
}
