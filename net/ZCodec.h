#pragma once
// The compressed-text format of the controller link and the remote-control
// protocol: a u32 little-endian count of plain bytes, then a zlib stream
// (RFC 1950) of those bytes.
//
//   ZCodecZLib codec(-1);                 // -1 means best compression (9)
//   std::string packed, plain;
//   if (codec.Encode(packed, text) == 0 && codec.Decode(plain, packed) == 0) ...
//
// Callers make one codec per use on their own thread; a codec holds only its
// level. Failures start the calling thread's error tree with the codec's own
// code (1100200 to 1100207) and return it.

#include <cstdint>
#include <string>

// A reversible transformation of a byte string.
class ZCodec {
public:
    virtual ~ZCodec() = default;
    // Replaces output with the transformed input; 0 or an error code.
    [[nodiscard]] virtual int Encode(std::string& output, const std::string& input) = 0;
    // Replaces output with the restored input; 0 or an error code.
    [[nodiscard]] virtual int Decode(std::string& output, const std::string& input) = 0;
};

class ZCodecZLib : public ZCodec {
public:
    // Largest plain length that Decode accepts unless the setting says otherwise.
    static constexpr uint32_t kDefaultMaxDecodedLength = 64u << 20;

    // level -1 stands for 9 (best compression, not zlib's own default);
    // other values go to zlib unchanged, which accepts 0 to 9.
    explicit ZCodecZLib(int level);

    // On failure output has no useful content. An input above 4 GiB cannot be
    // counted and fails with 1100201.
    [[nodiscard]] int Encode(std::string& output, const std::string& input) override;

    // The stated plain length is only the room offered: over the decode limit
    // it fails with 1100204; a stream that yields less gives what it yielded,
    // one that needs more room (or is cut short just as the room is full)
    // fails with 1100205, one cut short or damaged otherwise with 1100206. An
    // input shorter than its 4-byte count fails with 1100206. The output's
    // first room is the stated length up to the larger of 64 KiB and 16 times
    // the stream's bytes (what a usual text's stream yields), and never more
    // than those bytes can yield (1032 plain bytes for each); it doubles from
    // there only as the stream yields more, up to the stated length, and no
    // request asks for more than the room. A failure gives its storage back.
    [[nodiscard]] int Decode(std::string& output, const std::string& input) override;

    // The process-wide decode limit, a setting that defaults to 64 MiB. Any
    // thread may change it; codecs made afterwards use the new value.
    static void SetMaxDecodedLength(uint32_t bytes);
    static uint32_t GetMaxDecodedLength();

private:
    int32_t m_level;
    uint32_t m_maxDecodedLength;
};
