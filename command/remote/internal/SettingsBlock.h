#pragma once
// The settings text as the setSettings and sendSettings messages carry it: a
// u16 byte count, then the codec's block (a u32 plain length and the zlib
// stream). A count of 0 stands for an empty text.
//
// The plain length comes from the peer: above kMaxSettingsTextBytes the block
// is refused before anything is inflated (156904), and below it the codec
// grows the text only as the stream yields bytes. A block that cannot be
// inflated leaves the text empty and the codec's code in status.

#include <cstdint>
#include <string>

#include "net/WireCursor.h"

namespace remote_internal {

// A settings tree as XML text stays far below this; a client that states more
// is refused at once.
inline constexpr uint32_t kMaxSettingsTextBytes = 16u << 20;

inline constexpr int kErrSetSettingsTooLong = 156904;

struct SettingsBlock {
    std::string text;    // the plain settings text
    std::string block;   // u32 plain length, then the zlib stream; empty for an empty count
    int status = 0;      // 0, or the code of the block that could not be made or read

    // Makes the block from the text at the best compression; 0 or the codec's
    // code (the block is then empty and the message refuses to encode).
    [[nodiscard]] int Compress(const std::string& plain);
};

uint32_t WireSize(const SettingsBlock& field);
void WirePut(WireWriter& cursor, const SettingsBlock& field);
void WireGet(WireReader& cursor, SettingsBlock& field);

}  // namespace remote_internal
