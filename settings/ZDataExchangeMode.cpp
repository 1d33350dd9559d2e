/*
 * Keeps a choice of four modes as separate flags and moves them through archive, wire and
 * comparison by one shared field list. Select keeps the setters exclusive; ReadObject and Decode
 * bypass it, so several flags or none may be set afterwards.
 */
#include "settings/ZDataExchangeMode.h"

#include <array>
#include <ostream>

#include "settings/internal/PayloadFields.h"

VORN_DEFINE_CLASS(ZDataExchangeMode, ZAnyObject, 91)

namespace {

// Must stay in the order of the flags array in Print, which picks names by index.
constexpr std::array<const char*, 4> kNames = {"Stream All", "Stream Latest", "Buffered Linear", "Buffered Ring"};

}  // namespace

const auto& ZDataExchangeMode::FieldList()
{
    using M = ZDataExchangeMode;
    // On the wire each flag is its low byte, read back as a signed one.
    using payload_fields::Number;
    // The order here is also the byte order on the wire. A flag of 200 comes back as -56 and is
    // still set; 256 has a zero low byte and comes back cleared.
    static constexpr auto fields = std::make_tuple(
        Number<int32_t, int8_t>(&M::m_streamAll, {"StreamAll", 9100, 9104}),
        Number<int32_t, int8_t>(&M::m_streamLatest, {"StreamLatest", 9101, 9105}),
        Number<int32_t, int8_t>(&M::m_bufferedLinear, {"BufferedLinear", 9102, 9106}),
        Number<int32_t, int8_t>(&M::m_bufferedRing, {"BufferedRing", 9103, 9107}));
    return fields;
}

void ZDataExchangeMode::Select(int32_t& flag, bool on)
{
    if (on) {
        // Clearing comes first because flag refers to one of these four members.
        m_streamAll = m_streamLatest = m_bufferedLinear = m_bufferedRing = 0;
        flag = 1;
    } else {
        flag = 0;
    }
}

bool ZDataExchangeMode::IsEqual(const ZDataExchangeMode& other) const
{
    return payload_fields::EqualAll(*this, other, FieldList());
}

uint16_t ZDataExchangeMode::GetEncodedSize() const
{
    return static_cast<uint16_t>(payload_fields::SizeOf(*this, FieldList()));
}

int ZDataExchangeMode::Encode(WireWriter& cursor) const
{
    return payload_fields::PutAll(cursor, *this, FieldList());
}

int ZDataExchangeMode::Decode(WireReader& cursor)
{
    const int status = payload_fields::GetAll(cursor, *this, FieldList());
    // A short payload counts as success here; the caller has to look at the cursor.
    return status == payload_fields::kRanOut ? 0 : status;
}

void ZDataExchangeMode::Print(std::ostream& stream) const
{
    stream << "\n\tData Exchange Mode = ";
    const std::array<int32_t, 4> flags = {m_streamAll, m_streamLatest, m_bufferedLinear, m_bufferedRing};
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] != 0) stream << kNames[i];
    }
}

int ZDataExchangeMode::ReadObject(ZArchive& archive)
{
    // The tree names the key; callers have always seen 9100 for any of them.
    return payload_fields::ReadAll(archive, *this, FieldList()) == 0 ? 0 : ZDATAEXCHANGEMODE_READOBJECT;
}

int ZDataExchangeMode::WriteObject(ZArchive& archive)
{
    return payload_fields::WriteAll(archive, *this, FieldList());
}
