/*
 * Stores one time limit under a single archive key and checks its range on reading only.
 */
#include "settings/CompanionLaunchSettings.h"

#include "archive/ZArchive.h"

namespace {
constexpr const char* kCompanionLaunchLimitKey = "CompanionLaunchLimit_ms";
}  // namespace

int CompanionLaunchSettings::Read(ZArchive& archive)
{
    uint32_t value = 0;
    if (const int status = archive.ReadObject(kCompanionLaunchLimitKey, &value)) return status;
    // Both ends count: 1000 is taken, while 999 is dropped and still returns 0.
    if (value >= kMinLaunchLimitMs && value <= kMaxLaunchLimitMs) launchLimitMs = value;
    return 0;
}

int CompanionLaunchSettings::Write(ZArchive& archive) const
{
    return archive.WriteObject(kCompanionLaunchLimitKey, launchLimitMs);
}
