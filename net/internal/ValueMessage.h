#pragma once
// The common body of the messages that carry one number: the value, read and
// changed through GetValue, travels little-endian as the whole payload.

#include <cstdint>
#include <type_traits>

#include "net/ZMessage.h"

namespace net_internal {

template <class T>
class ValueMessage : public ZMessage {
    static_assert(std::is_unsigned_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));

public:
    T& GetValue() { return m_value; }
    T GetValue() const { return m_value; }

    uint32_t GetEncodedSize() const override { return sizeof(T); }

    [[nodiscard]] int Encode(WireWriter& cursor) override
    {
        if constexpr (sizeof(T) == 1) {
            cursor.PutU8(m_value);
        } else if constexpr (sizeof(T) == 2) {
            cursor.PutU16(m_value);
        } else {
            cursor.PutU32(m_value);
        }
        return 0;
    }

    [[nodiscard]] int Decode(WireReader& cursor) override
    {
        if constexpr (sizeof(T) == 1) {
            cursor.GetU8(m_value);
        } else if constexpr (sizeof(T) == 2) {
            cursor.GetU16(m_value);
        } else {
            cursor.GetU32(m_value);
        }
        return 0;
    }

protected:
    ValueMessage(T value, uint16_t referenceNumber) : ZMessage(referenceNumber), m_value(value) {}

private:
    T m_value;
};

}  // namespace net_internal
