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

// The room a dry run of inflate writes over, on the stack.
constexpr size_t kScratchRoom = 16u << 10;
// The room a compressed stream is given first; it doubles from there as the
// stream fills it, up to the room older versions offered. The controller
// link's texts travel only when their stream fits a 16-bit count.
constexpr size_t kFirstEncodeRoom = 64u << 10;

// Gives up the output's storage, so that a refused text leaves nothing grown
// behind in a string its caller keeps for the next one.
void Release(std::string& output)
{
    std::string().swap(output);
}

// Runs the stream through inflate with room bytes of room, with the results
// of zlib's uncompress: into sink when given (room bytes there), otherwise a
// dry run through a scratch buffer that is written over, which tells how many
// bytes the stream yields and how it ends without holding them. produced
// receives the bytes it yielded.
int RunInflate(z_stream& inflater, char* sink, size_t room, const char* stream, size_t streamLength, size_t& produced)
{
    unsigned char scratch[kScratchRoom];
    size_t offered = 0;
    size_t inputLeft = streamLength;
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream));
    inflater.avail_in = 0;
    inflater.avail_out = 0;
    int result = Z_OK;
    do {
        if (inflater.avail_out == 0 && offered < room) {
            const size_t piece = std::min<size_t>(room - offered, sink != nullptr ? std::numeric_limits<uInt>::max()
                                                                                   : sizeof scratch);
            inflater.next_out = sink != nullptr ? reinterpret_cast<Bytef*>(sink + offered) : scratch;
            inflater.avail_out = static_cast<uInt>(piece);
            offered += piece;
        }
        if (inflater.avail_in == 0) {
            inflater.avail_in = static_cast<uInt>(std::min<size_t>(inputLeft, std::numeric_limits<uInt>::max()));
            inputLeft -= inflater.avail_in;
        }
        result = ::inflate(&inflater, Z_NO_FLUSH);
    } while (result == Z_OK);
    produced = offered - inflater.avail_out;
    return result;
}

// Inflates the stream into output with the stated length as the room, with
// the results of zlib's uncompress: a stream that ends early gives what it
// yielded; one that needs more room than stated fails with 1100205, also when
// it is cut short just as the room is full; one cut short with room left is
// damaged (1100206). A dry run first checks the stream to its end and counts
// its bytes: the output is then made once, of the length the stream proved,
// so a forged length costs nothing that the stream does not back, and a long
// text is not copied from room to room as it grows.
int Inflate(std::string& output, uint32_t statedLength, const char* stream, size_t streamLength)
{
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK) return SetRootErrorQuietly(ZCODECZLIB_DECODE_MEMERR);
    // uncompress cannot be given no room at all: with nothing stated it lends
    // itself a byte and reads a one-byte text as empty. A byte of that room
    // tells a stream that yields bytes (no room for them) from one that has
    // barely begun (damaged).
    const size_t room = statedLength == 0 ? 1 : statedLength;
    size_t produced = 0;
    int result = RunInflate(inflater, nullptr, room, stream, streamLength, produced);
    if (result == Z_BUF_ERROR && produced < room) result = Z_DATA_ERROR;   // the stream ran out before its end
    if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
    if (statedLength == 0 && produced != 0) result = Z_BUF_ERROR;          // it filled the byte of that room
    if (result == Z_STREAM_END && produced != 0) {
        size_t written = 0;
        try {
            output.resize(produced);
            result = inflateReset(&inflater) == Z_OK
                         ? RunInflate(inflater, output.data(), produced, stream, streamLength, written)
                         : Z_MEM_ERROR;
        } catch (const std::bad_alloc&) {
            result = Z_MEM_ERROR;
        }
        // The same stream yields the same bytes; anything else is damage.
        if (result != Z_MEM_ERROR && (result != Z_STREAM_END || written != produced)) result = Z_DATA_ERROR;
    }
    inflateEnd(&inflater);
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
    // The room older versions offer zlib, kept so that a text that did not fit
    // there does not fit here either. 1.001 is the single-precision factor
    // they computed with.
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
