#include "net/ZCodec.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "math/testsupport/AllocationCounter.h"
#include "net/testsupport/TestTransports.h"

namespace {

std::string SampleText(size_t size)
{
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) text += "<probe id=\"" + std::to_string(i % 97) + "\"/>\n";
    text.resize(size);
    return text;
}

void ExpectSingleError(int code)
{
    const ZErrorHandler* handler = GetThreadErrorHandler();
    EXPECT_EQ(handler->GetErrorCount(), 1);
    EXPECT_EQ(handler->GetErrorCode(), code);
    EXPECT_EQ(handler->GetRootErrorText(), ZErrorMap::GetInstance().GetErrorText(code));
}

TEST(ZCodecZLib, EncodesAnEmptyTextAsCountAndBestCompressionStream)
{
    ZCodecZLib codec(-1);
    std::string packed;
    ASSERT_EQ(codec.Encode(packed, ""), 0u);
    ASSERT_EQ(packed.size(), 12u);
    // The count, then zlib's header of level 9 (deflate bytes may differ
    // between zlib versions, the header does not).
    EXPECT_EQ(ToHex(packed.substr(0, 6)), "00 00 00 00 78 DA");
    std::string plain = "stale";
    ASSERT_EQ(codec.Decode(plain, packed), 0u);
    EXPECT_EQ(plain, "");
}

TEST(ZCodecZLib, RestoresEveryTextExactly)
{
    const std::string texts[] = {std::string("a\0b\0\0c", 6), SampleText(1000), SampleText(70000),
                                 std::string(256, '\xA7'), std::string(65535, '\0')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        ZCodecZLib codec(-1);
        std::string packed;
        std::string plain;
        ASSERT_EQ(codec.Encode(packed, text), 0u);
        ASSERT_EQ(codec.Decode(plain, packed), 0u);
        EXPECT_EQ(plain, text);
    }
}

// A text that compresses poorly: its stream outgrows any first room.
std::string NoisyText(size_t size)
{
    std::string text(size, '\0');
    uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return text;
}

// The stream is the one zlib's compress2 makes at level 9, byte for byte,
// and the text comes back whole, for short and long texts and for a stream
// longer than the room it is first given.
TEST(ZCodecZLib, MakesTheStreamOfCompress2AtBestCompression)
{
    const std::string texts[] = {std::string(), "abc", SampleText(70000), SampleText(900000), NoisyText(300000)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        uLongf length = compressBound(static_cast<uLong>(text.size()));
        std::string expected(length, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &length,
                            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9),
                  Z_OK);
        expected.resize(length);
        ZCodecZLib codec(-1);
        std::string packed;
        ASSERT_EQ(codec.Encode(packed, text), 0);
        ASSERT_GE(packed.size(), 4u);
        EXPECT_EQ(packed.substr(4), expected);
        std::string plain = "stale";
        ASSERT_EQ(codec.Decode(plain, packed), 0);
        EXPECT_EQ(plain, text);
    }
}

TEST(ZCodecZLib, WritesThePlainLengthFirst)
{
    ZCodecZLib codec(-1);
    std::string packed;
    ASSERT_EQ(codec.Encode(packed, SampleText(1000)), 0u);
    EXPECT_EQ(ToHex(packed.substr(0, 4)), "E8 03 00 00");
}

TEST(ZCodecZLib, RefusesALevelZlibDoesNotKnow)
{
    ZCodecZLib codec(10);
    std::string packed;
    EXPECT_EQ(codec.Encode(packed, "abc"), 1100202u);
    ExpectSingleError(1100202);
}

TEST(ZCodecZLib, RefusesDamagedOrForgedInput)
{
    ZCodecZLib codec(-1);
    std::string good;
    ASSERT_EQ(codec.Encode(good, SampleText(1000)), 0u);
    auto withCount = [&](uint32_t count) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(count >> (8 * i));
        return bytes;
    };
    std::string damagedHeader = good;
    damagedHeader[4] = '\x12';
    struct Case {
        const char* name;
        std::string input;
        int expected;
    };
    const Case cases[] = {
        {"CountSmallerThanStream", withCount(999), 1100205},
        {"CountAboveTheLimit", withCount(0xFFFFFFFFu), 1100204},
        {"DamagedZlibHeader", damagedHeader, 1100206},
        {"TruncatedStream", good.substr(0, good.size() / 2), 1100206},
        {"ShorterThanItsCount", "\x05\x00", 1100206},
        {"Empty", "", 1100206},
        // Nothing stated: a stream that yields bytes has no room, one that
        // has barely begun is damaged.
        {"NothingStatedForAText", withCount(0), 1100205},
        {"NothingStatedAndOneByte", std::string("\0\0\0\0\x78", 5), 1100206},
        // All the stated room is full when the check value is missing.
        {"StreamEndsUnfinished", good.substr(0, good.size() - 3), 1100205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plain;
        EXPECT_EQ(codec.Decode(plain, c.input), c.expected);
        ExpectSingleError(c.expected);
    }
}

// "abc" as a stored zlib block: header 78 01, final stored block of 3 bytes,
// the bytes, Adler-32 02 4D 01 27.
const std::string kStoredAbc = "78 01 01 03 00 FC FF 61 62 63 02 4D 01 27";
const std::string kStoredAbcWithoutCheck = "78 01 01 03 00 FC FF 61 62 63";
const std::string kStoredAbcCutAfterB = "78 01 01 03 00 FC FF 61 62";

TEST(ZCodecZLib, TakesTheStatedLengthAsTheRoomOffered)
{
    struct Case {
        const char* name;
        std::string hex;
        int expected;
        std::string plain;
    };
    const Case cases[] = {
        {"StatesExactly", "03 00 00 00 " + kStoredAbc, 0, "abc"},
        {"StatesMore", "05 00 00 00 " + kStoredAbc, 0, "abc"},
        {"StatesFarMore", "00 00 00 04 " + kStoredAbc, 0, "abc"},
        {"StatesLess", "02 00 00 00 " + kStoredAbc, 1100205, ""},
        {"CutShortWithTheRoomFull", "03 00 00 00 " + kStoredAbcWithoutCheck, 1100205, ""},
        {"CutShortWithRoomLeft", "05 00 00 00 " + kStoredAbcWithoutCheck, 1100206, ""},
        {"CutShortInsideTheRoom", "03 00 00 00 " + kStoredAbcCutAfterB, 1100206, ""},
        {"WrongCheckValue", "03 00 00 00 78 01 01 03 00 FC FF 61 62 63 02 4D 01 28", 1100206, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZCodecZLib codec(-1);
        std::string plain = "stale";
        EXPECT_EQ(codec.Decode(plain, FromHex(c.hex)), c.expected);
        EXPECT_EQ(plain, c.plain);
        if (c.expected != 0) ExpectSingleError(c.expected);
    }
}

TEST(ZCodecZLib, GrowsTheOutputOnlyAsTheStreamYields)
{
    ZCodecZLib codec(-1);
    std::string zeros;
    ASSERT_EQ(codec.Encode(zeros, std::string(300000, '\0')), 0);
    const std::string statesLess = FromHex("A0 86 01 00") + zeros.substr(4);   // 100000 stated
    struct Case {
        const char* name;
        std::string input;
        int expected;
    };
    const Case cases[] = {
        {"ForgedLengthAndOneByte", FromHex("00 00 00 04 78"), 1100206},
        {"ForgedLengthAndAShortText", FromHex("00 00 00 04 " + kStoredAbc), 0},
        {"YieldsMoreThanStated", statesLess, 1100205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A string that lives on from text to text, as a reused message's does.
        std::string plain;
        EXPECT_EQ(codec.Decode(plain, c.input), c.expected);
        EXPECT_LT(plain.capacity(), 64u << 10);
    }
}

// A text of numbers in tags, as set-ups and results are: its stream yields
// a few plain bytes for each of its own.
std::string NumberText(size_t size)
{
    std::string text;
    uint32_t state = 4711;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "<row>" + std::to_string(state % 100000) + "." + std::to_string((state >> 8) % 1000) + "</row>\n";
    }
    text.resize(size);
    return text;
}

// A usual text's stream fills its first room: one request, whatever its
// length, and none where the string already has the room.
TEST(ZCodecZLib, MakesTheRoomOnceForAUsualStream)
{
    for (const size_t size : {size_t{1000}, size_t{60000}, size_t{300000}}) {
        SCOPED_TRACE(size);
        ZCodecZLib codec(-1);
        const std::string text = NumberText(size);
        std::string packed;
        ASSERT_EQ(codec.Encode(packed, text), 0);
        ASSERT_LT(text.size(), 16 * (packed.size() - 4));
        std::string plain;
        const AllocationCounter counter;
        EXPECT_EQ(codec.Decode(plain, packed), 0);
        EXPECT_EQ(counter.GetCount(), 1u);
        EXPECT_EQ(plain, text);
        const AllocationCounter again;
        EXPECT_EQ(codec.Decode(plain, packed), 0);
        EXPECT_EQ(again.GetCount(), 0u);
        EXPECT_EQ(plain, text);
    }
}

// Each request is for the room the stream has shown it needs (and its
// string's terminating zero), never more. A 64 KiB stream that states 64 MiB
// and turns out to be junk: the room is first 16 times the stream's bytes
// and grows only as far as the stream yields, so no request goes above that
// first room before the junk is found. The largest legal text, 64 MiB of
// zeros in a 65,238-byte stream: the room doubles from 16 times the stream
// to 66,803,712 bytes, and its last step asks for the stated length alone.
TEST(ZCodecZLib, MakesNoRequestAboveTheRoomTheStreamNeeds)
{
    ZCodecZLib codec(-1);
    std::string noisy;
    ASSERT_EQ(codec.Encode(noisy, NoisyText(64u << 10)), 0);
    std::string wrongCheck = FromHex("00 00 00 04") + noisy.substr(4);
    wrongCheck.back() = static_cast<char>(wrongCheck.back() ^ 1);
    const std::string cutShort = wrongCheck.substr(0, wrongCheck.size() - 4);
    const std::string junk = FromHex("00 00 00 04 78 DA") + NoisyText(64u << 10);
    std::string largest;
    ASSERT_EQ(codec.Encode(largest, std::string(64u << 20, '\0')), 0);
    ASSERT_EQ(largest.size(), 4u + 65238u);
    struct Case {
        const char* name;
        std::string input;
        size_t mostRoom;
        int expected;
        size_t plainLength;   // of zeros
    };
    const Case cases[] = {
        {"AWrongCheckValue", wrongCheck, 16 * (wrongCheck.size() - 4), 1100206, 0},
        {"CutShortBeforeItsCheckValue", cutShort, 16 * (cutShort.size() - 4), 1100206, 0},
        {"JunkAfterTheHeader", junk, 16 * (junk.size() - 4), 1100206, 0},
        {"TheLargestLegalText", largest, 64u << 20, 0, 64u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plain;
        {
            const AllocationFailure aboveTheRoom(c.mostRoom + 2);
            EXPECT_EQ(codec.Decode(plain, c.input), c.expected);
        }
        EXPECT_TRUE(plain == std::string(c.plainLength, '\0'));
        if (c.expected != 0) ExpectSingleError(c.expected);
    }
}

// 64 MiB stated, within the decode limit, before streams that cannot yield
// it: the room stays within what each stream's bytes can yield, so no request
// reaches a megabyte.
TEST(ZCodecZLib, MakesNoRoomForAForgedLength)
{
    ZCodecZLib codec(-1);
    std::string zeros;
    ASSERT_EQ(codec.Encode(zeros, std::string(300000, '\0')), 0);
    ASSERT_LT(zeros.size(), 1000u);
    struct Case {
        const char* name;
        std::string input;
        int expected;
        std::string plain;
    };
    const Case cases[] = {
        {"OneByte", FromHex("00 00 00 04 78"), 1100206, ""},
        {"AShortText", FromHex("00 00 00 04 " + kStoredAbc), 0, "abc"},
        {"AWrongCheckValue", FromHex("00 00 00 04 78 01 01 03 00 FC FF 61 62 63 02 4D 01 28"), 1100206, ""},
        {"ALongText", FromHex("00 00 00 04") + zeros.substr(4), 0, std::string(300000, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plain;
        const AllocationFailure noMegabyte(1u << 20);
        EXPECT_EQ(codec.Decode(plain, c.input), c.expected);
        EXPECT_EQ(plain, c.plain);
        if (c.expected != 0) ExpectSingleError(c.expected);
    }
}

TEST(ZCodecZLib, DecodesAnEmptyTextWithNothingStated)
{
    ZCodecZLib codec(-1);
    std::string encoded;
    ASSERT_EQ(codec.Encode(encoded, std::string()), 0);
    std::string plain = "old";
    EXPECT_EQ(codec.Decode(plain, encoded), 0);
    EXPECT_EQ(plain, "");
}

TEST(ZCodecZLib, ChecksTheStatedLengthAgainstTheSetting)
{
    ZCodecZLib::SetMaxDecodedLength(500);
    ZCodecZLib limited(-1);
    ZCodecZLib::SetMaxDecodedLength(ZCodecZLib::kDefaultMaxDecodedLength);
    std::string packed;
    ASSERT_EQ(limited.Encode(packed, SampleText(1000)), 0u);
    std::string plain;
    EXPECT_EQ(limited.Decode(plain, packed), 1100204u);
    EXPECT_TRUE(plain.empty());
    ZCodecZLib unlimited(-1);
    EXPECT_EQ(unlimited.Decode(plain, packed), 0u);
}

}  // namespace
