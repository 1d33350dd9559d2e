#pragma once
// What the tests read of a logger: its records and names as the dumps read
// them (CopyRing, CopyNameTable), and the rings' count and resident bytes.
// Header-only, for the tests of every library that logs.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ZLogger.h"

// The record in the slot of a fresh CopyRing; all zero past the ring.
inline ZLogRecord LoggedRecord(const ZLogger& logger, uint32_t slot)
{
    const ZLogger::RingImage image = logger.CopyRing();
    return slot < image.records.size() ? image.records[slot] : ZLogRecord{};
}

// The record logged back records before the newest (0: the newest).
inline ZLogRecord NewestLoggedRecord(const ZLogger& logger, uint32_t back = 0)
{
    const ZLogger::RingImage image = logger.CopyRing();
    return image.records[(image.writeCounter - back) & (logger.GetCapacity() - 1)];
}

// The key's name in the table; false when it has none.
inline bool LoggedName(const ZLogger& logger, LogNameTable table, int32_t key, std::string& name)
{
    const auto names = logger.CopyNameTable(table);
    const auto found = names.find(key);
    if (found == names.end()) return false;
    name = found->second;
    return true;
}

class ZLoggerTestAccess {
public:
    static size_t RingCount(const ZLogger& logger) { return logger.GetRingCount(); }
    static size_t ResidentRingBytes(const ZLogger& logger) { return logger.GetResidentRingBytes(); }
};
