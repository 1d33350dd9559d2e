/*
 * Checks the byte record of an encoded value: a type byte, then payload, status and time stamp in
 * that order, each present only when its mask bit is set. Most tests build a value, run it through
 * Encode and hand the bytes to a decoder, comparing fields, cursor position and return code;
 * others start from fixed or hand-built bytes, so that encoder and decoder cannot agree on a
 * shared mistake. DecodeValue makes a new object, DecodeValueReusing may refill a held one, and
 * DecodeValueInto fills an object the caller owns. DecodeWholeValueInto is a narrower path that
 * returns the position after the record, or null when it leaves the value to the general path. A
 * refused decode has to leave the cursor where it was.
 */
#include "archive/ZValueEncoding.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorHandler.h"

namespace {

constexpr uint16_t kAllFields = kValueFieldPayload | kValueFieldStatus | kValueFieldTimestamp;   // 13

// The buffer is sized up front from GetEncodedSizeOfValue, so the final cursor check ties two
// functions together: the size announced must be exactly the number of bytes EncodeValue advances
// over. Every test that encodes through here repeats that check.
std::vector<char> Encode(uint16_t mask, const ZValue& value)
{
    std::vector<char> bytes(static_cast<size_t>(GetEncodedSizeOfValue(mask, value)));
    char* cursor = bytes.data();
    EncodeValue(mask, &value, &cursor);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return bytes;
}

// Rebuilds a little-endian double byte by byte, so it works at unaligned offsets such as 1, right
// after the type byte, and does not depend on the host's byte order. The caller must leave eight
// bytes from the offset on; nothing here checks it.
double DoubleAt(const std::vector<char>& bytes, size_t offset)
{
    uint64_t bits = 0;
    // Going through uint8_t keeps a byte such as 0xF0 from widening as a negative char, whose set
    // upper bits would spill over the bytes placed above it.
    for (size_t i = 0; i < 8; ++i) bits |= uint64_t{static_cast<uint8_t>(bytes[offset + i])} << (8 * i);
    return std::bit_cast<double>(bits);
}

// One sample value per type, with every field away from its default.
std::unique_ptr<ZValue> Sample(int valueType)
{
    std::unique_ptr<ZValue> value = CreateValue(valueType, 70000);
    // Status -5 and time stamp 70000 are the numbers the round trip test expects back literally,
    // so changing them here means changing them there.
    value->SetStatus(-5);
    switch (valueType) {
    case kValueType1D: static_cast<ZValue1D&>(*value).SetValue(-2.25); break;
    // w is 1.0 because the encoder divides by w and does not send it: a new point decodes with w =
    // 1, and with any other w the round trip could not compare equal.
    case kValueType3D: static_cast<ZValue3D&>(*value).SetValue(Vector(1.5, -2.5, 3.5, 1.0)); break;
    case kValueType6D: {
        Frame& frame = static_cast<ZValue6D&>(*value).GetValue();
        frame(0, 0) = 0.0;   // a quarter turn about z, moved to (7, 8, 9)
        frame(1, 0) = 1.0;
        frame(0, 1) = -1.0;
        frame(1, 1) = 0.0;
        frame(0, 3) = 7.0;
        frame(1, 3) = 8.0;
        frame(2, 3) = 9.0;
        break;
    }
    // Negative and wider than 32 bits, so a decode that dropped the upper half or the sign would
    // show.
    case kValueTypeTime: static_cast<ZValueTime&>(*value).SetValue(-0x123456789ALL); break;
    case kValueTypeCentroid: {
        auto& centroid = static_cast<ZValueCentroid&>(*value);
        centroid.SetValue(12.75);
        centroid.quality = 0.125;
        centroid.minIntensity = 3;
        centroid.maxIntensity = 65535;
        break;
    }
    }
    return value;
}

// Whether two values hold the same payload (NaN equal to NaN).
bool SamePayload(const ZValue& a, const ZValue& b)
{
    // Comparing bits lets a NaN match a NaN of the same pattern, which == on doubles never does,
    // and tells 0.0 from -0.0.
    auto same = [](double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); };
    switch (a.GetValueType()) {
    case kValueType3D:
        return static_cast<const ZValue3D&>(a).GetValue() == static_cast<const ZValue3D&>(b).GetValue();
    case kValueType6D:
        return static_cast<const ZValue6D&>(a).GetValue() == static_cast<const ZValue6D&>(b).GetValue();
    case kValueTypeTime:
        return static_cast<const ZValueTime&>(a).GetValue() == static_cast<const ZValueTime&>(b).GetValue();
    case kValueTypeCentroid: {
        const auto& x = static_cast<const ZValueCentroid&>(a);
        const auto& y = static_cast<const ZValueCentroid&>(b);
        return same(x.GetScalar(), y.GetScalar()) && same(x.quality, y.quality) && x.minIntensity == y.minIntensity &&
               x.maxIntensity == y.maxIntensity;
    }
    default: return same(a.GetScalar(), b.GetScalar());
    }
}

TEST(ZValueEncoding, EncodesTheOneDimensionalExampleByteForByte)
{
    ZValue1D value;
    value.SetValue(1.5);
    // Status is set because a new value does not start at 0 but at 32767, as the bytes in the test
    // of the defaults show.
    value.SetStatus(0);
    value.SetTimestamp(7);
    const std::vector<char> bytes = Encode(kAllFields, value);
    // The stored file pins the format itself: a change made alike in encoder and decoder would
    // still pass the round trips but fails here.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadWholeFile(VORN_TESTDATA_DIR "/value_1d_mask13.bin"));
}

TEST(ZValueEncoding, RoundTripsEveryTypeUnderEveryMask)
{
    // Indexed by type number minus one, so the order must follow the type numbers 1 to 5: a point
    // is 3 doubles (24 bytes), a frame 12 doubles (96 bytes).
    const int payloadSizes[] = {8, 24, 96, 8, 20};
    // Bit value 2 and the bits above 8 select no field: masks 2 and 0 both give a lone type byte,
    // and 0xFFF0 | 13 gives the same size as 13.
    const uint16_t masks[] = {0, 1, 2, 4, 8, 5, 12, 13, 15, 0xFFF0 | 13};
    for (int valueType = 1; valueType <= 5; ++valueType) {
        for (uint16_t mask : masks) {
            SCOPED_TRACE("type " + std::to_string(valueType) + " mask " + std::to_string(mask));
            const std::unique_ptr<ZValue> original = Sample(valueType);
            // Supplies the expected payload and quality for masks that leave the payload out,
            // since the decoder then has to hand back a value at its defaults.
            const std::unique_ptr<ZValue> defaults = CreateValue(valueType, kNoTimestamp);
            // For a point under mask 5 this is 1 + 24 + 4 + 0 = 29 bytes.
            const int expectedSize = 1 + ((mask & 1) ? payloadSizes[valueType - 1] : 0) + ((mask & 4) ? 4 : 0) +
                                     ((mask & 8) ? 4 : 0);
            EXPECT_EQ(GetEncodedValueSize(mask, valueType), expectedSize);
            const std::vector<char> bytes = Encode(mask, *original);
            ASSERT_EQ(static_cast<int>(bytes.size()), expectedSize);
            EXPECT_EQ(bytes[0], valueType);

            const char* cursor = bytes.data();
            std::unique_ptr<ZValue> decoded;
            ASSERT_EQ(DecodeValue(mask, &cursor, bytes.data() + bytes.size(), &decoded), 0);
            EXPECT_EQ(cursor, bytes.data() + bytes.size());
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(decoded->GetValueType(), valueType);
            EXPECT_TRUE(SamePayload(*decoded, (mask & 1) ? *original : *defaults));
            EXPECT_EQ(decoded->GetStatus(), (mask & 4) ? -5 : kValueStatusUnset);
            EXPECT_EQ(decoded->GetTimestamp(), (mask & 8) ? 70000 : kNoTimestamp);
            // Only the centroid carries its quality.
            EXPECT_EQ(decoded->GetQuality(),
                      valueType == kValueTypeCentroid && (mask & 1) ? 0.125 : defaults->GetQuality());
        }
    }
}

// A receiver that keeps its values hands the last one back: one of the type
// on the wire is refilled in place and reads exactly as a new one would (the
// fields the mask leaves out at their defaults, not at what it held); one of
// another type is replaced; a refusal leaves none.
TEST(ZValueEncoding, ReusingAValueReadsAsANewOne)
{
    const uint16_t masks[] = {0, 1, 12, 13};
    for (int valueType = 1; valueType <= 5; ++valueType) {
        for (uint16_t mask : masks) {
            // Each type is tried against a held value of its own type and of the next one,
            // wrapping round: 1 meets 2, and 5 meets 5 % 5 + 1 = 1.
            for (const int heldType : {valueType, valueType % 5 + 1}) {
                SCOPED_TRACE("type " + std::to_string(valueType) + " mask " + std::to_string(mask) + " held " +
                             std::to_string(heldType));
                const std::vector<char> bytes = Encode(mask, *Sample(valueType));
                // The value decoded from scratch is the reference; the reused one must match it
                // field by field, although Sample filled it with other contents first.
                std::unique_ptr<ZValue> fresh;
                const char* freshCursor = bytes.data();
                ASSERT_EQ(DecodeValue(mask, &freshCursor, bytes.data() + bytes.size(), &fresh), 0);

                std::unique_ptr<ZValue> reused = Sample(heldType);
                // Kept only to compare addresses. When the held type differs, the object it points
                // to has been replaced, so it must not be dereferenced after the decode.
                const ZValue* held = reused.get();
                const char* cursor = bytes.data();
                ASSERT_EQ(DecodeValueReusing(mask, &cursor, bytes.data() + bytes.size(), &reused), 0);
                EXPECT_EQ(cursor, freshCursor);
                ASSERT_NE(reused, nullptr);
                EXPECT_EQ(reused.get() == held, heldType == valueType);
                EXPECT_EQ(reused->GetValueType(), valueType);
                EXPECT_TRUE(SamePayload(*reused, *fresh));
                EXPECT_EQ(reused->GetQuality(), fresh->GetQuality());
                EXPECT_EQ(reused->GetStatus(), fresh->GetStatus());
                EXPECT_EQ(reused->GetTimestamp(), fresh->GetTimestamp());

                // One byte less than the record must fail for each mask. Under mask 0 the record
                // is just the type byte, so this becomes the empty buffer. The refusal also has to
                // drop the value that was held.
                const char* shortCursor = bytes.data();
                EXPECT_EQ(DecodeValueReusing(mask, &shortCursor, bytes.data() + bytes.size() - 1, &reused),
                          kErrValueBufferTooShort);
                EXPECT_EQ(reused, nullptr);
            }
        }
    }
}

TEST(ZValueEncoding, LaysOutPointsFramesAndDefaultsAsPeersReadThem)
{
    ZValue3D point;
    point.SetValue(Vector(2.0, 4.0, 6.0, 2.0));
    std::vector<char> bytes = Encode(kValueFieldPayload, point);
    // The type byte takes offset 0, so the coordinates sit at 1, 9 and 17. Each is divided by w =
    // 2: 2/2 = 1, 4/2 = 2, 6/2 = 3.
    EXPECT_EQ(DoubleAt(bytes, 1), 1.0);
    EXPECT_EQ(DoubleAt(bytes, 9), 2.0);
    EXPECT_EQ(DoubleAt(bytes, 17), 3.0);
    const char* cursor = bytes.data();
    std::unique_ptr<ZValue> decoded;
    ASSERT_EQ(DecodeValue(kValueFieldPayload, &cursor, bytes.data() + bytes.size(), &decoded), 0);
    // The wire carries no w, so the decoded point has w = 1 where the original had 2; it is the
    // same position in another form.
    EXPECT_EQ(static_cast<ZValue3D&>(*decoded).GetValue(), Vector(1.0, 2.0, 3.0, 1.0));

    // A zero w is not refused: the plain division goes out, 1/0 as infinity and 0/0 as NaN.
    point.SetValue(Vector(1.0, 0.0, 0.0, 0.0));
    bytes = Encode(kValueFieldPayload, point);
    EXPECT_EQ(DoubleAt(bytes, 1), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(DoubleAt(bytes, 9)));
    EXPECT_TRUE(std::isnan(DoubleAt(bytes, 17)));

    // Origin first, then the axes column by column; element (r, c) holds 10 r + c.
    ZValue6D pose;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) pose.GetValue()(r, c) = 10.0 * r + c;
    }
    bytes = Encode(kValueFieldPayload, pose);
    // Column 3 of rows 0 to 2 comes first (3, 13, 23), then columns 0, 1 and 2. The bottom row,
    // holding 30 to 33 here, is not sent.
    const double expected[] = {3, 13, 23, 0, 10, 20, 1, 11, 21, 2, 12, 22};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(DoubleAt(bytes, 1 + 8 * i), expected[i]) << i;
    cursor = bytes.data();
    ASSERT_EQ(DecodeValue(kValueFieldPayload, &cursor, bytes.data() + bytes.size(), &decoded), 0);
    const Frame& frame = static_cast<ZValue6D&>(*decoded).GetValue();
    // The bottom row comes back as 0 0 0 1, not as the 30 to 33 the original held, since a decoded
    // frame gets the fixed row of a rigid transform.
    EXPECT_EQ(frame(3, 0), 0.0);
    EXPECT_EQ(frame(3, 1), 0.0);
    EXPECT_EQ(frame(3, 2), 0.0);
    EXPECT_EQ(frame(3, 3), 1.0);
    EXPECT_EQ(frame(2, 1), 21.0);

    bytes = Encode(kValueFieldStatus | kValueFieldTimestamp, ZValue1D());
    // Skips the type byte and reads status 32767 (FF 7F 00 00) and time stamp -1 (four FF bytes).
    // The explicit length 8 is needed because the literal holds zero bytes, at which the string
    // would otherwise end.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.end()), std::string("\xFF\x7F\x00\x00\xFF\xFF\xFF\xFF", 8));
}

// A point's coordinates go out as the IEEE quotients by w, bit for bit: with w = 1 too, where
// a signalling not-a-number comes out quiet as the division makes it, and -0.0 stays -0.0.
TEST(ZValueEncoding, WritesEveryPointCoordinateAsItsQuotientByW)
{
    const double signalling = std::numeric_limits<double>::signaling_NaN();
    // The edges include a subnormal (-7.25e-310) and 1e308, which overflows to infinity when
    // divided by w = 0.5.
    const double coordinates[] = {1.5, -0.0, 0.0, std::numeric_limits<double>::infinity(), -7.25e-310,
                                  1e308, std::numeric_limits<double>::quiet_NaN(), signalling};
    const double ws[] = {1.0, -1.0, 2.0, 0.5, 0.0, -0.0};
    for (const double w : ws) {
        for (const double c : coordinates) {
            SCOPED_TRACE(testing::Message() << "c " << c << " w " << w);
            ZValue3D point;
            // x and z share the coordinate under test while y stays 1.0, so each w is also checked
            // through its plain reciprocal.
            point.SetValue(Vector(c, 1.0, c, w));
            const std::vector<char> bytes = Encode(kValueFieldPayload, point);
            volatile double divisor = w;   // divided at run time, as the encoder does
            const double quotient = c / divisor;
            // Bits are compared because EXPECT_EQ on doubles would fail for NaN and would take
            // -0.0 for 0.0.
            EXPECT_EQ(std::bit_cast<uint64_t>(DoubleAt(bytes, 1)), std::bit_cast<uint64_t>(quotient));
            EXPECT_EQ(std::bit_cast<uint64_t>(DoubleAt(bytes, 9)), std::bit_cast<uint64_t>(1.0 / divisor));
            EXPECT_EQ(std::bit_cast<uint64_t>(DoubleAt(bytes, 17)), std::bit_cast<uint64_t>(quotient));
        }
    }
}

TEST(ZValueEncoding, RefusesShortBuffersWithoutReadingPastThem)
{
    for (int valueType = 1; valueType <= 5; ++valueType) {
        const std::vector<char> full = Encode(kAllFields, *Sample(valueType));
        for (size_t length = 0; length < full.size(); ++length) {
            SCOPED_TRACE("type " + std::to_string(valueType) + " length " + std::to_string(length));
            // A heap block of exactly that length, so that a read past it is caught.
            const std::unique_ptr<char[]> bytes(new char[length + (length == 0 ? 1 : 0)]);
            std::memcpy(bytes.get(), full.data(), length);
            const char* cursor = bytes.get();
            // Starts out non-null, so finding null afterwards proves that the refusal cleared it.
            std::unique_ptr<ZValue> decoded = CreateValue(1, 0);
            EXPECT_EQ(DecodeValue(kAllFields, &cursor, bytes.get() + length, &decoded), kErrValueBufferTooShort);
            // The code is reported twice, as the return value and in the calling thread's error
            // handler; callers may rely on either.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), kErrValueBufferTooShort);
            EXPECT_EQ(cursor, bytes.get());
            EXPECT_EQ(decoded, nullptr);
        }
    }
    // Status and time stamp take eight bytes; seven are one short.
    const char sevenBytes[7] = {1};
    const char* cursor = sevenBytes;
    EXPECT_EQ(DecodeStatusAndTimestamp(kAllFields, &cursor, sevenBytes + sizeof sevenBytes, nullptr),
              kErrValueBufferTooShort);
    EXPECT_EQ(cursor, sevenBytes);
}

// The target is thrown away, as its callers look only at the return code and the cursor.
// DecodeValueInto is typed on the class, so DecodeIntoFresh below turns a type number known at run
// time into the matching instantiation; its default branch takes type 5.
template <class T>
int DecodeIntoFreshValue(uint16_t mask, const char** cursor, const char* end)
{
    T target;
    return DecodeValueInto(mask, cursor, end, target);
}

int DecodeIntoFresh(int valueType, uint16_t mask, const char** cursor, const char* end)
{
    switch (valueType) {
    case 1: return DecodeIntoFreshValue<ZValue1D>(mask, cursor, end);
    case 2: return DecodeIntoFreshValue<ZValue3D>(mask, cursor, end);
    case 3: return DecodeIntoFreshValue<ZValue6D>(mask, cursor, end);
    case 4: return DecodeIntoFreshValue<ZValueTime>(mask, cursor, end);
    default: return DecodeIntoFreshValue<ZValueCentroid>(mask, cursor, end);
    }
}

// Decoding into an existing value takes a faster path for whole values; every mask
// and every length short of the full record must still be refused before a read.
TEST(ZValueEncoding, RefusesShortBuffersWhenDecodingIntoExistingValues)
{
    // These are the seven non-empty combinations of the three fields. The shortest record, status
    // or time stamp alone, is 5 bytes, so lengths 0 to 4 are tried for it.
    const int masks[] = {kValueFieldPayload, kValueFieldStatus, kValueFieldTimestamp,
                         kValueFieldPayload | kValueFieldStatus, kValueFieldPayload | kValueFieldTimestamp,
                         kValueFieldStatus | kValueFieldTimestamp, kAllFields};
    for (int valueType = 1; valueType <= 5; ++valueType) {
        for (const int mask : masks) {
            const std::vector<char> full = Encode(mask, *Sample(valueType));
            for (size_t length = 0; length < full.size(); ++length) {
                SCOPED_TRACE("type " + std::to_string(valueType) + " mask " + std::to_string(mask) + " length " +
                             std::to_string(length));
                const std::unique_ptr<char[]> bytes(new char[length + (length == 0 ? 1 : 0)]);
                std::memcpy(bytes.get(), full.data(), length);
                const char* cursor = bytes.get();
                EXPECT_EQ(DecodeIntoFresh(valueType, static_cast<uint16_t>(mask), &cursor, bytes.get() + length),
                          kErrValueBufferTooShort);
                EXPECT_EQ(cursor, bytes.get());
            }
        }
    }
}

TEST(ZValueEncoding, RefusesTypeBytesThatNameNoValue)
{
    // 0 and 6 lie just outside the valid range 1 to 5; 200 turns negative where char is signed, so
    // a comparison that forgot the sign would show.
    for (unsigned char typeByte : {0, 6, 200}) {
        SCOPED_TRACE(static_cast<int>(typeByte));
        // Nine bytes are too few for any type under mask 13, whose smallest record is 1 + 8 + 4 +
        // 4 = 17. Expecting the unknown type error thus also fixes the order: the type byte is
        // judged before the length.
        std::vector<char> bytes(9, 0);
        bytes[0] = static_cast<char>(typeByte);
        const char* cursor = bytes.data();
        std::unique_ptr<ZValue> decoded;
        EXPECT_EQ(DecodeValue(kAllFields, &cursor, bytes.data() + bytes.size(), &decoded), kErrValueUnknownType);
        EXPECT_EQ(cursor, bytes.data());
        EXPECT_EQ(decoded, nullptr);
    }
}

TEST(ZValueEncoding, DecodesIntoExistingValuesOfTheSameClass)
{
    ZValue3D point;
    point.SetValue(Vector(2.0, 4.0, 6.0, 2.0));
    const std::vector<char> bytes = Encode(kAllFields, point);
    ZValue3D target;
    // Element 3 is w, which the record does not carry; the 5.0 shows that decoding into an
    // existing point writes only x, y and z.
    target.GetValue()[3] = 5.0;
    const char* cursor = bytes.data();
    ASSERT_EQ(DecodeValueInto(kAllFields, &cursor, bytes.data() + bytes.size(), target), 0);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(target.GetValue(), Vector(1.0, 2.0, 3.0, 5.0));   // w stays

    // A frame of another shape stored through GetValue() is neither read nor written past.
    ZValue6D squashed;
    squashed.GetValue() = Frame(FltMatrix(3, 3));
    const std::vector<char> nans = Encode(kValueFieldPayload, squashed);
    EXPECT_TRUE(std::isnan(DoubleAt(nans, 1)));
    ZValue6D pose;
    const std::vector<char> poseBytes = Encode(kValueFieldPayload, pose);
    cursor = poseBytes.data();
    ASSERT_EQ(DecodeValueInto(kValueFieldPayload, &cursor, poseBytes.data() + poseBytes.size(), squashed), 0);
    // Decoding into the misshapen frame gives it a proper shape again: it ends up equal to the
    // default frame that pose held.
    EXPECT_EQ(squashed.GetValue(), Frame());

    ZValue6D wrongClass;
    cursor = bytes.data();
    // A point's record offered to a frame is refused by its type byte, with the same code as an
    // unknown type. At 33 bytes it is also shorter than the 105 a frame needs, so here too the
    // type is judged before the length.
    EXPECT_EQ(DecodeValueInto(kAllFields, &cursor, bytes.data() + bytes.size(), wrongClass), kErrValueUnknownType);
    EXPECT_EQ(cursor, bytes.data());
    EXPECT_EQ(wrongClass.GetValue(), Frame());
}


// The bits of every field a decode into an existing value writes or keeps: the
// payload's numbers (a point's w and a frame's bottom row included), status and
// time stamp. Two decodes that agree here agree byte for byte, NaNs and -0 too.
std::vector<uint64_t> FieldBits(const ZValue& value)
{
    std::vector<uint64_t> bits;
    auto matrix = [&bits](const FltMatrix& m) {
        // The shape goes in first, rows in the upper half and columns in the lower (3 x 1 gives
        // 0x300000001), so matrices with equal elements but different shapes do not compare equal.
        bits.push_back(static_cast<uint64_t>(m.GetRows()) << 32 | static_cast<uint32_t>(m.GetColumns()));
        for (int i = 0; i < m.GetRows() * m.GetColumns(); ++i) bits.push_back(std::bit_cast<uint64_t>(m.GetElements()[i]));
    };
    switch (value.GetValueType()) {
    case kValueType3D: matrix(static_cast<const ZValue3D&>(value).GetValue()); break;
    case kValueType6D: matrix(static_cast<const ZValue6D&>(value).GetValue()); break;
    case kValueTypeTime: bits.push_back(static_cast<uint64_t>(static_cast<const ZValueTime&>(value).GetValue())); break;
    // Takes the value's scalar alone, which is the whole payload of a 1D value. A centroid would
    // land here too, without its quality and intensities.
    default: bits.push_back(std::bit_cast<uint64_t>(value.GetScalar())); break;
    }
    bits.push_back(static_cast<uint32_t>(value.GetStatus()));
    bits.push_back(static_cast<uint32_t>(value.GetTimestamp()));
    return bits;
}

// The 3D viewer's groups carry payload and status (mask 5): the type byte, x, y
// and z as little-endian doubles, the status as a little-endian i32.
TEST(ZValueEncoding, DecodesAPointOfTheViewersMaskByteForByte)
{
    const unsigned char bytes[] = {
        0x02,                                             // 3D
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,   // 1.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0,   // -2.5
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x7F,   // a NaN with payload bits
        0xFE, 0xFF, 0xFF, 0xFF,                           // status -2
        0xAA,                                             // the next value's first byte
    };
    const char* at = reinterpret_cast<const char*>(bytes);
    const char* end = at + sizeof bytes;
    ZValue3D point;
    point.GetValue()[3] = 4.0;
    point.SetTimestamp(99);
    // The result is the position after the record, 1 + 24 + 4 = 29 bytes on, and not the end of
    // the buffer: the 0xAA that follows stays unread.
    ASSERT_EQ(DecodeWholeValueInto(5, at, end, point), at + 29);
    EXPECT_EQ(point.GetValue()[0], 1.0);
    EXPECT_EQ(point.GetValue()[1], -2.5);
    // This NaN has its quiet bit clear. Arithmetic on it would set that bit, so the exact pattern
    // shows that the coordinate was copied and not computed with.
    EXPECT_EQ(std::bit_cast<uint64_t>(point.GetValue()[2]), 0x7FF4000000000001u);
    EXPECT_EQ(point.GetValue()[3], 4.0);   // w stays
    EXPECT_EQ(point.GetStatus(), -2);
    EXPECT_EQ(point.GetTimestamp(), 99);   // not on the wire: kept

    // Starts with the same w and time stamp as the first point, because both paths keep those
    // fields and FieldBits includes them.
    ZValue3D general;
    general.GetValue()[3] = 4.0;
    general.SetTimestamp(99);
    const char* cursor = at;
    ASSERT_EQ(value_encoding_internal::DecodeValueIntoAnyMask(5, &cursor, end, general), 0);
    EXPECT_EQ(cursor, at + 29);
    EXPECT_EQ(FieldBits(point), FieldBits(general));
}

// Appends the little-endian bytes of a number.
template <class T>
void AppendBytes(std::vector<char>& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// One value of the type under the mask, every payload number and the status and
// time stamp given; written byte by byte, not by the encoder (which divides a
// point by its w).
std::vector<char> RawValue(int valueType, uint16_t mask, double number, int32_t status, int32_t timestamp)
{
    std::vector<char> bytes{static_cast<char>(valueType)};
    if ((mask & kValueFieldPayload) != 0) {
        const int doubles = valueType == kValueType3D ? 3 : valueType == kValueType6D ? 12 : 1;
        for (int i = 0; i < doubles; ++i) {
            if (valueType == kValueTypeTime) {
                // A time is a 64-bit integer, so the double's bit pattern is reused as one;
                // converting its numeric value would not be defined for NaN or infinity.
                AppendBytes(bytes, static_cast<int64_t>(std::bit_cast<uint64_t>(number)));
            } else {
                // Signs alternate, so 1.5 gives 1.5, -1.5, 1.5 for a point, and a decoder that
                // swapped neighbouring numbers would be caught.
                AppendBytes(bytes, i % 2 == 0 ? number : -number);
            }
        }
    }
    if ((mask & kValueFieldStatus) != 0) AppendBytes(bytes, status);
    if ((mask & kValueFieldTimestamp) != 0) AppendBytes(bytes, timestamp);
    bytes.push_back('\x5A');   // what follows the value, never read
    return bytes;
}

template <class T>
void ExpectWholePathAsGeneral(const std::vector<char>& bytes, uint16_t mask)
{
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    T whole;
    T general;
    // Both targets get the same marks before decoding. Mask 5 carries no time stamp, so -77 has to
    // survive in both; under mask 13 both marks are overwritten.
    for (T* target : {&whole, &general}) {
        target->SetStatus(11);
        target->SetTimestamp(-77);
    }
    const char* next = DecodeWholeValueInto(mask, at, end, whole);
    const char* cursor = at;
    ASSERT_EQ(value_encoding_internal::DecodeValueIntoAnyMask(mask, &cursor, end, general), 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next, cursor);
    // RawValue adds one byte after the record, so a correct decode stops one short of the end.
    EXPECT_EQ(next, end - 1);
    EXPECT_EQ(FieldBits(whole), FieldBits(general));
}

// The inline path reads the masks peers send (13 all fields, 5 the viewer's) as the
// general one does, for every type it takes and the numbers at the edges.
TEST(ZValueEncoding, WholeValuePathDecodesAsTheGeneralOne)
{
    const double numbers[] = {0.0,
                              -0.0,
                              1.5,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::bit_cast<double>(uint64_t{0xFFF4000000000001}),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max()};
    const int32_t marks[] = {0, -1, 32767, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (const uint16_t mask : {uint16_t{5}, uint16_t{13}}) {
        // The range ends at the time type, number 4; the centroid is not run through this path
        // here.
        for (int valueType = kValueType1D; valueType <= kValueTypeTime; ++valueType) {
            for (const double number : numbers) {
                for (const int32_t mark : marks) {
                    SCOPED_TRACE("mask " + std::to_string(mask) + " type " + std::to_string(valueType) + " number " +
                                 std::to_string(std::bit_cast<uint64_t>(number)) + " mark " + std::to_string(mark));
                    // The time stamp is the complement of the status (0 pairs with -1, 32767 with
                    // -32768), so the two always differ and swapping them would show.
                    const std::vector<char> bytes = RawValue(valueType, mask, number, mark, ~mark);
                    switch (valueType) {
                    case kValueType1D: ExpectWholePathAsGeneral<ZValue1D>(bytes, mask); break;
                    case kValueType3D: ExpectWholePathAsGeneral<ZValue3D>(bytes, mask); break;
                    case kValueType6D: ExpectWholePathAsGeneral<ZValue6D>(bytes, mask); break;
                    default: ExpectWholePathAsGeneral<ZValueTime>(bytes, mask); break;
                    }
                }
            }
        }
    }
}

// Every other value is left to DecodeValueInto, untouched: other masks (the bits
// that select nothing included), too few bytes, another type byte, a point of
// another shape.
TEST(ZValueEncoding, WholeValuePathLeavesEveryOtherValueUntouched)
{
    // The record is 29 bytes and RawValue's extra byte makes it 30, which is why the case that is
    // one byte short below uses size() - 2 = 28.
    const std::vector<char> point = RawValue(kValueType3D, 5, 2.0, 3, 0);
    const char* at = point.data();
    struct Case {
        const char* name;
        uint16_t mask;
        size_t length;
        char typeByte;
    };
    // Each case spoils one condition of an otherwise acceptable call. Masks 7, 15 and 0x8005 are
    // turned down here although DecodeValue ignores their extra bits: this path wants the mask to
    // match exactly.
    const Case cases[] = {
        {"payload only", 1, point.size(), 2},           {"status only", 4, point.size(), 2},
        {"unused bit set", 7, point.size(), 2},         {"payload and time", 9, point.size(), 2},
        {"all bits", 15, point.size(), 2},              {"a high bit", 0x8005, point.size(), 2},
        {"one byte short", 5, point.size() - 2, 2},      {"no bytes", 5, 0, 2},
        {"a 1D type byte", 5, point.size(), 1},         {"an unknown type byte", 5, point.size(), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes(at, at + point.size());
        bytes[0] = c.typeByte;
        ZValue3D target;
        // The record carries status 3, so a write made before the refusal would change the 11 and
        // show up in the comparison.
        target.SetStatus(11);
        const std::vector<uint64_t> before = FieldBits(target);
        EXPECT_EQ(DecodeWholeValueInto(c.mask, bytes.data(), bytes.data() + c.length, target), nullptr);
        EXPECT_EQ(FieldBits(target), before);
    }
    ZValue3D flat;
    // A 3 x 1 point has no element for w. The mask, length and type byte are all acceptable here,
    // so the shape alone causes the refusal, and FieldBits confirms that the shape was not
    // repaired on the way.
    flat.GetValue().SetSize(3, 1);
    const std::vector<uint64_t> before = FieldBits(flat);
    EXPECT_EQ(DecodeWholeValueInto(5, at, at + point.size(), flat), nullptr);
    EXPECT_EQ(FieldBits(flat), before);
    EXPECT_EQ(DecodeWholeValueInto(5, nullptr, at, flat), nullptr);
}

}  // namespace
