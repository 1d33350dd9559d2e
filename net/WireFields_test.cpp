/*
 * Runs field lists through SizeOf, PutAll and GetAll and checks that the three agree on every
 * byte. Marks stands for a type that joins in through its own WireSize, WirePut and WireGet, and
 * Record mixes it with numbers, a bool and a text. The local Encode turns a Record into bytes,
 * which the tests compare with a written-out layout, read back, or cut short at each length.
 */
#include "net/WireFields.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/testsupport/TestTransports.h"

namespace {

// A counted list of u16, as a message type outside the built-in ones would
// declare itself.
struct Marks {
    std::vector<uint16_t> values;
};
// Must match what WirePut writes: a two-byte count, then two bytes for each value, so two values
// take 6 bytes.
uint32_t WireSize(const Marks& marks) { return static_cast<uint32_t>(2 + 2 * marks.values.size()); }
void WirePut(WireWriter& cursor, const Marks& marks)
{
    cursor.PutU16(static_cast<uint16_t>(marks.values.size()));
    for (uint16_t value : marks.values) cursor.PutU16(value);
}
void WireGet(WireReader& cursor, Marks& marks)
{
    uint16_t count = 0;
    // The count is checked against the bytes left before assign allocates: a count of 65535 with
    // four bytes left is refused instead of making room for 131070 bytes.
    if (!cursor.GetU16(count) || count * 2u > cursor.Remaining()) {
        // WireGet returns nothing, so the cursor's flag is the only way to report the failure; one
        // byte more than remains can never be skipped.
        cursor.Skip(cursor.Remaining() + 1);   // mark the overrun
        return;
    }
    marks.values.assign(count, 0);
    for (uint16_t& value : marks.values) cursor.GetU16(value);
}

struct Record {
    uint8_t kind = 0;
    int16_t offset = 0;
    uint32_t handle = 0;
    double length = 0;
    float scale = 0;
    bool active = false;
    std::string name;
    Marks marks;
    uint64_t stamp = 0;
};

// Sizes the string by SizeOf first and then writes into it. No overrun and nothing remaining
// together prove that the size was neither too small nor too large. Both lists must name the same
// fields in the same order.
std::string Encode(const Record& r)
{
    std::string bytes(wirefields::SizeOf(r.kind, r.offset, r.handle, r.length, r.scale, r.active, r.name, r.marks,
                                         r.stamp),
                      '\0');
    WireWriter writer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    wirefields::PutAll(writer, r.kind, r.offset, r.handle, r.length, r.scale, r.active, r.name, r.marks, r.stamp);
    EXPECT_FALSE(writer.Overrun());
    EXPECT_EQ(writer.Remaining(), 0u);
    return bytes;
}

TEST(WireFields, SizeEncodingAndDecodingFollowOneList)
{
    Record record;
    record.kind = 7;
    record.offset = -2;
    record.handle = 0x01020304;
    record.length = 1.5;   // 3F F8 00 00 00 00 00 00
    record.scale = -1.0f;  // BF 80 00 00
    record.active = true;
    record.name = "ab";
    record.marks.values = {1, 0x0203};
    record.stamp = 0x1122334455667788ull;
    const std::string bytes = Encode(record);
    EXPECT_EQ(ToHex(bytes),
              "07 FE FF 04 03 02 01 00 00 00 00 00 00 F8 3F 00 00 80 BF 01 02 00 61 62 "
              "02 00 01 00 03 02 88 77 66 55 44 33 22 11");

    Record back;
    WireReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    wirefields::GetAll(reader, back.kind, back.offset, back.handle, back.length, back.scale, back.active, back.name,
                       back.marks, back.stamp);
    EXPECT_FALSE(reader.Overrun());
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(back.kind, 7);
    EXPECT_EQ(back.offset, -2);
    EXPECT_EQ(back.handle, 0x01020304u);
    EXPECT_EQ(back.length, 1.5);
    EXPECT_EQ(back.scale, -1.0f);
    EXPECT_TRUE(back.active);
    EXPECT_EQ(back.name, "ab");
    EXPECT_EQ(back.marks.values, record.marks.values);
    EXPECT_EQ(back.stamp, record.stamp);
}

TEST(WireFields, ShortPayloadOverrunsInsteadOfReadingPast)
{
    Record record;
    record.name = "abc";
    const std::string bytes = Encode(record);
    // The whole encoding is 35 bytes, so cut runs from 0 to 34 and some field always lacks a byte.
    // At 23 the name counts three bytes but finds one; at 27 only the stamp is missing.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Record back;
        WireReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), cut);
        wirefields::GetAll(reader, back.kind, back.offset, back.handle, back.length, back.scale, back.active,
                           back.name, back.marks, back.stamp);
        EXPECT_TRUE(reader.Overrun());
    }
}

TEST(WireFields, NonFiniteDoublesKeepTheirBits)
{
    const double values[] = {INFINITY, -INFINITY, -0.0};
    for (double value : values) {
        uint8_t buffer[8];
        WireWriter writer(buffer, sizeof buffer);
        wirefields::PutAll(writer, value);
        double back = 0;
        WireReader reader(buffer, sizeof buffer);
        wirefields::GetAll(reader, back);
        // The sign is compared separately because -0.0 == 0.0 holds, so the equality check alone
        // would miss a lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(back, value);
    }
    // A NaN is unequal even to itself, so it cannot go through the loop's comparison.
    uint8_t nanBytes[8];
    WireWriter writer(nanBytes, sizeof nanBytes);
    writer.PutF64(std::nan(""));
    double back = 0;
    WireReader reader(nanBytes, sizeof nanBytes);
    ASSERT_TRUE(reader.GetF64(back));
    EXPECT_TRUE(std::isnan(back));
}

}  // namespace
