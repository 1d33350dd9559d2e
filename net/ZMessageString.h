#pragma once
// A message that carries one text (153): a u16 byte count, then the bytes as
// stored, without terminator and without any character conversion (a zero
// byte travels like any other). At most 65525 bytes fit in one frame; a
// longer text is refused by the connection, never cut.

#include <ostream>
#include <string>

#include "net/WireFields.h"
#include "net/ZMessage.h"

class ZMessageString : public ZMessage {
    VORN_DECLARE_CLASS(ZMessageString)
public:
    explicit ZMessageString(uint16_t referenceNumber = 0) : ZMessage(referenceNumber) {}
    ZMessageString(const std::string& text, uint16_t referenceNumber) : ZMessage(referenceNumber), m_text(text) {}

    // The text, to read or change.
    std::string& GetValue() { return m_text; }
    const std::string& GetValue() const { return m_text; }

    // The text's length + 2, not cut at 16 bits. A count that runs past the
    // frame leaves the text as it was and marks the cursor, so that the
    // connection refuses the frame.
    VORN_MESSAGE_FIELDS(ZMessage, m_text)

    // A line break (flushing the stream), then the text.
    std::ostream& Print(std::ostream& stream) const;

private:
    std::string m_text;
};
