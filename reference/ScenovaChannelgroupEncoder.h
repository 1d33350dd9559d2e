#pragma once
// Packs one channel group (a named, numbered list of measured values) into the
// byte string the 3D viewer control takes through SendChannels_v1. Little-endian,
// no gaps:
//
//   field mask u16 | name length N u16 | name (N bytes) | group id u32 |
//   value count u16 | the values in the wire encoding of archive/ZValueEncoding.h
//
// A group is at most 65535 bytes, as the viewer's side carries its length in
// 16 bits. Groups up to 1024 bytes go into an inline buffer and allocate
// nothing; the acquisition window encodes each of its groups ten times a second.
//
// One encoder per acquisition window, used from that window's thread.
//
//   ScenovaChannelgroupEncoder encoder;
//   const uint8_t* bytes = nullptr;
//   uint16_t size = 0;
//   if (encoder.EncodeChannelgroup(5, "std", 4, &values, &bytes, &size) != 0) return;
//   viewer.SendChannels_v1(std::vector<uint8_t>(bytes, bytes + size));
//   encoder.ReleaseBuffer();

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZValue;

// Errors of the encoder (module 12902).
inline constexpr int SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL = 1290200;
inline constexpr int SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL = 1290201;
inline constexpr int SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE = 1290202;

class ScenovaChannelgroupEncoder {
public:
    static constexpr size_t kInlineBytes = 1024;
    static constexpr size_t kMaxGroupBytes = 65535;

    ScenovaChannelgroupEncoder() = default;
    ScenovaChannelgroupEncoder(const ScenovaChannelgroupEncoder&) = delete;
    ScenovaChannelgroupEncoder& operator=(const ScenovaChannelgroupEncoder&) = delete;
    virtual ~ScenovaChannelgroupEncoder() = default;

    // Encodes the group; on success *bytes and *size name the encoder's buffer,
    // valid until the next call or ReleaseBuffer. Refuses, as a root error of the
    // calling thread and with the buffer unchanged: a null vector (1290200), a null
    // value in it (1290201), a group over 65535 bytes, which also covers a name
    // or a value count over 65535 (1290202).
    [[nodiscard]] int EncodeChannelgroup(uint16_t fieldMask, std::string name, uint32_t groupId,
                                         const std::vector<ZValue*>* values, const uint8_t** bytes,
                                         uint16_t* size);

    // Frees a heap buffer (never the inline one) and forgets the buffer.
    void ReleaseBuffer();

    // Whether the last group went into the inline buffer.
    bool UsesInlineBuffer() const { return m_inline; }

private:
    uint8_t* m_buffer = nullptr;          // m_inlineBuffer, m_heapBuffer or null
    size_t m_capacity = 0;
    bool m_inline = false;
    std::unique_ptr<uint8_t[]> m_heapBuffer;
    std::array<uint8_t, kInlineBytes> m_inlineBuffer{};
};
