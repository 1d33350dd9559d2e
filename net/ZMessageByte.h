#pragma once
// A message that carries one byte (157).

#include "net/internal/ValueMessage.h"

class ZMessageByte : public net_internal::ValueMessage<uint8_t> {
    VORN_DECLARE_CLASS(ZMessageByte)
public:
    explicit ZMessageByte(uint8_t value = 0, uint16_t referenceNumber = 0) : ValueMessage(value, referenceNumber) {}
};
