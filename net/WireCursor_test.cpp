/*
 * Checks the byte layout that WireWriter produces and how both cursors behave once their span runs
 * out. The first test fills a buffer of exactly the right size. The other two show that a refused
 * put writes nothing, a refused get leaves its target as it was, and later calls are refused too.
 */
#include "net/WireCursor.h"

#include <string>

#include <gtest/gtest.h>

#include "net/testsupport/TestTransports.h"

namespace {

TEST(WireCursor, WritesLittleEndianFieldsAndCountedTexts)
{
    // The fields take 2 + 4 + 4 + (2 + 2) + 1 = 15 bytes, so the last put ends exactly at the
    // buffer's end.
    uint8_t buffer[15] = {};
    WireWriter writer(buffer, sizeof buffer);
    writer.PutU16(0x0102);
    writer.PutU32(0xA1B2C3D4u);
    writer.PutI32(-2);
    writer.PutText("ab");
    writer.PutU8(0x7F);
    EXPECT_FALSE(writer.Overrun());
    EXPECT_EQ(writer.Written(), 15u);
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(buffer), sizeof buffer)),
              "02 01 D4 C3 B2 A1 FE FF FF FF 02 00 61 62 7F");
}

TEST(WireCursor, RefusesWhatDoesNotFitAndStaysRefused)
{
    uint8_t buffer[3] = {9, 9, 9};
    WireWriter writer(buffer, sizeof buffer);
    writer.PutU8(1);
    writer.PutU32(2);   // does not fit: nothing written
    writer.PutU8(3);    // refused as well, although it would fit
    EXPECT_TRUE(writer.Overrun());
    EXPECT_EQ(writer.Written(), 1u);
    EXPECT_EQ(buffer[1], 9);

    // Has room for the whole text, so only the text's length, one above 65535, can cause the
    // refusal.
    uint8_t big[70000] = {};
    WireWriter texts(big, sizeof big);
    texts.PutText(std::string(65536, 't'));   // cannot be counted in 16 bits
    EXPECT_TRUE(texts.Overrun());
    EXPECT_EQ(texts.Written(), 0u);
}

TEST(WireCursor, ReadsNothingPastItsSpan)
{
    const std::string bytes = FromHex("03 00 61 62");   // counts three bytes, holds two
    WireReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string text = "before";
    EXPECT_FALSE(reader.GetText(text));
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(reader.Overrun());
    uint16_t value = 5;
    EXPECT_FALSE(reader.GetU16(value));   // refused once the cursor has overrun
    EXPECT_EQ(value, 5);

    WireReader exact(reinterpret_cast<const uint8_t*>(bytes.data()), 2);
    ASSERT_TRUE(exact.GetU16(value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(exact.Skip(1));
    EXPECT_EQ(exact.Consumed(), 2u);
}

}  // namespace
