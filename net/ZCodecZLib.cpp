#include "net/ZCodec.h"

#include <atomic>
#include <limits>
#include <new>

#include <zlib.h>

#include "core/ZErrorReport.h"
#include "net/internal/NetErrorTexts.h"
#include "net/internal/NetTrace.h"

namespace {

enum : int {
    ZCODECZLIB_ENCODE_MEMERR = 1100200,
    ZCODECZLIB_ENCODE_BUFERR = 1100201,
    ZCODECZLIB_ENCODE_STREAMERR = 1100202,
    ZCODECZLIB_ENCODE_UNKNOWNERR = 1100203,
    ZCODECZLIB_DECODE_MEMERR = 1100204,
    ZCODECZLIB_DECODE_BUFERR = 1100205,
    ZCODECZLIB_DECODE_DATAERR = 1100206,
    ZCODECZLIB_DECODE_UNKNOWNERR = 1100207,
};

constexpr size_t kLengthFieldSize = 4;

std::atomic<uint32_t> s_maxDecodedLength{ZCodecZLib::kDefaultMaxDecodedLength};

int EncodeFailure(int zlibResult)
{
    switch (zlibResult) {
    case Z_MEM_ERROR: return SetRootErrorQuietly(ZCODECZLIB_ENCODE_MEMERR);
    case Z_BUF_ERROR: return SetRootErrorQuietly(ZCODECZLIB_ENCODE_BUFERR);
    case Z_STREAM_ERROR: return SetRootErrorQuietly(ZCODECZLIB_ENCODE_STREAMERR);
    default: return SetRootErrorQuietly(ZCODECZLIB_ENCODE_UNKNOWNERR);
    }
}

int DecodeFailure(int zlibResult)
{
    switch (zlibResult) {
    case Z_MEM_ERROR: return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    case Z_BUF_ERROR: return SetRootErrorQuietly(ZCODECZLIB_DECODE_BUFERR);
    case Z_DATA_ERROR: return SetRootErrorQuietly(ZCODECZLIB_DECODE_DATAERR);
    default: return SetRootErrorQuietly(ZCODECZLIB_DECODE_UNKNOWNERR);
    }
}

// zlib's uncompress cannot be given no room at all: with a stated length of 0
// it inflates into a byte of its own, so that a one-byte stream read as an
// empty text and a stream that yields bytes as damaged. Inflating here sees
// each case for what it is.
int Inflate(std::string& output, const char* stream, size_t streamLength)
{
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK) return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    unsigned char spare = 0;
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream));
    inflater.avail_in = static_cast<uInt>(streamLength);
    inflater.next_out = output.empty() ? &spare : reinterpret_cast<Bytef*>(output.data());
    inflater.avail_out = static_cast<uInt>(output.size());
    int result = ::inflate(&inflater, Z_FINISH);
    if (result != Z_STREAM_END && result != Z_DATA_ERROR && result != Z_NEED_DICT && result != Z_MEM_ERROR &&
        inflater.avail_out == 0) {
        // The stated room is full: either the stream yields more than was
        // stated, or it simply ends here unfinished. One more byte of room
        // tells which.
        inflater.next_out = &spare;
        inflater.avail_out = 1;
        result = ::inflate(&inflater, Z_FINISH);
        if (inflater.avail_out == 0) result = Z_BUF_ERROR;
        else if (result != Z_STREAM_END && result != Z_MEM_ERROR) result = Z_DATA_ERROR;
    } else if (result == Z_BUF_ERROR) {
        // Room was left, so the stream ran out before its end.
        result = Z_DATA_ERROR;
    }
    const uLong produced = inflater.total_out;
    inflateEnd(&inflater);
    if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
    if (result != Z_STREAM_END) return DecodeFailure(result);
    // A stream that yields less than its stated length is damaged or forged;
    // what it gave is not the text the peer meant.
    if (produced != output.size()) return SetRootErrorQuietly(ZCODECZLIB_DECODE_DATAERR);
    return 0;
}

}  // namespace

ZCodecZLib::ZCodecZLib(int level)
    : m_level(level == -1 ? Z_BEST_COMPRESSION : level), m_maxDecodedLength(GetMaxDecodedLength())
{
}

void ZCodecZLib::SetMaxDecodedLength(uint32_t bytes)
{
    s_maxDecodedLength.store(bytes, std::memory_order_relaxed);
}

uint32_t ZCodecZLib::GetMaxDecodedLength()
{
    return s_maxDecodedLength.load(std::memory_order_relaxed);
}

int ZCodecZLib::Encode(std::string& output, const std::string& input)
{
    if (input.size() > std::numeric_limits<uint32_t>::max()) return SetRootErrorQuietly(ZCODECZLIB_ENCODE_BUFERR);
    // The room older versions offer zlib, kept so that a text that did not fit
    // there does not fit here either. 1.001 is the single-precision factor
    // they computed with.
    const double room = (static_cast<double>(input.size()) + 12.0) * 1.0010000467300415 + 0.5;
    uLongf capacity = static_cast<uLongf>(room);
    try {
        output.resize(capacity + kLengthFieldSize);
    } catch (const std::bad_alloc&) {
        return SetRootErrorQuietly(ZCODECZLIB_ENCODE_MEMERR);
    }
    const int result = ::compress2(reinterpret_cast<Bytef*>(output.data() + kLengthFieldSize), &capacity,
                                   reinterpret_cast<const Bytef*>(input.data()), input.size(), m_level);
    if (result != Z_OK) return EncodeFailure(result);
    output.resize(capacity + kLengthFieldSize);
    const uint32_t plainLength = static_cast<uint32_t>(input.size());
    for (size_t i = 0; i < kLengthFieldSize; ++i) output[i] = static_cast<char>(plainLength >> (8 * i));
    return 0;
}

int ZCodecZLib::Decode(std::string& output, const std::string& input)
{
    if (input.size() < kLengthFieldSize) {
        output.clear();
        return SetRootErrorQuietly(ZCODECZLIB_DECODE_DATAERR);
    }
    uint32_t plainLength = 0;
    for (size_t i = 0; i < kLengthFieldSize; ++i) {
        plainLength |= static_cast<uint32_t>(static_cast<uint8_t>(input[i])) << (8 * i);
    }
    // The length comes from the peer: check it before allocating.
    if (plainLength > m_maxDecodedLength) {
        output.clear();
        return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    }
    try {
        output.resize(plainLength);
    } catch (const std::bad_alloc&) {
        output.clear();
        return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    }
    return Inflate(output, input.data() + kLengthFieldSize, input.size() - kLengthFieldSize);
}

std::span<const ErrorText> CodecErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {1100200, true, "ZCodecZLib::Encode() Error  \n\t Not enough memory \n\t (ZCODECZLIB_ENCODE_MEMERR)"},
        {1100201, true, "ZCodecZLib::Encode() Error  \n\t Destination buffer too small \n\t (ZCODECZLIB_ENCODE_BUFERR)"},
        {1100202, true, "ZCodecZLib::Encode() Error  \n\t Invalid compression level parameter \n\t (ZCODECZLIB_ENCODE_STREAMERR)"},
        {1100203, true, "ZCodecZLib::Encode() Error  \n\t Unknown Z-Lib error \n\t (ZCODECZLIB_ENCODE_UNKNOWNERR)"},
        {1100204, true, "ZCodecZLib::Decode() Error  \n\t Not enough memory \n\t (ZCODECZLIB_DECODE_MEMERR)"},
        {1100205, true, "ZCodecZLib::Decode() Error  \n\t Destination buffer too small \n\t (ZCODECZLIB_DECODE_BUFERR)"},
        {1100206, true, "ZCodecZLib::Decode() Error  \n\t Invalid source buffer \n\t (ZCODECZLIB_DECODE_DATAERR)"},
        {1100207, true, "ZCodecZLib::Decode() Error  \n\t Unknown Z-Lib error \n\t (ZCODECZLIB_DECODE_UNKNOWNERR)"},
    };
    return kTexts;
}
