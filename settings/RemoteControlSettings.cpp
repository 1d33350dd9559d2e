/*
 * Moves the remote-control settings between the struct and named archive keys, and splits the
 * client allow-list into single addresses. Read and Write use the same six key names, attempt each
 * key whatever happened to the one before, and reduce the statuses to the first that is not 0. A
 * key renamed in one must be renamed in the other.
 */
#include "settings/RemoteControlSettings.h"

#include "archive/ZArchive.h"

#include <utility>

namespace {

void KeepFirstFailure(int& first, int status)
{
    if (first == 0) first = status;
}

}  // namespace

int RemoteControlSettings::Read(ZArchive& archive)
{
    int first = 0;
    std::string text;
    // The value goes through a local and reaches the member only on status 0, so a failed read
    // cannot disturb what the member held.
    if (const int status = archive.ReadObject("RemoteListenAddress", &text); status == 0) {
        listenAddress = text;
    } else {
        KeepFirstFailure(first, status);
    }
    if (const int status = archive.ReadObject("RemoteAllowedClients", &text); status == 0) {
        allowedClients = text;
    } else {
        KeepFirstFailure(first, status);
    }
    // Each pair holds a pointer to a member, so writing through port changes the object although
    // the pairs themselves are copies.
    for (auto [name, port] : {std::pair{"RemoteCommandPort", &commandPort}, std::pair{"RemoteDataPort", &dataPort},
                              std::pair{"RemoteConfigurationPort", &configurationPort}}) {
        uint32_t value = 0;
        if (const int status = archive.ReadObject(name, &value); status == 0) {
            *port = value;
        } else {
            KeepFirstFailure(first, status);
        }
    }
    bool allow = false;
    if (const int status = archive.ReadObject("RemoteAllowRouteRequests", &allow); status == 0) {
        allowRouteRequests = allow;
    } else {
        KeepFirstFailure(first, status);
    }
    return first;
}

int RemoteControlSettings::Write(ZArchive& archive) const
{
    int first = 0;
    KeepFirstFailure(first, archive.WriteObject("RemoteListenAddress", listenAddress));
    KeepFirstFailure(first, archive.WriteObject("RemoteAllowedClients", allowedClients));
    KeepFirstFailure(first, archive.WriteObject("RemoteCommandPort", commandPort));
    KeepFirstFailure(first, archive.WriteObject("RemoteDataPort", dataPort));
    KeepFirstFailure(first, archive.WriteObject("RemoteConfigurationPort", configurationPort));
    KeepFirstFailure(first, archive.WriteObject("RemoteAllowRouteRequests", allowRouteRequests));
    return first;
}

std::vector<std::string> RemoteControlSettings::AllowedClientList() const
{
    std::vector<std::string> list;
    size_t start = 0;
    // For "a, b" (size 4) start runs 0, 2, 5 and the loop ends; an empty list makes one pass,
    // whose empty entry is dropped.
    while (start <= allowedClients.size()) {
        size_t end = allowedClients.find(',', start);
        if (end == std::string::npos) end = allowedClients.size();
        std::string entry = allowedClients.substr(start, end - start);
        const size_t first = entry.find_first_not_of(" \t");
        const size_t last = entry.find_last_not_of(" \t");
        // An entry of blanks alone has no first character to keep; otherwise last is valid too,
        // and " b" gives substr(1, 1).
        if (first != std::string::npos) list.push_back(entry.substr(first, last - first + 1));
        start = end + 1;
    }
    return list;
}
