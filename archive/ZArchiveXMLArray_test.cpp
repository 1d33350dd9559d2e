/*
 * Tests how a ZArchiveXML stores arrays and matrices and reads them back. Writing tests fill a
 * WritableArchive and compare the text between its root tags, which ArrayBody cuts out; reading
 * tests wrap a hand-written or previously written body in a root element through ArrayReader. An
 * array becomes one element with a child per cell, a matrix one element with a child per row.
 * Named elements can be read repeatedly and in any order, while unnamed ones are found by a
 * running number, so they must be read in the order they were written. Failure tests also check
 * that the caller's buffer and the reading position survive.
 */
#include "archive/ZArchiveXML.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/testsupport/ArchiveTestObjects.h"
#include "archive/testsupport/WritableArchive.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

// Matrix fields are padded on the left to 20 characters, so a one-character value needs 19 blanks.
const std::string kBlanks19(19, ' ');

// An archive reading the document whose root holds `body`.
class ArrayReader : public ZArchiveXML {
public:
    // The status is dropped, so a malformed body shows up only when a later read in the test
    // fails.
    explicit ArrayReader(const std::string& body) : ZArchiveXML("")
    {
        (void)SetContents("<ZArchiveXML version=\"2.0\">" + body + "</ZArchiveXML>", true);
    }
};

std::string ArrayBody(ZArchiveXML& archive)
{
    // Relies on the root's start tag being followed directly by a line break: the first ">\r\n"
    // then ends that tag, and the 3 skips it. Searching for the end tag from the back keeps
    // everything the root holds.
    const std::string text = archive.GetContents();
    const size_t open = text.find(">\r\n") + 3;
    return text.substr(open, text.rfind("</ZArchiveXML>") - open);
}

TEST(ZArchiveXMLArray, WritesCellsNamedByIndex)
{
    WritableArchive archive;
    const int32_t limits[] = {7, -1, 20};
    ASSERT_EQ(archive.WriteArray("Limits", limits, 3), 0);
    // Array cells hold int8_t as numbers, so 'A' is stored as 65. Matrices store the same value as
    // the character itself.
    const int8_t chars[] = {'A', static_cast<int8_t>(0xFF)};
    ASSERT_EQ(archive.WriteArray("Chars", chars, 2), 0);
    const uint8_t bytes[] = {255};
    ASSERT_EQ(archive.WriteArray("Bytes", bytes, 1), 0);
    // Arrays write a double with 15 digits, one fewer than matrices do.
    const double third[] = {1.0 / 3.0};
    ASSERT_EQ(archive.WriteArray("Third", third, 1), 0);
    ASSERT_EQ(archive.WriteArray("None", limits, 0), 0);
    EXPECT_EQ(ArrayBody(archive),
              "<Limits>\r\n<cell0>7</cell0>\r\n<cell1>-1</cell1>\r\n<cell2>20</cell2>\r\n</Limits>\r\n"
              "<Chars>\r\n<cell0>65</cell0>\r\n<cell1>-1</cell1>\r\n</Chars>\r\n"
              "<Bytes>\r\n<cell0>255</cell0>\r\n</Bytes>\r\n"
              "<Third>\r\n<cell0>0.333333333333333</cell0>\r\n</Third>\r\n"
              "<None/>\r\n");
}

TEST(ZArchiveXMLArray, NumbersUnnamedArraysAndReadsThemInOrder)
{
    WritableArchive archive;
    // The first array uses number 1 and its two cells advance the count by two more, so the second
    // array gets 4 rather than 2.
    const int32_t first[] = {1, 2}, second[] = {3};
    ASSERT_EQ(archive.WriteArray("", first, 2), 0);
    ASSERT_EQ(archive.WriteArray("", second, 1), 0);
    const std::string body = ArrayBody(archive);
    EXPECT_NE(body.find("<ARRAY ref=\"1\">"), std::string::npos);
    EXPECT_NE(body.find("<ARRAY ref=\"4\">"), std::string::npos);  // 1 + one per cell of the first

    ArrayReader reader(ArrayBody(archive));
    std::unique_ptr<int32_t[]> values;
    int size = 0;
    ASSERT_EQ(reader.ReadArray("", values, size), 0);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(values[1], 2);
    // The reader has to advance past the cells as the writer did, or it would look for number 2
    // here and miss the second array. ReadArray and ReadFixedArray share this count.
    int32_t fixed[1] = {0};
    ASSERT_EQ(reader.ReadFixedArray("", fixed, 1), 0);
    EXPECT_EQ(fixed[0], 3);
    EXPECT_EQ(reader.ReadArray("", values, size), ZARCHIVEXML_READARRAY_OBJECTNOTFOUND);
    EXPECT_EQ(reader.ReadFixedArray("", fixed, 1), ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND);

    // An unnamed read matches the ref attribute, so an ARRAY element without one is not found even
    // when it is the only one.
    ArrayReader bare("<ARRAY><cell0>1</cell0></ARRAY>");
    EXPECT_EQ(bare.ReadFixedArray("", fixed, 1), ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND);
}

TEST(ZArchiveXMLArray, ReplacesAnArrayWrittenTwice)
{
    WritableArchive archive;
    const int32_t a[] = {1, 2, 3}, b[] = {9};
    ASSERT_EQ(archive.WriteArray("A", a, 3), 0);
    ASSERT_EQ(archive.WriteObject("B", int32_t{0}), 0);
    // The replacement stays in A's old place ahead of B, and the two surplus cells of the longer
    // array disappear.
    ASSERT_EQ(archive.WriteArray("A", b, 1), 0);
    EXPECT_EQ(ArrayBody(archive), "<A>\r\n<cell0>9</cell0>\r\n</A>\r\n<B>0</B>\r\n");
}

TEST(ZArchiveXMLArray, ReadsFixedArraysOfExactlyTheirSize)
{
    // The cells of A are stored out of order on purpose: each is looked up by its tag, so the
    // result is still "abc".
    ArrayReader reader("<A><cell2>c</cell2><cell0>a</cell0><cell1>b</cell1></A><Two><cell0>1</cell0><cell1>2</cell1></Two>"
                  "<Empty/>");
    std::string texts[3];
    ASSERT_EQ(reader.ReadFixedArray("A", texts, 3), 0);
    EXPECT_EQ(texts[0] + texts[1] + texts[2], "abc");
    // Reading the same named array again gives the same values.
    ASSERT_EQ(reader.ReadFixedArray("A", texts, 3), 0);

    int32_t values[4] = {5, 5, 5, 5};
    EXPECT_EQ(reader.ReadFixedArray("Two", values, 3), ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH);
    // The size is checked before the buffer: a null pointer with the wrong size reports the
    // mismatch, and only with the right size does it report the missing memory.
    EXPECT_EQ(reader.ReadFixedArray("Two", static_cast<int32_t*>(nullptr), 3), ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH);
    EXPECT_EQ(reader.ReadFixedArray("Two", static_cast<int32_t*>(nullptr), 2), ZARCHIVEXML_READFIXEDARRAY_NOMEMORY);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(reader.ReadFixedArray("Empty", values, 0), 0);
    EXPECT_EQ(reader.ReadFixedArray("Missing", values, 2), ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND);
}

TEST(ZArchiveXMLArray, LeavesTheArrayAndTheCallersValuesAfterAFailedCell)
{
    // Three children, of which cell2 is missing.
    int32_t values[3] = {9, 9, 9};
    ArrayReader flat("<A><cell0>1</cell0><cell1>2</cell1><extra>3</extra></A><After>7</After>");
    // The size is compared with the number of children, whatever their tags. Size 2 fails because
    // "extra" makes three; size 3 passes that check and fails only when cell2 is looked up.
    EXPECT_EQ(flat.ReadFixedArray("A", values, 2), ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH);
    EXPECT_EQ(flat.ReadFixedArray("A", values, 3), ZARCHIVEXML_READFIXEDARRAY);
    // The list runs from the cause to the code the call returned.
    EXPECT_EQ(ErrorCodeList(), "1113:1109");
    EXPECT_EQ(values[0], 9);  // nothing half-read
    int32_t after = 0;
    // After is a sibling of A, so it is found only if the failed read has stepped back out of A.
    ASSERT_EQ(flat.ReadObject("After", &after), 0);  // the caller's level again
    EXPECT_EQ(after, 7);

    std::unique_ptr<int32_t[]> buffer = std::make_unique<int32_t[]>(1);
    buffer[0] = 4;
    int size = 1;
    // On success ReadArray replaces both buffer and size; a failure must leave the old pair
    // together.
    EXPECT_EQ(flat.ReadArray("A", buffer, size), ZARCHIVEXML_READARRAY);
    EXPECT_EQ(ErrorCodeList(), "1113:1128");
    EXPECT_EQ(size, 1);
    EXPECT_EQ(buffer[0], 4);
    ASSERT_EQ(flat.ReadObject("After", &after), 0);
}

TEST(ZArchiveXMLArray, ReadsArraysOfTheLengthStored)
{
    ArrayReader reader("<Four><cell0>1</cell0><cell1>2</cell1><cell2>3</cell2><cell3>4</cell3></Four><Empty/>"
                  "<Chars><cell0>300</cell0><cell1>-1</cell1><cell2>abc</cell2><cell3>12abc</cell3><cell4/></Chars>");
    std::unique_ptr<double[]> values;
    int size = 0;
    ASSERT_EQ(reader.ReadArray("Four", values, size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(values[3], 4.0);

    double* before = values.get();
    // An empty array succeeds without touching buffer or size, so size still says 4 from the
    // previous read. Without a buffer to keep, the same read is an error.
    EXPECT_EQ(reader.ReadArray("Empty", values, size), 0);
    EXPECT_EQ(values.get(), before);
    EXPECT_EQ(size, 4);
    std::unique_ptr<double[]> none;
    EXPECT_EQ(reader.ReadArray("Empty", none, size), ZARCHIVEXML_READARRAY_NOMEMORY);

    std::unique_ptr<int8_t[]> chars;
    ASSERT_EQ(reader.ReadArray("Chars", chars, size), 0);
    ASSERT_EQ(size, 5);
    // Cells are converted leniently: 300 wraps to 300 - 256 = 44, text without leading digits and
    // an empty cell give 0, and "12abc" gives 12.
    EXPECT_EQ(chars[0], 44);
    EXPECT_EQ(chars[1], -1);
    EXPECT_EQ(chars[2], 0);
    EXPECT_EQ(chars[3], 12);
    EXPECT_EQ(chars[4], 0);
}

TEST(ZArchiveXMLArray, ReadsLargeArraysBack)
{
    WritableArchive archive;
    std::vector<uint16_t> values(20000);
    // The products wrap at 65536, for example 9363 * 7 = 65541 is stored as 5, so the values cover
    // the whole uint16_t range.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(i * 7);
    ASSERT_EQ(archive.WriteArray("Big", values.data(), static_cast<int>(values.size())), 0);
    std::unique_ptr<uint16_t[]> read;
    int size = 0;
    ASSERT_EQ(archive.ReadArray("Big", read, size), 0);
    ASSERT_EQ(size, 20000);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), read.get()));
}

// One matrix write and the exact text it must leave between the root tags. The call goes through
// the ZArchive base and returns its status.
struct MatrixWriteCase {
    const char* name;
    std::function<int(ZArchive&)> write;
    std::string body;
};

TEST(ZArchiveXMLArray, WritesMatrixRowsOfTwentyCharacterFields)
{
    const std::string third16 = "0.3333333333333333";
    const MatrixWriteCase cases[] = {
        {"Chars",
         [](ZArchive& a) {
             const int8_t v[] = {'A', 'B'};
             return a.WriteMatrix("M", v, 2, 2);
         },
         "<M>\r\n<row0>" + kBlanks19 + "A; " + kBlanks19 + "B</row0>\r\n</M>\r\n"},
        {"DoubleSixteenDigits",
         [](ZArchive& a) {
             // The 16 digits make 18 characters with the leading "0.", which leaves two blanks of
             // padding.
             const double v[] = {1.0 / 3.0};
             return a.WriteMatrix("M", v, 1, 1);
         },
         "<M>\r\n<row0>  " + third16 + "</row0>\r\n</M>\r\n"},
        {"FloatSixDigits",
         [](ZArchive& a) {
             const float v[] = {1.0f / 3.0f};
             return a.WriteMatrix("M", v, 1, 1);
         },
         "<M>\r\n<row0>" + std::string(12, ' ') + "0.333333</row0>\r\n</M>\r\n"},
        {"TwoRowsOfThree",
         [](ZArchive& a) {
             // The arguments after the values are the column count and the total number of
             // elements, so 6 elements in 3 columns give 2 rows.
             const int16_t v[] = {1, 2, 3, 4, 5, -6};
             return a.WriteMatrix("M", v, 3, 6);
         },
         "<M>\r\n<row0>" + kBlanks19 + "1; " + kBlanks19 + "2; " + kBlanks19 + "3</row0>\r\n<row1>" + kBlanks19 +
             "4; " + kBlanks19 + "5; " + std::string(18, ' ') + "-6</row1>\r\n</M>\r\n"},
        {"LongTextWhole",
         [](ZArchive& a) {
             // The width of 20 is a minimum: these 25 characters are neither cut nor padded.
             const std::string v[] = {"a text longer than twenty"};
             return a.WriteMatrix("", v, 1, 1);
         },
         "<MATRIX ref=\"1\">\r\n<row0>a text longer than twenty</row0>\r\n</MATRIX>\r\n"},
        {"Empty",
         [](ZArchive& a) {
             const uint32_t v[] = {1};
             return a.WriteMatrix("M", v, 3, 0);
         },
         "<M/>\r\n"},
    };
    for (const MatrixWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh archive, since the unnamed matrix expects to be number 1.
        WritableArchive archive;
        ASSERT_EQ(c.write(archive), 0);
        EXPECT_EQ(ArrayBody(archive), c.body);
    }
    WritableArchive archive;
    const int32_t six[] = {1, 2, 3, 4, 5, 6};
    // The total must be a multiple of the columns, which 6 is not for 4, and zero columns are
    // refused as well.
    EXPECT_EQ(archive.WriteMatrix("M", six, 4, 6), ZARCHIVEXML_WRITEMATRIX_INVALID_SIZE);
    EXPECT_EQ(archive.WriteMatrix("M", six, 0, 6), ZARCHIVEXML_WRITEMATRIX_INVALID_SIZE);
    EXPECT_EQ(archive.WriteObject("", int32_t{1}), 0);
    EXPECT_EQ(ArrayBody(archive), "<INT ref=\"1\">1</INT>\r\n");  // nothing written, number not advanced
    // The explicit length 3 keeps the zero byte in the string; from the literal alone it would end
    // after "a".
    const std::string zero[] = {std::string("a\0b", 3)};
    EXPECT_EQ(archive.WriteMatrix("Z", zero, 1, 1), ZARCHIVEXML_WRITEMATRIX);
    EXPECT_EQ(ErrorCodeList(), "1150:1118:1118");
}

TEST(ZArchiveXMLArray, ConvertsMatrixCellsByTheElementType)
{
    ArrayReader reader("<D><row0>1; 0.5</row0><row1>1e-005; -3</row1></D>"
                  "<I><row0>" + kBlanks19 + "7; " + std::string(18, ' ') + "-2</row0></I>"
                  "<C><row0>A;7;-1</row0></C>"
                  "<U><row0>4294967295;70000</row0></U>"
                  "<T><row0>   ab;  c d</row0></T>"
                  "<Short><row0>1;2</row0></Short>");
    double d[4] = {};
    ASSERT_EQ(reader.ReadMatrix("D", d, 2, 4), 0);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 0.5);
    EXPECT_EQ(d[2], 1e-5);
    EXPECT_EQ(d[3], -3.0);
    int32_t i[2] = {};
    ASSERT_EQ(reader.ReadMatrix("I", i, 2, 2), 0);
    EXPECT_EQ(i[0], 7);
    EXPECT_EQ(i[1], -2);
    int8_t c[3] = {};
    // For one-byte types a cell that is a number gives its value and "A" gives its character code.
    // The -1 becomes 255 when read as uint8_t below.
    ASSERT_EQ(reader.ReadMatrix("C", c, 3, 3), 0);
    EXPECT_EQ(c[0], 'A');
    EXPECT_EQ(c[1], 7);
    EXPECT_EQ(c[2], -1);
    uint8_t uc[3] = {};
    ASSERT_EQ(reader.ReadMatrix("C", uc, 3, 3), 0);
    EXPECT_EQ(uc[2], 255);
    unsigned long ul[1] = {};
    ASSERT_EQ(reader.ReadMatrix("U", ul, 1, 1), 0);
    EXPECT_EQ(ul[0], 4294967295ul);
    uint16_t us[2] = {};
    ASSERT_EQ(reader.ReadMatrix("U", us, 2, 2), 0);
    // 70000 does not fit 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(us[1], 4464);
    std::string t[2];
    ASSERT_EQ(reader.ReadMatrix("T", t, 2, 2), 0);
    // Padding before a text is removed, while blanks inside it stay.
    EXPECT_EQ(t[0], "ab");
    EXPECT_EQ(t[1], "c d");
    // Fewer cells than columns: numbers keep their values, texts become empty.
    int32_t three[3] = {9, 9, 9};
    ASSERT_EQ(reader.ReadMatrix("Short", three, 3, 3), 0);
    EXPECT_EQ(three[2], 9);
    std::string texts[3] = {"x", "x", "x"};
    ASSERT_EQ(reader.ReadMatrix("Short", texts, 3, 3), 0);
    EXPECT_EQ(texts[2], "");
    // More cells than columns: the rest is not read.
    int32_t one[1] = {0};
    ASSERT_EQ(reader.ReadMatrix("I", one, 1, 1), 0);
    EXPECT_EQ(one[0], 7);
}

TEST(ZArchiveXMLArray, ReportsMatrixReadFailuresAndKeepsTheBuffer)
{
    ArrayReader reader("<M><row0>1;2</row0><row2>5;6</row2></M><After>3</After><Zero/>");
    int32_t values[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(reader.ReadMatrix("M", values, 4, 6), ZARCHIVEXML_READMATRIX_INVALID_SIZE);
    // A missing element is reported ahead of the null buffer; the next call shows the null
    // reported once the element exists.
    EXPECT_EQ(reader.ReadMatrix("Missing", static_cast<int32_t*>(nullptr), 2, 6), ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND);
    EXPECT_EQ(reader.ReadMatrix("M", static_cast<int32_t*>(nullptr), 2, 6), ZARCHIVEXML_READMATRIX_NOMEMORY);
    // Six elements in two columns need row0 to row2, and row1 is absent. Although row0 is
    // readable, values[0] stays 9: nothing reaches the buffer unless the whole matrix is read.
    EXPECT_EQ(reader.ReadMatrix("M", values, 2, 6), ZARCHIVEXML_READMATRIX);
    EXPECT_EQ(ErrorCodeList(), "1113:1135");
    EXPECT_EQ(values[0], 9);
    int32_t after = 0;
    ASSERT_EQ(reader.ReadObject("After", &after), 0);
    EXPECT_EQ(after, 3);
    // Reading zero elements still requires the element to exist.
    EXPECT_EQ(reader.ReadMatrix("Zero", values, 3, 0), 0);
    EXPECT_EQ(reader.ReadMatrix("Nothing", values, 3, 0), ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND);
}

TEST(ZArchiveXMLArray, ReadsMatrixRowsByTheirTags)
{
    WritableArchive archive;
    const double first[] = {1, 2}, second[] = {3, 4};
    ASSERT_EQ(archive.WriteMatrix("", first, 1, 2), 0);
    ASSERT_EQ(archive.WriteMatrix("", second, 1, 2), 0);
    ArrayReader reader(ArrayBody(archive) + "<R><row1>2</row1><row0>1</row0><row2>0</row2><row3>x</row3></R>");
    double read[2] = {};
    ASSERT_EQ(reader.ReadMatrix("", read, 1, 2), 0);
    EXPECT_EQ(read[1], 2.0);
    ASSERT_EQ(reader.ReadMatrix("", read, 1, 2), 0);
    EXPECT_EQ(read[1], 4.0);
    EXPECT_EQ(reader.ReadMatrix("", read, 1, 2), ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND);
    double r[3] = {};
    // Three elements in one column ask for row0 to row2, found by tag despite their order. The
    // surplus row3 is ignored, whereas a fixed array with an extra child is refused.
    ASSERT_EQ(reader.ReadMatrix("R", r, 1, 3), 0);
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], 2.0);
}

}  // namespace
