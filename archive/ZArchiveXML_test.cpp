/*
 * Checks how values, objects, arrays, matrices and containers become XML text and are read back,
 * and which codes come out for absent or malformed input. Many tests fill a writable archive,
 * compare its text through Body and hand that text to a second, read-only archive, so that the
 * read depends on the text alone. The second argument of SetContents makes the choice: false
 * allows writes, true refuses them. An archive counts its values as they pass and finds unnamed
 * ones by that count, so unnamed reads must follow the order of the writes. Error codes are kept
 * per thread, outside the archives.
 */
#include "archive/ZArchiveXML.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/testsupport/ArchiveTestObjects.h"
#include "archive/testsupport/WritableArchive.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/FltMatrix.h"
#include "math/Frame.h"

namespace {

// The document between the root's lines.
std::string Body(ZArchiveXML& archive)
{
    std::string text = archive.GetContents();
    const std::string open = "<ZArchiveXML version=\"2.0\">\r\n";
    const std::string close = "</ZArchiveXML>\r\n";
    // Looking for the opening line at position 0 alone makes this a test of how the text begins. A
    // text that does not begin with that line, such as the document of an empty archive, comes
    // back whole, which is why tests of refused writes compare Body with kEmptyDocument. The size
    // check keeps the length below from wrapping around; the closing line is cut by its length and
    // not compared.
    if (text.rfind(open, 0) != 0 || text.size() < open.size() + close.size()) return text;
    return text.substr(open.size(), text.size() - open.size() - close.size());
}

// The expected bytes come from a data file, so any change of layout, field order or default value
// of the settings shows here. The archive has to be closed before the comparison, because the file
// is read back from disk.
TEST(ZArchiveXML, WritesTheVornSettingsDocumentByteForByte)
{
    TempFolder folder;
    const std::string path = folder / "VORN_settings.xml";
    ZArchiveXML archive(path);
    ASSERT_EQ(archive.Open(false), 0);
    VornSettings settings;
    ASSERT_EQ(archive.WriteObject("", settings), 0);
    ASSERT_EQ(archive.Close(), 0);
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(VORN_TESTDATA_DIR "/VornSettings.xml"));
}

TEST(ZArchiveXML, ContinuesNumberingForUnnamedValuesAndMatrixRows)
{
    ZArchiveXML archive(VORN_TESTDATA_DIR "/VornSettings.xml");
    ASSERT_EQ(archive.Open(true), 0);
    // The archive was opened read-only; giving it its own text with false makes the same document
    // writable and starts the count of unnamed values again. The settings written next therefore
    // land on the element already there and use up the numbers before 10.
    ASSERT_EQ(archive.SetContents(archive.GetContents(), false), 0);
    VornSettings settings;
    ASSERT_EQ(archive.WriteObject("", settings), 0);
    ASSERT_EQ(archive.WriteObject("", int32_t{5}), 0);
    const int32_t m[] = {1, 2, 3, 4};
    // The last argument is the number of all cells, not the length of a row: four cells with a 2
    // before them come out as two rows of two.
    ASSERT_EQ(archive.WriteMatrix("M", m, 2, 4), 0);
    const std::string blanks(19, ' ');
    // Each cell is set to the right in 20 characters, here 19 blanks and one digit, with "; "
    // between the cells of a row. Only the end of the document is compared, so the content of the
    // settings does not matter here.
    const std::string tail = "<INT ref=\"10\">5</INT>\r\n<M>\r\n<row0>" + blanks + "1; " + blanks + "2</row0>\r\n<row1>" +
                             blanks + "3; " + blanks + "4</row1>\r\n</M>\r\n</ZArchiveXML>\r\n";
    const std::string text = archive.GetContents();
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Value lines of every length come out alike: short ones are built apart, and names and texts
// of hundreds of bytes take the long way; escaped bytes come out the same on either way, also
// where an entity would pass the end of a short line's room.
TEST(ZArchiveXML, LaysOutLongNamesAndValuesOnTheirLines)
{
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("", false), 0);
    const std::string longName = "N" + std::string(260, 'a');
    const std::string longValue(300, 'x');
    // The character to escape stands behind 250 plain ones, so a text that begins with a long
    // plain run must still be escaped to its end.
    const std::string lateAmpersand = std::string(250, 'y') + "&z";
    ASSERT_EQ(archive.WriteObject(longName, int32_t{7}), 0);
    ASSERT_EQ(archive.WriteObject("V", longValue), 0);
    ASSERT_EQ(archive.WriteObject("W", lateAmpersand), 0);
    ASSERT_EQ(archive.WriteObject("S", std::string("s")), 0);
    ASSERT_EQ(archive.WriteObject("E", std::string("a<b>&c\"'")), 0);
    ASSERT_EQ(archive.WriteObject("F", std::string(239, 'y') + "&z"), 0);
    ASSERT_EQ(archive.WriteObject("G", std::string(243, 'y') + "<z"), 0);
    // Escaping makes this text four times as long, 400 characters becoming 1600 bytes, so room
    // measured by the unescaped length would not do.
    ASSERT_EQ(archive.WriteObject("H", std::string(400, '>')), 0);
    std::string manyEntities;
    for (int i = 0; i < 400; ++i) manyEntities += "&gt;";
    EXPECT_EQ(Body(archive), "<" + longName + ">7</" + longName + ">\r\n<V>" + longValue + "</V>\r\n<W>" +
                                 std::string(250, 'y') + "&amp;z</W>\r\n<S>s</S>\r\n" +
                                 "<E>a&lt;b&gt;&amp;c\"'</E>\r\n<F>" + std::string(239, 'y') + "&amp;z</F>\r\n<G>" +
                                 std::string(243, 'y') + "&lt;z</G>\r\n<H>" + manyEntities + "</H>\r\n");
}

// No value is written between OpenNew and Close, yet the file must hold a complete document that
// can be opened again, not zero bytes.
TEST(ZArchiveXML, StoresAnEmptyArchiveAsTheRootAlone)
{
    TempFolder folder;
    ZArchiveXML archive(folder / "empty.xml");
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(archive.Close(), 0);
    EXPECT_EQ(ReadWholeFile(folder / "empty.xml"), kEmptyDocument);
}

// One row of the table of value types. The type of the value is hidden inside the two functions,
// so that doubles, integers, booleans and texts fit into one array and run through the same loop.
struct ScalarCase {
    const char* name;
    std::function<int(ZArchive&)> write;
    std::string text;
    std::function<bool(ZArchive&)> readsBack;
};

// `readBack` is the value the stored text gives (15 or 6 significant digits).
template <class T>
ScalarCase Case(const char* name, T value, std::string text, std::optional<T> readBack = {})
{
    // Without `readBack` the read must give exactly the value written. One third needs it: 15
    // digits store 0.333333333333333, which is a different double from 1.0 / 3.0. The largest
    // double does without: its text 1.79769313486232e+308 lies above the true maximum of about
    // 1.7976931348623157e+308, and the read must still end at the maximum and not at infinity.
    const T expected = readBack.value_or(value);
    return {name, [value](ZArchive& a) { return a.WriteObject("V", value); }, std::move(text),
            [expected](ZArchive& a) {
                // The result is compared only after the read has reported success, so a failed
                // read cannot pass by leaving a zero that happens to match.
                T read{};
                return a.ReadObject("V", &read) == 0 && read == expected;
            }};
}

TEST(ZArchiveXML, WritesEachValueTypeInItsTextForm)
{
    // The integer rows use values at the ends of their ranges, where a wrong sign or width shows
    // at once: 255 read as a signed byte would be -1. The lowest long is written as a subtraction
    // because 2147483648 by itself does not fit a 32-bit long.
    const ScalarCase cases[] = {
        Case("Double", 0.1, "0.1"),
        Case("DoubleExponent", 1e-05, "1e-05"),
        Case("DoubleFifteenDigits", 1.0 / 3.0, "0.333333333333333", std::optional(0.333333333333333)),
        Case("DoubleMax", std::numeric_limits<double>::max(), "1.79769313486232e+308"),
        Case("DoubleLowest", std::numeric_limits<double>::lowest(), "-1.79769313486232e+308"),
        Case("Float", 1.0f, "1"),
        Case("FloatSixDigits", 1.0f / 3.0f, "0.333333", std::optional(0.333333f)),
        Case("Char", int8_t{-1}, "-1"),
        Case("UChar", uint8_t{255}, "255"),
        Case("Short", int16_t{-32768}, "-32768"),
        Case("UShort", uint16_t{65535}, "65535"),
        Case("Int", int32_t{-7}, "-7"),
        Case("UInt", uint32_t{4294967295u}, "4294967295"),
        Case("Long", long{-2147483647 - 1}, "-2147483648"),
        Case("ULong", static_cast<unsigned long>(4294967295u), "4294967295"),
        Case("BoolTrue", true, "true"),
        Case("BoolFalse", false, "false"),
        Case("Text", std::string("a < b & c > d"), "a &lt; b &amp; c &gt; d"),
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        WritableArchive archive;
        ASSERT_EQ(c.write(archive), 0);
        EXPECT_EQ(Body(archive), "<V>" + c.text + "</V>\r\n");
        // The archive takes in its own text again, read-only, so the value read comes from parsed
        // text and from nothing left over by the write.
        ASSERT_EQ(archive.SetContents(archive.GetContents(), true), 0);
        EXPECT_TRUE(c.readsBack(archive));
    }
}

// An empty text is a stored value, not a missing one: the read succeeds and replaces "old" with
// nothing. If it counted as missing, the caller would keep the earlier text.
TEST(ZArchiveXML, StoresAnEmptyTextAsAnEmptyElement)
{
    WritableArchive archive;
    ASSERT_EQ(archive.WriteObject("T", std::string()), 0);
    EXPECT_EQ(Body(archive), "<T/>\r\n");
    std::string read = "old";
    ASSERT_EQ(archive.ReadObject("T", &read), 0);
    EXPECT_EQ(read, "");
}

// A quoted text is a pointer to characters, and C++ prefers turning a pointer into a bool over
// building a std::string from it. Without an overload that takes the pointer, "probe" would be
// stored as the boolean true.
TEST(ZArchiveXML, TakesAQuotedTextAsText)
{
    WritableArchive archive;
    ASSERT_EQ(archive.WriteObject("", "probe"), 0);
    EXPECT_EQ(Body(archive), "<TEXT ref=\"1\">probe</TEXT>\r\n");
}

TEST(ZArchiveXML, RefusesATextHoldingAZeroByte)
{
    WritableArchive archive;
    // The length 5 is needed to get the zero byte into the string, since without it the text would
    // end after "ab". The refusal comes before an element is added, so the document stays empty.
    EXPECT_EQ(archive.WriteObject("T", std::string("ab\0cd", 5)), ZARCHIVEXML_WRITEOBJECT_ZEROCHARACTER);
    EXPECT_EQ(ErrorCodeList(), "1150");
    EXPECT_EQ(Body(archive), kEmptyDocument);
}

// Stored text is converted leniently. Integers too large for their type wrap around, so 300 in a
// byte gives 300 - 256 = 44 and -1 in 16 unsigned bits gives 65535. Digits count up to the first
// other character, so "12abc" gives 12, and an empty text gives 0 and not the caller's earlier 9.
// Floating point values beyond the range become infinity with their sign, and those too small
// become 0.
TEST(ZArchiveXML, ConvertsStoredTextByTheElementType)
{
    auto read = [](const std::string& text, auto value) {
        ZArchiveXML archive("");
        EXPECT_EQ(archive.SetContents("<r><V>" + text + "</V></r>", true), 0);
        EXPECT_EQ(archive.ReadObject("V", &value), 0);
        return value;
    };
    EXPECT_EQ(read("300", uint8_t{0}), 44);
    EXPECT_EQ(read("-1", uint16_t{0}), 65535);
    EXPECT_EQ(read("12abc", int32_t{0}), 12);
    EXPECT_EQ(read("", int32_t{9}), 0);
    EXPECT_EQ(read("1e-005", 0.0), 1e-05);
    EXPECT_EQ(read("4294967295", uint32_t{0}), 4294967295u);
    EXPECT_EQ(read("-1", static_cast<unsigned long>(0)), 4294967295ul);
    EXPECT_EQ(read("0.1", 0.0f), 0.1f);
    EXPECT_EQ(read("1e400", 0.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read("-1e400", 0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read("1e400", 0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(read("1e-400", 1.0), 0.0);

    // Only a few spellings count as true: 1, also behind a blank, and t or True. Any other number,
    // such as 2, and words such as yes read as false without an error.
    const std::pair<const char*, bool> bools[] = {{"True", true}, {"t", true},    {"1", true},    {" 1", true},
                                                  {"false", false}, {"0", false}, {"2", false},   {"yes", false},
                                                  {"", false}};
    for (const auto& [text, expected] : bools) {
        SCOPED_TRACE(text);
        // The variable starts with the opposite of the expected value, so a read that reports
        // success without storing anything fails the test.
        EXPECT_EQ(read(text, !expected), expected);
    }
}

// A tag begins with a letter or an underscore and goes on with letters, digits, dots, hyphens or
// underscores. A colon is refused although XML itself allows it, and so are bytes outside ASCII.
// Plain values and objects are checked by the same rule.
TEST(ZArchiveXML, AppliesTheTagNameRules)
{
    const std::pair<const char*, bool> names[] = {
        {"TriggerAveraging", true}, {"_a.b-c_1", true}, {"x", true},     {"1abc", false},
        {"a b", false},             {"a:b", false},     {"-a", false},   {".a", false},
        {"a\xE4", false},           {"a/b", false},
        // A bad character at each place of a group of four and after the groups.
        {"ab%d", false},            {"abcd efgh", false}, {"abcdefg!", false}, {"abcdefgh?", false},
        {"abcdefghi", true},
    };
    for (const auto& [name, valid] : names) {
        SCOPED_TRACE(name);
        WritableArchive archive;
        EXPECT_EQ(archive.WriteObject(name, int32_t{1}), valid ? 0 : ZARCHIVEXML_INVALID_TAGNAME);
        ZProbeSettings probe;
        EXPECT_EQ(archive.WriteObject(std::string(name) + "", probe), valid ? 0 : ZARCHIVEXML_INVALID_TAGNAME);
    }
    // A refused tag does not advance the running number.
    WritableArchive archive;
    // If the refused write had used up number 1, the unnamed value after it would carry ref 2, and
    // a reader that never saw the refused write would count differently.
    ASSERT_EQ(archive.WriteObject("bad name", int32_t{1}), ZARCHIVEXML_INVALID_TAGNAME);
    ASSERT_EQ(archive.WriteObject("", int32_t{1}), 0);
    EXPECT_EQ(Body(archive), "<INT ref=\"1\">1</INT>\r\n");
}

// An archive that has been neither opened nor given contents refuses writes just like one loaded
// read-only, so a caller has to call Open, OpenNew or SetContents before writing.
TEST(ZArchiveXML, RefusesWritesWhileReadOnly)
{
    ZArchiveXML fresh("");
    EXPECT_EQ(fresh.WriteObject("V", int32_t{1}), ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE);
    ZProbeSettings probe;
    EXPECT_EQ(fresh.WriteObject("P", probe), ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE);

    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("", true), 0);
    const int32_t values[] = {1, 2};
    EXPECT_EQ(archive.WriteArray("A", values, 2), ZARCHIVEXML_WRITEARRAY);
    // The list begins with the root error, the refused cell, and each caller on the way out adds
    // its own code behind it. The code returned is the outermost one.
    EXPECT_EQ(ErrorCodeList(), "1115:1116");
    EXPECT_EQ(archive.WriteMatrix("M", values, 1, 2), ZARCHIVEXML_WRITEMATRIX);
    EXPECT_EQ(ErrorCodeList(), "1115:1118:1118");
    // The elements stay without cells, and the next write lands at the caller's level.
    EXPECT_EQ(Body(archive), "<A/>\r\n<M/>\r\n");
}

// The second write to A takes the place of the first, ahead of B. Appending it instead would leave
// two elements named A, and a read by name would go on giving the old value.
TEST(ZArchiveXML, ReplacesANamedValueInPlace)
{
    WritableArchive archive;
    ASSERT_EQ(archive.WriteObject("A", int32_t{1}), 0);
    ASSERT_EQ(archive.WriteObject("B", int32_t{2}), 0);
    ASSERT_EQ(archive.WriteObject("A", int32_t{3}), 0);
    EXPECT_EQ(Body(archive), "<A>3</A>\r\n<B>2</B>\r\n");
}

// An unnamed value gets its type as tag and the running number as ref, and a reader counts along
// to find them again in order.
TEST(ZArchiveXML, ReadsUnnamedValuesInTheOrderWritten)
{
    WritableArchive archive;
    ASSERT_EQ(archive.WriteObject("", int32_t{7}), 0);
    ASSERT_EQ(archive.WriteObject("", int32_t{8}), 0);
    EXPECT_EQ(Body(archive), "<INT ref=\"1\">7</INT>\r\n<INT ref=\"2\">8</INT>\r\n");
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    int32_t a = 0, b = 0, c = 99;
    reader >> a >> b;
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    // The stream operator returns the archive, not a code, so calls can be chained. A failed read
    // shows only in the thread's error list and in the variable keeping its old value, here 99.
    EXPECT_EQ(&(reader >> c), &reader);
    EXPECT_EQ(c, 99);
    EXPECT_EQ(ErrorCodeList(), "1113");

    // An unnamed element without "ref" is never taken by an unnamed read.
    ZArchiveXML bare("");
    ASSERT_EQ(bare.SetContents("<r><INT>5</INT></r>", true), 0);
    EXPECT_EQ(bare.ReadObject("", &c), ZARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND);
}

// Loading a document starts the count again at 1, so the same writes in the same order meet the
// elements they made before. The count is shared by all types: the array is ref 2 because the
// integer took 1. If a replaced element lost its ref, the unnamed reads at the end would find
// nothing.
TEST(ZArchiveXML, KeepsTheRefOfAnUnnamedValueReplacedByAnUpdate)
{
    WritableArchive archive;
    ASSERT_EQ(archive.WriteObject("", int32_t{7}), 0);
    const int32_t cells[] = {1};
    ASSERT_EQ(archive.WriteArray("", cells, 1), 0);
    // The same writes again into the loaded document replace the elements in place.
    ZArchiveXML update("");
    ASSERT_EQ(update.SetContents(archive.GetContents(), false), 0);
    ASSERT_EQ(update.WriteObject("", int32_t{8}), 0);
    const int32_t newCells[] = {4};
    ASSERT_EQ(update.WriteArray("", newCells, 1), 0);
    EXPECT_EQ(Body(update), "<INT ref=\"1\">8</INT>\r\n<ARRAY ref=\"2\">\r\n<cell0>4</cell0>\r\n</ARRAY>\r\n");
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(update.GetContents(), true), 0);
    int32_t value = 0;
    int32_t read[1] = {0};
    EXPECT_EQ(reader.ReadObject("", &value), 0);
    EXPECT_EQ(reader.ReadFixedArray("", read, 1), 0);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(read[0], 4);
}

// Names need not be unique in a document from elsewhere. The first one in document order wins, and
// reading it again gives the same element, since reads by name do not move on to the next.
TEST(ZArchiveXML, FindsTheFirstOfTwoValuesWithOneName)
{
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("<r>\n  <V>1</V>\n  <V>2</V>\n</r>\n", true), 0);
    int32_t value = 0;
    ASSERT_EQ(archive.ReadObject("V", &value), 0);
    EXPECT_EQ(value, 1);
    // A null target is answered with a code of its own before anything is stored, although the
    // value exists.
    EXPECT_EQ(archive.ReadObject("V", static_cast<int32_t*>(nullptr)), ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED);
}

TEST(ZArchiveXML, ReadsObjectsIntoExistingOrCreatedObjects)
{
    WritableArchive archive;
    VornSettings written;
    written.triggerAveraging = 3;
    written.temperatures.workpieceTemperature = 21.5f;
    ASSERT_EQ(archive.WriteObject("Settings", written), 0);

    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    VornSettings existing;
    // Set to a value different from the stored 3, so that the comparison below proves the field
    // was really read.
    existing.triggerAveraging = 0;
    ASSERT_EQ(reader.ReadObject("Settings", existing), 0);
    EXPECT_EQ(existing.triggerAveraging, 3);
    EXPECT_EQ(existing.temperatures.workpieceTemperature, 21.5f);

    ZTemperatureSettings other;
    other.workpieceTemperature = 1.0f;
    // The stored class is compared with that of the given object before any field is read, so the
    // refused object keeps its 1.0 and is not left half filled.
    EXPECT_EQ(reader.ReadObject("Settings", other), ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID);
    EXPECT_EQ(other.workpieceTemperature, 1.0f);

    // The unnamed array inside was consumed by the read above; a fresh reader finds it again.
    ZArchiveXML second("");
    ASSERT_EQ(second.SetContents(archive.GetContents(), true), 0);
    // An empty pointer leaves it to the archive to create the object, and the class is taken from
    // the classID stored in the element.
    std::unique_ptr<ZAnyObject> created;
    ASSERT_EQ(second.ReadObject("Settings", created), 0);
    ASSERT_NE(dynamic_cast<VornSettings*>(created.get()), nullptr);
    EXPECT_EQ(static_cast<VornSettings&>(*created).triggerAveraging, 3);
    EXPECT_EQ(second.ReadObject("Missing", created), ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND);
}

TEST(ZArchiveXML, ChecksACreatedObjectAgainstTheExpectedClass)
{
    WritableArchive archive;
    VornSettings written;
    ASSERT_EQ(archive.WriteObject("Settings", written), 0);
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);

    // A typed pointer adds a check that the created object fits it. On a mismatch the pointer
    // stays null. The settings can still be read afterwards, so the refused attempt moves neither
    // the reading position nor the count that the unnamed array inside depends on.
    std::unique_ptr<ZTemperatureSettings> wrong;
    EXPECT_EQ(reader.ReadObject("Settings", wrong), ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID);
    EXPECT_EQ(wrong, nullptr);
    std::unique_ptr<VornSettings> right;
    EXPECT_EQ(reader.ReadObject("Settings", right), 0);
    EXPECT_NE(right, nullptr);

    ZArchiveXML unknown("");
    ASSERT_EQ(unknown.SetContents("<r><S classID=\"14999\"/></r>", true), 0);
    std::unique_ptr<ZAnyObject> none;
    EXPECT_EQ(unknown.ReadObject("S", none), ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED);
}

// SETTINGS is the tag that unnamed objects get. A read by that name is refused even though a named
// object was stored under it, and only the unnamed read finds an object. A caller who picks this
// name can write the object but not read it back.
TEST(ZArchiveXML, CannotFindAnObjectWrittenUnderTheNameSettings)
{
    WritableArchive archive;
    ZProbeSettings named("named"), unnamed("unnamed");
    ASSERT_EQ(archive.WriteObject("SETTINGS", named), 0);
    ASSERT_EQ(archive.WriteObject("", unnamed), 0);
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    ZProbeSettings read;
    EXPECT_EQ(reader.ReadObject("SETTINGS", read), ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND);
    EXPECT_EQ(reader.ReadObject("", read), 0);
    EXPECT_EQ(read.name, "unnamed");
}

// An update replaces the fields the object writes and leaves its other stored fields where they
// are. Extra, which the class does not write, therefore survives, for instance when a program with
// fewer fields saves the file of one with more.
TEST(ZArchiveXML, KeepsFieldsAnObjectNoLongerWrites)
{
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"><P type=\"ZProbeSettings\" classID=\"901\">"
                                  "<Name>old</Name><Extra>1</Extra></P></ZArchiveXML>",
                                  false),
              0);
    ZProbeSettings probe("new");
    ASSERT_EQ(archive.WriteObject("P", probe), 0);
    EXPECT_EQ(Body(archive), "<P type=\"ZProbeSettings\" classID=\"901\">\r\n<Name>new</Name>\r\n<Extra>1</Extra>\r\n</P>\r\n");
}

// The object writes its name and then reports a failure. What it wrote up to then stays in the
// document, so a caller has to go by the returned code and not by the presence of the element.
TEST(ZArchiveXML, ReportsAnObjectThatFailsToWrite)
{
    WritableArchive archive;
    ZProbeSettings probe("p");
    probe.failWrite = true;
    EXPECT_EQ(archive.WriteObject("P", probe), ZARCHIVEXML_WRITEOBJECT_ANYOBJECT);
    EXPECT_EQ(ErrorCodeList(), "1144:1114");
    EXPECT_EQ(Body(archive), "<P type=\"ZProbeSettings\" classID=\"901\">\r\n<Name>p</Name>\r\n</P>\r\n");

    ZProbeSettings a("a"), b("b"), c("c");
    b.failWrite = true;
    ZAnyObject* objects[] = {&a, &b, &c};
    // The failure of the second object does not end the loop: the third is still written as cell2,
    // and the failure is reported once the array is done.
    EXPECT_EQ(archive.WriteObject("", objects, 3), ZARCHIVEXML_WRITEOBJECT_ZANYOBJECTARRAY);
    EXPECT_NE(archive.GetContents().find("<cell2>\r\n<Name>c</Name>"), std::string::npos);
}

TEST(ZArchiveXML, WritesAndReadsArraysOfObjects)
{
    WritableArchive archive;
    ZProbeSettings probes[3] = {ZProbeSettings("a"), ZProbeSettings("b"), ZProbeSettings("c")};
    // The array is given by its first address, a count and the size of one object, which is the
    // step from one to the next. Its objects share one class, so type and classID stand once on
    // the outer element, and the cells take their names from the tag: Probe0, Probe1, Probe2. An
    // array of pointers uses cell0 and onwards instead.
    ASSERT_EQ(archive.WriteObject("Probe", &probes[0], 3, sizeof(ZProbeSettings)), 0);
    ZAnyObject* pointers[] = {&probes[2], &probes[0]};
    ASSERT_EQ(archive.WriteObject("", pointers, 2), 0);
    const std::string body = Body(archive);
    EXPECT_EQ(body.substr(0, body.find("<cell0>")),
              "<Probe type=\"ZProbeSettings\" classID=\"901\">\r\n<Probe0>\r\n<Name>a</Name>\r\n</Probe0>\r\n"
              "<Probe1>\r\n<Name>b</Name>\r\n</Probe1>\r\n<Probe2>\r\n<Name>c</Name>\r\n</Probe2>\r\n</Probe>\r\n"
              "<ARRAY ref=\"6\">\r\n");  // each object and its field advance the number

    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    ZProbeSettings read[3];
    ASSERT_EQ(reader.ReadObject("Probe", &read[0], 3, sizeof(ZProbeSettings)), 0);
    EXPECT_EQ(read[1].name, "b");
    ZProbeSettings x, y;
    ZAnyObject* targets[] = {&x, &y};
    // The pointers were written in the order c, a, and the targets are filled in that stored
    // order.
    ASSERT_EQ(reader.ReadObject("", targets, 2), 0);
    EXPECT_EQ(x.name, "c");
    EXPECT_EQ(y.name, "a");
    EXPECT_EQ(reader.ReadObject("Nothing", targets, 2), ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND);

    // A missing cell is passed over.
    ZArchiveXML gap("");
    ASSERT_EQ(gap.SetContents("<r><ARRAY ref=\"1\"><cell0><Name>0</Name></cell0><cell2><Name>2</Name></cell2>"
                              "</ARRAY></r>",
                              true),
              0);
    ZProbeSettings g[3];
    ZAnyObject* gp[] = {&g[0], &g[1], &g[2]};
    ASSERT_EQ(gap.ReadObject("", gp, 3), 0);
    // The second object keeps its default name, "probe", between the names 0 and 2, and the read
    // still counts as a success.
    EXPECT_EQ(g[0].name + g[1].name + g[2].name, "0probe2");
}

// The inner temperatures must be looked up inside the cell being read. The object of the same name
// at the top holds the default temperature, so a search from the root would find that one and give
// the wrong value instead of 30.
TEST(ZArchiveXML, ReadsInnerObjectsOfArrayCellsFromTheirCells)
{
    WritableArchive archive;
    VornSettings outer[2];
    outer[1].temperatures.workpieceTemperature = 30.0f;
    ASSERT_EQ(archive.WriteObject("Cameras", &outer[0], 2, sizeof(VornSettings)), 0);
    ASSERT_EQ(archive.WriteObject("Temperatures", outer[0].temperatures), 0);  // a decoy at the top
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    VornSettings read[2];
    ASSERT_EQ(reader.ReadObject("Cameras", &read[0], 2, sizeof(VornSettings)), 0);
    EXPECT_EQ(read[1].temperatures.workpieceTemperature, 30.0f);
}

// This read goes by class and not by name: it passes over the probe settings and takes the first
// element whose class is the given one or derives from it. The object created has the stored
// class, so the camera count of the derived class is not lost.
TEST(ZArchiveXML, ReadsPolymorphicObjectsOfTheStoredClass)
{
    WritableArchive archive;
    ZProbeSettings unrelated;
    ZCameraTemperatureTestSettings derived;
    derived.cameraCount = 5;
    ASSERT_EQ(archive.WriteObject("A", unrelated), 0);
    ASSERT_EQ(archive.WriteObject("B", derived), 0);
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);

    std::unique_ptr<ZAnyObject> object;
    ASSERT_EQ(reader.ReadPolymorfObject(object, ZTemperatureSettings::ClassInfo().m_classId), 0);
    auto* camera = dynamic_cast<ZCameraTemperatureTestSettings*>(object.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->cameraCount, 5);

    // An object of the stored class that is already there is filled in place, so pointers the
    // caller holds to it stay valid.
    std::unique_ptr<ZAnyObject> existing = std::make_unique<ZCameraTemperatureTestSettings>();
    ZAnyObject* before = existing.get();
    ASSERT_EQ(reader.ReadPolymorfObject(existing, ZTemperatureSettings::ClassInfo().m_classId), 0);
    EXPECT_EQ(existing.get(), before);

    std::unique_ptr<ZAnyObject> none;
    EXPECT_EQ(reader.ReadPolymorfObject(none, VornSettings::ClassInfo().m_classId),
              ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND);
    EXPECT_EQ(none, nullptr);
}

// A matrix is stored as one text. A text that does not parse, such as one with a letter for a
// number, is refused as a whole, and the target keeps the cells it had.
TEST(ZArchiveXML, StoresMatricesOfDoublesInTheirTextForm)
{
    WritableArchive archive;
    FltMatrix matrix(2, 2);
    matrix(0, 0) = 1.5;
    matrix(0, 1) = -2;
    matrix(1, 0) = 1e-5;
    matrix(1, 1) = 4;
    ASSERT_EQ(archive.WriteObject("M", matrix), 0);
    FltMatrix read;
    ASSERT_EQ(archive.ReadObject("M", &read), 0);
    EXPECT_EQ(read, matrix);

    ZArchiveXML bad("");
    ASSERT_EQ(bad.SetContents("<r><M>[1 2; x]</M></r>", true), 0);
    EXPECT_EQ(bad.ReadObject("M", &read), ZARCHIVEXML_READOBJECT_NOFLTMATRIX);
    EXPECT_EQ(read, matrix);

    // A pose keeps its 4 x 4 shape: a damaged text of another shape is refused.
    Frame pose;
    // The stored matrix is well formed but 2 x 2, and a pose refuses it with the same code as a
    // broken text. The pose is left as it was constructed, with 1 in its first cell.
    ASSERT_EQ(archive.ReadObject("M", &pose), ZARCHIVEXML_READOBJECT_NOFLTMATRIX);
    EXPECT_EQ(pose.GetRows(), 4);
    EXPECT_EQ(pose.GetColumns(), 4);
    EXPECT_EQ(pose(0, 0), 1.0);
}

// Entries are numbered from 0 as value0, value1 and so on, and a map stores each pair as a key and
// a data element with the same number. The unnamed container gets ref 7 because containers and
// entries both count: names take 1 to 3, offsets 4 to 6.
TEST(ZArchiveXML, WritesAndReadsContainers)
{
    WritableArchive archive;
    std::vector<std::string> names = {"a", "b"};
    std::map<std::string, double> offsets = {{"x", 0.5}};
    std::vector<ZProbeSettings> probes = {ZProbeSettings("p0"), ZProbeSettings("p1")};
    ASSERT_EQ(archive.WriteContainer("Names", names), 0);
    ASSERT_EQ(archive.WriteContainer("Offsets", offsets), 0);
    ASSERT_EQ(archive.WriteContainer("", probes), 0);
    const std::string body = Body(archive);
    EXPECT_NE(body.find("<Names>\r\n<value0>a</value0>\r\n<value1>b</value1>\r\n</Names>\r\n"), std::string::npos);
    EXPECT_NE(body.find("<Offsets>\r\n<key0>x</key0>\r\n<data0>0.5</data0>\r\n</Offsets>\r\n"), std::string::npos);
    EXPECT_NE(body.find("<STLCONTAINER ref=\"7\">\r\n<value0 type=\"ZProbeSettings\" classID=\"901\">"), std::string::npos);

    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    // The entry "old" must be gone after the read: a container is replaced, not added to.
    std::vector<std::string> readNames = {"old"};
    ASSERT_EQ(reader.ReadContainer("Names", readNames), 0);
    EXPECT_EQ(readNames, names);
    std::vector<ZProbeSettings> readProbes;
    // The offsets are skipped by this reader, so its count lags behind the 7 in the document. The
    // unnamed container is found all the same; not everything written before it has to be read
    // first.
    ASSERT_EQ(reader.ReadObjectContainer("", readProbes), 0);
    ASSERT_EQ(readProbes.size(), 2u);
    EXPECT_EQ(readProbes[1].name, "p1");
    EXPECT_EQ(reader.ReadContainer("Missing", readNames), ZARCHIVEXML_READCONTAINER_OBJECTNOTFOUND);
    EXPECT_EQ(readNames, names);
}

TEST(ZArchiveXML, LeavesNoErrorAfterReadingAContainerToItsEnd)
{
    // The read past the last entry is no failure: a success must not leave a root error behind.
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents("<r><N><value0>a</value0></N></r>", true), 0);
    // The marker shows both ways of going wrong: an error left by the search for the absent value1
    // would push it out, and clearing the errors to hide that search would lose it too.
    GetThreadErrorHandler()->SetRootError(4242, "marker");
    std::vector<std::string> names;
    ASSERT_EQ(reader.ReadContainer("N", names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    EXPECT_EQ(ErrorCodeList(), "4242");
}

// A container of owning pointers can mix classes. Each entry is created from its own classID, so
// the second one is a camera object with its extra field, although the container only names the
// base class.
TEST(ZArchiveXML, ReadsOwnedObjectsOfEachEntrysClass)
{
    ZArchiveXML reader("");
    const std::string entries =
        "<value0 type=\"ZTemperatureSettings\" classID=\"906\"><WorkpieceTemperature>21.5</WorkpieceTemperature>"
        "</value0><value1 type=\"ZCameraTemperatureTestSettings\" classID=\"908\"><WorkpieceTemperature>19"
        "</WorkpieceTemperature><CameraCount>4</CameraCount></value1>";
    ASSERT_EQ(reader.SetContents("<r><T>" + entries + "</T></r>", true), 0);
    std::vector<std::unique_ptr<ZTemperatureSettings>> read;
    ASSERT_EQ(reader.ReadObjectContainer("T", read), 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetClassID(), 906);
    EXPECT_EQ(read[0]->workpieceTemperature, 21.5f);
    const auto* camera = dynamic_cast<ZCameraTemperatureTestSettings*>(read[1].get());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->cameraCount, 4);

    // An entry naming no class, or a class the container cannot hold, fails the read.
    for (const char* classId : {"14998", "901"}) {
        SCOPED_TRACE(classId);
        ZArchiveXML bad("");
        ASSERT_EQ(bad.SetContents(std::string("<r><T><value0 classID=\"") + classId + "\"/></T></r>", true), 0);
        std::vector<std::unique_ptr<ZTemperatureSettings>> none;
        EXPECT_EQ(bad.ReadObjectContainer("T", none), ZARCHIVEXML_READOBJECTCONTAINER);
        EXPECT_EQ(ErrorCodeList(), "1102:1130");
        EXPECT_TRUE(none.empty());
    }
}

TEST(ZArchiveXML, KeepsTheEntriesReadBeforeABrokenOne)
{
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents("<r><T><value0 type=\"ZTemperatureSettings\" classID=\"906\"><WorkpieceTemperature>"
                                 "21.5</WorkpieceTemperature></value0><value1 classID=\"14998\"/>"
                                 "<value2 type=\"ZTemperatureSettings\" classID=\"906\"/></T><After>7</After></r>",
                                 true),
              0);
    std::vector<std::unique_ptr<ZTemperatureSettings>> read;
    // This object was in the container before the read. After the failure the container holds only
    // value0 from the file: the earlier content is gone, and value2 is not read although it is
    // intact, because reading stops at the broken entry.
    read.push_back(std::make_unique<ZTemperatureSettings>());
    EXPECT_EQ(reader.ReadObjectContainer("T", read), ZARCHIVEXML_READOBJECTCONTAINER);
    EXPECT_EQ(ErrorCodeList(), "1102:1130");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->workpieceTemperature, 21.5f);
    // The archive stands at the caller's level again.
    int32_t after = 0;
    EXPECT_EQ(reader.ReadObject("After", &after), 0);
    EXPECT_EQ(after, 7);
}

// The caller's container is emptied only once the element has been found. With a wrong name the
// old entries stay, unlike with a broken entry, where they are replaced by what could be read. The
// two kinds of container read report the missing element with different codes.
TEST(ZArchiveXML, KeepsTheCallersContainerWhenAReadFails)
{
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents("<r><P><value0 type=\"ZProbeSettings\" classID=\"901\"/></P></r>", true), 0);
    std::vector<ZProbeSettings> probes = {ZProbeSettings("kept")};
    EXPECT_EQ(reader.ReadObjectContainer("Missing", probes), ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].name, "kept");
    std::vector<std::string> names = {"kept"};
    EXPECT_EQ(reader.ReadContainer("Missing", names), ZARCHIVEXML_READCONTAINER_OBJECTNOTFOUND);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

TEST(ZArchiveXML, GivesAReusedUnnamedObjectElementWithoutRefItsNumber)
{
    // An unnamed element without "ref" is never found by an unnamed read; the update that
    // reuses it numbers it, so that what it writes can be read back.
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"><SETTINGS type=\"ZProbeSettings\" "
                                  "classID=\"901\"><Name>old</Name></SETTINGS></ZArchiveXML>",
                                  false),
              0);
    // This is the first write after loading, so the element takes number 1. The attribute is added
    // behind type and classID, which keep their places.
    ZProbeSettings probe("new");
    ASSERT_EQ(archive.WriteObject("", probe), 0);
    EXPECT_EQ(Body(archive),
              "<SETTINGS type=\"ZProbeSettings\" classID=\"901\" ref=\"1\">\r\n<Name>new</Name>\r\n</SETTINGS>\r\n");
    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    ZProbeSettings read;
    ASSERT_EQ(reader.ReadObject("", read), 0);
    EXPECT_EQ(read.name, "new");
}

// Two kinds of enumeration: one with a fixed 32-bit type, and a plain one whose type the compiler
// picks. The negative member forces a signed type, so -5 has to come back with its sign.
enum class TrackingMode : int32_t { Off = 0, Track = 3 };
enum PlainCode { kPlainFirst = 1, kPlainNegative = -5 };

TEST(ZArchiveXML, StoresIntSizedEnumerationsAsInt)
{
    WritableArchive archive;
    ZArchive& base = archive;  // objects write through the base
    ASSERT_EQ(base.WriteObject("Mode", TrackingMode::Track), 0);
    ASSERT_EQ(base.WriteObject("", kPlainNegative), 0);
    // The named value counts too, so the unnamed one after it gets ref 2. Both stand in the text
    // as plain integers, without the names of their members, so renumbering a member changes the
    // meaning of stored files.
    EXPECT_EQ(Body(archive), "<Mode>3</Mode>\r\n<INT ref=\"2\">-5</INT>\r\n");

    ZArchiveXML reader("");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    ZArchive& readBase = reader;
    // Both variables start with a member other than the stored one, so an enumeration left unread
    // would be noticed.
    TrackingMode mode = TrackingMode::Off;
    PlainCode code = kPlainFirst;
    ASSERT_EQ(readBase.ReadObject("Mode", &mode), 0);
    ASSERT_EQ(readBase.ReadObject("", &code), 0);
    EXPECT_EQ(mode, TrackingMode::Track);
    EXPECT_EQ(code, kPlainNegative);
    EXPECT_EQ(readBase.ReadObject("Missing", &mode), ZARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND);
    EXPECT_EQ(mode, TrackingMode::Track);
    EXPECT_EQ(readBase.ReadObject("Mode", static_cast<TrackingMode*>(nullptr)),
              ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED);
}

TEST(ZArchiveXML, AnswersUnsupportedOperationsWithCodeOne)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.ReservedRead(nullptr, nullptr), 1);
    // The code also has to reach the thread's error list with the text registered for it, so that
    // a caller can show a message and not just the number 1.
    EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(), ZErrorMap::GetInstance().GetErrorText(1));
    // The addresses are compared, not the texts. The name of the archive type is one string shared
    // by the archives, so a reference to it does not end with the archive it was asked from, here
    // a temporary.
    EXPECT_EQ(&archive.GetArchiveType(), &ZArchiveXML("").GetArchiveType());
    EXPECT_EQ(archive.GetArchiveType(), "XML");
}

}  // namespace
