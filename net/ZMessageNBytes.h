#pragma once
// A message that carries a block of raw bytes (158) without a count: the
// receiver knows the size only from the frame. Decode fills exactly as many
// bytes as the message's length at that moment, so a receiver that expects a
// block of a given size hands the connection a ZMessageNBytes whose length it
// has set; one made by the class registry has length 0 and accepts only an
// empty payload.
//
//   ZMessageNBytes block(64, 0);
//   block.SetBytes(0, 16, header);  block.SetLength(16);

#include <cstdint>
#include <vector>

#include "net/ZMessage.h"

class ZMessageNBytes : public ZMessage {
    VORN_DECLARE_CLASS(ZMessageNBytes)
public:
    // A buffer of capacity bytes (at least 1 for the default) and length 0.
    explicit ZMessageNBytes(uint16_t capacity = 1, uint16_t referenceNumber = 0);

    uint16_t GetLength() const { return m_length; }
    uint16_t GetCapacity() const { return static_cast<uint16_t>(m_buffer.size()); }
    // Sets the length; above the capacity the buffer is replaced by a new one
    // of n bytes and the earlier bytes are gone. Always 0.
    [[nodiscard]] int SetLength(uint16_t n);
    const uint8_t* GetBytes() const { return m_buffer.data(); }

    // Copies count bytes to offset on; leaves the length as it is. A range past
    // the capacity grows the buffer (earlier bytes kept); a range beyond 65535
    // bytes is refused with false and nothing copied.
    virtual bool SetBytes(uint16_t offset, uint16_t count, const uint8_t* source);
    // Stores one byte; an index at or past the length makes the length index+1
    // (the buffer grows when needed, earlier bytes kept). Index 65535 would
    // need a length of 65536 and is refused with false.
    virtual bool SetByte(uint16_t index, uint8_t value);

    uint32_t GetEncodedSize() const override { return m_length; }
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

private:
    void Grow(size_t size);

    std::vector<uint8_t> m_buffer;
    uint16_t m_length = 0;
};
