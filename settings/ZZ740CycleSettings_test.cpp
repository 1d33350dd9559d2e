// The cycle settings as payload, settings-file object, dump and compatibility
// check; golden bytes and texts are written by hand from the wire layout.

#include "settings/ZZ740CycleSettings.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/testsupport/SettingsDocuments.h"
#include "settings/testsupport/WireBytes.h"

namespace {

using settings_test::Body;
using settings_test::Encoded;
using settings_test::Hex;
using settings_test::Read;
using settings_test::Without;
using settings_test::Write;

// A default object: mask 16, interpolation mode 1, offset 0, exposure period
// 1100 (0x44C), active interval 800 (0x320), cycle period 66666 (0x1046A),
// measure mode 4, peak intensity 2000 (0x7D0), voltage 150 (0x96), marker
// delay 0, time stamp 0, five empty strober entries, all cycles 1, stream
// latest, no board.
const char kDefaultPayload[] =
    "10 00  01 00  00 00 00 00  4C 04 00 00  20 03 00 00  6A 04 01 00  04  D0 07  96  00 00 00 00  00 00"
    "  00 00 00 00 00 00 00 00 00 00  01 00  00 01 00 00  00 00";

// Patches only the low byte of the u16 board class id, which takes bytes 46 and 47 at the end of
// the 48 fixed bytes; the high byte is already 0, so 5C 00 reads as 92. The board's own bytes then
// follow directly, and nothing here checks that there are 24 of them.
std::vector<uint8_t> DefaultPayloadWithBoard(const char* boardBytes)
{
    std::vector<uint8_t> bytes = Hex(kDefaultPayload);
    bytes[46] = 0x5C;   // class id 92
    const std::vector<uint8_t> board = Hex(boardBytes);
    bytes.insert(bytes.end(), board.begin(), board.end());
    return bytes;
}

// Returns the concrete board type, so that a caller can set more fields before giving it away as
// the base type. Master mode is the one value that tells these boards apart; the other entries
// keep their default of 0.
std::unique_ptr<ZTimingBoardSettings> Board(uint16_t masterMode)
{
    auto board = std::make_unique<ZTimingBoardSettings>();
    board->SetMasterMode(masterMode);
    return board;
}

// Every field away from its default.
ZZ740CycleSettings Changed()
{
    ZZ740CycleSettings cycle;
    // These bits, 28 in all, come back unchanged from the settings file. A mask such as 2 or 48
    // would not, and the archive round trips built on this object would then fail.
    cycle.SetThingsToObserve(4 + 8 + 16);
    cycle.SetExposurePeriod(2000);
    cycle.SetExposureActiveInterval(1500);
    cycle.SetTimeInterpolationMode(3);
    // A negative value covers the sign: -12 goes out as F4 FF FF FF and must come back as -12.
    cycle.SetTimeInterpolationOffset(-12);
    cycle.SetCyclePeriod(40000);
    // 65 is 64 + 1, so the default bit value 4 is off while 64 and 1 are on.
    cycle.SetMeasureMode(65);
    cycle.SetTargetPeakIntensity(1800);
    cycle.SetVoltage(120);
    cycle.SetUseTimeStamp(1);
    // The five entries all differ, so a swapped or shifted entry shows up in the payload.
    for (size_t i = 0; i < 5; ++i) cycle.SetPulsesToSendToStroberPort(i, static_cast<uint16_t>(i + 1));
    cycle.SetDataExchangeModeCode(8);
    // 1 is also the default. It has to be 1 here because an archive read derives this flag from
    // the mode, and mode 8 gives 1; with 0 the object would not equal itself after a round trip.
    cycle.SetGetAllCyclesAtNextCall(1);
    cycle.SetMarkerActivationDelay(250);
    auto board = Board(1);
    // This is the eleventh of the board's twelve u16 entries, so together with master mode, the
    // first, it marks both ends of the board's payload.
    board->SetInvertTriggerOut(1);
    cycle.SetControllerInterfaceSettings(std::move(board));
    return cycle;
}

// Decodes from the first byte with a fresh reader, changing the given object in place. The int
// status is returned as unsigned, so callers compare it with literals such as 8330u, while the
// error handler's code is compared as a plain int.
uint32_t DecodeInto(ZZ740CycleSettings& cycle, const std::vector<uint8_t>& bytes)
{
    WireReader reader(bytes.data(), bytes.size());
    return cycle.Decode(reader);
}

TEST(ZZ740CycleSettings, DefaultPayloadIsGolden)
{
    ZZ740CycleSettings cycle;
    // 48 is the sum of the fixed fields with no board held: 20 bytes up to the cycle period, 4 for
    // measure mode, intensity and voltage, 4 for the delay, 2 for the time stamp, 10 for the
    // strober entries, 2 for the all-cycles flag, 4 for the mode and 2 for the class id.
    EXPECT_EQ(cycle.GetEncodedSize(), 48u);
    EXPECT_EQ(Encoded(cycle), Hex(kDefaultPayload));
}

TEST(ZZ740CycleSettings, BoardFollowsItsClassId)
{
    ZZ740CycleSettings cycle;
    cycle.SetControllerInterfaceSettings(Board(1));
    const std::vector<uint8_t> golden =
        DefaultPayloadWithBoard("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // Checks the handwritten bytes themselves: 48 fixed bytes plus twelve u16 board entries make
    // 72. A byte missing from the literal is reported here instead of looking like an encoding
    // error.
    ASSERT_EQ(golden.size(), 72u);
    EXPECT_EQ(cycle.GetEncodedSize(), 72u);
    EXPECT_EQ(Encoded(cycle), golden);
}

TEST(ZZ740CycleSettings, ChangedFieldsSitAtTheirOffsets)
{
    // The four mode bytes are one flag each, in the order stream all, stream latest, buffered
    // linear, buffered ring. Code 8 therefore appears as 00 00 00 01, where the default has 00 01
    // 00 00.
    ZZ740CycleSettings cycle = Changed();
    // mask 28, mode 3, offset -12, 2000 = 0x7D0, 1500 = 0x5DC, 40000 = 0x9C40,
    // 65, 1800 = 0x708, 120 = 0x78, delay 250 = 0xFA, time stamp 1, entries
    // 1..5, all cycles 1, buffered ring, board 92.
    EXPECT_EQ(Encoded(cycle),
              Hex("1C 00  03 00  F4 FF FF FF  D0 07 00 00  DC 05 00 00  40 9C 00 00  41  08 07  78  FA 00 00 00"
                  "  01 00  01 00 02 00 03 00 04 00 05 00  01 00  00 00 00 01  5C 00"
                  "  01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"));
}

TEST(ZZ740CycleSettings, DecodeRestoresEveryField)
{
    ZZ740CycleSettings source = Changed();
    ZZ740CycleSettings target;
    EXPECT_EQ(DecodeInto(target, Encoded(source)), 0u);
    EXPECT_TRUE(target.IsEqual(source));
    // The marker delay travels in the payload but not in the settings file, so this is the path on
    // which its value has to arrive.
    EXPECT_EQ(target.GetMarkerActivationDelay(), 250u);
    // An assertion, because the next line dereferences the pointer.
    ASSERT_NE(target.GetControllerInterfaceSettings(), nullptr);
    EXPECT_EQ(target.GetControllerInterfaceSettings()->GetClassID(), 92);
}

TEST(ZZ740CycleSettings, ClassIdZeroKeepsTheBoardHeld)
{
    ZZ740CycleSettings target;
    // The default payload ends in class id 0, so it says nothing about a board and must leave this
    // one in place. A read from an archive behaves differently: there a missing board element
    // removes the board held.
    target.SetControllerInterfaceSettings(Board(3));
    ZControllerInterfaceSettings* held = target.GetControllerInterfaceSettings();
    EXPECT_EQ(DecodeInto(target, Hex(kDefaultPayload)), 0u);
    // Compares the pointers, so replacing the board with an equal copy would fail as well.
    EXPECT_EQ(target.GetControllerInterfaceSettings(), held);
}

// A peer names the class of the board settings; only a kind of board
// settings may be created there. Before, any registered class was created
// and then used as board settings.
TEST(ZZ740CycleSettings, DecodeRefusesClassesThatAreNoBoardSettings)
{
    for (uint16_t classId : {uint16_t{88}, uint16_t{83}, uint16_t{85}, uint16_t{150}, uint16_t{10}, uint16_t{14000},
                             uint16_t{0xFFFF}}) {
        SCOPED_TRACE(classId);
        std::vector<uint8_t> bytes = Hex(kDefaultPayload);
        // The id is stored low byte first: 14000 is 0x36B0, so B0 goes to byte 46 and 36 to byte
        // 47.
        bytes[46] = static_cast<uint8_t>(classId & 0xFF);
        bytes[47] = static_cast<uint8_t>(classId >> 8);
        // The zero bytes behind the id keep the payload from running out, so the failure must come
        // from the class id (8331) and not from a short payload (8330).
        bytes.resize(bytes.size() + 80, 0);
        // Starting from changed values makes a partial decode visible: the payload carries the
        // defaults, so any field taken over before the refusal would differ from a fresh
        // Changed().
        ZZ740CycleSettings target = Changed();
        EXPECT_EQ(DecodeInto(target, bytes), 8331u);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 8331);
        EXPECT_TRUE(target.IsEqual(Changed()));
    }
    std::vector<uint8_t> bare = Hex(kDefaultPayload);
    bare[46] = 89;   // the bare base is a kind of board settings
    ZZ740CycleSettings target;
    // The 48 bytes are enough here, since the bare base adds no bytes of its own after the class
    // id.
    EXPECT_EQ(DecodeInto(target, bare), 0u);
    ASSERT_NE(target.GetControllerInterfaceSettings(), nullptr);
    EXPECT_EQ(target.GetControllerInterfaceSettings()->GetClassID(), 89);
}

// Every payload cut short fails with 8330 and leaves the object as it was;
// before, the board settings were read past the end of the bytes.
TEST(ZZ740CycleSettings, ShortPayloadFailsAndChangesNothing)
{
    // The board's entries hold 1 to 12, and class id 92 sits in front of them, giving 72 bytes in
    // all.
    const std::vector<uint8_t> full = DefaultPayloadWithBoard(
        "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00");
    // Runs over each proper prefix, 0 to 71 bytes. Up to 47 the cut falls within the fixed fields
    // or the class id; from 48 on the id is complete and the board's own bytes are short, so by
    // then the fixed fields have been read but must not have been stored.
    for (size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        // The cast is there because iterator arithmetic takes a signed difference. At size 0 the
        // vector is empty and its data pointer may be null, so the reader has to go by the length.
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        ZZ740CycleSettings target = Changed();
        EXPECT_EQ(DecodeInto(target, cut), 8330u);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 8330);
        EXPECT_TRUE(target.IsEqual(Changed()));
        EXPECT_EQ(target.GetMarkerActivationDelay(), 250u);
    }
    // The uncut payload decodes, which shows that the failures above come from the missing bytes
    // and not from the values.
    ZZ740CycleSettings target;
    EXPECT_EQ(DecodeInto(target, full), 0u);
}

// A missing board is no crash: the boards are compared only when both are there.
TEST(ZZ740CycleSettings, AbsentBoardComparesWithoutCrashing)
{
    ZZ740CycleSettings none;
    ZZ740CycleSettings alsoNone;
    ZZ740CycleSettings withBoard;
    withBoard.SetControllerInterfaceSettings(Board(0));
    ZZ740CycleSettings withSameBoard;
    withSameBoard.SetControllerInterfaceSettings(Board(0));
    ZZ740CycleSettings withBare;
    withBare.SetControllerInterfaceSettings(std::make_unique<ZControllerInterfaceSettings>());
    ZZ740CycleSettings withOtherBare;
    withOtherBare.SetControllerInterfaceSettings(std::make_unique<ZControllerInterfaceSettings>());

    EXPECT_TRUE(none.IsEqual(alsoNone));
    // Checked in both directions, because the null board is on this object's side in one call and
    // on the argument's side in the other.
    EXPECT_FALSE(none.IsEqual(withBoard));
    EXPECT_FALSE(withBoard.IsEqual(none));
    // Two separate boards with the same values are equal, so the contents are compared and not the
    // pointers.
    EXPECT_TRUE(withBoard.IsEqual(withSameBoard));
    EXPECT_FALSE(withBare.IsEqual(withOtherBare));   // bare bases never compare equal
    EXPECT_FALSE(withBare.IsEqual(withBoard));
}

TEST(ZZ740CycleSettings, IsCompatibleNamesTheFirstMismatch)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*change)(ZZ740CycleSettings&);
        int expected;
    };
    // Each row changes a default object and gives the code expected against an unchanged one, 0
    // meaning compatible. Of the measure mode, bit value 2 is ignored while bit value 1 counts: 6
    // runs together with 4, but 5 does not.
    const Case cases[] = {
        {"Voltage", [](ZZ740CycleSettings& c) { c.SetVoltage(99); }, 0},
        {"MeasureModeBit2", [](ZZ740CycleSettings& c) { c.SetMeasureMode(4 | 2); }, 0},
        {"Mask", [](ZZ740CycleSettings& c) { c.SetThingsToObserve(1); }, 0},
        {"Board", [](ZZ740CycleSettings& c) { c.SetControllerInterfaceSettings(Board(1)); }, 0},
        {"AllCycles", [](ZZ740CycleSettings& c) { c.SetGetAllCyclesAtNextCall(0); }, 0},
        {"MeasureModeBit1", [](ZZ740CycleSettings& c) { c.SetMeasureMode(4 | 1); }, 8334},
        {"CyclePeriod", [](ZZ740CycleSettings& c) { c.SetCyclePeriod(1); }, 8334},
        {"ExposurePeriod", [](ZZ740CycleSettings& c) { c.SetExposurePeriod(1); }, 8334},
        {"ActiveInterval", [](ZZ740CycleSettings& c) { c.SetExposureActiveInterval(1); }, 8334},
        {"Offset", [](ZZ740CycleSettings& c) { c.SetTimeInterpolationOffset(-1); }, 8334},
        {"StroberEntry", [](ZZ740CycleSettings& c) { c.SetPulsesToSendToStroberPort(3, 2); }, 8335},
        {"StroberAndTimeStamp",
         [](ZZ740CycleSettings& c) {
             // Two mismatches at once. The time stamp alone gives 8336, yet 8335 is reported, so
             // the strober entries are checked before the transfer settings.
             c.SetPulsesToSendToStroberPort(0, 2);
             c.SetUseTimeStamp(1);
         },
         8335},
        {"TimeStamp", [](ZZ740CycleSettings& c) { c.SetUseTimeStamp(1); }, 8336},
        {"Mode", [](ZZ740CycleSettings& c) { c.SetDataExchangeModeCode(4); }, 8336},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZZ740CycleSettings reference;
        ZZ740CycleSettings other;
        c.change(other);
        // The error handler is shared by the whole thread; clearing it keeps codes from an earlier
        // case out of the list checked below.
        GetThreadErrorHandler()->SetRootError(0, "");
        EXPECT_EQ(reference.IsCompatible(other), c.expected);
        // The relation must hold the same way from either side, with the same code.
        EXPECT_EQ(other.IsCompatible(reference), c.expected);
        if (c.expected != 0) {
            // Two failing calls have run by now, but the list holds a single code, because each
            // one sets a root error instead of adding to the list.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), std::to_string(c.expected));
        }
    }
}

TEST(ZZ740CycleSettings, PrintsEveryFieldWithoutAndWithBoard)
{
    ZZ740CycleSettings cycle;
    cycle.SetTimeInterpolationOffset(-5);
    cycle.SetPulsesToSendToStroberPort(2, 7);
    // The dump does not follow the wire order: the mode comes right after the time stamp, and the
    // strober entries and the all-cycles flag come last. The text is split here because a board's
    // dump goes between the two parts.
    const std::string head =
        "\nZ740 cycle settings \n=================== \n"
        "\n\tThingsToObserve = 16"
        "\n\tTimeInterpolationMode = 1"
        "\n\tTimeInterpolationOffset = -5"
        "\n\tExposurePeriod = 1100"
        "\n\tExposureActiveInterval = 800"
        "\n\tCyclePeriod = 66666"
        "\n\tMeasureMode = 4"
        "\n\tTargetPeakIntensity = 2000"
        "\n\tVoltage = 150"
        "\n\tMarkerActivationDelay = 0"
        "\n\tUseTimeStamp = 0"
        "\n\tData Exchange Mode = Stream Latest";
    const std::string tail =
        "\n\tPulsesToSendToStroberPort0 = 0"
        "\n\tPulsesToSendToStroberPort1 = 0"
        "\n\tPulsesToSendToStroberPort2 = 7"
        "\n\tPulsesToSendToStroberPort3 = 0"
        "\n\tPulsesToSendToStroberPort4 = 0"
        "\n\tGetAllCyclesAtNextCall = 1\n";
    std::ostringstream plain;
    cycle.Print(plain);
    EXPECT_EQ(plain.str(), head + tail);

    cycle.SetControllerInterfaceSettings(Board(1));
    std::ostringstream withBoard;
    cycle.Print(withBoard);
    EXPECT_EQ(withBoard.str(), head +
                                   "\n\nTiming Board settings \n  mastermode  = 1\n  triggermode = 0\n"
                                   "  cycle_clock_IN \n    useSyncCycleClockIn = 0\n    invertCycleClockIn = 0\n"
                                   "  enabled_sample \n    useSyncExternalSampleIn = 0\n"
                                   "    invertExternalSampleIn = 0\n    useExternalSampleIn = 0\n"
                                   "    useSyncExternalSampleEnableIn = 0\n    invertExternalSampleEnableIn = 0\n"
                                   "    useExternalSampleEnableIn = 0\n  OUT \n    invertTriggerOut = 0\n"
                                   "    invertSampleEnableOut = 0\n\n" +
                                   tail);
}

// The expected content of the element in the settings file. The order differs from the payload,
// the mask is an object element of class 88 in which 16 appears as XYZ 1, and the marker delay has
// no key.
std::string DefaultBody()
{
    return "<ThingsToObserve type=\"ZThingsToObserve\" classID=\"88\">\n"
           "<Pixels>0</Pixels>\n<Centroids>0</Centroids>\n<XYZ>1</XYZ>\n<CameraTemperatures>0</CameraTemperatures>\n"
           "</ThingsToObserve>\n"
           "<ExposurePeriod>1100</ExposurePeriod>\n"
           "<ExposureActiveInterval>800</ExposureActiveInterval>\n"
           "<TimeInterpolationMode>1</TimeInterpolationMode>\n"
           "<TimeInterpolationOffset>0</TimeInterpolationOffset>\n"
           "<CyclePeriod>66666</CyclePeriod>\n"
           "<MeasureMode>4</MeasureMode>\n"
           "<TargetPeakIntensity>2000</TargetPeakIntensity>\n"
           "<Voltage>150</Voltage>\n"
           "<UseTimeStamp>0</UseTimeStamp>\n"
           "<PulsesToSendToStroberPort>\n<cell0>0</cell0>\n<cell1>0</cell1>\n<cell2>0</cell2>\n<cell3>0</cell3>\n"
           "<cell4>0</cell4>\n</PulsesToSendToStroberPort>\n"
           "<GetAllCyclesAtNextCall>1</GetAllCyclesAtNextCall>\n"
           "<DataExchangeMode type=\"ZDataExchangeMode\" classID=\"91\">\n"
           "<StreamAll>0</StreamAll>\n<StreamLatest>1</StreamLatest>\n<BufferedLinear>0</BufferedLinear>\n"
           "<BufferedRing>0</BufferedRing>\n</DataExchangeMode>\n";
}

TEST(ZZ740CycleSettings, WritesItsKeysInOrder)
{
    ZZ740CycleSettings cycle;
    // Starts at -1 so that a status that was never set cannot pass for success.
    int status = -1;
    // With no board held, no board element is written at all, not even an empty one.
    EXPECT_EQ(Body(Write(cycle, "Cycle", &status), "Cycle"), DefaultBody());
    EXPECT_EQ(status, 0);
    cycle.SetControllerInterfaceSettings(Board(1));
    EXPECT_EQ(Body(Write(cycle, "Cycle", &status), "Cycle"),
              DefaultBody() +
                  "<ControllerInterfaceSettings type=\"ZTimingBoardSettings\" classID=\"92\">\n"
                  "<MasterMode>1</MasterMode>\n<TriggerMode>0</TriggerMode>\n"
                  "<UseSyncCycleClockIn>0</UseSyncCycleClockIn>\n<InvertCycleClockIn>0</InvertCycleClockIn>\n"
                  "<UseExternalSampleIn>0</UseExternalSampleIn>\n<UseSyncExternalSampleIn>0</UseSyncExternalSampleIn>\n"
                  "<UseSyncExternalSampleEnableIn>0</UseSyncExternalSampleEnableIn>\n"
                  "<InvertExternalSampleIn>0</InvertExternalSampleIn>\n"
                  "<UseExternalSampleEnableIn>0</UseExternalSampleEnableIn>\n"
                  "<InvertExternalSampleEnableIn>0</InvertExternalSampleEnableIn>\n"
                  "<InvertTriggerOut>0</InvertTriggerOut>\n<InvertSampleEnableOut>0</InvertSampleEnableOut>\n"
                  "</ControllerInterfaceSettings>\n");
    EXPECT_EQ(status, 0);
}

TEST(ZZ740CycleSettings, ArchiveRoundTripKeepsAllButTheMarkerDelay)
{
    const ZZ740CycleSettings source = Changed();
    // WriteObject is not const, so the const source is copied for writing.
    ZZ740CycleSettings writable = source;
    const std::string document = Write(writable, "Cycle");
    ZZ740CycleSettings target;
    // 7 is neither the default 0 nor the source's 250, so finding it afterwards shows that the
    // read left the field alone.
    target.SetMarkerActivationDelay(7);
    ASSERT_EQ(Read(document, "Cycle", target), 0);
    EXPECT_EQ(target.GetMarkerActivationDelay(), 7u);
    // Levels the one field that is not stored, so that IsEqual can cover all the others.
    target.SetMarkerActivationDelay(source.GetMarkerActivationDelay());
    EXPECT_TRUE(target.IsEqual(source));
}

// Whatever the store writes, it reads back: cycle settings without board
// settings read without 8328, so an application settings file holding them
// does not keep the program from starting.
TEST(ZZ740CycleSettings, ReadsBackWithoutBoard)
{
    ZZ740CycleSettings source = Changed();
    source.SetControllerInterfaceSettings(nullptr);
    source.SetMarkerActivationDelay(0);   // not stored
    const std::string document = Write(source, "Cycle");
    ZZ740CycleSettings target;
    ASSERT_EQ(Read(document, "Cycle", target), 0);
    EXPECT_TRUE(target.IsEqual(source));

    // Read over an object holding a board: the board goes as well.
    ZZ740CycleSettings holder;
    holder.SetControllerInterfaceSettings(Board(2));
    ASSERT_EQ(Read(document, "Cycle", holder), 0);
    EXPECT_EQ(holder.GetControllerInterfaceSettings(), nullptr);
    EXPECT_TRUE(holder.IsEqual(source));

    // A board element that is there but broken still fails the read.
    ZZ740CycleSettings withBoard;
    withBoard.SetControllerInterfaceSettings(Board(2));
    ZZ740CycleSettings broken;
    // Removes a key inside the board element. The board's own read fails first and 8328 is added
    // on top, which is why the code is looked for in the whole list and not as the root.
    EXPECT_NE(Read(Without(Write(withBoard, "Cycle"), "TriggerMode"), "Cycle", broken), 0);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(8328));
}

TEST(ZZ740CycleSettings, FirstMissingKeyStopsTheRead)
{
    ZZ740CycleSettings source = Changed();
    const std::string document = Write(source, "Cycle");
    // Plain value keys only, each with the code its absence adds. All of them come before the mode
    // in the document, so the mode and the board are never reached in these cases.
    const std::pair<const char*, int> cases[] = {
        {"ExposurePeriod", 8301}, {"ExposureActiveInterval", 8302}, {"TimeInterpolationMode", 8303},
        {"TimeInterpolationOffset", 8304}, {"CyclePeriod", 8305}, {"MeasureMode", 8306},
        {"TargetPeakIntensity", 8307}, {"Voltage", 8308}, {"UseTimeStamp", 8310},
        {"GetAllCyclesAtNextCall", 8312},
    };
    for (const auto& [key, code] : cases) {
        SCOPED_TRACE(key);
        ZZ740CycleSettings target;
        EXPECT_NE(Read(Without(document, key), "Cycle", target), 0);
        // GetErrorCode gives the root, here the archive's 1113 for the missing key; the code of
        // the key itself is found further up the list.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(code));
        EXPECT_EQ(target.GetThingsToObserve(), source.GetThingsToObserve());   // read before it
        EXPECT_EQ(target.GetDataExchangeModeCode(), 2);                         // after it: untouched
        EXPECT_EQ(target.GetControllerInterfaceSettings(), nullptr);
    }
}

// An object element of another class where the mask or the mode belongs is
// refused as a new root error; the mode held before stays.
TEST(ZZ740CycleSettings, ObjectsOfAnotherClassAreRefused)
{
    ZZ740CycleSettings source;
    source.SetDataExchangeModeCode(8);
    source.SetControllerInterfaceSettings(Board(0));
    const std::string document = Write(source, "Cycle");

    std::string badMode = document;
    const std::string modeTag = "<DataExchangeMode type=\"ZDataExchangeMode\" classID=\"91\">";
    // Only the opening tag changes, the children stay. If the tag were not found, replace would
    // throw on the npos position, so a changed file format cannot pass unnoticed.
    badMode.replace(badMode.find(modeTag), modeTag.size(),
                    "<DataExchangeMode type=\"ZControllerInterfaceSettings\" classID=\"89\">");
    ZZ740CycleSettings target;
    EXPECT_NE(Read(badMode, "Cycle", target), 0);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 8326);
    // The file was written with mode 8, so the default 2 shows that nothing was taken from the
    // refused element.
    EXPECT_EQ(target.GetDataExchangeModeCode(), 2);

    std::string badMask = document;
    const std::string maskTag = "<ThingsToObserve type=\"ZThingsToObserve\" classID=\"88\">";
    badMask.replace(badMask.find(maskTag), maskTag.size(),
                    "<ThingsToObserve type=\"ZControllerInterfaceSettings\" classID=\"89\">");
    ZZ740CycleSettings second;
    EXPECT_NE(Read(badMask, "Cycle", second), 0);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 8300);
    EXPECT_EQ(second.GetThingsToObserve(), 16);
}

TEST(ZZ740CycleSettings, RefusedWriteStopsAtTheFirstKey)
{
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"/>", true), 0);
    ZZ740CycleSettings cycle;
    // The return value is the outermost code, here that of the mask, the first key written; no
    // later key is tried.
    EXPECT_EQ(cycle.WriteObject(archive), 8313);
    ZDataExchangeMode mode;
    EXPECT_EQ(mode.WriteObject(archive), 9104);
    // The list runs from the root outwards: the archive's 1115, then the mode's 9104. The 8313 of
    // the call before is gone, since the new root error starts a new list.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1115:9104");
}

TEST(ZZ740CycleSettings, MaskTravelsThroughTheObservationElement)
{
    struct Case {
        uint16_t mask;
        const char* written;   // Pixels Centroids XYZ CameraTemperatures
        uint16_t readBack;
    };
    // Not every mask survives the file, because each kind of result is stored as one number. 2 is
    // written as Pixels 2 and comes back as 3, 48 is written as XYZ 2 and comes back as 32, and 64
    // has no key, so it comes back as 0.
    const Case cases[] = {
        {3, "2 0 0 0", 3}, {2, "2 0 0 0", 3}, {48, "0 0 2 0", 32}, {64, "0 0 0 0", 0}, {12, "0 1 0 1", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ZZ740CycleSettings source;
        source.SetThingsToObserve(c.mask);
        source.SetControllerInterfaceSettings(Board(0));
        const std::string document = Write(source, "Cycle");
        std::istringstream written(c.written);
        std::string expected;
        // Pairs the numbers in the text with the keys in the order in which the element writes
        // them.
        for (const char* key : {"Pixels", "Centroids", "XYZ", "CameraTemperatures"}) {
            std::string value;
            written >> value;
            expected += std::string("<") + key + ">" + value + "</" + key + ">\n";
        }
        EXPECT_EQ(Body(document, "ThingsToObserve"), expected);
        ZZ740CycleSettings target;
        ASSERT_EQ(Read(document, "Cycle", target), 0);
        EXPECT_EQ(target.GetThingsToObserve(), c.readBack);
    }
}

TEST(ZZ740CycleSettings, AllCyclesFlagFollowsTheModeRead)
{
    // Pairs of mode code and the flag expected after reading: stream all gives 0, the other three
    // give 1.
    const std::pair<uint16_t, uint16_t> cases[] = {{8, 1}, {1, 0}, {2, 1}, {4, 1}};
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(mode);
        // Both stored values must lead to the same result, so the one in the file is overruled by
        // the mode: mode 1 stored with 1 reads as 0, and mode 8 stored with 0 reads as 1.
        for (uint16_t stored : {uint16_t{0}, uint16_t{1}}) {
            ZZ740CycleSettings source;
            source.SetDataExchangeModeCode(mode);
            source.SetGetAllCyclesAtNextCall(stored);
            source.SetControllerInterfaceSettings(Board(0));
            ZZ740CycleSettings target;
            ASSERT_EQ(Read(Write(source, "Cycle"), "Cycle", target), 0);
            EXPECT_EQ(target.GetGetAllCyclesAtNextCall(), expected);
            EXPECT_EQ(target.GetDataExchangeModeCode(), mode);
        }
    }
}

TEST(ZZ740CycleSettings, BoardIsFoundByClassNotByName)
{
    ZZ740CycleSettings source;
    source.SetControllerInterfaceSettings(Board(5));
    std::string document = Write(source, "Cycle");
    // Renamed: still the board settings.
    std::string renamed = document;
    // The trailing space in the first tag ties it to the opening tag with its attributes. The
    // position is searched anew for each tag, as the first replacement shifts the text behind it.
    for (const std::string tag : {"<ControllerInterfaceSettings ", "</ControllerInterfaceSettings>"}) {
        const std::string replacement = tag[1] == '/' ? "</Board>" : "<Board ";
        renamed.replace(renamed.find(tag), tag.size(), replacement);
    }
    ZZ740CycleSettings target;
    ASSERT_EQ(Read(renamed, "Cycle", target), 0);
    ASSERT_NE(target.GetControllerInterfaceSettings(), nullptr);
    EXPECT_TRUE(target.IsEqual(source));

    // The right name with the observation mask's class id is no board.
    const std::string stray =
        "<ControllerInterfaceSettings type=\"ZThingsToObserve\" classID=\"88\">\n<Pixels>0</Pixels>\n"
        "<Centroids>0</Centroids>\n<XYZ>0</XYZ>\n<CameraTemperatures>0</CameraTemperatures>\n"
        "</ControllerInterfaceSettings>\n";
    std::string skipped = document;
    // The stray element goes before the mode and so before the real board. A lookup by name would
    // meet it first; the equality below shows that it is passed over and the board behind it is
    // read.
    skipped.insert(skipped.find("<DataExchangeMode "), stray);
    ZZ740CycleSettings second;
    ASSERT_EQ(Read(skipped, "Cycle", second), 0);
    EXPECT_TRUE(second.IsEqual(source));
}

TEST(ZZ740CycleSettings, CopiesOwnTheirBoardAndNormaliseTheMode)
{
    ZZ740CycleSettings source = Changed();
    ZZ740CycleSettings constructed(source);
    ZZ740CycleSettings assigned;
    assigned = source;
    ZZ740CycleSettings viaAssign;
    viaAssign.Assign(source);
    for (const ZZ740CycleSettings* copy : {&constructed, &assigned, &viaAssign}) {
        EXPECT_TRUE(copy->IsEqual(source));
        // A shared board would be deleted by two owners, so each way of copying must produce a
        // board of its own.
        EXPECT_NE(copy->GetControllerInterfaceSettings(), source.GetControllerInterfaceSettings());
    }
    // The reference makes this a self-assignment. Dropping the old board before copying the
    // source's would lose it here, as both are the same object.
    const ZZ740CycleSettings& self = assigned;
    assigned = self;   // onto itself: nothing changes
    EXPECT_TRUE(assigned.IsEqual(source));

    // A mode without a flag is copied as stream all.
    std::vector<uint8_t> bytes = Hex(kDefaultPayload);
    // Byte 43 is the second of the four mode flags at bytes 42 to 45, so all four are now 0.
    // Decoding accepts that, and the code reads as 1.
    bytes[43] = 0;   // stream latest off: no flag set
    ZZ740CycleSettings noFlag;
    ASSERT_EQ(DecodeInto(noFlag, bytes), 0u);
    EXPECT_EQ(noFlag.GetDataExchangeModeCode(), 1);
    const ZZ740CycleSettings copy(noFlag);
    EXPECT_TRUE(copy.GetDataExchangeModeObject().IsStreamAll());
    // The copy has the stream all flag set while the source still has none. Both report code 1,
    // but the flags are compared, so a copy can differ from its source.
    EXPECT_FALSE(copy.IsEqual(noFlag));

    ZZ740CycleSettings withoutBoard;
    // Assigning from settings without a board removes the one held, unlike decoding a payload with
    // class id 0.
    source = withoutBoard;
    EXPECT_EQ(source.GetControllerInterfaceSettings(), nullptr);
}

TEST(ZZ740CycleSettings, StroberIndexAboveFourAddressesTheLastEntry)
{
    ZZ740CycleSettings cycle;
    // Index 9 writes entry 4, and reading index 7 returns that same entry.
    cycle.SetPulsesToSendToStroberPort(9, 3);
    EXPECT_EQ(cycle.GetPulsesToSendToStroberPort(4), 3);
    EXPECT_EQ(cycle.GetPulsesToSendToStroberPort(7), 3);
    cycle.SetPulsesToSendToStroberPort(0, 2);
    // 3 in entry 4 plus 2 in entry 0; the inactive interval below is the default period less the
    // active part, 1100 - 800 = 300.
    EXPECT_EQ(cycle.GetNumberOfPulses(), 5u);
    EXPECT_EQ(cycle.GetExposureInactiveInterval(), 300u);
}

TEST(ZZ740CycleSettings, ModeCodesOutsideTheFourChangeNothing)
{
    ZZ740CycleSettings cycle;
    // 3 is refused although it is the sum of two valid codes: a code names exactly one mode. The 2
    // that remains is stream latest, the mode of a new object.
    for (uint16_t code : {uint16_t{0}, uint16_t{3}, uint16_t{16}}) {
        cycle.SetDataExchangeModeCode(code);
        EXPECT_EQ(cycle.GetDataExchangeModeCode(), 2);
    }
}

}  // namespace
