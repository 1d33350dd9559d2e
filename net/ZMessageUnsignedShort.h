#pragma once
// A message that carries one u16 (155), little-endian.

#include "net/internal/ValueMessage.h"

class ZMessageUnsignedShort : public net_internal::ValueMessage<uint16_t> {
    VORN_DECLARE_CLASS(ZMessageUnsignedShort)
public:
    explicit ZMessageUnsignedShort(uint16_t value = 0, uint16_t referenceNumber = 0) : ValueMessage(value, referenceNumber) {}
};
