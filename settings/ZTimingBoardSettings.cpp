#include "settings/ZTimingBoardSettings.h"

#include <ostream>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZTimingBoardSettings, ZControllerInterfaceSettings, 92)

namespace {

// The element names, in the order of the values.
constexpr std::array<const char*, ZTimingBoardSettings::kValueCount> kKeys = {
    "MasterMode",
    "TriggerMode",
    "UseSyncCycleClockIn",
    "InvertCycleClockIn",
    "UseExternalSampleIn",
    "UseSyncExternalSampleIn",
    "UseSyncExternalSampleEnableIn",
    "InvertExternalSampleIn",
    "UseExternalSampleEnableIn",
    "InvertExternalSampleEnableIn",
    "InvertTriggerOut",
    "InvertSampleEnableOut",
};

}  // namespace

void ZTimingBoardSettings::Assign(const ZAnyObject& source)
{
    if (const auto* other = dynamic_cast<const ZTimingBoardSettings*>(&source)) m_values = other->m_values;
}

int ZTimingBoardSettings::ReadObject(ZArchive& archive)
{
    for (size_t i = 0; i < kValueCount; ++i) {
        if (archive.ReadObject(kKeys[i], &m_values[i]) != 0) {
            return AddCascadedError(ZTIMINGBOARDSETTINGS_READOBJECT, this);
        }
    }
    return 0;
}

int ZTimingBoardSettings::WriteObject(ZArchive& archive)
{
    for (size_t i = 0; i < kValueCount; ++i) {
        if (archive.WriteObject(kKeys[i], m_values[i]) != 0) {
            return AddCascadedError(ZTIMINGBOARDSETTINGS_WRITEOBJECT, this);
        }
    }
    return 0;
}

int ZTimingBoardSettings::Encode(WireWriter& cursor)
{
    for (uint16_t value : m_values) cursor.PutU16(value);
    return 0;
}

int ZTimingBoardSettings::Decode(WireReader& cursor)
{
    std::array<uint16_t, kValueCount> decoded{};
    for (uint16_t& value : decoded) cursor.GetU16(value);
    if (!cursor.Overrun()) m_values = decoded;
    return 0;
}

bool ZTimingBoardSettings::IsEqual(const ZControllerInterfaceSettings& other) const
{
    if (other.GetClassID() != GetClassID()) return false;
    const auto* board = dynamic_cast<const ZTimingBoardSettings*>(&other);
    return board != nullptr && IsEqual(*board);
}

bool ZTimingBoardSettings::IsEqual(const ZTimingBoardSettings& other) const
{
    return m_values == other.m_values;
}

void ZTimingBoardSettings::Print(std::ostream& stream) const
{
    // The sample-input lines have always come in this order, not the members'.
    stream << "\n\n"
           << "Timing Board settings \n"
           << "  mastermode  = " << GetMasterMode() << "\n"
           << "  triggermode = " << GetTriggerMode() << "\n"
           << "  cycle_clock_IN \n"
           << "    useSyncCycleClockIn = " << GetUseSyncCycleClockIn() << "\n"
           << "    invertCycleClockIn = " << GetInvertCycleClockIn() << "\n"
           << "  enabled_sample \n"
           << "    useSyncExternalSampleIn = " << GetUseSyncExternalSampleIn() << "\n"
           << "    invertExternalSampleIn = " << GetInvertExternalSampleIn() << "\n"
           << "    useExternalSampleIn = " << GetUseExternalSampleIn() << "\n"
           << "    useSyncExternalSampleEnableIn = " << GetUseSyncExternalSampleEnableIn() << "\n"
           << "    invertExternalSampleEnableIn = " << GetInvertExternalSampleEnableIn() << "\n"
           << "    useExternalSampleEnableIn = " << GetUseExternalSampleEnableIn() << "\n"
           << "  OUT \n"
           << "    invertTriggerOut = " << GetInvertTriggerOut() << "\n"
           << "    invertSampleEnableOut = " << GetInvertSampleEnableOut() << "\n"
           << "\n";
}
