#include "reference/ScenovaChannelgroupEncoder.h"

#include <cstring>

#include "archive/ZValue.h"
#include "archive/ZValueEncoding.h"
#include "core/ZErrorReport.h"

namespace {

void PutChannelgroupField(uint8_t*& at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) *at++ = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int ScenovaChannelgroupEncoder::EncodeChannelgroup(uint16_t fieldMask, std::string name, uint32_t groupId,
                                                   const std::vector<ZValue*>* values, const uint8_t** bytes,
                                                   uint16_t* size)
{
    if (values == nullptr) {
        return SetRootErrorFromMap(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL, this);
    }
    // Sizes add up in size_t: summed into 16 bits, a group past 65535 bytes
    // would wrap round and be written past the end of a short buffer.
    size_t total = 10 + name.size();
    for (const ZValue* value : *values) {
        if (value == nullptr) {
            return SetRootErrorFromMap(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL, this);
        }
        total += static_cast<size_t>(GetEncodedSizeOfValue(fieldMask, *value));
    }
    // Every value takes at least its type byte, so this also refuses a count or a
    // name length that would not fit its 16-bit field.
    if (total > kMaxGroupBytes) {
        return SetRootErrorFromMap(SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE, this);
    }

    if (m_buffer == nullptr || m_capacity < total) {
        m_heapBuffer.reset();
        if (total <= kInlineBytes) {
            m_buffer = m_inlineBuffer.data();
            m_capacity = kInlineBytes;
            m_inline = true;
        } else {
            m_heapBuffer = std::make_unique<uint8_t[]>(total);
            m_buffer = m_heapBuffer.get();
            m_capacity = total;
            m_inline = false;
        }
    }

    uint8_t* at = m_buffer;
    PutChannelgroupField(at, fieldMask, 2);
    PutChannelgroupField(at, name.size(), 2);
    if (!name.empty()) std::memcpy(at, name.data(), name.size());
    at += name.size();
    PutChannelgroupField(at, groupId, 4);
    PutChannelgroupField(at, values->size(), 2);
    char* cursor = reinterpret_cast<char*>(at);
    for (const ZValue* value : *values) EncodeValue(fieldMask, value, &cursor);

    *bytes = m_buffer;
    *size = static_cast<uint16_t>(total);
    return 0;
}

void ScenovaChannelgroupEncoder::ReleaseBuffer()
{
    m_heapBuffer.reset();
    m_buffer = nullptr;
    m_capacity = 0;
    m_inline = false;
}
