#pragma once
// The round trip of a wire payload, for the targets that decode messages,
// controller events and settings payloads: decode the bytes into a new object;
// when the object takes them as a connection would (decoded, not run past the
// span, and its size what it read), encode it again and decode that into a
// second new object, which must encode to the same bytes.
//
// The first encoding is compared with the input only where the class keeps
// every bit it read; a class that normalises (a flag read as any non-zero
// byte, say) is compared through its second encoding alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "net/WireCursor.h"

namespace wireroundtrip {

// A payload of exactly the input's length, so that a read past it is caught.
using Bytes = std::vector<uint8_t>;

// Encode and Decode through one interface: messages return a status from
// Encode, events and the data-exchange mode write without one.
template <class T>
int EncodeInto(T& object, WireWriter& writer)
{
    if constexpr (std::is_void_v<decltype(object.Encode(writer))>) {
        object.Encode(writer);
        return 0;
    } else {
        return object.Encode(writer);
    }
}

// True when the object took exactly the payload.
template <class T>
bool DecodeWhole(T& object, const Bytes& payload)
{
    WireReader reader(payload.data(), payload.size());
    const int status = object.Decode(reader);
    return status == 0 && !reader.Overrun() && reader.Remaining() == 0 &&
           uint64_t{object.GetEncodedSize()} == payload.size();
}

template <class T>
Bytes Encoded(T& object)
{
    Bytes bytes(object.GetEncodedSize());
    WireWriter writer(bytes.data(), bytes.size());
    FUZZ_CHECK(EncodeInto(object, writer) == 0);
    FUZZ_CHECK(!writer.Overrun() && writer.Remaining() == 0);
    return bytes;
}

// Makes two objects with `make` (a new object of the class each call) and
// runs the round trip on them; returns the first object when the payload was
// taken, else null.
template <class T, class Make>
std::unique_ptr<T> Check(Make make, const Bytes& payload, bool keepsEveryBit)
{
    std::unique_ptr<T> first = make();
    if (!DecodeWhole(*first, payload)) return nullptr;
    const Bytes once = Encoded(*first);
    if (keepsEveryBit) FUZZ_CHECK(once == payload);
    std::unique_ptr<T> second = make();
    FUZZ_CHECK(DecodeWhole(*second, once));
    FUZZ_CHECK(Encoded(*second) == once);
    return first;
}

}  // namespace wireroundtrip
