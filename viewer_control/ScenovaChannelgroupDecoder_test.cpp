#include "viewer_control/ScenovaChannelgroupDecoder.h"

#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/HexText.h"
#include "core/testsupport/ThreadErrors.h"
#include "viewer_control/ViewerControlRegistration.h"

namespace {

// The blocks of testdata/ChannelGroups.txt by name.
std::map<std::string, std::string> LoadGroups()
{
    std::ifstream file(VORN_TESTDATA_DIR "/ChannelGroups.txt");
    std::map<std::string, std::string> groups;
    std::string line;
    std::string name;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.back() == ':') {
            name = line.substr(0, line.size() - 1);
            continue;
        }
        groups[name] += testsupport::BytesFromHex(line);
    }
    return groups;
}

const std::map<std::string, std::string>& Groups()
{
    static const std::map<std::string, std::string> groups = LoadGroups();
    return groups;
}

int Decode(ScenovaChannelgroupDecoder& decoder, const std::string& bytes)
{
    return decoder.DecodeChannelgroup(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The group's first length bytes, in a copy of exactly that length, so that
// the sanitizer sees any read past them.
int DecodeCut(ScenovaChannelgroupDecoder& decoder, const std::string& whole, size_t length)
{
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
    return decoder.DecodeChannelgroup(cut.data(), cut.size());
}

// Every value, threshold and scale it receives, as text, in one shared log.
template <class Interface, class Value>
class Recording : public Interface {
public:
    Recording(std::string label, std::vector<std::string>* log) : m_label(std::move(label)), m_log(log) {}
    void OnValue(Value* value) override
    {
        std::ostringstream text;
        text << m_label << " " << Describe(*value) << " status " << value->GetStatus() << " time "
             << value->GetTimestamp();
        m_log->push_back(text.str());
    }
    void SetScaleFactor(float factor) override { m_log->push_back(m_label + " scale " + std::to_string(factor)); }
    void SetMeaningfulThreshold(float threshold) override
    {
        m_log->push_back(m_label + " meaningful " + std::to_string(static_cast<int>(threshold)));
    }
    void SetNominalThreshold(float threshold) override
    {
        m_log->push_back(m_label + " nominal " + std::to_string(static_cast<int>(threshold)));
    }

private:
    static std::string Describe(const ZValue1D& value)
    {
        std::ostringstream text;
        text << value.GetScalar();
        return text.str();
    }
    static std::string Describe(const ZValue3D& value)
    {
        std::ostringstream text;
        text << value.GetValue()[0] << " " << value.GetValue()[1] << " " << value.GetValue()[2];
        return text.str();
    }
    static std::string Describe(const ZValue6D& value)
    {
        std::ostringstream text;
        const Frame& frame = value.GetValue();
        text << "t";
        for (int row = 0; row < 3; ++row) text << " " << frame(row, 3);
        text << " r";
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) text << " " << frame(row, column);
        }
        return text.str();
    }

    std::string m_label;
    std::vector<std::string>* m_log;
};

using Recording1D = Recording<ZValueDecodingCallbackInterface1D, ZValue1D>;
using Recording3D = Recording<ZValueDecodingCallbackInterface3D, ZValue3D>;
using Recording6D = Recording<ZValueDecodingCallbackInterface6D, ZValue6D>;

class ChannelgroupDecoderTest : public testing::Test {
protected:
    // Registers and forgets the threshold lines it causes.
    template <class Callback>
    void Attach(const std::string& name, int group, unsigned int channel, Callback& callback)
    {
        ASSERT_EQ(decoder.Register(name, group, channel, &callback), 0);
        log.clear();
    }

    std::vector<std::string> log;
    ScenovaChannelgroupDecoder decoder;
};

TEST_F(ChannelgroupDecoderTest, DeliversAPoseWithItsRotationColumnByColumn)
{
    Recording6D pose("pose", &log);
    Attach("std", 7, 0, pose);
    EXPECT_EQ(Groups().at("PoseStd").size(), 114u);
    EXPECT_EQ(Decode(decoder, Groups().at("PoseStd")), 0);
    EXPECT_EQ(log, std::vector<std::string>{"pose t 1 2 3 r 0 1 0 -1 0 0 0 0 1 status 0 time -1"});
}

TEST_F(ChannelgroupDecoderTest, DeliversEveryTypeWithStatusAndTimestamp)
{
    Recording1D first("first", &log);
    Recording3D point("point", &log);
    Attach("Out", 0, 0, first);
    Attach("Out", 0, 1, point);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1.5 status 0 time 1000", "point 0.5 -1 2 status 1 time 1000"}));
}

TEST_F(ChannelgroupDecoderTest, KeepsTheTimestampOfThePreviousValueWhenTheMaskLeavesItOut)
{
    Recording1D first("first", &log);
    Recording1D second("second", &log);
    Attach("Out", 0, 0, first);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    Attach("Out", 0, 1, second);
    EXPECT_EQ(Decode(decoder, Groups().at("PayloadAndStatus")), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first 2 status 2 time 1000", "second 3 status 3 time 1000"}));
}

TEST_F(ChannelgroupDecoderTest, DeliversNothingWithoutThePayloadBit)
{
    Recording1D first("first", &log);
    Attach("Out", 0, 0, first);
    EXPECT_EQ(Decode(decoder, Groups().at("StatusWithoutPayload")), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ChannelgroupDecoderTest, MatchesNegativeGroupNumbers)
{
    Recording1D first("first", &log);
    Attach("Out", -3, 0, first);
    EXPECT_EQ(Decode(decoder, Groups().at("NegativeGroup")), 0);
    EXPECT_EQ(log, std::vector<std::string>{"first 1 status 32767 time -1"});
}

// Older viewers passed an unknown type over without moving, so every later
// channel of the group was lost without a word.
TEST_F(ChannelgroupDecoderTest, StopsAtAnUnknownValueTypeAfterTheChannelsBeforeIt)
{
    Recording1D first("first", &log);
    Recording1D third("third", &log);
    Attach("Out", 0, 0, first);
    Attach("Out", 0, 2, third);
    EXPECT_EQ(Decode(decoder, Groups().at("UnknownType")), SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE);
    EXPECT_EQ(ErrorCodeSequence(), std::vector<int>{SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_UNKNOWNVALUETYPE});
    EXPECT_EQ(log, std::vector<std::string>{"first 1 status 32767 time -1"});
}

// Older viewers were handed the first byte only and read as far as the
// group's own counts said, past the end of what arrived.
TEST_F(ChannelgroupDecoderTest, RefusesEveryGroupCutShort)
{
    Recording1D first("first", &log);
    Recording3D point("point", &log);
    Recording6D pose("pose", &log);
    Attach("Out", 0, 0, first);
    Attach("Out", 0, 1, point);
    Attach("std", 7, 0, pose);
    for (const char* name : {"PoseStd", "MixedAllFields", "PayloadAndStatus", "NegativeGroup"}) {
        const std::string& whole = Groups().at(name);
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
            EXPECT_EQ(DecodeCut(decoder, whole, length), SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED);
        }
    }
    EXPECT_EQ(decoder.DecodeChannelgroup(nullptr, 0), SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED);
}

TEST_F(ChannelgroupDecoderTest, RefusesAValueOfAnotherTypeOnARegisteredChannel)
{
    Recording3D point("point", &log);
    Attach("Out", 0, 2, point);
    // MixedAllFields: a 1D value on channel 0 (not registered, dropped), a 3D
    // value on channel 1, a time value on channel 2 (registered for 3D).
    Recording1D first("first", &log);
    Attach("Out", 0, 1, first);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH);
    EXPECT_EQ(ErrorCodeSequence(), std::vector<int>{SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TYPEMISMATCH});
    EXPECT_TRUE(log.empty());   // channel 1 carries a 3D value, its 1D callback refuses it first
}

// PointsThenScalar: points on channels 0 to 2 (channel 2 without a callback,
// dropped), then a 1D value on channel 3; whole, and cut at every length,
// when the channels before the cut are delivered and the rest is refused.
TEST_F(ChannelgroupDecoderTest, DeliversARunOfPointsUpToTheFirstOtherValue)
{
    Recording3D first("first", &log);
    Recording3D second("second", &log);
    Recording1D scalar("scalar", &log);
    Attach("Pts", 2, 0, first);
    Attach("Pts", 2, 1, second);
    Attach("Pts", 2, 3, scalar);
    const std::vector<std::string> all{"first 1 2 3 status 0 time -1", "second 4 5 6 status 1 time -1",
                                       "scalar 0.5 status 3 time -1"};
    const std::string& whole = Groups().at("PointsThenScalar");
    EXPECT_EQ(Decode(decoder, whole), 0);
    EXPECT_EQ(log, all);

    const size_t header = 13;
    const size_t point = 1 + 24 + 4;
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length));
        log.clear();
        EXPECT_EQ(DecodeCut(decoder, whole, length), SCENOVACHANNELGROUPDECODER_DECODECHANNELGROUP_TRUNCATED);
        const size_t wholePoints = length < header ? 0 : (length - header) / point;
        EXPECT_EQ(log, std::vector<std::string>(all.begin(), all.begin() + std::min<size_t>(wholePoints, 2)));
    }
}

// The channels of a group reach past its callback table: those within are
// delivered, the rest (which nobody registered) dropped.
TEST_F(ChannelgroupDecoderTest, DeliversAGroupLongerThanItsCallbackTable)
{
    std::vector<std::unique_ptr<Recording3D>> points;
    for (unsigned int channel = 0; channel < 99; ++channel) {
        points.push_back(std::make_unique<Recording3D>("p" + std::to_string(channel), &log));
        Attach("Many", 1, channel, *points.back());
    }
    // Mask payload and status, "Many", group 1, 150 points (k, 0, 0) with status 0.
    std::string group("\x05\x00\x04\x00Many\x01\x00\x00\x00\x96\x00", 14);
    for (int k = 0; k < 150; ++k) {
        const double x = k;
        const double rest[2] = {0.0, 0.0};
        group += '\x02';
        group.append(reinterpret_cast<const char*>(&x), 8);
        group.append(reinterpret_cast<const char*>(rest), 16);
        group.append(4, '\0');
    }
    EXPECT_EQ(Decode(decoder, group), 0);
    ASSERT_EQ(log.size(), 99u);
    EXPECT_EQ(log.front(), "p0 0 0 0 status 0 time -1");
    EXPECT_EQ(log.back(), "p98 98 0 0 status 0 time -1");
}

// A channel registered beyond the callback table of the group decoded last
// grows the table: the next group reaches its callback (and nothing reads
// the table where it was).
TEST_F(ChannelgroupDecoderTest, DeliversToAChannelThatGrewTheTableOfTheLastGroup)
{
    // Mask payload and status, "Many", group 1, 150 points (k, 0, 0) with status 0.
    std::string group("\x05\x00\x04\x00Many\x01\x00\x00\x00\x96\x00", 14);
    for (int k = 0; k < 150; ++k) {
        const double xyz[3] = {static_cast<double>(k), 0.0, 0.0};
        group += '\x02';
        group.append(reinterpret_cast<const char*>(xyz), sizeof(xyz));
        group.append(4, '\0');
    }
    Recording3D first("first", &log);
    Recording3D far("far", &log);
    Attach("Many", 1, 0, first);
    EXPECT_EQ(Decode(decoder, group), 0);
    EXPECT_EQ(log, std::vector<std::string>{"first 0 0 0 status 0 time -1"});
    Attach("Many", 1, 140, far);
    EXPECT_EQ(Decode(decoder, group), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first 0 0 0 status 0 time -1", "far 140 0 0 status 0 time -1"}));
}

TEST_F(ChannelgroupDecoderTest, DropsValuesOfChannelsNobodyRegistered)
{
    Recording1D other("other", &log);
    Attach("Other", 0, 0, other);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ChannelgroupDecoderTest, RefusesOccupiedChannelsByType)
{
    Recording3D point("point", &log);
    Recording1D scalar("scalar", &log);
    Recording3D secondPoint("second point", &log);
    Recording6D pose("pose", &log);
    Attach("Out", 0, 4, point);
    EXPECT_EQ(decoder.Register1D("Out", 0, 4, &scalar), SCENOVACHANNELGROUPDECODER_REGISTER1D_CHANNELALREADYREGISTERED);
    EXPECT_EQ(decoder.Register3D("Out", 0, 4, &secondPoint),
              SCENOVACHANNELGROUPDECODER_REGISTER3D_CHANNELALREADYREGISTERED);
    EXPECT_EQ(decoder.Register6D("Out", 0, 4, &pose), 0);
    Attach("Out", 0, 5, scalar);
    EXPECT_EQ(decoder.Register3D("Out", 0, 5, &secondPoint), 0);

    EXPECT_EQ(decoder.Register("Out", 0, 5, &scalar), SCENOVACHANNELGROUPDECODER_REGISTER);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{SCENOVACHANNELGROUPDECODER_REGISTER1D_CHANNELALREADYREGISTERED,
                                                     ZVALUEDECODINGCALLBACKINTERFACE1D_ATTACHTODECODER,
                                                     SCENOVACHANNELGROUPDECODER_REGISTER}));
}

// A channel number beyond the last a group can carry is refused before it
// sizes anything: the tables never grow to billions of entries.
TEST_F(ChannelgroupDecoderTest, RefusesChannelsBeyondTheLastAGroupCanCarry)
{
    Recording1D scalar("scalar", &log);
    Recording3D point("point", &log);
    Recording6D pose("pose", &log);
    EXPECT_EQ(decoder.Register1D("Out", 0, 65534, &scalar), 0);
    for (const unsigned int channel : {65535u, 4294967295u}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(decoder.Register1D("Out", 1, channel, &scalar), SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE);
        EXPECT_EQ(decoder.Register3D("Out", 1, channel, &point), SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE);
        EXPECT_EQ(decoder.Register6D("Out", 1, channel, &pose), SCENOVACHANNELGROUPDECODER_REGISTER_CHANNELOUTOFRANGE);
        EXPECT_FALSE(decoder.IsChannelRegistered("Out", 1, channel));
    }
}

TEST_F(ChannelgroupDecoderTest, PassesThresholdsOnRegistrationAndWhenSet)
{
    decoder.SetMeaningfulThreshold(50.0f);
    Recording1D scalar("scalar", &log);
    ASSERT_EQ(decoder.Register1D("Out", 0, 150, &scalar), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"scalar meaningful 50", "scalar nominal 0"}));
    log.clear();
    decoder.SetNominalThreshold(3.0f);
    EXPECT_EQ(log, std::vector<std::string>{"scalar nominal 3"});
}

TEST_F(ChannelgroupDecoderTest, ForgetsEveryRegistrationWhenCleared)
{
    Recording1D first("first", &log);
    Attach("Out", 0, 0, first);
    decoder.ClearRegistrations();
    EXPECT_FALSE(decoder.IsChannelRegistered("Out", 0, 0));
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_TRUE(log.empty());
    decoder.SetMeaningfulThreshold(1.0f);
    EXPECT_TRUE(log.empty());
}


// The tables of the group decoded last are kept for the next group; a table,
// group or mask registered since, or a clearing, must reach the next group.
TEST_F(ChannelgroupDecoderTest, DeliversToRegistrationsMadeAfterAGroupWasDecoded)
{
    Recording3D point("point", &log);
    Attach("Out", 0, 1, point);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_EQ(log, std::vector<std::string>{"point 0.5 -1 2 status 1 time 1000"});

    // The group's first 1D table.
    Recording1D first("first", &log);
    Attach("Out", 0, 0, first);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    const std::vector<std::string> both{"first 1.5 status 0 time 1000", "point 0.5 -1 2 status 1 time 1000"};
    EXPECT_EQ(log, both);

    // Masks of other groups alone, then their tables: each may move what was found.
    log.clear();
    for (int group = 1; group <= 8; ++group) decoder.MarkChannelRegistered("Marked", group, 0);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_EQ(log, both);
    Recording3D other("other", &log);
    for (int group = 1; group <= 8; ++group) Attach("Other", group, 0, other);
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_EQ(log, both);

    log.clear();
    decoder.ClearRegistrations();
    EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
    EXPECT_TRUE(log.empty());
}

// The group decoded last is known by its control path and its number: a
// group of another control path under the same number gets its own channels,
// whether the paths differ in a letter or one begins the other. A short path
// and the group number are compared as the header bytes that hold them, a
// long path letter by letter; a path of four letters whose first is a zero
// byte gives the same eight header bytes as the three letters after it.
TEST_F(ChannelgroupDecoderTest, KeepsGroupsOfTheSameNumberApartByTheirControlPath)
{
    using namespace std::string_literals;
    const std::string out = Groups().at("MixedAllFields");
    ASSERT_EQ(out.substr(2, 5), "\x03\x00Out"s);
    const auto withPath = [&out](const std::string& path) {
        std::string group = out;
        group.replace(2, 5, std::string{static_cast<char>(path.size()), '\0'} + path);
        return group;
    };
    const std::pair<std::string, std::string> paths[] = {
        {"Out", "Oux"},          {"Out", "Put"},          {"Out", "Ou"},   {"Out", "Outs"}, {"Out", ""},
        {"Out", "\0Out"s},       {"\0Out"s, "Out"},       {"Outputs", "Outputz"}, {"AOutput", "BOutput"},
        {"Output", "Outputs"},   {"Outs", "Outputs"},
    };
    for (const auto& [path, otherPath] : paths) {
        SCOPED_TRACE("\"" + path + "\" and \"" + otherPath + "\"");
        const std::string first = withPath(path);
        const std::string other = withPath(otherPath);
        decoder.ClearRegistrations();
        Recording1D firstCallback("first", &log);
        Recording1D second("second", &log);
        Attach(path, 0, 0, firstCallback);
        Attach(otherPath, 0, 0, second);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            log.clear();
            EXPECT_EQ(Decode(decoder, first), 0);
            EXPECT_EQ(Decode(decoder, other), 0);
            EXPECT_EQ(Decode(decoder, other), 0);
            EXPECT_EQ(Decode(decoder, first), 0);
            EXPECT_EQ(log, (std::vector<std::string>{"first 1.5 status 0 time 1000", "second 1.5 status 0 time 1000",
                                                     "second 1.5 status 0 time 1000", "first 1.5 status 0 time 1000"}));
        }
    }
}

// The same path under another group number is another group.
TEST_F(ChannelgroupDecoderTest, KeepsGroupsOfTheSameControlPathApartByTheirNumber)
{
    std::string other = Groups().at("MixedAllFields");
    ASSERT_EQ(other.substr(7, 4), std::string("\x00\x00\x00\x00", 4));
    other[10] = '\x01';   // group 0x01000000: the number's last byte
    Recording1D first("first", &log);
    Recording1D second("second", &log);
    Attach("Out", 0, 0, first);
    Attach("Out", 0x01000000, 0, second);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        EXPECT_EQ(Decode(decoder, Groups().at("MixedAllFields")), 0);
        EXPECT_EQ(Decode(decoder, other), 0);
        EXPECT_EQ(log, (std::vector<std::string>{"first 1.5 status 0 time 1000", "second 1.5 status 0 time 1000"}));
    }
}

}  // namespace
