#include "settings/ZDataExchangeMode.h"

#include <array>
#include <ostream>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"
#include "net/WireCursor.h"

VORN_DEFINE_CLASS(ZDataExchangeMode, ZAnyObject, 91)

namespace {

constexpr std::array<const char*, 4> kKeys = {"StreamAll", "StreamLatest", "BufferedLinear", "BufferedRing"};
constexpr std::array<const char*, 4> kNames = {"Stream All", "Stream Latest", "Buffered Linear", "Buffered Ring"};

}  // namespace

void ZDataExchangeMode::Select(int32_t& flag, bool on)
{
    if (on) {
        m_streamAll = m_streamLatest = m_bufferedLinear = m_bufferedRing = 0;
        flag = 1;
    } else {
        flag = 0;
    }
}

bool ZDataExchangeMode::IsEqual(const ZDataExchangeMode& other) const
{
    return m_streamAll == other.m_streamAll && m_streamLatest == other.m_streamLatest &&
           m_bufferedLinear == other.m_bufferedLinear && m_bufferedRing == other.m_bufferedRing;
}

int ZDataExchangeMode::Encode(WireWriter& cursor) const
{
    for (int32_t flag : {m_streamAll, m_streamLatest, m_bufferedLinear, m_bufferedRing}) {
        cursor.PutU8(static_cast<uint8_t>(flag & 0xFF));
    }
    return 0;
}

int ZDataExchangeMode::Decode(WireReader& cursor)
{
    std::array<int8_t, 4> bytes{};
    for (int8_t& byte : bytes) cursor.GetI8(byte);
    if (cursor.Overrun()) return 0;
    m_streamAll = bytes[0];
    m_streamLatest = bytes[1];
    m_bufferedLinear = bytes[2];
    m_bufferedRing = bytes[3];
    return 0;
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
    const std::array<int32_t*, 4> flags = {&m_streamAll, &m_streamLatest, &m_bufferedLinear, &m_bufferedRing};
    for (size_t i = 0; i < flags.size(); ++i) {
        if (archive.ReadObject(kKeys[i], flags[i]) != 0) {
            // The tree names the key; callers have always seen 9100 for any of them.
            (void)AddCascadedError(ZDATAEXCHANGEMODE_READOBJECT + static_cast<int>(i), this);
            return ZDATAEXCHANGEMODE_READOBJECT;
        }
    }
    return 0;
}

int ZDataExchangeMode::WriteObject(ZArchive& archive)
{
    const std::array<int32_t, 4> flags = {m_streamAll, m_streamLatest, m_bufferedLinear, m_bufferedRing};
    for (size_t i = 0; i < flags.size(); ++i) {
        if (archive.WriteObject(kKeys[i], flags[i]) != 0) {
            return AddCascadedError(ZDATAEXCHANGEMODE_WRITEOBJECT + static_cast<int>(i), this);
        }
    }
    return 0;
}
