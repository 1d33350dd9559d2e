/*
 * Moves eight link settings between the struct and an archive, one named key each. Read and Write
 * go through the keys in the same order and hand one status variable to the helpers. A key that
 * fails therefore does not stop the ones after it, and the caller gets the earliest failure.
 */
#include "settings/ControllerLinkSettings.h"

#include "archive/ZArchive.h"

namespace {

// Reads one key into the field when it can be read; keeps the first failure.
template <class T>
void ReadKey(ZArchive& archive, const char* name, T& field, int& first)
{
    // The archive fills a local first, so a failed read cannot leave a half-changed value in the
    // field.
    T value{};
    const int status = archive.ReadObject(name, &value);
    if (status == 0) {
        field = value;
    } else if (first == 0) {
        first = status;
    }
}

template <class T>
void WriteKey(ZArchive& archive, const char* name, const T& field, int& first)
{
    const int status = archive.WriteObject(name, field);
    // Success leaves first at 0, so a later failure can still claim it: statuses 0, 5, 7 end as 5.
    if (first == 0) first = status;
}

}  // namespace

int ControllerLinkSettings::Read(ZArchive& archive)
{
    int first = 0;
    ReadKey(archive, "ControllerScanAddress", scanAddress, first);
    ReadKey(archive, "ControllerScanPort", scanPort, first);
    ReadKey(archive, "ControllerReplyGroup", replyGroup, first);
    ReadKey(archive, "ControllerCommandPort", commandPort, first);
    ReadKey(archive, "ControllerDataPort", dataPort, first);
    ReadKey(archive, "RouterHelperEnabled", routerHelperEnabled, first);
    ReadKey(archive, "RouterHelperAddress", routerHelperAddress, first);
    ReadKey(archive, "RouterHelperPort", routerHelperPort, first);
    return first;
}

int ControllerLinkSettings::Write(ZArchive& archive) const
{
    int first = 0;
    WriteKey(archive, "ControllerScanAddress", scanAddress, first);
    WriteKey(archive, "ControllerScanPort", scanPort, first);
    WriteKey(archive, "ControllerReplyGroup", replyGroup, first);
    WriteKey(archive, "ControllerCommandPort", commandPort, first);
    WriteKey(archive, "ControllerDataPort", dataPort, first);
    WriteKey(archive, "RouterHelperEnabled", routerHelperEnabled, first);
    WriteKey(archive, "RouterHelperAddress", routerHelperAddress, first);
    WriteKey(archive, "RouterHelperPort", routerHelperPort, first);
    return first;
}
