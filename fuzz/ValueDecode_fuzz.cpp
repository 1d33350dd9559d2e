// Measured values from the wire. Input: the field mask (u16, little-endian),
// then encoded values one after another.
//
// Checks: a refused value leaves the cursor where it was; an accepted one
// takes exactly its encoded size and re-encodes to the same bytes (a NaN may
// come back as another NaN); decoding into an existing value, on the inline
// path and on the general one, gives what decoding into a new value gives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/ZValue.h"
#include "archive/ZValueEncoding.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kMaxValues = 64;

std::vector<char> Encode(uint16_t mask, const ZValue& value)
{
    std::vector<char> bytes(static_cast<size_t>(GetEncodedSizeOfValue(mask, value)));
    char* out = bytes.data();
    EncodeValue(mask, &value, &out);
    FUZZ_CHECK(out == bytes.data() + bytes.size());
    return bytes;
}

// Doubles at the start of each type's payload (the rest are integers).
int PayloadDoubles(int type)
{
    switch (type) {
    case kValueType1D: return 1;
    case kValueType3D: return 3;
    case kValueType6D: return 12;
    case kValueTypeCentroid: return 2;
    default: return 0;
    }
}

// The re-encoded bytes equal the input's, but where a payload double is NaN in both.
bool SameEncoding(uint16_t mask, const char* input, const std::vector<char>& encoded)
{
    const int type = static_cast<uint8_t>(input[0]);
    const int doubles = (mask & kValueFieldPayload) != 0 ? PayloadDoubles(type) : 0;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (input[i] == encoded[i]) continue;
        if (i < 1 || i >= 1 + 8u * doubles) return false;
        const size_t slot = 1 + (i - 1) / 8 * 8;
        double a = 0;
        double b = 0;
        std::memcpy(&a, input + slot, 8);
        std::memcpy(&b, encoded.data() + slot, 8);
        if (!(a != a && b != b)) return false;
    }
    return true;
}

// Decodes into a fresh value of the type on the inline path and on the general
// one; both must agree with `expected` (null when the new-value decode failed).
template <class TValue>
void CheckDecodeInto(uint16_t mask, const char* at, const char* end, const ZValue* expected, int expectedStatus)
{
    TValue fast;
    TValue slow;
    const char* fastCursor = at;
    const char* slowCursor = at;
    const int fastStatus = DecodeValueInto(mask, &fastCursor, end, fast);
    const int slowStatus = value_encoding_internal::DecodeValueIntoAnyMask(mask, &slowCursor, end, slow);
    FUZZ_CHECK(fastStatus == slowStatus);
    FUZZ_CHECK(fastCursor == slowCursor);
    FUZZ_CHECK(fastStatus == expectedStatus);
    if (fastStatus != 0) {
        FUZZ_CHECK(fastCursor == at);
        return;
    }
    FUZZ_CHECK(expected != nullptr);
    FUZZ_CHECK(fastCursor == at + GetEncodedValueSize(mask, expected->GetValueType()));
    const uint16_t all = value_encoding_internal::kAllFields;
    FUZZ_CHECK(Encode(all, fast) == Encode(all, slow));
    FUZZ_CHECK(Encode(all, fast) == Encode(all, *expected));
}

// A value of another class than the type byte names is refused, cursor kept.
template <class TValue>
void CheckRefusedInto(uint16_t mask, const char* at, const char* end)
{
    TValue target;
    const char* cursor = at;
    FUZZ_CHECK(DecodeValueInto(mask, &cursor, end, target) != 0);
    FUZZ_CHECK(cursor == at);
}

void CheckAllInto(uint16_t mask, const char* at, const char* end, const ZValue* expected, int expectedStatus)
{
    const int type = at < end ? static_cast<uint8_t>(*at) : 0;
    const auto one = [&]<class TValue>(int typeCode) {
        if (type == typeCode)
            CheckDecodeInto<TValue>(mask, at, end, expected, expectedStatus);
        else
            CheckRefusedInto<TValue>(mask, at, end);
    };
    one.operator()<ZValue1D>(kValueType1D);
    one.operator()<ZValue3D>(kValueType3D);
    one.operator()<ZValue6D>(kValueType6D);
    one.operator()<ZValueTime>(kValueTypeTime);
    one.operator()<ZValueCentroid>(kValueTypeCentroid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    if (size < 2) return 0;
    const uint16_t mask = static_cast<uint16_t>(data[0] | data[1] << 8);
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<char> bytes(data + 2, data + size);
    const char* cursor = bytes.data();
    const char* end = bytes.data() + bytes.size();

    for (int n = 0; n < kMaxValues && cursor < end; ++n) {
        const char* at = cursor;
        std::unique_ptr<ZValue> decoded;
        const int status = DecodeValue(mask, &cursor, end, &decoded);
        CheckAllInto(mask, at, end, decoded.get(), status);
        if (status != 0) {
            FUZZ_CHECK(decoded == nullptr);
            FUZZ_CHECK(cursor == at);
            break;
        }
        FUZZ_CHECK(decoded != nullptr);
        FUZZ_CHECK(decoded->GetValueType() == static_cast<uint8_t>(*at));
        const std::vector<char> encoded = Encode(mask, *decoded);
        FUZZ_CHECK(static_cast<ptrdiff_t>(encoded.size()) == cursor - at);
        FUZZ_CHECK(SameEncoding(mask, at, encoded));
        // What came back decodes to itself exactly.
        const char* again = encoded.data();
        std::unique_ptr<ZValue> redecoded;
        FUZZ_CHECK(DecodeValue(mask, &again, encoded.data() + encoded.size(), &redecoded) == 0);
        FUZZ_CHECK(Encode(mask, *redecoded) == encoded);
    }
    return 0;
}
