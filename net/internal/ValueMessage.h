#pragma once
// The common body of the messages that carry one number: the value, read and
// changed through GetValue, travels little-endian as the whole payload.

#include <cstdint>
#include <type_traits>

#include "net/WireFields.h"
#include "net/ZMessage.h"

namespace net_internal {

template <class T>
class ValueMessage : public ZMessage {
    static_assert(std::is_unsigned_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));

public:
    T& GetValue() { return m_value; }
    T GetValue() const { return m_value; }

    VORN_MESSAGE_FIELDS(ZMessage, m_value)

protected:
    ValueMessage(T value, uint16_t referenceNumber) : ZMessage(referenceNumber), m_value(value) {}

private:
    T m_value;
};

}  // namespace net_internal
