/*
 * Packs a settings text into a compressed block for sending, and on receipt checks the block's
 * stated length before inflating it back into text.
 */
#include "command/remote/internal/SettingsBlock.h"

#include "core/ZErrorReport.h"
#include "net/ZCodec.h"

namespace remote_internal {

namespace {
constexpr size_t kPlainLengthBytes = 4;

uint32_t StatedPlainLength(const std::string& block)
{
    uint32_t length = 0;
    for (size_t i = 0; i < kPlainLengthBytes; ++i) {
        // The cast through uint8_t keeps bytes from 0x80 up from being sign-extended. Bytes 00 00
        // 00 01 give 16777216, exactly the limit, which is still accepted.
        length |= static_cast<uint32_t>(static_cast<uint8_t>(block[i])) << (8 * i);
    }
    return length;
}
}  // namespace

int SettingsBlock::Compress(const std::string& plain)
{
    text = plain;
    ZCodecZLib codec(-1);
    status = codec.Encode(block, plain);
    if (status != 0) block.clear();
    return status;
}

uint32_t WireSize(const SettingsBlock& field)
{
    return static_cast<uint32_t>(2 + field.block.size());
}

void WirePut(WireWriter& cursor, const SettingsBlock& field)
{
    cursor.PutText(field.block);
}

void WireGet(WireReader& cursor, SettingsBlock& field)
{
    field.status = 0;
    if (!cursor.GetText(field.block)) return;
    // The message object may be kept for the next frame of its class: a
    // refused block must not leave the last text behind.
    std::string().swap(field.text);
    if (field.block.empty()) return;
    // The size test comes first because StatedPlainLength reads four bytes unchecked; a block of 1
    // to 3 bytes goes straight to the codec.
    if (field.block.size() >= kPlainLengthBytes && StatedPlainLength(field.block) > kMaxSettingsTextBytes) {
        field.status = SetRootErrorFromMap(kErrSetSettingsTooLong);
        return;
    }
    ZCodecZLib codec(-1);
    field.status = codec.Decode(field.text, field.block);
    if (field.status != 0) std::string().swap(field.text);
}

}  // namespace remote_internal
