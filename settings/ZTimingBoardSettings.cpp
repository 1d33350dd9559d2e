/*
 * Keeps the twelve timing board values in one array and describes them in one field list. Copying,
 * archive access, the wire form and comparison all walk that list, so its order fixes the order of
 * keys and bytes. Printing alone goes through the getters, in an order of its own.
 */
#include "settings/ZTimingBoardSettings.h"

#include <ostream>

#include "settings/internal/PayloadFields.h"

VORN_DEFINE_CLASS(ZTimingBoardSettings, ZControllerInterfaceSettings, 92)

const auto& ZTimingBoardSettings::FieldList()
{
    constexpr auto value = [](size_t index, const char* key) {
        // An element ties an array slot to its key and error codes. All twelve share the same two
        // codes, so the code alone does not tell which key failed.
        return payload_fields::Element<ZTimingBoardSettings, uint16_t, kValueCount>{
            &ZTimingBoardSettings::m_values, index,
            {key, ZTIMINGBOARDSETTINGS_READOBJECT, ZTIMINGBOARDSETTINGS_WRITEOBJECT}};
    };
    // Static storage keeps the returned reference valid after the call.
    static constexpr auto fields = std::make_tuple(
        value(kMasterMode, "MasterMode"),
        value(kTriggerMode, "TriggerMode"),
        value(kUseSyncCycleClockIn, "UseSyncCycleClockIn"),
        value(kInvertCycleClockIn, "InvertCycleClockIn"),
        value(kUseExternalSampleIn, "UseExternalSampleIn"),
        value(kUseSyncExternalSampleIn, "UseSyncExternalSampleIn"),
        value(kUseSyncExternalSampleEnableIn, "UseSyncExternalSampleEnableIn"),
        value(kInvertExternalSampleIn, "InvertExternalSampleIn"),
        value(kUseExternalSampleEnableIn, "UseExternalSampleEnableIn"),
        value(kInvertExternalSampleEnableIn, "InvertExternalSampleEnableIn"),
        value(kInvertTriggerOut, "InvertTriggerOut"),
        value(kInvertSampleEnableOut, "InvertSampleEnableOut"));
    // Stops the build when an index is added to the enum without a line in the list, or the
    // reverse. It compares counts only, so a swapped pair passes.
    static_assert(std::tuple_size_v<decltype(fields)> == kValueCount);
    return fields;
}

void ZTimingBoardSettings::Assign(const ZAnyObject& source)
{
    if (const auto* other = dynamic_cast<const ZTimingBoardSettings*>(&source)) {
        payload_fields::CopyAll(*this, *other, FieldList());
    }
}

int ZTimingBoardSettings::ReadObject(ZArchive& archive)
{
    return payload_fields::ReadAll(archive, *this, FieldList());
}

int ZTimingBoardSettings::WriteObject(ZArchive& archive)
{
    return payload_fields::WriteAll(archive, *this, FieldList());
}

uint32_t ZTimingBoardSettings::GetEncodedSize() const
{
    return payload_fields::SizeOf(*this, FieldList());
}

int ZTimingBoardSettings::Encode(WireWriter& cursor)
{
    return payload_fields::PutAll(cursor, *this, FieldList());
}

int ZTimingBoardSettings::Decode(WireReader& cursor)
{
    const int status = payload_fields::GetAll(cursor, *this, FieldList());
    // Running out of bytes is not reported as a status: the caller gets 0 and has to look at the
    // reader's overrun flag. Other statuses pass through.
    return status == payload_fields::kRanOut ? 0 : status;
}

bool ZTimingBoardSettings::IsEqual(const ZControllerInterfaceSettings& other) const
{
    // The cast below would also accept a class derived from this one; comparing class ids first
    // makes such an object unequal.
    if (other.GetClassID() != GetClassID()) return false;
    const auto* board = dynamic_cast<const ZTimingBoardSettings*>(&other);
    // The dereferenced pointer has the derived type, which selects the overload below instead of
    // calling this one again.
    return board != nullptr && IsEqual(*board);
}

bool ZTimingBoardSettings::IsEqual(const ZTimingBoardSettings& other) const
{
    return payload_fields::EqualAll(*this, other, FieldList());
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
