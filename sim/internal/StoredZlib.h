#pragma once
// The compressed-text block of the remote-control and controller protocols
// (a u32 little-endian plain length, then a zlib stream), written by hand
// with stored (uncompressed) deflate blocks, so that a simulated peer's
// block shares no code with the program's codec. Any zlib reader takes it.

#include <cstdint>
#include <string>

namespace vornsim {

// The block for the text: its length, the zlib header 78 01, the text in
// stored blocks of at most 65535 bytes, and the Adler-32 check sum.
std::string StoredZlibBlock(const std::string& plain);

// The Adler-32 check sum of the bytes, as zlib streams end with it.
uint32_t Adler32(const std::string& bytes);

}  // namespace vornsim
