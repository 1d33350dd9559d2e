#include "archive/ZValueEncoding.h"

#include <bit>
#include <cstring>
#include <limits>

#include "archive/ZValue.h"
#include "archive/internal/ValueErrorTexts.h"
#include "core/ZErrorReport.h"

namespace {

constexpr double kEncodedNaN = std::numeric_limits<double>::quiet_NaN();

constexpr ErrorText kEncodingTexts[] = {
    {kErrValueBufferTooShort, true,
     "DecodeValue() Error \n\t The buffer ends inside an encoded value. (ZCOREVALUE_DECODEVALUE_BUFFERTOOSHORT)"},
    {kErrValueUnknownType, true,
     "DecodeValue() Error \n\t The type byte names no value type of this kind. (ZCOREVALUE_DECODEVALUE_UNKNOWNTYPE)"},
};

// Records a refused value; kept out of line so that the decoders stay small.
[[gnu::cold, gnu::noinline]] int Refuse(int code) { return SetRootErrorFromMap(code); }

using value_encoding_internal::HasWireShape;
using value_encoding_internal::IsFrame;
using value_encoding_internal::IsPoint;
using value_encoding_internal::kPayloadSizes;

using value_encoding_internal::EncodedSize;

// The wire is little-endian, like every platform this runs on, so fields are
// copied whole; the static_assert keeps a big-endian build from passing silently.
static_assert(std::endian::native == std::endian::little, "the value encoding copies little-endian fields");

// The writers advance a local pointer; the callers store it back into the caller's
// cursor once, so that the stores of the fields need not reload it.
template <typename T>
void Put(char*& at, T value)
{
    std::memcpy(at, &value, sizeof(T));
    at += sizeof(T);
}

void PutDoubles(char*& at, const double* values, size_t count)
{
    std::memcpy(at, values, count * sizeof(double));
    at += count * sizeof(double);
}

// Reads from a range whose length the caller has checked.
class Reader {
public:
    explicit Reader(const char* at) : m_at(at) {}
    template <typename T>
    T Get()
    {
        T value;
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    void Skip(size_t count) { m_at += count; }
    const char* Position() const { return m_at; }

private:
    const char* m_at;
};

bool HasPayload(uint16_t mask) { return (mask & kValueFieldPayload) != 0; }

// Checks that a whole value of the type byte at *cursor lies before end; 0 or the error.
int CheckRoom(uint16_t mask, const char* const* cursor, const char* end, int valueType)
{
    if (*cursor == nullptr || end < *cursor ||
        end - *cursor < static_cast<ptrdiff_t>(EncodedSize(mask, valueType))) {
        return Refuse(kErrValueBufferTooShort);
    }
    return 0;
}

// The type byte at *cursor after checking that there is one.
int PeekType(const char* const* cursor, const char* end, int& valueType)
{
    if (*cursor == nullptr || end <= *cursor) return Refuse(kErrValueBufferTooShort);
    valueType = static_cast<uint8_t>(**cursor);
    return 0;
}

void ReadStatusAndTimestamp(uint16_t mask, Reader& in, ZValue* value)
{
    if ((mask & kValueFieldStatus) != 0) {
        const int32_t status = in.Get<int32_t>();
        if (value != nullptr) value->SetStatus(status);
    }
    if ((mask & kValueFieldTimestamp) != 0) {
        const int32_t timestamp = in.Get<int32_t>();
        if (value != nullptr) value->SetTimestamp(timestamp);
    }
}

void Reshape(ZValue1D&) {}
void Reshape(ZValue3D& value) { value.SetValue(Vector()); }
void Reshape(ZValue6D& value) { value.SetValue(Frame()); }
void Reshape(ZValueTime&) {}
void Reshape(ZValueCentroid&) {}

template <typename TValue>
void ReadPayload(Reader& in, TValue& value)
{
    value_encoding_internal::ReadPayload(in.Position(), value);
    in.Skip(kPayloadSizes[value.GetValueType()]);
}

// Reads a value whose room, type and shape the caller has checked.
template <typename TValue>
void ReadValue(uint16_t mask, const char** cursor, TValue& target)
{
    Reader in(*cursor + 1);
    if (HasPayload(mask)) ReadPayload(in, target);
    ReadStatusAndTimestamp(mask, in, &target);
    *cursor = in.Position();
}

// The values of any mask that the inline path in the header leaves here. A
// refusal is checked in the order it is reported (no type byte, a type byte of
// another class, too few bytes); a target matrix of another shape is replaced
// before the read.
template <int kType, typename TValue>
int DecodeIntoWith(uint16_t mask, const char** cursor, const char* end, TValue& target)
{
    const char* at = *cursor;
    if (at == nullptr || end <= at) return Refuse(kErrValueBufferTooShort);
    if (static_cast<uint8_t>(*at) != kType) return Refuse(kErrValueUnknownType);
    if (end - at < static_cast<ptrdiff_t>(EncodedSize(mask, kType))) return Refuse(kErrValueBufferTooShort);
    if (HasPayload(mask) && !HasWireShape(target)) Reshape(target);
    ReadValue(mask, cursor, target);
    return 0;
}

}  // namespace

std::span<const ErrorText> ValueEncodingErrorTexts() { return kEncodingTexts; }

namespace {

void WritePayload(char*& at, const ZValue1D& value) { Put(at, value.GetScalar()); }

void WritePayload(char*& at, const ZValue3D& value)
{
    // Plain IEEE divisions: a direction (w = 0) goes out as infinities or NaN.
    const Vector& point = value.GetValue();
    if (!IsPoint(point)) {
        for (int i = 0; i < 3; ++i) Put(at, kEncodedNaN);
        return;
    }
    const double* elements = point.GetElements();
    const double x = elements[0], y = elements[1], z = elements[2], w = elements[3];
    // Nearly every point has w = 1, where each quotient is the coordinate itself unless it is
    // not a number (the division quiets a signalling one): the three divisions would cost more
    // than the rest of the value's encoding.
    if (w == 1.0 && x == x && y == y && z == z) {
        PutDoubles(at, elements, 3);
        return;
    }
    Put(at, x / w);
    Put(at, y / w);
    Put(at, z / w);
}

void WritePayload(char*& at, const ZValue6D& value)
{
    if (!IsFrame(value.GetValue())) {
        for (int i = 0; i < 12; ++i) Put(at, kEncodedNaN);
        return;
    }
    const double* elements = value.GetValue().GetElements();   // column-major 4 x 4
    PutDoubles(at, elements + 12, 3);
    PutDoubles(at, elements, 3);
    PutDoubles(at, elements + 4, 3);
    PutDoubles(at, elements + 8, 3);
}

void WritePayload(char*& at, const ZValueTime& value) { Put(at, value.GetValue()); }

void WritePayload(char*& at, const ZValueCentroid& value)
{
    Put(at, value.GetScalar());
    Put(at, value.quality);
    Put(at, value.minIntensity);
    Put(at, value.maxIntensity);
}

template <typename TValue>
void EncodePayload(uint16_t mask, const TValue& value, char** cursor)
{
    if (!HasPayload(mask)) return;
    char* at = *cursor;
    WritePayload(at, value);
    *cursor = at;
}

}  // namespace

void EncodeValuePayload(uint16_t mask, const ZValue1D& value, char** cursor) { EncodePayload(mask, value, cursor); }
void EncodeValuePayload(uint16_t mask, const ZValue3D& value, char** cursor) { EncodePayload(mask, value, cursor); }
void EncodeValuePayload(uint16_t mask, const ZValue6D& value, char** cursor) { EncodePayload(mask, value, cursor); }
void EncodeValuePayload(uint16_t mask, const ZValueTime& value, char** cursor) { EncodePayload(mask, value, cursor); }
void EncodeValuePayload(uint16_t mask, const ZValueCentroid& value, char** cursor)
{
    EncodePayload(mask, value, cursor);
}

void EncodeValue(uint16_t mask, const ZValue* value, char** cursor)
{
    if (value == nullptr) return;
    const int valueType = value->GetValueType();
    char* at = *cursor;
    *at++ = static_cast<char>(valueType);
    if (HasPayload(mask)) {
        switch (valueType) {
        case kValueType1D: WritePayload(at, static_cast<const ZValue1D&>(*value)); break;
        case kValueType3D: WritePayload(at, static_cast<const ZValue3D&>(*value)); break;
        case kValueType6D: WritePayload(at, static_cast<const ZValue6D&>(*value)); break;
        case kValueTypeTime: WritePayload(at, static_cast<const ZValueTime&>(*value)); break;
        case kValueTypeCentroid: WritePayload(at, static_cast<const ZValueCentroid&>(*value)); break;
        default: break;
        }
    }
    if ((mask & kValueFieldStatus) != 0) Put(at, static_cast<int32_t>(value->GetStatus()));
    if ((mask & kValueFieldTimestamp) != 0) Put(at, value->GetTimestamp());
    *cursor = at;
}

int DecodeValue(uint16_t mask, const char** cursor, const char* end, std::unique_ptr<ZValue>* result)
{
    result->reset();
    return DecodeValueReusing(mask, cursor, end, result);
}

namespace {

// The value as CreateValue makes it; false when it is of another type.
bool MakeFresh(ZValue& value, int valueType)
{
    if (value.GetValueType() != valueType) return false;
    switch (valueType) {
    case kValueType1D: static_cast<ZValue1D&>(value) = ZValue1D(); break;
    case kValueType3D: static_cast<ZValue3D&>(value) = ZValue3D(); break;
    case kValueType6D: static_cast<ZValue6D&>(value) = ZValue6D(); break;
    case kValueTypeTime: static_cast<ZValueTime&>(value) = ZValueTime(); break;
    case kValueTypeCentroid: static_cast<ZValueCentroid&>(value) = ZValueCentroid(); break;
    default: return false;
    }
    value.SetTimestamp(kNoTimestamp);
    return true;
}

}  // namespace

int DecodeValueReusing(uint16_t mask, const char** cursor, const char* end, std::unique_ptr<ZValue>* result)
{
    int valueType = 0;
    int status = PeekType(cursor, end, valueType);
    // Older peers skipped an unknown type's status and time stamp and read on; its
    // payload length is unknown, so what follows cannot be trusted.
    if (status == 0 && (valueType < kValueType1D || valueType > kValueTypeCentroid)) {
        status = Refuse(kErrValueUnknownType);
    }
    if (status == 0) status = CheckRoom(mask, cursor, end, valueType);
    if (status != 0) {
        result->reset();
        return status;
    }
    if (!*result || !MakeFresh(**result, valueType)) *result = CreateValue(valueType, kNoTimestamp);
    ZValue& value = **result;
    Reader in(*cursor + 1);
    if (HasPayload(mask)) {
        switch (valueType) {
        case kValueType1D: ReadPayload(in, static_cast<ZValue1D&>(value)); break;
        case kValueType3D: ReadPayload(in, static_cast<ZValue3D&>(value)); break;
        case kValueType6D: ReadPayload(in, static_cast<ZValue6D&>(value)); break;
        case kValueTypeTime: ReadPayload(in, static_cast<ZValueTime&>(value)); break;
        case kValueTypeCentroid: ReadPayload(in, static_cast<ZValueCentroid&>(value)); break;
        default: break;
        }
    }
    ReadStatusAndTimestamp(mask, in, &value);
    *cursor = in.Position();
    return 0;
}

namespace value_encoding_internal {

int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValue1D& target)
{
    return DecodeIntoWith<kValueType1D>(mask, cursor, end, target);
}
int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValue3D& target)
{
    return DecodeIntoWith<kValueType3D>(mask, cursor, end, target);
}
int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValue6D& target)
{
    return DecodeIntoWith<kValueType6D>(mask, cursor, end, target);
}
int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValueTime& target)
{
    return DecodeIntoWith<kValueTypeTime>(mask, cursor, end, target);
}
int DecodeValueIntoAnyMask(uint16_t mask, const char** cursor, const char* end, ZValueCentroid& target)
{
    return DecodeIntoWith<kValueTypeCentroid>(mask, cursor, end, target);
}

}  // namespace value_encoding_internal

int DecodeStatusAndTimestamp(uint16_t mask, const char** cursor, const char* end, ZValue* value)
{
    const ptrdiff_t needed = ((mask & kValueFieldStatus) != 0 ? 4 : 0) + ((mask & kValueFieldTimestamp) != 0 ? 4 : 0);
    if (*cursor == nullptr || end < *cursor || end - *cursor < needed) {
        return Refuse(kErrValueBufferTooShort);
    }
    Reader in(*cursor);
    ReadStatusAndTimestamp(mask, in, value);
    *cursor = in.Position();
    return 0;
}
