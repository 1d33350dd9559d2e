/*
 * Checks the two payload formats and the diagnostic backup without a second process: each link is
 * opened as creator, and the tests call the payload hooks directly instead of going through Send
 * and Receive. Format tests write a block and compare its bytes, or plant a header in it and see
 * whether the reader accepts it. Backup tests write blocks in diagnostic mode, drop groups with
 * DiscardLastGroup, and look at the record count or at the file that Close writes. A link has to
 * be open before its block is touched, and the backup file exists only after Close.
 */
#include "reference/ZOstrelCommunication.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/ZArchiveM.h"
#include "core/AtomicFileWriter.h"
#include "core/testsupport/TempFolder.h"
#include "math/FltMatrix.h"

namespace {

// Opens the payload hooks to the tests; the channel is opened as companion
// alone, which gives the object a block of its own.
template <class Link>
class Exposed : public Link {
public:
    // The test name and the process id go into the channel name, so that tests running at the same
    // time in separate processes don't open each other's block.
    explicit Exposed(const char* test)
        : Link(std::string("VornPayloadTest_") + test + "_" + std::to_string(::getpid()) + "_")
    {
    }
    using Link::Block;
    using Link::DiscardLastGroup;
    using Link::ReadPayload;
    using Link::WritePayload;
};

// Two digits per byte, high half first, in memory order; a little-endian 1.0 therefore reads
// 000000000000f03f.
std::string Hex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string Repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The three coordinates differ, so a swapped order shows in the bytes. The fourth stays at 1.0; it
// never enters a block, but the backup records it.
VectorArray NinePoints()
{
    VectorArray points(9, 1.0);
    for (int i = 0; i < 9; ++i) {
        points(0, i) = 1.0;
        points(1, i) = 2.0;
        points(2, i) = -0.5;
    }
    return points;
}

// Doubles by hand: 1.0 = 3ff0..., 2.0 = 4000..., -0.5 = bfe0..., little-endian.
const std::string kPointHex = "000000000000f03f" "0000000000000040" "000000000000e0bf";

TEST(ZOstrelCommunication, WritesTheProbeBlockByteForByte)
{
    Exposed<ZOstrelCommunication> link("ProbeGolden");
    ASSERT_TRUE(link.Open(true, false));
    // The filler shows where writing stops: the byte after the payload must still be aa.
    std::memset(link.Block(), 0xAA, ZSharedMemoryCommunication::kBlockSize);
    link.SetPoints(NinePoints());
    link.SetGroupFlag(1);
    ASSERT_EQ(link.WritePayload(), 0);
    // CAFEBABE = 3405691582.0 = 0x41E95FD757C00000; 9.0 = 0x4022000000000000; 1.0.
    const std::string expected = "0000c057d75fe941" "0000000000002240" "000000000000f03f" + Repeat(kPointHex, 9);
    // Two hex digits per byte: a 24-byte header and 9 points of 24 bytes make 240 bytes.
    ASSERT_EQ(expected.size(), 2u * 240u);
    EXPECT_EQ(Hex(link.Block(), 241), expected + "aa");
    link.Close();
}

TEST(DovanCommunication, WritesTheReferenceBlockByteForByte)
{
    Exposed<DovanCommunication> link("ReferenceGolden");
    ASSERT_TRUE(link.Open(true, false));
    std::memset(link.Block(), 0xAA, ZSharedMemoryCommunication::kBlockSize);
    link.SetPoints(NinePoints());
    // The coordinates stand in another order than in the points, so the two can't be confused in
    // the expected bytes. The fourth is not sent.
    link.SetReferencePoint(Vector(2.0, 1.0, -0.5, 1.0));
    ASSERT_EQ(link.WritePayload(), 0);
    // BABECAFE = 3133065982.0 = 0x41E757D95FC00000; temperatures never set travel as 20.0 (0x4034...).
    const std::string expected = "0000c05fd957e741" "0000000000002240" + Repeat("0000000000003440", 3) +
                                 "0000000000000040" "000000000000f03f" "000000000000e0bf" + Repeat(kPointHex, 9);
    // The header is 64 bytes here: 64 + 9 × 24 = 280.
    ASSERT_EQ(expected.size(), 2u * 280u);
    EXPECT_EQ(Hex(link.Block(), 281), expected + "aa");
    link.Close();
}

TEST(ZOstrelCommunication, ReaderTakesBackWhatTheWriterWrote)
{
    Exposed<ZOstrelCommunication> writer("ProbeRoundTrip");
    ASSERT_TRUE(writer.Open(true, false));
    VectorArray points(3, 1.0);
    // Values in different points and different coordinates, so that mixing up the two indices
    // would break the comparison.
    points(0, 2) = 7.25;
    points(2, 0) = -3.5;
    writer.SetPoints(points);
    writer.SetGroupFlag(1);
    ASSERT_EQ(writer.WritePayload(), 0);
    ASSERT_EQ(writer.ReadPayload(), 0);   // the same block read back
    EXPECT_EQ(writer.GetPoints(), points);
    EXPECT_EQ(writer.GetGroupFlag(), 1);
    writer.Close();
}

TEST(ZOstrelCommunication, WriterRefusesEmptyAndOversizedSets)
{
    Exposed<ZOstrelCommunication> probe("ProbeSizes");
    ASSERT_TRUE(probe.Open(true, false));
    // No points set yet: a count of 0 is refused, as the reader would refuse it too.
    EXPECT_NE(probe.WritePayload(), 0);
    probe.SetPoints(VectorArray(681, 1.0));
    EXPECT_EQ(probe.WritePayload(), 0);
    // The limits differ because the headers do: 681 points end at byte 24 + 681 × 24 = 16368 in a
    // probe block, 680 at 64 + 680 × 24 = 16384 in a reference block.
    probe.SetPoints(VectorArray(682, 1.0));
    EXPECT_NE(probe.WritePayload(), 0);
    probe.Close();

    Exposed<DovanCommunication> bar("BarSizes");
    ASSERT_TRUE(bar.Open(true, false));
    bar.SetPoints(VectorArray(680, 1.0));
    EXPECT_EQ(bar.WritePayload(), 0);
    bar.SetPoints(VectorArray(681, 1.0));
    EXPECT_NE(bar.WritePayload(), 0);
    bar.Close();
}

void PutDoubleAt(unsigned char* block, size_t offset, double value)
{
    std::memcpy(block + offset, &value, sizeof value);   // the test machine is little-endian
}

TEST(DovanCommunication, ReaderRefusesForeignTagsAndUnsoundCounts)
{
    Exposed<DovanCommunication> link("BadCounts");
    ASSERT_TRUE(link.Open(true, false));
    const VectorArray kept(2, 1.0);
    link.SetPoints(kept);
    struct Case {
        const char* name;
        double tag, count;
    };
    // One thing is wrong per case. The first has a sound count, so only the tag can refuse it; the
    // others have the right tag. 681 would pass in a probe block but is one too many here.
    const Case cases[] = {
        {"ProbeTag", ZOstrelCommunication::kTag, 9.0},
        {"Zero", DovanCommunication::kTag, 0.0},
        {"Negative", DovanCommunication::kTag, -1.0},
        {"Fraction", DovanCommunication::kTag, 2.5},
        {"BeyondBlock", DovanCommunication::kTag, 681.0},
        {"Huge", DovanCommunication::kTag, 1e300},
        {"NotANumber", DovanCommunication::kTag, std::numeric_limits<double>::quiet_NaN()},
        {"Infinite", DovanCommunication::kTag, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutDoubleAt(link.Block(), 0, c.tag);
        PutDoubleAt(link.Block(), 8, c.count);
        EXPECT_NE(link.ReadPayload(), 0);
        // A refused block must leave the previous points alone: tag and count are checked before
        // the points are resized.
        EXPECT_EQ(link.GetPoints(), kept);
    }
    // The largest count allowed is accepted, so the refusals above don't come from a limit set too
    // low.
    PutDoubleAt(link.Block(), 0, DovanCommunication::kTag);
    PutDoubleAt(link.Block(), 8, 680.0);
    EXPECT_EQ(link.ReadPayload(), 0);
    EXPECT_EQ(link.GetPoints().GetCount(), 680);
    link.Close();

    Exposed<ZOstrelCommunication> probe("BadProbe");
    ASSERT_TRUE(probe.Open(true, false));
    PutDoubleAt(probe.Block(), 0, DovanCommunication::kTag);
    PutDoubleAt(probe.Block(), 8, 9.0);
    EXPECT_NE(probe.ReadPayload(), 0);
    PutDoubleAt(probe.Block(), 0, ZOstrelCommunication::kTag);
    PutDoubleAt(probe.Block(), 8, 682.0);
    EXPECT_NE(probe.ReadPayload(), 0);
    // Tag and count are now both valid, which leaves the group flag as the only reason to refuse.
    PutDoubleAt(probe.Block(), 8, 681.0);
    PutDoubleAt(probe.Block(), 16, 1e300);   // a group flag no int holds
    EXPECT_NE(probe.ReadPayload(), 0);
    probe.Close();
}

// Opens the link in diagnostic mode, its record going to the folder, and
// writes count blocks: block i has the reference point (i, 0, 0) and the
// temperatures 20 + i, 21 and 22.
void WriteRecordedBlocks(Exposed<DovanCommunication>& link, const TempFolder& folder, int count)
{
    link.SetBackupPath(folder / "DovanDataBackup.m");
    // The second argument turns on diagnostic mode; without it WritePayload records nothing.
    ASSERT_TRUE(link.Open(true, true));
    link.SetPoints(NinePoints());
    for (int i = 0; i < count; ++i) {
        link.SetReferencePoint(Vector(i, 0.0, 0.0, 1.0));
        link.SetTemperatures(20.0 + i, 21.0, 22.0);
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_EQ(link.WritePayload(), 0);
    }
}

TEST(DovanCommunication, BackupHoldsTheBlocksLeftAfterDeletes)
{
    TempFolder folder;
    Exposed<DovanCommunication> link("Backup");
    ASSERT_NO_FATAL_FAILURE(WriteRecordedBlocks(link, folder, 40));
    // 40 entries are two whole groups of 20, so the second goes and blocks 0 to 19 stay.
    link.DiscardLastGroup();
    EXPECT_EQ(link.GetRecordCount(), 20);
    EXPECT_TRUE(link.Close());

    std::ifstream file(folder / "DovanDataBackup.m");
    ZArchiveM archive;
    archive.SelectInputStream(&file);
    FltMatrix origins, points, temperatures;
    ASSERT_EQ(archive.ReadObject("originTriggerData", &origins), 0);
    ASSERT_EQ(archive.ReadObject("xyzDataComp", &points), 0);
    ASSERT_EQ(archive.ReadObject("temperatureDataBackup", &temperatures), 0);
    EXPECT_EQ(origins.GetRows(), 4);
    EXPECT_EQ(origins.GetColumns(), 20);
    // Each entry takes four rows (x, y, z, w) and each point a column: 4 × 20 = 80 rows, 9
    // columns.
    EXPECT_EQ(points.GetRows(), 80);
    EXPECT_EQ(points.GetColumns(), 9);
    EXPECT_EQ(temperatures.GetRows(), 20);
    EXPECT_EQ(temperatures.GetColumns(), 3);
    // The last block kept is number 19: reference x 19 and first temperature 20 + 19 = 39.
    EXPECT_EQ(origins(0, 19), 19.0);
    EXPECT_EQ(temperatures(19, 0), 39.0);
    EXPECT_EQ(points(79, 8), 1.0);   // w of the last point
}

TEST(DovanCommunication, DeleteNeverRemovesMoreThanTheRecordHolds)
{
    TempFolder folder;
    Exposed<DovanCommunication> link("ShortGroup");
    link.SetBackupPath(folder / "DovanDataBackup.m");
    ASSERT_TRUE(link.Open(true, true));
    link.SetPoints(NinePoints());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(link.WritePayload(), 0);
    // 5 entries are less than a group: 5 % 20 = 5 are dropped, not 20.
    link.DiscardLastGroup();
    EXPECT_EQ(link.GetRecordCount(), 0);
    // On an empty record the call must return early; subtracting a group from a size of 0 would
    // wrap around.
    link.DiscardLastGroup();
    EXPECT_EQ(link.GetRecordCount(), 0);
    link.Close();
}

// A group broken off after six blocks (a companion that stopped taking
// them) is forgotten alone; the whole groups before it stay, and the next
// Delete forgets the last of them.
TEST(DovanCommunication, DeleteForgetsABrokenOffGroupAlone)
{
    TempFolder folder;
    Exposed<DovanCommunication> link("BrokenGroup");
    ASSERT_NO_FATAL_FAILURE(WriteRecordedBlocks(link, folder, 46));
    // 46 % 20 = 6, so only the six entries of the short group go.
    link.DiscardLastGroup();
    EXPECT_EQ(link.GetRecordCount(), 40);
    link.DiscardLastGroup();
    EXPECT_EQ(link.GetRecordCount(), 20);
    link.Close();
}

TEST(DovanCommunication, BackupOnlyInDiagnosticModeAndFailureIsReported)
{
    TempFolder folder;
    Exposed<DovanCommunication> quiet("NoBackup");
    quiet.SetBackupPath(folder / "DovanDataBackup.m");
    ASSERT_TRUE(quiet.Open(true, false));
    quiet.SetPoints(NinePoints());
    ASSERT_EQ(quiet.WritePayload(), 0);
    EXPECT_EQ(quiet.GetRecordCount(), 0);
    quiet.Close();
    EXPECT_FALSE(RegularFileExists(folder / "DovanDataBackup.m"));

    Exposed<DovanCommunication> lost("LostBackup");
    // The folder "missing" is never created, so the backup can't be written.
    lost.SetBackupPath(folder / "missing/DovanDataBackup.m");
    std::string shown;
    lost.SetUserMessageHandler([&](const std::string& text) { shown = text; });
    ASSERT_TRUE(lost.Open(true, true));
    lost.SetPoints(NinePoints());
    ASSERT_EQ(lost.WritePayload(), 0);
    // Close returns true even when the backup fails; the failure is reported through the message
    // handler alone.
    EXPECT_TRUE(lost.Close());
    EXPECT_EQ(shown, "An error occured writing the backup data.");
}

}  // namespace
