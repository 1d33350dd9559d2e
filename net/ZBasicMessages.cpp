// The seven basic messages: their identities and payload encodings.
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageByte.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageNBytes.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedLong.h"
#include "net/ZMessageUnsignedShort.h"

#include <algorithm>
#include <cstring>
#include <limits>

VORN_DEFINE_CLASS(ZMessageEmpty, ZMessage, 151)
VORN_DEFINE_CLASS(ZMessageAcknowledgement, ZMessageEmpty, 152)
VORN_DEFINE_CLASS(ZMessageString, ZMessage, 153)
VORN_DEFINE_CLASS(ZMessageUnsignedShort, ZMessage, 155)
VORN_DEFINE_CLASS(ZMessageByte, ZMessage, 157)
VORN_DEFINE_CLASS(ZMessageNBytes, ZMessage, 158)
VORN_DEFINE_CLASS(ZMessageUnsignedLong, ZMessage, 159)

int ZMessageEmpty::Encode(WireWriter&)
{
    // Zero lets a class that names this one as its base in VORN_MESSAGE_FIELDS go on to its own
    // fields; the macro stops at a nonzero base result.
    return 0;
}

int ZMessageEmpty::Decode(WireReader&)
{
    return 0;
}

std::ostream& ZMessageString::Print(std::ostream& stream) const
{
    return stream << std::endl << m_text;
}

ZMessageNBytes::ZMessageNBytes(uint16_t capacity, uint16_t referenceNumber)
    : ZMessage(referenceNumber), m_buffer(capacity)
{
}

int ZMessageNBytes::SetLength(uint16_t n)
{
    // Growing here clears the old bytes too, unlike Grow, which keeps them; a length that fits
    // leaves the contents alone.
    if (n > m_buffer.size()) m_buffer.assign(n, 0);
    m_length = n;
    return 0;
}

void ZMessageNBytes::Grow(size_t size)
{
    if (size > m_buffer.size()) m_buffer.resize(size, 0);
}

bool ZMessageNBytes::SetBytes(uint16_t offset, uint16_t count, const uint8_t* source)
{
    // Added as size_t, so 65530 + 10 gives 65540 and is refused instead of wrapping to 4. Unlike
    // SetByte, this method leaves m_length as it is.
    const size_t end = size_t{offset} + count;
    if (end > std::numeric_limits<uint16_t>::max()) return false;
    if (count == 0) return true;
    Grow(end);
    std::memcpy(m_buffer.data() + offset, source, count);
    return true;
}

bool ZMessageNBytes::SetByte(uint16_t index, uint8_t value)
{
    // Index 65535 would need a length of 65536, which m_length cannot hold.
    if (index == std::numeric_limits<uint16_t>::max()) return false;
    Grow(size_t{index} + 1);
    m_buffer[index] = value;
    if (index >= m_length) m_length = static_cast<uint16_t>(index + 1);
    return true;
}

int ZMessageNBytes::Encode(WireWriter& cursor)
{
    cursor.PutBytes(m_buffer.data(), m_length);
    return 0;
}

int ZMessageNBytes::Decode(WireReader& cursor)
{
    // The payload carries no count, so m_length must be set before decoding; SetLength also makes
    // the buffer large enough for it.
    cursor.GetBytes(m_buffer.data(), m_length);
    return 0;
}
