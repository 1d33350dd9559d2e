// vorn_companion_peer: Ostrel or Dovan as the measurement worker meets them
// over the shared-memory channel, for tests that need the companion in a
// process of its own (sim/CompanionPeer.h says what it logs).
//
//   vorn_companion_peer --companion dovan --channel NAME --complete-after 20 --log PATH -tpc F.tpc -c 101

#include <cstdio>
#include <string>
#include <vector>

#include "sim/CompanionPeer.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs(vornsim::CompanionPeerUsage().c_str(), stdout);
        return 0;
    }
    vornsim::CompanionPeerOptions options;
    std::string why;
    if (!vornsim::ParseCompanionPeerOptions(arguments, options, why)) {
        std::fprintf(stderr, "vorn_companion_peer: %s\n%s", why.c_str(), vornsim::CompanionPeerUsage().c_str());
        return 2;
    }
    return vornsim::RunCompanionPeer(options);
}
