// The small members of the cycle settings: the board settings and their
// bare base, the data-exchange mode and the archived observation mask.

#include "settings/ZTimingBoardSettings.h"

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "settings/ZControllerInterfaceSettings.h"
#include "settings/ZDataExchangeMode.h"
#include "settings/ZThingsToObserve.h"
#include "settings/testsupport/SettingsDocuments.h"
#include "settings/testsupport/WireBytes.h"

namespace {

using settings_test::Body;
using settings_test::Encoded;
using settings_test::Hex;
using settings_test::Read;
using settings_test::Without;
using settings_test::Write;

// Every value its position in the key table plus one, so that a value in the
// wrong place shows.
ZTimingBoardSettings Numbered()
{
    ZTimingBoardSettings board;
    // The numbers go in through the named setters, not a loop over the indexes, so a setter that
    // writes to the wrong slot shows too.
    board.SetMasterMode(1);
    board.SetTriggerMode(2);
    board.SetUseSyncCycleClockIn(3);
    board.SetInvertCycleClockIn(4);
    board.SetUseExternalSampleIn(5);
    board.SetUseSyncExternalSampleIn(6);
    board.SetUseSyncExternalSampleEnableIn(7);
    board.SetInvertExternalSampleIn(8);
    board.SetUseExternalSampleEnableIn(9);
    board.SetInvertExternalSampleEnableIn(10);
    board.SetInvertTriggerOut(11);
    board.SetInvertSampleEnableOut(12);
    return board;
}

// Pins the wire form to literal bytes, so that a change made alike in Encode and Decode still
// fails. Each value takes two bytes with the low one first: the mode 1 is 01 00, and twelve values
// make 24 bytes.
TEST(ZTimingBoardSettings, MasterModeOneEncodesAsGoldenBytesAndDecodesBack)
{
    ZTimingBoardSettings board;
    board.SetMasterMode(1);
    const std::vector<uint8_t> golden =
        Hex("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(golden.size(), 24u);
    EXPECT_EQ(Encoded(board), golden);

    ZTimingBoardSettings decoded;
    // A value other than the default shows that Decode overwrites with the zeros it reads and does
    // not merely skip them.
    decoded.SetTriggerMode(7);
    WireReader reader(golden.data(), golden.size());
    EXPECT_EQ(decoded.Decode(reader), 0u);
    EXPECT_EQ(reader.Consumed(), 24u);
    EXPECT_EQ(decoded.GetMasterMode(), 1);
    EXPECT_EQ(decoded.GetTriggerMode(), 0);
    EXPECT_TRUE(decoded.IsEqual(board));
}

TEST(ZTimingBoardSettings, ValuesTravelInKeyOrder)
{
    ZTimingBoardSettings board = Numbered();
    // All twelve values differ, so two exchanged fields change the bytes. The tenth value, 10,
    // appears as 0A 00.
    EXPECT_EQ(Encoded(board), Hex("01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00"));
}

TEST(ZTimingBoardSettings, ShortPayloadLeavesValuesAndSetsOverrun)
{
    ZTimingBoardSettings board = Numbered();
    // One byte short of the 24 needed. Eleven values would still fit, and since the bytes are
    // zero, storing even one of them would break the comparison with the numbered board.
    const std::vector<uint8_t> bytes(23, 0);
    WireReader reader(bytes.data(), bytes.size());
    // The status is 0 despite the short payload; the overrun flag is the only sign of it.
    EXPECT_EQ(board.Decode(reader), 0);
    EXPECT_TRUE(reader.Overrun());
    EXPECT_TRUE(board.IsEqual(Numbered()));
}

TEST(ZTimingBoardSettings, NeverEqualsAnotherClass)
{
    const ZTimingBoardSettings board;
    const ZControllerInterfaceSettings bare;
    EXPECT_FALSE(board.IsEqual(static_cast<const ZControllerInterfaceSettings&>(bare)));
    // The cast picks the overload that takes the base class. Without it the call would go straight
    // to the board overload and miss the class check.
    EXPECT_TRUE(board.IsEqual(static_cast<const ZControllerInterfaceSettings&>(ZTimingBoardSettings())));
    ZTimingBoardSettings other;
    // The last value in the list differs, so the comparison has to reach the end to notice.
    other.SetInvertSampleEnableOut(1);
    EXPECT_FALSE(board.IsEqual(static_cast<const ZControllerInterfaceSettings&>(other)));
}

// The numbers make the order readable: the sample lines print 6, 8, 5 and then 7, 10, 9, while the
// keys run from 5 to 10. The whole text is compared, including the space after "settings" and the
// blank lines.
TEST(ZTimingBoardSettings, PrintsSampleLinesInTheirOwnOrder)
{
    std::ostringstream stream;
    Numbered().Print(stream);
    EXPECT_EQ(stream.str(),
              "\n\nTiming Board settings \n"
              "  mastermode  = 1\n"
              "  triggermode = 2\n"
              "  cycle_clock_IN \n"
              "    useSyncCycleClockIn = 3\n"
              "    invertCycleClockIn = 4\n"
              "  enabled_sample \n"
              "    useSyncExternalSampleIn = 6\n"
              "    invertExternalSampleIn = 8\n"
              "    useExternalSampleIn = 5\n"
              "    useSyncExternalSampleEnableIn = 7\n"
              "    invertExternalSampleEnableIn = 10\n"
              "    useExternalSampleEnableIn = 9\n"
              "  OUT \n"
              "    invertTriggerOut = 11\n"
              "    invertSampleEnableOut = 12\n"
              "\n");
}

TEST(ZTimingBoardSettings, ArchiveRoundTripAndFirstMissingKeyStops)
{
    ZTimingBoardSettings board = Numbered();
    int status = -1;
    const std::string document = Write(board, "Board", &status);
    ASSERT_EQ(status, 0);
    // The literal text fixes the key names and their order; the round trip below would not notice
    // a key renamed for both reading and writing.
    EXPECT_EQ(Body(document, "Board"),
              "<MasterMode>1</MasterMode>\n<TriggerMode>2</TriggerMode>\n"
              "<UseSyncCycleClockIn>3</UseSyncCycleClockIn>\n<InvertCycleClockIn>4</InvertCycleClockIn>\n"
              "<UseExternalSampleIn>5</UseExternalSampleIn>\n<UseSyncExternalSampleIn>6</UseSyncExternalSampleIn>\n"
              "<UseSyncExternalSampleEnableIn>7</UseSyncExternalSampleEnableIn>\n"
              "<InvertExternalSampleIn>8</InvertExternalSampleIn>\n"
              "<UseExternalSampleEnableIn>9</UseExternalSampleEnableIn>\n"
              "<InvertExternalSampleEnableIn>10</InvertExternalSampleEnableIn>\n"
              "<InvertTriggerOut>11</InvertTriggerOut>\n<InvertSampleEnableOut>12</InvertSampleEnableOut>\n");
    ZTimingBoardSettings readBack;
    ASSERT_EQ(Read(document, "Board", readBack), 0);
    EXPECT_TRUE(readBack.IsEqual(board));

    ZTimingBoardSettings partial;
    // InvertTriggerOut comes after the key removed below, so the 99 survives only if reading stops
    // there.
    partial.SetInvertTriggerOut(99);
    EXPECT_NE(Read(Without(document, "TriggerMode"), "Board", partial), 0);
    // The handler's own code is the archive's error for the missing key; the board's 9200 is found
    // in the cascade above it.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(ZTIMINGBOARDSETTINGS_READOBJECT));
    EXPECT_EQ(partial.GetMasterMode(), 1);
    // The document holds 3 for this key, but it follows the missing TriggerMode and so keeps its
    // default 0.
    EXPECT_EQ(partial.GetUseSyncCycleClockIn(), 0);
    EXPECT_EQ(partial.GetInvertTriggerOut(), 99);
}

TEST(ZControllerInterfaceSettings, BareBaseCarriesNothingAndEqualsNothing)
{
    ZControllerInterfaceSettings first;
    const ZControllerInterfaceSettings second;
    EXPECT_FALSE(first.IsEqual(second));
    // Even an object compared with itself is unequal, so equality of bare bases cannot be used to
    // detect that nothing changed.
    EXPECT_FALSE(first.IsEqual(first));
    uint8_t byte = 0xAA;
    // The writer has room for one byte, so Written() staying 0 shows that nothing was encoded, not
    // that space ran out.
    WireWriter writer(&byte, 1);
    EXPECT_EQ(first.Encode(writer), 0u);
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_EQ(first.GetEncodedSize(), 0u);
    std::unique_ptr<ZAnyObject> clone = first.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), &first);
    // The clone reports the class id of the bare base, 89, where a timing board has 92.
    EXPECT_EQ(clone->GetClassID(), 89);
    std::ostringstream stream;
    first.Print(stream);
    EXPECT_EQ(stream.str(), "");
}

TEST(ZDataExchangeMode, DefaultIsStreamLatestOnTheWireAndInPrint)
{
    ZDataExchangeMode mode;
    // The mode travels as four bytes, one per flag, in the order stream all, stream latest,
    // buffered linear, buffered ring. The default sets the second.
    EXPECT_EQ(Encoded(mode), Hex("00 01 00 00"));
    std::ostringstream stream;
    mode.Print(stream);
    EXPECT_EQ(stream.str(), "\n\tData Exchange Mode = Stream Latest");
}

TEST(ZDataExchangeMode, SettersKeepOneFlag)
{
    ZDataExchangeMode mode;
    // Setting one flag clears the others: the default stream latest is gone from the second byte,
    // and the fourth is now 1.
    mode.SetBufferedRing(true);
    EXPECT_EQ(Encoded(mode), Hex("00 00 00 01"));
    // Clearing the active flag selects no replacement. All four bytes are then 0, and the printed
    // line ends after the equals sign.
    mode.SetBufferedRing(false);
    EXPECT_EQ(Encoded(mode), Hex("00 00 00 00"));
    std::ostringstream stream;
    mode.Print(stream);
    EXPECT_EQ(stream.str(), "\n\tData Exchange Mode = ");
    mode.SetStreamAll(true);
    mode.SetBufferedLinear(false);   // clears only its own flag
    EXPECT_TRUE(mode.IsStreamAll());
}

TEST(ZDataExchangeMode, DecodeStoresSignedBytesAsFound)
{
    // Decode neither reduces the bytes to 0 or 1 nor enforces a single flag. FF, 01 and 02 all
    // count as set, so Print joins three names without a separator, and encoding returns the same
    // four bytes.
    const std::vector<uint8_t> bytes = Hex("FF 01 00 02");
    ZDataExchangeMode mode;
    WireReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(mode.Decode(reader), 0);
    EXPECT_TRUE(mode.IsStreamAll());
    EXPECT_TRUE(mode.IsBufferedRing());
    std::ostringstream stream;
    mode.Print(stream);
    EXPECT_EQ(stream.str(), "\n\tData Exchange Mode = Stream AllStream LatestBuffered Ring");
    EXPECT_EQ(Encoded(mode), Hex("FF 01 00 02"));   // -1 goes back as its low byte
}

TEST(ZDataExchangeMode, ReadStopsAtFirstMissingKeyWith9100)
{
    ZDataExchangeMode source;
    source.SetBufferedLinear(true);
    const std::string document = Write(source, "Mode");
    EXPECT_EQ(Body(document, "Mode"),
              "<StreamAll>0</StreamAll>\n<StreamLatest>0</StreamLatest>\n"
              "<BufferedLinear>1</BufferedLinear>\n<BufferedRing>0</BufferedRing>\n");
    std::string changed = document;
    // Both outer flags are turned to 1 so that the result tells read values from kept ones: the
    // first is before the key removed below, the last after it.
    changed.replace(changed.find("<StreamAll>0"), 12, "<StreamAll>1");
    changed.replace(changed.find("<BufferedRing>0"), 15, "<BufferedRing>1");
    ZDataExchangeMode target;   // stream latest
    EXPECT_NE(Read(Without(changed, "BufferedLinear"), "Mode", target), 0);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(9102));
    // The target began as 00 01 00 00. The first two flags come from the document as 1 and 0; the
    // ring flag stays 0 although the document says 1.
    EXPECT_EQ(Encoded(target), Hex("01 00 00 00"));   // read, read, kept, kept

    // Read by itself the mode answers 9100, whichever key was missing.
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\">\n<StreamAll>0</StreamAll>\n"
                                  "<StreamLatest>1</StreamLatest>\n<BufferedRing>0</BufferedRing>\n</ZArchiveXML>\n",
                                  true),
              0);
    // The return value is the general 9100, while the handler lists the archive's 1113 followed by
    // 9102, the code that belongs to BufferedLinear.
    EXPECT_EQ(target.ReadObject(archive), 9100);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1113:9102");
}

TEST(ZThingsToObserve, SecondFormsAndLargeValuesNormalise)
{
    struct Case {
        const char* stored;          // Pixels, Centroids, XYZ, CameraTemperatures
        uint16_t pixels, pixelsMode2, centroids, xyz, xyzMode2, temperatures;
    };
    // In the first row Pixels 2 turns into 1 plus its flag, while XYZ 2 stays 2 with its flag. The
    // second row folds 7, 5 and 300 to 1 without setting a flag. In the third, XYZ 3 becomes plain
    // 1.
    const Case cases[] = {
        {"2 0 2 0", 1, 1, 0, 2, 1, 0},
        {"7 5 0 300", 1, 0, 1, 0, 0, 1},
        {"0 0 3 0", 0, 0, 0, 1, 0, 0},
        {"1 1 1 1", 1, 0, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The document is built from the same string that labels the case, so a failure message
        // shows exactly what was stored.
        std::istringstream values(c.stored);
        unsigned p = 0, ce = 0, x = 0, t = 0;
        values >> p >> ce >> x >> t;
        const std::string document = "<ZArchiveXML version=\"2.0\">\n"
                                     "<Things type=\"ZThingsToObserve\" classID=\"88\">\n"
                                     "<Pixels>" + std::to_string(p) + "</Pixels>\n<Centroids>" + std::to_string(ce) +
                                     "</Centroids>\n<XYZ>" + std::to_string(x) + "</XYZ>\n<CameraTemperatures>" +
                                     std::to_string(t) + "</CameraTemperatures>\n</Things>\n</ZArchiveXML>\n";
        ZThingsToObserve things;
        ASSERT_EQ(Read(document, "Things", things), 0);
        EXPECT_EQ(things.GetPixels(), c.pixels);
        EXPECT_EQ(things.GetPixelsMode2(), c.pixelsMode2);
        EXPECT_EQ(things.GetCentroids(), c.centroids);
        EXPECT_EQ(things.GetXYZ(), c.xyz);
        EXPECT_EQ(things.GetXYZMode2(), c.xyzMode2);
        EXPECT_EQ(things.GetCameraTemperatures(), c.temperatures);
    }
}

TEST(ZThingsToObserve, SecondFormIsWrittenAsTwo)
{
    ZThingsToObserve things;
    // Pixels itself stays 0 here and XYZ is 1, yet both are written as 2: the flag decides,
    // whatever the value holds.
    things.SetPixelsMode2(1);
    things.SetXYZMode2(1);
    things.SetXYZ(1);
    EXPECT_EQ(Body(Write(things, "Things"), "Things"),
              "<Pixels>2</Pixels>\n<Centroids>0</Centroids>\n<XYZ>2</XYZ>\n"
              "<CameraTemperatures>0</CameraTemperatures>\n");
    // Writing changes the object as well, so the getters answer 2 afterwards.
    EXPECT_EQ(things.GetPixels(), 2);
    EXPECT_EQ(things.GetXYZ(), 2);
}

TEST(ZThingsToObserve, MissingKeyStopsWithItsCode)
{
    ZThingsToObserve source;
    const std::string document = Write(source, "Things");
    // Pairs each key with its read code, in reading order. Just one key is missing at a time and
    // the target is new on each pass, so a failure points to that key alone.
    for (const auto& [key, code] : {std::pair{"Pixels", 8800}, {"Centroids", 8801}, {"XYZ", 8802},
                                    {"CameraTemperatures", 8803}}) {
        SCOPED_TRACE(key);
        ZThingsToObserve target;
        EXPECT_NE(Read(Without(document, key), "Things", target), 0);
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(code));
    }
}

}  // namespace
