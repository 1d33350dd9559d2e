#pragma once
// The compact wire form of measured values, used wherever values travel in bulk:
// the controller's cycle messages, the remote-control "cycle" message and the
// values sent to the 3D viewer. The enclosing message carries one field mask for
// all its values; each value is its type byte followed by the fields the mask
// selects, little-endian, without padding:
//
//   type (1) | payload (mask bit 1) | status i32 (bit 4) | time stamp i32 (bit 8)
//
// Payloads: 1D and time 8 bytes, 3D 24 (x, y, z divided by w), 6D 96 (origin, then
// the x, y and z axes), centroid 20 (value, quality, two u16 intensities).
//
//   std::vector<char> bytes(GetEncodedSizeOfValue(mask, value));
//   char* out = bytes.data();
//   EncodeValue(mask, &value, &out);
//   const char* in = bytes.data();
//   std::unique_ptr<ZValue> decoded;
//   if (DecodeValue(mask, &in, bytes.data() + bytes.size(), &decoded) != 0) ...
//
// Decoders take the end of the caller's buffer and never read past it: a buffer
// too short for the type and mask, or a type byte that names no value type, is
// refused with an error in the calling thread's error tree, the cursor unchanged.
// Encoders write GetEncodedSizeOfValue bytes; the caller provides the room.
// The functions keep no state; any thread may call them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "archive/ZValue.h"

// The bits of the field mask; other bits are ignored. Bit 2 selects nothing here
// (the remote-control server refuses subscriptions that set it).
inline constexpr uint16_t kValueFieldPayload = 1;
inline constexpr uint16_t kValueFieldUnused = 2;
inline constexpr uint16_t kValueFieldStatus = 4;
inline constexpr uint16_t kValueFieldTimestamp = 8;
// Every field, the mask peers use; payload and status, the mask of the
// host's groups for the 3D viewer. The values of these two masks are read
// inline (DecodeWholeValueInto).
inline constexpr uint16_t kValueFieldsAll = kValueFieldPayload | kValueFieldStatus | kValueFieldTimestamp;
inline constexpr uint16_t kValueFieldsPayloadAndStatus = kValueFieldPayload | kValueFieldStatus;

// Decoding errors.
inline constexpr int kErrValueBufferTooShort = 107505;
inline constexpr int kErrValueUnknownType = 107506;

// Bytes of one value of the type under the mask: 1, plus the payload (8, 24, 96,
// 8, 20 for types 1 to 5, 0 for any other) with bit 1, plus 4 each for bits 4, 8.
// Inline below: a receiver works them out for every group it reads, a sender
// for every value it writes.
constexpr int GetEncodedValueSize(uint16_t mask, int valueType);
inline int GetEncodedSizeOfValue(uint16_t mask, const ZValue& value);

// Writes one value at *cursor and advances it; a null value writes nothing.
void EncodeValue(uint16_t mask, const ZValue* value, char** cursor);
// The payload alone, written only with bit 1.
void EncodeValuePayload(uint16_t mask, const ZValue1D& value, char** cursor);
void EncodeValuePayload(uint16_t mask, const ZValue3D& value, char** cursor);
void EncodeValuePayload(uint16_t mask, const ZValue6D& value, char** cursor);
void EncodeValuePayload(uint16_t mask, const ZValueTime& value, char** cursor);
void EncodeValuePayload(uint16_t mask, const ZValueCentroid& value, char** cursor);

// Reads one value from [*cursor, end) into a new value owned by the caller, and
// advances the cursor past it. Fields the mask leaves out keep their defaults; a
// decoded point has w = 1 and a decoded frame the bottom row 0, 0, 0, 1.
// Errors: kErrValueBufferTooShort, kErrValueUnknownType; *result is then null.
[[nodiscard]] int DecodeValue(uint16_t mask, const char** cursor, const char* end, std::unique_ptr<ZValue>* result);
// The same, except that a value already in *result of the type the byte names is
// made fresh again and filled in place rather than replaced by a new one: a
// receiver that keeps its values from one message to the next allocates nothing
// once it has them. The outcome is that of DecodeValue in every case.
[[nodiscard]] int DecodeValueReusing(uint16_t mask, const char** cursor, const char* end,
                                     std::unique_ptr<ZValue>* result);
// Reads one value into an existing one of the type the byte names, allocating
// nothing: a point keeps its w, a frame its bottom row. A type byte of another
// class is refused with kErrValueUnknownType. Inline below: a receiver's loop then
// keeps its cursor in a register instead of storing and reloading it per value.
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue1D& target);
inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue3D& target);
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue6D& target);
inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValueTime& target);
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValueCentroid& target);
// The inline part of DecodeValueInto on its own, for a loop that keeps its cursor
// in a register: reads a whole value of the masks peers send (13, and 5 as the
// host sends the 3D viewer) and gives the position past it; null, with nothing
// read or written, for any value DecodeValueInto must judge (another mask, too
// few bytes, another type byte, a matrix of another shape).
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValue1D& target);
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValue3D& target);
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValue6D& target);
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValueTime& target);
// Reads the status and time-stamp fields the mask selects; value may be null.
[[nodiscard]] int DecodeStatusAndTimestamp(uint16_t mask, const char** cursor, const char* end, ZValue* value);

namespace value_encoding_internal {

inline constexpr uint16_t kAllFields = kValueFieldsAll;

// Payload bytes per value type code (0 for codes that name no value).
inline constexpr int kPayloadSizes[] = {0, 8, 24, 96, 8, 20};

constexpr int PayloadSize(int valueType)
{
    return valueType >= kValueType1D && valueType <= kValueTypeCentroid ? kPayloadSizes[valueType] : 0;
}

constexpr int EncodedSize(uint16_t mask, int valueType)
{
    return 1 + ((mask & kValueFieldPayload) != 0 ? PayloadSize(valueType) : 0) +
           ((mask & kValueFieldStatus) != 0 ? 4 : 0) + ((mask & kValueFieldTimestamp) != 0 ? 4 : 0);
}

// Whether a value's matrix has the shape its class promises. A caller can store any
// matrix through GetValue(); one of another shape is never read or written past.
// Rows and columns as one number: the matrix keeps them side by side, and a
// receiver that checks its value for every value it reads then makes one compare.
inline bool HasShape(const FltMatrix& m, int rows, int columns)
{
    const auto shape = [](int r, int c) {
        return static_cast<uint64_t>(static_cast<uint32_t>(c)) << 32 | static_cast<uint32_t>(r);
    };
    return shape(m.GetRows(), m.GetColumns()) == shape(rows, columns);
}
inline bool IsPoint(const FltMatrix& m) { return HasShape(m, 4, 1); }
inline bool IsFrame(const FltMatrix& m) { return HasShape(m, 4, 4); }

// Whether the payload can go straight into the value's storage.
inline bool HasWireShape(const ZValue1D&) { return true; }
inline bool HasWireShape(const ZValue3D& value) { return IsPoint(value.GetValue()); }
inline bool HasWireShape(const ZValue6D& value) { return IsFrame(value.GetValue()); }
inline bool HasWireShape(const ZValueTime&) { return true; }
inline bool HasWireShape(const ZValueCentroid&) { return true; }

// Read a payload from bytes the caller has checked into a value of the wire shape.
// The wire is little-endian, like every platform this runs on (ZValueEncoding.cpp
// refuses to build elsewhere), so fields are copied whole.
template <typename T>
T Load(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
static_assert(sizeof(ZValue::StatusAndTimestamp) == 8, "status and time stamp travel as eight bytes");

inline void ReadPayload(const char* at, ZValue1D& value) { value.SetValue(Load<double>(at)); }
// A point keeps its w.
inline void ReadPayload(const char* at, ZValue3D& value) { std::memcpy(value.GetValue().GetElements(), at, 24); }
// The origin, then the x, y and z axes, into the column-major frame; the bottom row stays.
inline void ReadPayload(const char* at, ZValue6D& value)
{
    double* elements = value.GetValue().GetElements();
    std::memcpy(elements + 12, at, 24);
    std::memcpy(elements, at + 24, 24);
    std::memcpy(elements + 4, at + 48, 24);
    std::memcpy(elements + 8, at + 72, 24);
}
inline void ReadPayload(const char* at, ZValueTime& value) { value.SetValue(Load<int64_t>(at)); }
inline void ReadPayload(const char* at, ZValueCentroid& value)
{
    value.SetValue(Load<double>(at));
    value.quality = Load<double>(at + 8);
    value.minIntensity = Load<uint16_t>(at + 16);
    value.maxIntensity = Load<uint16_t>(at + 18);
}

// Every value the inline path leaves: another mask, a refusal, a target matrix of
// another shape.
[[nodiscard]] int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValue1D& target);
int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValue3D& target);
[[nodiscard]] int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValue6D& target);
int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValueTime& target);
[[nodiscard]] int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValueCentroid& target);

inline constexpr uint16_t kPayloadAndStatus = kValueFieldsPayloadAndStatus;

// A whole value under all fields, the mask peers use, or under payload and
// status: one test admits it (its size covers the type byte, so the end lies
// past the cursor). A time stamp the mask leaves out stays as it was, as on the
// general path. The position past the value; null, with nothing written, for
// every other value.
template <int kType, typename TValue>
inline const char* DecodeWhole(uint16_t mask, const char* at, const char* end, TValue& target)
{
    constexpr int kPayload = kPayloadSizes[kType];
    const bool withTimestamp = mask == kAllFields;
    const ptrdiff_t size = 1 + kPayload + (withTimestamp ? 8 : 4);
    if ((!withTimestamp && mask != kPayloadAndStatus) || at == nullptr || end - at < size ||
        static_cast<uint8_t>(*at) != kType || !HasWireShape(target)) [[unlikely]] {
        return nullptr;
    }
    ReadPayload(at + 1, target);
    if (withTimestamp) {
        target.SetStatusAndTimestamp(Load<ZValue::StatusAndTimestamp>(at + 1 + kPayload));
    } else {
        target.SetStatus(Load<int32_t>(at + 1 + kPayload));
    }
    return at + size;
}

template <int kType, typename TValue>
[[nodiscard]] inline int DecodeInto(uint16_t mask, const char** cursor, const char* end, TValue& target)
{
    const char* next = DecodeWhole<kType>(mask, *cursor, end, target);
    if (next == nullptr) [[unlikely]] return DecodeValueIntoAnyMask(mask, cursor, end, target);
    *cursor = next;
    return 0;
}

}  // namespace value_encoding_internal

constexpr int GetEncodedValueSize(uint16_t mask, int valueType)
{
    return value_encoding_internal::EncodedSize(mask, valueType);
}

inline int GetEncodedSizeOfValue(uint16_t mask, const ZValue& value)
{
    return GetEncodedValueSize(mask, value.GetValueType());
}

[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue1D& target)
{
    return value_encoding_internal::DecodeInto<kValueType1D>(mask, cursor, end, target);
}
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue3D& target)
{
    return value_encoding_internal::DecodeInto<kValueType3D>(mask, cursor, end, target);
}
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue6D& target)
{
    return value_encoding_internal::DecodeInto<kValueType6D>(mask, cursor, end, target);
}
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValueTime& target)
{
    return value_encoding_internal::DecodeInto<kValueTypeTime>(mask, cursor, end, target);
}
[[nodiscard]] inline int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValueCentroid& target)
{
    return value_encoding_internal::DecodeInto<kValueTypeCentroid>(mask, cursor, end, target);
}

inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValue1D& target)
{
    return value_encoding_internal::DecodeWhole<kValueType1D>(mask, at, end, target);
}
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValue3D& target)
{
    return value_encoding_internal::DecodeWhole<kValueType3D>(mask, at, end, target);
}
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValue6D& target)
{
    return value_encoding_internal::DecodeWhole<kValueType6D>(mask, at, end, target);
}
inline const char* DecodeWholeValueInto(uint16_t mask, const char* at, const char* end, ZValueTime& target)
{
    return value_encoding_internal::DecodeWhole<kValueTypeTime>(mask, at, end, target);
}
