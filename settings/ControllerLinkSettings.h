#pragma once
// The installation's settings of the link to the controller service: where
// the program sends its discovery echo requests, the group it joins for the
// replies, and the two ports of the double connection. They belong to the
// machine, so they stay out of the settings tree; the application keeps them
// beside its own settings (as RemoteControlSettings) and reads them at the
// current level of its archive.
//
// The defaults are what the controller service has always answered: echo
// requests to the group 225.0.0.39 on port 10002, replies in 225.0.0.40,
// connections on ports 50020 and 50021, and the router helper service on
// 127.0.0.1 port 22022. A service on this machine alone is found with the
// scan address 127.0.0.1 and no reply group.

#include <cstdint>
#include <string>

class ZArchive;

struct ControllerLinkSettings {
    std::string scanAddress = "225.0.0.39";  // "ControllerScanAddress"
    uint32_t scanPort = 10002;               // "ControllerScanPort"
    std::string replyGroup = "225.0.0.40";   // "ControllerReplyGroup"; empty: none joined
    uint32_t commandPort = 50020;            // "ControllerCommandPort"
    uint32_t dataPort = 50021;               // "ControllerDataPort"
    // The local router helper service, which adds the route to a controller
    // service on another network. Off: no route is asked for (a machine that
    // needs none, or one without the helper installed).
    bool routerHelperEnabled = true;                // "RouterHelperEnabled"
    std::string routerHelperAddress = "127.0.0.1";  // "RouterHelperAddress"
    uint16_t routerHelperPort = 22022;              // "RouterHelperPort"

    // Reads every key at the archive's current level; a key that is missing
    // or cannot be read keeps its value. 0, or the code of the first key that
    // failed (the others are read all the same).
    [[nodiscard]] int Read(ZArchive& archive);
    // 0, or the code of the first key that could not be written.
    [[nodiscard]] int Write(ZArchive& archive) const;
};
