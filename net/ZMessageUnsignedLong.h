#pragma once
// A message that carries one u32 (159), little-endian.

#include "net/internal/ValueMessage.h"

class ZMessageUnsignedLong : public net_internal::ValueMessage<uint32_t> {
    VORN_DECLARE_CLASS(ZMessageUnsignedLong)
public:
    explicit ZMessageUnsignedLong(uint32_t value = 0, uint16_t referenceNumber = 0) : ValueMessage(value, referenceNumber) {}
};
