#pragma once
// One list of a message's fields, from which its size, encoding and decoding
// all come, so that the three can never drift apart.
//
//   class ZMessageProbeName : public ZMessageEmpty {        // names made up
//       VORN_DECLARE_CLASS(ZMessageProbeName)
//   public:
//       VORN_MESSAGE_FIELDS(ZMessageEmpty, m_tip, m_name)
//   private:
//       uint32_t m_tip = 0;
//       std::string m_name;      // a u16 byte count and the bytes
//   };
//
// The fields follow the base class's payload in the order listed. Numbers are
// little-endian at their C++ width (int32_t is four bytes, double eight), a
// std::string is a u16 count and its bytes. A field of another type takes part
// by three functions found beside its type (argument-dependent lookup):
//
//   uint32_t WireSize(const Pose& pose);
//   void WirePut(WireWriter& cursor, const Pose& pose);
//   void WireGet(WireReader& cursor, Pose& pose);
//
// Decoding relies on the cursor: a field that runs past the frame sets its
// overrun flag and the connection refuses the frame (2107), so a type's
// WireGet must check a count it reads against cursor.Remaining() before it
// allocates anything.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "net/WireCursor.h"

class ZMessage;

namespace wirefields {

inline uint32_t WireSize(uint8_t) { return 1; }
inline uint32_t WireSize(int8_t) { return 1; }
inline uint32_t WireSize(bool) { return 1; }
inline uint32_t WireSize(uint16_t) { return 2; }
inline uint32_t WireSize(int16_t) { return 2; }
inline uint32_t WireSize(uint32_t) { return 4; }
inline uint32_t WireSize(int32_t) { return 4; }
inline uint32_t WireSize(uint64_t) { return 8; }
inline uint32_t WireSize(int64_t) { return 8; }
inline uint32_t WireSize(float) { return 4; }
inline uint32_t WireSize(double) { return 8; }
// A text too long for its u16 count is still counted whole here, so that the
// size matches what the writer attempts and the writer's overrun refuses it.
// (A text beyond 4 GiB still counts as too long rather than wrapping.)
inline uint32_t WireSize(const std::string& text)
{
    constexpr size_t kLargest = UINT32_MAX - 2;
    return static_cast<uint32_t>((text.size() < kLargest ? text.size() : kLargest) + 2);
}

inline void WirePut(WireWriter& cursor, uint8_t value) { cursor.PutU8(value); }
inline void WirePut(WireWriter& cursor, int8_t value) { cursor.PutI8(value); }
inline void WirePut(WireWriter& cursor, bool value) { cursor.PutU8(value ? 1 : 0); }
inline void WirePut(WireWriter& cursor, uint16_t value) { cursor.PutU16(value); }
inline void WirePut(WireWriter& cursor, int16_t value) { cursor.PutI16(value); }
inline void WirePut(WireWriter& cursor, uint32_t value) { cursor.PutU32(value); }
inline void WirePut(WireWriter& cursor, int32_t value) { cursor.PutI32(value); }
inline void WirePut(WireWriter& cursor, uint64_t value) { cursor.PutU64(value); }
inline void WirePut(WireWriter& cursor, int64_t value) { cursor.PutI64(value); }
inline void WirePut(WireWriter& cursor, float value) { cursor.PutF32(value); }
inline void WirePut(WireWriter& cursor, double value) { cursor.PutF64(value); }
inline void WirePut(WireWriter& cursor, const std::string& text) { cursor.PutText(text); }

inline void WireGet(WireReader& cursor, uint8_t& value) { cursor.GetU8(value); }
inline void WireGet(WireReader& cursor, int8_t& value) { cursor.GetI8(value); }
inline void WireGet(WireReader& cursor, bool& value)
{
    uint8_t raw = 0;
    if (cursor.GetU8(raw)) value = raw != 0;
}
inline void WireGet(WireReader& cursor, uint16_t& value) { cursor.GetU16(value); }
inline void WireGet(WireReader& cursor, int16_t& value) { cursor.GetI16(value); }
inline void WireGet(WireReader& cursor, uint32_t& value) { cursor.GetU32(value); }
inline void WireGet(WireReader& cursor, int32_t& value) { cursor.GetI32(value); }
inline void WireGet(WireReader& cursor, uint64_t& value) { cursor.GetU64(value); }
inline void WireGet(WireReader& cursor, int64_t& value) { cursor.GetI64(value); }
inline void WireGet(WireReader& cursor, float& value) { cursor.GetF32(value); }
inline void WireGet(WireReader& cursor, double& value) { cursor.GetF64(value); }
inline void WireGet(WireReader& cursor, std::string& text) { cursor.GetText(text); }

template <class... Fields>
uint32_t SizeOf(const Fields&... fields)
{
    return (0u + ... + WireSize(fields));
}

template <class... Fields>
void PutAll(WireWriter& cursor, const Fields&... fields)
{
    (WirePut(cursor, fields), ...);
}

template <class... Fields>
void GetAll(WireReader& cursor, Fields&... fields)
{
    (WireGet(cursor, fields), ...);
}

}  // namespace wirefields

// Declares GetEncodedSize, Encode and Decode for a message whose payload is
// its base class's payload followed by the listed fields. ZMessage itself has
// no payload (its own Encode refuses, so that a bare message cannot be sent):
// a class directly below it lists its whole payload.
#define VORN_MESSAGE_FIELDS(BaseClass, ...)                                                         \
    uint32_t GetEncodedSize() const override                                                        \
    {                                                                                               \
        return BaseClass::GetEncodedSize() + ::wirefields::SizeOf(__VA_ARGS__);                     \
    }                                                                                               \
    [[nodiscard]] int Encode(WireWriter& cursor) override                                           \
    {                                                                                               \
        if constexpr (!std::is_same_v<BaseClass, ::ZMessage>) {                                     \
            if (const int baseResult = BaseClass::Encode(cursor); baseResult != 0) return baseResult; \
        }                                                                                           \
        ::wirefields::PutAll(cursor, __VA_ARGS__);                                                  \
        return 0;                                                                                   \
    }                                                                                               \
    [[nodiscard]] int Decode(WireReader& cursor) override                                           \
    {                                                                                               \
        if constexpr (!std::is_same_v<BaseClass, ::ZMessage>) {                                     \
            if (const int baseResult = BaseClass::Decode(cursor); baseResult != 0) return baseResult; \
        }                                                                                           \
        ::wirefields::GetAll(cursor, __VA_ARGS__);                                                  \
        return 0;                                                                                   \
    }
