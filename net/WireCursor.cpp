/*
 * Encodes and decodes the numbers and texts of a frame's payload. Writers claim their bytes
 * through Reserve and readers through Take, which check the bounds and set the overrun flag;
 * PutText and GetText also check the whole text up front. Numbers are built by shifts, so the
 * host's byte order does not matter, and signed and floating-point values travel as the unsigned
 * number of their width.
 */
#include "net/WireCursor.h"

#include <bit>
#include <cstring>

void WireWriter::PutU8(uint8_t value)
{
    if (uint8_t* at = Reserve(1)) at[0] = value;
}

void WireWriter::PutU16(uint16_t value)
{
    if (uint8_t* at = Reserve(2)) {
        // Low byte first: 0x1234 is written as 34 12.
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
    }
}

void WireWriter::PutU32(uint32_t value)
{
    if (uint8_t* at = Reserve(4)) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void WireWriter::PutU64(uint64_t value)
{
    if (uint8_t* at = Reserve(8)) {
        for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void WireWriter::PutF32(float value)
{
    PutU32(std::bit_cast<uint32_t>(value));
}

void WireWriter::PutF64(double value)
{
    PutU64(std::bit_cast<uint64_t>(value));
}

void WireWriter::PutBytes(const void* data, size_t count)
{
    // Leaves before memcpy, which must not be given a null pointer even for zero bytes.
    if (count == 0) return;
    if (uint8_t* at = Reserve(count)) std::memcpy(at, data, count);
}

void WireWriter::PutText(const std::string& text)
{
    // Checks count and bytes together, so that a text that does not fit leaves no lone count
    // behind: 5 bytes need 7 free. After an earlier overrun the two calls below refuse by
    // themselves.
    if (text.size() > 0xFFFF || text.size() + 2 > Remaining()) {
        m_overrun = true;
        return;
    }
    PutU16(static_cast<uint16_t>(text.size()));
    PutBytes(text.data(), text.size());
}

const uint8_t* WireReader::Take(size_t count)
{
    // Compares sizes instead of forming m_pos + count, which a huge count would carry past the
    // buffer. The flag stays set, so a later read is refused even if it would fit.
    if (m_overrun || count > Remaining()) {
        m_overrun = true;
        return nullptr;
    }
    const uint8_t* at = m_pos;
    m_pos += count;
    return at;
}

bool WireReader::GetU8(uint8_t& value)
{
    const uint8_t* at = Take(1);
    if (at) value = at[0];
    return at != nullptr;
}

bool WireReader::GetU16(uint16_t& value)
{
    const uint8_t* at = Take(2);
    if (at) value = static_cast<uint16_t>(at[0] | (at[1] << 8));
    return at != nullptr;
}

bool WireReader::GetU32(uint32_t& value)
{
    const uint8_t* at = Take(4);
    if (!at) return false;
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    value = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
            (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    return true;
}

bool WireReader::GetI32(int32_t& value)
{
    uint32_t raw = 0;
    if (!GetU32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool WireReader::GetI8(int8_t& value)
{
    uint8_t raw = 0;
    if (!GetU8(raw)) return false;
    value = static_cast<int8_t>(raw);
    return true;
}

bool WireReader::GetI16(int16_t& value)
{
    uint16_t raw = 0;
    if (!GetU16(raw)) return false;
    value = static_cast<int16_t>(raw);
    return true;
}

bool WireReader::GetU64(uint64_t& value)
{
    const uint8_t* at = Take(8);
    if (!at) return false;
    uint64_t result = 0;
    // Starts at the highest byte, at[7], so that at[0] ends up lowest.
    for (int i = 7; i >= 0; --i) result = (result << 8) | at[i];
    value = result;
    return true;
}

bool WireReader::GetI64(int64_t& value)
{
    uint64_t raw = 0;
    if (!GetU64(raw)) return false;
    value = static_cast<int64_t>(raw);
    return true;
}

bool WireReader::GetF32(float& value)
{
    uint32_t raw = 0;
    if (!GetU32(raw)) return false;
    value = std::bit_cast<float>(raw);
    return true;
}

bool WireReader::GetF64(double& value)
{
    uint64_t raw = 0;
    if (!GetU64(raw)) return false;
    value = std::bit_cast<double>(raw);
    return true;
}

bool WireReader::GetBytes(void* target, size_t count)
{
    // Answers without Take, whose pointer would be null for an empty span built on null and would
    // look like a failure.
    if (count == 0) return !m_overrun;
    const uint8_t* at = Take(count);
    if (at) std::memcpy(target, at, count);
    return at != nullptr;
}

bool WireReader::GetText(std::string& text)
{
    // Peek at the count first so that a count running past the frame leaves
    // the cursor where it was and allocates nothing.
    if (m_overrun || Remaining() < 2) {
        m_overrun = true;
        return false;
    }
    const size_t count = static_cast<size_t>(m_pos[0] | (m_pos[1] << 8));
    // The count's own two bytes are still unread here, so a count of 5 needs 7 remaining.
    if (count + 2 > Remaining()) {
        m_overrun = true;
        return false;
    }
    m_pos += 2;
    text.assign(reinterpret_cast<const char*>(m_pos), count);
    m_pos += count;
    return true;
}

bool WireReader::Skip(size_t count)
{
    if (count == 0) return !m_overrun;
    return Take(count) != nullptr;
}
