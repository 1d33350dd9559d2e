#pragma once
// Byte tables for the link's tests: hexadecimal text to bytes, a message's
// payload as its encoder writes it, and decoding a payload the way the
// connection does (the whole payload must be consumed, nothing more).

#include <cstdint>
#include <string>

#include "net/ZMessage.h"

namespace linktest {

// "00 0a FF" -> the three bytes; blanks are ignored.
std::string Hex(const std::string& text);
// Bytes as "00 0a ff", for failure messages.
std::string ToHex(const std::string& bytes);

// The payload Encode writes; empty with a test failure when Encode fails or
// writes other than GetEncodedSize bytes.
std::string EncodePayload(ZMessage& message);

struct DecodeResult {
    int status = 0;          // what Decode returned
    bool overrun = false;    // the cursor ran past the payload
    size_t consumed = 0;
};
DecodeResult DecodePayload(ZMessage& message, const std::string& payload);

void AppendU16(std::string& out, uint16_t value);
void AppendU32(std::string& out, uint32_t value);
void AppendF64(std::string& out, double value);
void AppendText(std::string& out, const std::string& text);

}  // namespace linktest
