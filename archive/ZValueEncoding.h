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

#include <cstdint>
#include <memory>


class ZValue;
class ZValue1D;
class ZValue3D;
class ZValue6D;
class ZValueCentroid;
class ZValueTime;

// The bits of the field mask; other bits are ignored. Bit 2 selects nothing here
// (the remote-control server refuses subscriptions that set it).
inline constexpr uint16_t kValueFieldPayload = 1;
inline constexpr uint16_t kValueFieldUnused = 2;
inline constexpr uint16_t kValueFieldStatus = 4;
inline constexpr uint16_t kValueFieldTimestamp = 8;

// Decoding errors.
inline constexpr int kErrValueBufferTooShort = 107505;
inline constexpr int kErrValueUnknownType = 107506;

// Bytes of one value of the type under the mask: 1, plus the payload (8, 24, 96,
// 8, 20 for types 1 to 5, 0 for any other) with bit 1, plus 4 each for bits 4, 8.
int GetEncodedValueSize(uint16_t mask, int valueType);
int GetEncodedSizeOfValue(uint16_t mask, const ZValue& value);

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
int DecodeValue(uint16_t mask, const char** cursor, const char* end, std::unique_ptr<ZValue>* result);
// Reads one value into an existing one of the type the byte names, allocating
// nothing: a point keeps its w, a frame its bottom row. A type byte of another
// class is refused with kErrValueUnknownType.
int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue1D& target);
int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue3D& target);
int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValue6D& target);
int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValueTime& target);
int DecodeValueInto(uint16_t mask, const char** cursor, const char* end, ZValueCentroid& target);
// Reads the status and time-stamp fields the mask selects; value may be null.
int DecodeStatusAndTimestamp(uint16_t mask, const char** cursor, const char* end, ZValue* value);
