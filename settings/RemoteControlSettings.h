#pragma once
// The installation's settings of the remote-control server: where it
// listens, which client addresses it admits, and whether the discovery
// service may change routes. They belong to the machine, not to a client, so
// they stay out of the settings tree that clients read and write; the
// application keeps them beside its own settings and reads them at the
// current level of its archive.
//
//   RemoteControlSettings remote;
//   BestEffort(remote.Read(archive));   // missing keys keep the defaults
//
// The defaults are what clients have always met: every local address, any
// client, ports 50040, 50041 and 10006, no route requests.

#include <cstdint>
#include <string>
#include <vector>

class ZArchive;

struct RemoteControlSettings {
    std::string listenAddress;          // "RemoteListenAddress": dotted IPv4; empty: every local address
    std::string allowedClients;         // "RemoteAllowedClients": dotted IPv4 addresses, comma separated; empty: any
    uint32_t commandPort = 50040;       // "RemoteCommandPort"
    uint32_t dataPort = 50041;          // "RemoteDataPort"
    uint32_t configurationPort = 10006; // "RemoteConfigurationPort"
    bool allowRouteRequests = false;    // "RemoteAllowRouteRequests"

    // Reads every key at the archive's current level; a key that is missing
    // or cannot be read keeps its value. 0, or the code of the first key that
    // failed (the others are read all the same).
    [[nodiscard]] int Read(ZArchive& archive);
    // 0, or the code of the first key that could not be written.
    [[nodiscard]] int Write(ZArchive& archive) const;
    // The allow-list split at the commas, blanks around each entry removed,
    // empty entries left out.
    std::vector<std::string> AllowedClientList() const;
};
