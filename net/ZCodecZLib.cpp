#include "net/ZCodec.h"

#include <algorithm>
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

// The most plain bytes a zlib stream yields for each of its own bytes: a
// length-258 match coded in two bits. A stated length beyond what the
// stream's bytes can yield is forged, and no room is made for it.
constexpr size_t kMaxInflateRatio = 1032;
// The first room of a decode: the stated length up to this size, which one
// request serves whatever the stream holds.
constexpr size_t kSmallFirstRoom = 64u << 10;
// Beyond that, the plain bytes a usual stream yields for each of its own
// (texts of numbers and tags compress a few times over): a longer text grows
// its room as the stream yields it, so a stated length costs no more than
// the stream's bytes back.
constexpr size_t kUsualInflateRatio = 16;
// The room a compressed stream is given first; it doubles from there as the
// stream fills it, up to the room Encode offers for the input's length.
// The controller link's texts travel only when their stream fits a 16-bit
// count.
constexpr size_t kFirstEncodeRoom = 64u << 10;

// Gives up the output's storage, so that a refused text leaves nothing grown
// behind in a string its caller keeps for the next one.
void Release(std::string& output)
{
    std::string().swap(output);
}

// The room a stream is first given: the stated length up to the larger of
// 64 KiB and what a usual stream of these bytes yields; never more than the
// bytes can yield.
size_t FirstRoom(uint32_t statedLength, size_t streamLength)
{
    const size_t usual = std::max(kSmallFirstRoom, streamLength * kUsualInflateRatio);
    const size_t most = std::max<size_t>(1, streamLength * kMaxInflateRatio);
    return std::min({static_cast<size_t>(statedLength), usual, most});
}

// Makes output room bytes long, its first filled bytes kept. Storage that
// must grow is made anew at exactly the room: a string grown in place by
// less than twice its storage takes twice, so the last step up to a stated
// length would ask for nearly twice the largest legal text.
void GrowTo(std::string& output, size_t filled, size_t room)
{
    if (room <= output.capacity()) {
        output.resize(room);
        return;
    }
    std::string grown(room, '\0');   // storage of exactly room bytes and the terminating zero
    std::copy_n(output.data(), filled, grown.data());
    output.swap(grown);
}

// Inflates the stream into output with the stated length as the limit, with
// the results of zlib's uncompress: a stream that ends early gives what it
// yielded; one that needs more room than stated fails with 1100205, also when
// it is cut short just as the room is full; one cut short with room left is
// damaged (1100206). The first room is what a usual stream of these bytes
// fills (FirstRoom), so that one call of inflate fills it; the room doubles
// from there, up to the stated length, only as the stream yields more, and
// each request is for the room alone (GrowTo).
int Inflate(std::string& output, uint32_t statedLength, const char* stream, size_t streamLength)
{
    const size_t firstRoom = FirstRoom(statedLength, streamLength);
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK) return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    // uncompress cannot be given no room at all: with nothing stated it lends
    // itself a byte and reads a one-byte text as empty. A byte of our own
    // tells a stream that yields bytes (no room for them) from one that has
    // barely begun (damaged).
    unsigned char spare = 0;
    inflater.next_out = &spare;
    inflater.avail_out = statedLength == 0 ? 1 : 0;
    size_t inputLeft = streamLength;
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream));
    int result = Z_OK;
    do {
        if (inflater.avail_out == 0 && output.size() < statedLength) {
            const size_t filled = output.size();
            const size_t room = std::min<size_t>(statedLength, std::max(firstRoom, 2 * filled));
            try {
                GrowTo(output, filled, room);
            } catch (const std::bad_alloc&) {
                result = Z_MEM_ERROR;
                break;
            }
            inflater.next_out = reinterpret_cast<Bytef*>(output.data() + filled);
            inflater.avail_out = static_cast<uInt>(room - filled);
        }
        if (inflater.avail_in == 0) {
            inflater.avail_in = static_cast<uInt>(std::min<size_t>(inputLeft, std::numeric_limits<uInt>::max()));
            inputLeft -= inflater.avail_in;
        }
        result = ::inflate(&inflater, Z_NO_FLUSH);
    } while (result == Z_OK);
    const uLong produced = inflater.total_out;
    const bool roomLeft = inflater.avail_out != 0 || output.size() < statedLength;
    inflateEnd(&inflater);
    if (result == Z_BUF_ERROR && roomLeft) result = Z_DATA_ERROR;   // the stream ran out before its end
    if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
    if (statedLength == 0 && produced != 0) result = Z_BUF_ERROR;   // it filled the byte of our own
    if (result != Z_STREAM_END) {
        Release(output);
        return DecodeFailure(result);
    }
    output.resize(produced);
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
    // The most room a text's stream may take: (length + 12) x 1.001, the
    // factor in single precision. A text whose stream does not fit is
    // refused, so the codec takes exactly the texts its peers' codec takes.
    const double room = (static_cast<double>(input.size()) + 12.0) * 1.0010000467300415 + 0.5;
    const size_t capacity = static_cast<size_t>(room);
    // What compress2 does, all the input at once and finished in one go, with
    // the room given as the stream needs it: a long text that compresses well
    // does not have room of its own length made and cleared first. The
    // stream's bytes do not depend on how the room comes.
    z_stream deflater{};
    int result = deflateInit(&deflater, m_level);
    if (result != Z_OK) return EncodeFailure(result);
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    deflater.avail_in = static_cast<uInt>(input.size());
    size_t offered = 0;
    do {
        if (deflater.avail_out == 0 && offered < capacity) {
            const size_t grown = std::min(capacity, std::max(kFirstEncodeRoom, 2 * offered));
            try {
                output.resize(kLengthFieldSize + grown);
            } catch (const std::bad_alloc&) {
                result = Z_MEM_ERROR;
                break;
            }
            const size_t piece = std::min<size_t>(grown - offered, std::numeric_limits<uInt>::max());
            deflater.next_out = reinterpret_cast<Bytef*>(output.data() + kLengthFieldSize + offered);
            deflater.avail_out = static_cast<uInt>(piece);
            offered += piece;
        }
        result = ::deflate(&deflater, Z_FINISH);
    } while (result == Z_OK);
    const size_t produced = offered - deflater.avail_out;
    deflateEnd(&deflater);
    if (result != Z_STREAM_END) return EncodeFailure(result);
    output.resize(produced + kLengthFieldSize);
    const uint32_t plainLength = static_cast<uint32_t>(input.size());
    for (size_t i = 0; i < kLengthFieldSize; ++i) output[i] = static_cast<char>(plainLength >> (8 * i));
    return 0;
}

int ZCodecZLib::Decode(std::string& output, const std::string& input)
{
    output.clear();
    if (input.size() < kLengthFieldSize) {
        Release(output);
        return SetRootErrorQuietly(ZCODECZLIB_DECODE_DATAERR);
    }
    uint32_t plainLength = 0;
    for (size_t i = 0; i < kLengthFieldSize; ++i) {
        plainLength |= static_cast<uint32_t>(static_cast<uint8_t>(input[i])) << (8 * i);
    }
    // The length comes from the peer: it bounds the room, it is not allocated.
    if (plainLength > m_maxDecodedLength) {
        Release(output);
        return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    }
    return Inflate(output, plainLength, input.data() + kLengthFieldSize, input.size() - kLengthFieldSize);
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
