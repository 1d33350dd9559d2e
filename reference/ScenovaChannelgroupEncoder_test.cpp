/*
 * Compares encoded channel groups byte for byte with stored ones and checks the encoder's limits.
 * The parameterised test builds at most one value per case, encodes it and looks up the expected
 * bytes under the case's name. The other tests cover the change from the inline to the heap buffer
 * at 1024 bytes, the refusal of groups past 65535 bytes and the refusal of null input. Tests that
 * encode register the error texts first, since a refusal reports its code through the error map.
 */
#include "reference/ScenovaChannelgroupEncoder.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/ReferenceRegistration.h"
#include "reference/testsupport/GoldenChannelGroups.h"

namespace {

// One golden comparison: the arguments of the call, and the key under which the expected bytes are
// stored.
struct ChannelgroupCase {
    const char* name;  // the group's name in testdata/ChannelGroups.hex
    uint16_t mask;
    std::string groupName;
    uint32_t groupId;
    std::unique_ptr<ZValue> (*makeValue)();  // null: no value
};

// A quarter turn about z with the translation (1, 2, 3) in column 3. The turn makes the matrix
// differ from its transpose, so swapped rows and columns would show in the bytes.
std::unique_ptr<ZValue> MakeTurnedPose()
{
    auto pose = std::make_unique<ZValue6D>();
    Frame& frame = pose->GetValue();
    frame(0, 0) = 0; frame(0, 1) = -1; frame(0, 2) = 0; frame(0, 3) = 1;
    frame(1, 0) = 1; frame(1, 1) = 0;  frame(1, 2) = 0; frame(1, 3) = 2;
    frame(2, 0) = 0; frame(2, 1) = 0;  frame(2, 2) = 1; frame(2, 3) = 3;
    pose->SetStatus(0);
    return pose;
}

// The coordinates are set although the status is 32767, the same status a fresh ZAutoDovanData
// gives its values, so the stored bytes settle what is written for such a point.
std::unique_ptr<ZValue> MakeUnsetPoint()
{
    auto point = std::make_unique<ZValue3D>();
    point->GetValue()[0] = 0.5;
    point->GetValue()[1] = -2;
    point->GetValue()[2] = 100;
    point->SetStatus(32767);
    return point;
}

// The only value here that is given a timestamp; its case uses mask 13, which is mask 5 with bit 8
// added.
std::unique_ptr<ZValue> MakeStampedScalar()
{
    auto scalar = std::make_unique<ZValue1D>();
    scalar->SetValue(0.25);
    scalar->SetStatus(0);
    scalar->SetTimestamp(1000);
    return scalar;
}

std::unique_ptr<ZValue> MakeScalarWithStatusOne()
{
    auto scalar = std::make_unique<ZValue1D>();
    scalar->SetValue(7);
    scalar->SetStatus(1);
    return scalar;
}

// The eight bytes all differ, so a wrong byte order or a lost byte cannot go unnoticed.
std::unique_ptr<ZValue> MakeTime()
{
    auto time = std::make_unique<ZValueTime>();
    time->SetValue(0x0102030405060708);
    return time;
}

class ChannelgroupGoldenTest : public testing::TestWithParam<ChannelgroupCase> {};

TEST_P(ChannelgroupGoldenTest, WritesTheTypedBytes)
{
    RegisterReferenceLibrary();
    const ChannelgroupCase& c = GetParam();
    const auto golden = testsupport::ReadGoldenChannelGroups(VORN_TESTDATA_DIR "/ChannelGroups.hex");
    // Stops here on a missing key, which would otherwise surface below as an exception from at().
    ASSERT_EQ(golden.count(c.name), 1u);
    // Keeps the value alive while the encoder works on the raw pointers in values. It stays empty
    // for the case without a maker, which then encodes a count of zero.
    std::vector<std::unique_ptr<ZValue>> owned;
    if (c.makeValue != nullptr) owned.push_back(c.makeValue());
    std::vector<ZValue*> values;
    for (auto& value : owned) values.push_back(value.get());

    ScenovaChannelgroupEncoder encoder;
    const uint8_t* bytes = nullptr;
    uint16_t size = 0;
    ASSERT_EQ(encoder.EncodeChannelgroup(c.mask, c.groupName, c.groupId, &values, &bytes, &size), 0);
    // The string is built with an explicit size because the bytes contain zeros, at which a C
    // string would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), golden.at(c.name));
}

// The case name serves both as key into the golden file and as test name, so it has to be unique
// and keep to letters, digits and underscores. The group id -4 is passed as 0xFFFFFFFC and goes
// out low byte first, as FC FF FF FF.
INSTANTIATE_TEST_SUITE_P(
    Groups, ChannelgroupGoldenTest,
    testing::Values(ChannelgroupCase{"PoseStdId7Mask5", 5, "std", 7, &MakeTurnedPose},
                    ChannelgroupCase{"EmptyStdId4Mask5", 5, "std", 4, nullptr},
                    ChannelgroupCase{"PointStdId4Mask5", 5, "std", 4, &MakeUnsetPoint},
                    ChannelgroupCase{"ScalarStdIdMinus4Mask13", 13, "std", static_cast<uint32_t>(-4), &MakeStampedScalar},
                    ChannelgroupCase{"StatusOnlyStdId5Mask4", 4, "std", 5, &MakeScalarWithStatusOne},
                    ChannelgroupCase{"TimeTmId6Mask1", 1, "tm", 6, &MakeTime}),
    [](const auto& info) { return std::string(info.param.name); });

// 10 fixed bytes, 3 for the name "std" and 101 for the pose make 114.
TEST(ScenovaChannelgroupEncoder, GoldenPoseGroupIs114Bytes)
{
    const auto golden = testsupport::ReadGoldenChannelGroups(VORN_TESTDATA_DIR "/ChannelGroups.hex");
    EXPECT_EQ(golden.at("PoseStdId7Mask5").size(), 114u);
}

// Ten poses under mask 5 are 1010 bytes; with the 10 fixed bytes a four-letter
// name makes exactly 1024, a five-letter one 1025.
TEST(ScenovaChannelgroupEncoder, UsesInlineBufferUpTo1024Bytes)
{
    RegisterReferenceLibrary();
    // Sized once, before the addresses are taken; growing the vector later would leave the
    // pointers in values dangling.
    std::vector<ZValue6D> poses(10);
    std::vector<ZValue*> values;
    for (auto& pose : poses) values.push_back(&pose);
    struct { const char* name; uint16_t size; bool inlineBuffer; } cases[] = {
        {"abcd", 1024, true}, {"abcde", 1025, false}, {"abcd", 1024, false}};
    // One encoder serves all three cases, and their order matters: the third expects the heap
    // buffer that the second one left behind.
    ScenovaChannelgroupEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* bytes = nullptr;
        uint16_t size = 0;
        ASSERT_EQ(encoder.EncodeChannelgroup(5, c.name, 1, &values, &bytes, &size), 0);
        EXPECT_EQ(size, c.size);
        // The 1025-byte heap buffer is large enough for the next group and stays.
        EXPECT_EQ(encoder.UsesInlineBuffer(), c.inlineBuffer);
    }
    // Forgetting the buffer makes the next call choose afresh, and 1024 bytes fit inline again.
    // Without this the heap buffer would be kept, as in the third case.
    encoder.ReleaseBuffer();
    const uint8_t* bytes = nullptr;
    uint16_t size = 0;
    ASSERT_EQ(encoder.EncodeChannelgroup(5, "abcd", 1, &values, &bytes, &size), 0);
    EXPECT_TRUE(encoder.UsesInlineBuffer());
}

// The 16-bit length fields end at 65535 bytes: a larger group is refused,
// never wrapped round to overrun the buffer.
TEST(ScenovaChannelgroupEncoder, RefusesGroupsPast65535Bytes)
{
    RegisterReferenceLibrary();
    std::vector<ZValue*> none;
    // One value more than fits: 65525 one-byte values and the 10 fixed bytes would make exactly
    // 65535.
    std::vector<ZValue1D> scalars(65526);
    std::vector<ZValue*> manyValues;
    for (auto& scalar : scalars) manyValues.push_back(&scalar);
    struct { const char* label; std::string name; const std::vector<ZValue*>* values; int result; } cases[] = {
        {"NameFillsLimit", std::string(65525, 'n'), &none, 0},
        {"NameOneByteOver", std::string(65526, 'n'), &none, SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE},
        // 65526 values of 1 byte (mask 0) and the 10 fixed bytes: 65536.
        {"ValuesOneByteOver", "", &manyValues, SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_GROUPTOOLARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new encoder for each case, so no buffer carries over from the one before.
        ScenovaChannelgroupEncoder encoder;
        const uint8_t* bytes = nullptr;
        uint16_t size = 0;
        EXPECT_EQ(encoder.EncodeChannelgroup(0, c.name, 1, c.values, &bytes, &size), c.result);
        if (c.result == 0) {
            EXPECT_EQ(size, 65535);
        } else {
            EXPECT_EQ(RootCode(), c.result);
            // A refusal returns before the output arguments are written, so the pointer keeps its
            // starting null.
            EXPECT_EQ(bytes, nullptr);
        }
    }
}

TEST(ScenovaChannelgroupEncoder, RefusesNullVectorAndNullValue)
{
    RegisterReferenceLibrary();
    ZValue1D scalar;
    // The null comes second, so the check has to walk the whole list and not just look at the
    // first entry.
    std::vector<ZValue*> withNull{&scalar, nullptr};
    struct { const char* label; const std::vector<ZValue*>* values; int code; } cases[] = {
        {"NullVector", nullptr, SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUESISNULL},
        {"NullValue", &withNull, SCENOVACHANNELGROUPENCODER_ENCODECHANNELGROUP_ZVALUEISNULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScenovaChannelgroupEncoder encoder;
        const uint8_t* bytes = nullptr;
        uint16_t size = 0;
        EXPECT_EQ(encoder.EncodeChannelgroup(5, "std", 4, c.values, &bytes, &size), c.code);
        EXPECT_EQ(RootCode(), c.code);
        EXPECT_EQ(bytes, nullptr);
    }
}

}  // namespace
