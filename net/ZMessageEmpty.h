#pragma once
// A message without payload (151). Classes whose meaning lies only in their
// class id and header derive from it.

#include "net/ZMessage.h"

class ZMessageEmpty : public ZMessage {
    VORN_DECLARE_CLASS(ZMessageEmpty)
public:
    explicit ZMessageEmpty(uint16_t referenceNumber = 0) : ZMessage(referenceNumber) {}

    uint32_t GetEncodedSize() const override { return 0; }
    // Writes and reads nothing; always 0.
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;
};
