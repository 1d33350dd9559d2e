/*
 * Wraps text in a zlib stream without compressing it, with the plain length in front and the check
 * sum of the plain bytes at the end.
 */
#include "sim/internal/StoredZlib.h"

#include <algorithm>

#include "sim/internal/WireFrame.h"

namespace vornsim {

namespace {
constexpr size_t kLargestStoredZlibBlock = 65535;
constexpr uint32_t kStoredZlibAdlerModulus = 65521;
}  // namespace

uint32_t Adler32(const std::string& bytes)
{
    uint32_t a = 1;
    uint32_t b = 0;
    for (char c : bytes) {
        a = (a + static_cast<uint8_t>(c)) % kStoredZlibAdlerModulus;
        b = (b + a) % kStoredZlibAdlerModulus;
    }
    // Both sums stay below 65521 and so fit 16 bits each: for "a" both are 98, giving 0x00620062.
    return b << 16 | a;
}

std::string StoredZlibBlock(const std::string& plain)
{
    std::string block;
    AppendU32(block, static_cast<uint32_t>(plain.size()));
    block += '\x78';   // deflate, 32 KiB window
    block += '\x01';   // no dictionary, lowest level; (0x78 << 8 | 0x01) is a multiple of 31
    size_t at = 0;
    // Runs at least once, so empty text still gets a final block. 70000 bytes make blocks of 65535
    // and 4465.
    do {
        const size_t length = std::min(kLargestStoredZlibBlock, plain.size() - at);
        const bool last = at + length == plain.size();
        block += static_cast<char>(last ? 1 : 0);   // BFINAL, BTYPE 00 (stored)
        AppendU16(block, static_cast<uint16_t>(length));
        AppendU16(block, static_cast<uint16_t>(~length));
        block.append(plain, at, length);
        at += length;
    } while (at < plain.size());
    const uint32_t check = Adler32(plain);
    for (int shift = 24; shift >= 0; shift -= 8) block += static_cast<char>(check >> shift);   // big-endian
    return block;
}

}  // namespace vornsim
