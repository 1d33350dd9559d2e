#pragma once
// Bounded cursors over the payload of one wire frame. Every message class
// writes its payload through a WireWriter and reads it back through a
// WireReader; neither ever touches a byte outside the span it was given.
//
// A read or write that does not fit sets the cursor's overrun flag, leaves
// the target unchanged and moves nothing; every later call on that cursor is
// refused as well. The framed connection checks the flag after a message has
// encoded or decoded itself and refuses the frame, so a count from a peer that
// runs past its frame is an error, never a read past the buffer.
//
//   WireReader reader(payload, payloadSize);
//   uint16_t value = 0;
//   reader.GetU16(value);                      // little-endian
//   if (reader.Overrun()) { /* frame was short */ }
//
// All multi-byte numbers are little-endian; a text is a u16 byte count and
// the bytes, without terminator. Cursors borrow their span: the owner of the
// buffer outlives them. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

class WireWriter {
public:
    WireWriter(uint8_t* data, size_t size) : m_pos(data), m_end(data + size), m_begin(data) {}

    void PutU8(uint8_t value);
    void PutU16(uint16_t value);
    void PutU32(uint32_t value);
    void PutI32(int32_t value) { PutU32(static_cast<uint32_t>(value)); }
    void PutI8(int8_t value) { PutU8(static_cast<uint8_t>(value)); }
    void PutI16(int16_t value) { PutU16(static_cast<uint16_t>(value)); }
    void PutU64(uint64_t value);
    void PutI64(int64_t value) { PutU64(static_cast<uint64_t>(value)); }
    // IEEE 754 bit patterns, little-endian like every other number.
    void PutF32(float value);
    void PutF64(double value);
    void PutBytes(const void* data, size_t count);
    // A u16 count and the bytes. A text longer than 65535 bytes cannot be
    // counted in 16 bits: it is refused as an overrun, never cut.
    void PutText(const std::string& text);

    // Room for count bytes that the caller lays out itself (an encoder of
    // many small fields), or null where they do not fit, as an overrun.
    uint8_t* Reserve(size_t count)
    {
        if (m_overrun || count > Remaining()) {
            m_overrun = true;
            return nullptr;
        }
        uint8_t* at = m_pos;
        m_pos += count;
        return at;
    }

    bool Overrun() const { return m_overrun; }
    size_t Written() const { return static_cast<size_t>(m_pos - m_begin); }
    size_t Remaining() const { return static_cast<size_t>(m_end - m_pos); }

private:
    uint8_t* m_pos;
    uint8_t* m_end;
    uint8_t* m_begin;
    bool m_overrun = false;
};

class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : m_pos(data), m_end(data + size), m_begin(data) {}

    bool GetU8(uint8_t& value);
    bool GetU16(uint16_t& value);
    bool GetU32(uint32_t& value);
    bool GetI32(int32_t& value);
    bool GetI8(int8_t& value);
    bool GetI16(int16_t& value);
    bool GetU64(uint64_t& value);
    bool GetI64(int64_t& value);
    bool GetF32(float& value);
    bool GetF64(double& value);
    bool GetBytes(void* target, size_t count);
    // Reads a u16 count and that many bytes into text (replacing it); a count
    // that runs past the span is an overrun and leaves text unchanged.
    bool GetText(std::string& text);
    bool Skip(size_t count);

    bool Overrun() const { return m_overrun; }
    size_t Consumed() const { return static_cast<size_t>(m_pos - m_begin); }
    size_t Remaining() const { return static_cast<size_t>(m_end - m_pos); }

private:
    const uint8_t* Take(size_t count);

    const uint8_t* m_pos;
    const uint8_t* m_end;
    const uint8_t* m_begin;
    bool m_overrun = false;
};
