/*
 * Checks the text form of matrices and sets and the binary record of a matrix, in both directions.
 * Printed text and written records are compared with literals or with files from the test data
 * directory. Reads are judged by the returned result, by what the matrix or set holds afterwards
 * and, for text, by the stream state, because these can disagree. Targets mostly start with known
 * old contents, so that a read which wrongly keeps them shows up.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/FltMatrix.h"
#include "math/FltMatrixSet.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

// Binary mode keeps line ends and record bytes as they are in the file. A file that cannot be
// opened gives an empty string, so the comparison in the calling test fails.
std::string ReadTestFile(const char* name)
{
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Printed(const FltMatrix& m, int width = 0)
{
    std::ostringstream text;
    text.width(width);
    m.Print(text);
    // Print has to use up the field width as the standard inserters do, or it would spill over to
    // the caller's next output.
    EXPECT_EQ(text.width(), 0);
    return text.str();
}

// A decimal-comma locale with digit grouping, as some users' desktops have.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// A wide matrix is printed as its transpose with a ' after the bracket. The 2 x 80 matrix becomes
// 80 lines of two elements, hence 79 line ends; the 3 x 8 one at width 9 becomes 8 lines with 7
// line ends, while 3 x 7 keeps its 3 rows and has 2.
TEST(FltMatrixText, PrintsRowsOrTheTransposedFormForWideMatrices)
{
    EXPECT_EQ(Printed(MatrixFromRows(2, 2, {1, 2, 3, 4})), ReadTestFile("FltMatrix2x2.txt"));
    EXPECT_EQ(Printed(FltMatrix()), "[]");

    FltMatrix wide(2, 80);
    for (int c = 0; c < 80; ++c) {
        wide(0, c) = c;
        wide(1, c) = 100 + c;
    }
    const std::string text = Printed(wide);
    EXPECT_EQ(text.substr(0, 15), "[0, 100;\n 1, 10");
    EXPECT_EQ(text.substr(text.size() - 12), ";\n 79, 179]'");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 79);

    // With a field width of 9 each element takes 10 places: 8 columns no longer fit.
    const std::string eight = Printed(FltMatrix(3, 8), 9);
    EXPECT_EQ(eight.substr(0, 22), "[        0,         0,");
    EXPECT_EQ(eight.substr(eight.size() - 11), "        0]'");
    EXPECT_EQ(std::count(eight.begin(), eight.end(), '\n'), 7);
    const std::string seven = Printed(FltMatrix(3, 7), 9);
    EXPECT_EQ(seven.back(), ']');
    EXPECT_EQ(std::count(seven.begin(), seven.end(), '\n'), 2);
}

TEST(FltMatrixText, IgnoresTheLocaleOfTheStream)
{
    // The locale owns the facet and deletes it, so there is no delete here.
    const std::locale comma(std::locale::classic(), new CommaNumbers);
    std::ostringstream out;
    out.imbue(comma);
    MatrixFromRows(1, 2, {1234.5, 2}).Print(out);
    EXPECT_EQ(out.str(), "[1234.5, 2]");
    // Print may switch the locale only while it writes; the caller's has to be back afterwards.
    EXPECT_EQ(out.getloc(), comma);

    // A stream takes the global locale when it is constructed, so the global one has to be changed
    // before the input stream exists. It is put back right after the read, which keeps later tests
    // out of its reach.
    const std::locale previous = std::locale::global(comma);
    std::istringstream in("[1234.5, 2e-005]");
    FltMatrix read;
    const bool ok = read.Read(in);
    std::locale::global(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read, MatrixFromRows(1, 2, {1234.5, 2e-5}));
}

// One text with everything a read leaves behind. result is what Read returns, good the stream
// state after it, and expected the matrix, which after a failure may still hold the complete rows
// read before it.
struct ReadCase {
    const char* name;
    const char* text;
    bool result;
    bool good;
    FltMatrix expected;
    int next;  // the next character left on the input, or EOF
};

class FltMatrixReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(FltMatrixReadTest, ParsesTheTextForm)
{
    const ReadCase& c = GetParam();
    std::istringstream in(c.text);
    FltMatrix m = MatrixFromRows(1, 1, {99});
    EXPECT_EQ(m.Read(in), c.result);
    EXPECT_EQ(in.good(), c.good);
    EXPECT_EQ(m, c.expected);
    // On a failed stream peek gives EOF without looking at the input, so the state is cleared
    // first. It has to be checked before that.
    in.clear();
    EXPECT_EQ(in.peek(), c.next);
}

constexpr int kEnd = std::char_traits<char>::eof();

// The next character shows how far a read got. MissingComma has already consumed the 2 and stops
// before the bracket; LongRow stops right behind the comma that follows the 4. UnendedRows keeps
// the two finished rows and drops 5, 6, whereas a failure in the first row leaves an empty matrix.
// LoneSlashIsLost reads as if the slash were not there.
INSTANTIATE_TEST_SUITE_P(
    Texts, FltMatrixReadTest,
    testing::Values(
        ReadCase{"Empty", "[]", true, true, FltMatrix(), kEnd},
        ReadCase{"EmptyWithComment", "[ /* none */ ]", true, true, FltMatrix(), kEnd},
        ReadCase{"Printed", "[1, 2;\n 3, 4]", true, true, MatrixFromRows(2, 2, {1, 2, 3, 4}), kEnd},
        ReadCase{"Transposed", "[1,2;3,4]'", true, true, MatrixFromRows(2, 2, {1, 3, 2, 4}), kEnd},
        ReadCase{"TransposedRow", "[1, 2, 3]'", true, true, MatrixFromRows(3, 1, {1, 2, 3}), kEnd},
        ReadCase{"NumberForms", "[+.5, 5., 1e-005, -2.5E+2]", true, true, MatrixFromRows(1, 4, {0.5, 5, 1e-5, -250}),
                 kEnd},
        ReadCase{"MissingComma", "[1 2]", false, false, FltMatrix(), ']'},
        ReadCase{"ShortRow", "[1, 2; 3]", false, false, MatrixFromRows(1, 2, {1, 2}), kEnd},
        ReadCase{"LongRow", "[1, 2; 3, 4, 5]", false, false, MatrixFromRows(1, 2, {1, 2}), ' '},
        ReadCase{"UnendedRows", "[1, 2; 3, 4; 5, 6", false, false, MatrixFromRows(2, 2, {1, 2, 3, 4}), kEnd},
        ReadCase{"UnendedFirstRow", "[1, 2", false, false, FltMatrix(), kEnd},
        ReadCase{"NoBracket", "1, 2]", false, false, FltMatrix(), ','},
        ReadCase{"NotANumber", "[1, x]", false, false, FltMatrix(), 'x'},
        ReadCase{"LineCommentAtEnd", "[1, 2] // last", true, true, MatrixFromRows(1, 2, {1, 2}), kEnd},
        ReadCase{"LetterAfter", "[1, 2] x", true, true, MatrixFromRows(1, 2, {1, 2}), 'x'},
        ReadCase{"LoneSlashIsLost", "[1, /2]", true, true, MatrixFromRows(1, 2, {1, 2}), kEnd},
        ReadCase{"UnendedComment", "[1, /* 2]", false, false, FltMatrix(), '/'}),
    [](const auto& info) { return std::string(info.param.name); });

// Read returns before it empties the matrix when the stream has already failed, so the 7 survives.
// The second part reads two matrices from one stream, which needs the first read to stop right
// behind its bracket and leave the stream good.
TEST(FltMatrixText, ReadLeavesMatrixOnFailedStream)
{
    std::istringstream in("[1]");
    in.setstate(std::ios_base::failbit);
    FltMatrix m = MatrixFromRows(1, 1, {7});
    EXPECT_FALSE(m.Read(in));
    EXPECT_EQ(m, MatrixFromRows(1, 1, {7}));
    std::istringstream two("[1, 2] [3]");
    FltMatrix a, b;
    two >> a >> b;
    EXPECT_EQ(b, MatrixFromRows(1, 1, {3}));
    EXPECT_TRUE(two.good());
}

TEST(FltMatrixText, ReadsBackWhatItPrints)
{
    FltMatrix m(3, 100);
    for (int k = 0; k < 300; ++k) m.GetElements()[k] = k * 0.1 - 7;
    std::stringstream text;
    // 17 significant digits bring back any double exactly; the default of 6 would round values
    // such as those made from k * 0.1. With 100 columns the text also takes the transposed form.
    text.precision(17);
    text << m;
    FltMatrix read(text);
    EXPECT_EQ(read, m);
}

// Result and stream state report different errors. A missing separator gives false, yet the stream
// stays good and both matrices arrive; a matrix that does not parse gives true with a failed
// stream and an empty set. Callers need to look at both.
TEST(FltMatrixSetText, ReadsAndPrintsSets)
{
    struct SetCase {
        const char* text;
        bool result;
        bool good;
        int count;
    };
    const SetCase cases[] = {{"[[1];\n[2, 3]]", true, true, 2},
                             {"[[1] [2]]", false, true, 2},
                             {"[]", true, true, 0},
                             {"[[1]; [2 3]]", true, false, 0},
                             {"[[1]", false, false, 0}};
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        FltMatrixSet set(1, 1, 1);
        EXPECT_EQ(set.Read(in), c.result);
        EXPECT_EQ(in.good(), c.good);
        // A wrong count has to end the test here, because the lines below index the set.
        ASSERT_EQ(set.GetCount(), c.count);
        if (c.count == 2) {
            EXPECT_EQ(set.GetMatrix(0), MatrixFromRows(1, 1, {1}));
            // Both texts with two matrices get here; the one with the bad separator holds [2]
            // instead of [2, 3].
            EXPECT_EQ(set.GetMatrix(1), c.result ? MatrixFromRows(1, 2, {2, 3}) : MatrixFromRows(1, 1, {2}));
        }
    }
    FltMatrixSet set(2);
    set.GetMatrix(0) = MatrixFromRows(1, 1, {1});
    set.GetMatrix(1) = MatrixFromRows(1, 2, {2, 3});
    std::ostringstream out;
    out << set;
    EXPECT_EQ(out.str(), "[[1];\n [2, 3]]");
    std::ostringstream empty;
    empty << FltMatrixSet();
    EXPECT_EQ(empty.str(), "[]");
}

TEST(FltMatrixSetText, RefusesOversizedSets)
{
    std::string text = "[";
    // With the last one below this makes 1794 matrices, two more than the cap of 14 * 128 = 1792.
    // The separators are all right, so only the cap can make Read give false.
    for (int k = 0; k < 1793; ++k) text += "[1];";
    text += "[1]]";
    std::istringstream in(text);
    FltMatrixSet set;
    EXPECT_FALSE(set.Read(in));
    EXPECT_EQ(set.GetCount(), 0);
}

// A temporary file that lasts as long as the object. Load rewinds so that a read starts at the
// first byte; Bytes rewinds because C requires a repositioning between writing to a stream and
// reading from it.
class BinaryRecordFile {
public:
    BinaryRecordFile() : m_file(std::tmpfile()) {}
    ~BinaryRecordFile() { std::fclose(m_file); }
    std::FILE* Get() { return m_file; }
    std::string Bytes()
    {
        std::rewind(m_file);
        std::string bytes;
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file)) bytes += static_cast<char>(c);
        return bytes;
    }
    void Load(const std::string& bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), m_file);
        std::rewind(m_file);
    }

private:
    std::FILE* m_file;
};

// The record is 70 bytes long: 20 for the header, 2 for the name with its zero byte and 48 for six
// doubles. The doubles follow column by column: 1, 4, 2, 5, 3, 6.
TEST(FltMatrixBinaryRecord, WritesTheRecordLayout)
{
    BinaryRecordFile file;
    EXPECT_TRUE(MatrixFromRows(2, 3, {1, 2, 3, 4, 5, 6}).WriteBinaryRecord(file.Get(), "m"));
    EXPECT_EQ(file.Bytes(), ReadTestFile("FltMatrix2x3.mat"));
}

TEST(FltMatrixBinaryRecord, ReadsTheRecordAndRefusesDamagedOnes)
{
    const std::string golden = ReadTestFile("FltMatrix2x3.mat");
    {
        BinaryRecordFile file;
        file.Load(golden);
        FltMatrix m;
        std::string name = "old";
        EXPECT_TRUE(m.ReadBinaryRecord(file.Get(), name));
        EXPECT_EQ(name, "m");
        EXPECT_EQ(m, MatrixFromRows(2, 3, {1, 2, 3, 4, 5, 6}));
    }
    // Gives a copy of the good record with one 32-bit header field replaced, low byte first as the
    // reader expects. Rows are at offset 4 and the name length at 16.
    auto withField = [&](size_t offset, uint32_t value) {
        std::string bytes = golden;
        for (int k = 0; k < 4; ++k) bytes[offset + k] = static_cast<char>(value >> (8 * k));
        return bytes;
    };
    struct Damage {
        const char* name;
        std::string bytes;
    };
    // Each record trips a check of its own kind. HugeDimensions asks for 2147483647 * 3 elements,
    // far above the cap. MoreRowsThanBytes claims 3 x 3, which needs 2 + 72 bytes where only 50
    // follow the header; Truncated has 49 of those 50.
    const Damage damaged[] = {{"Truncated", golden.substr(0, golden.size() - 1)},
                              {"HugeDimensions", withField(4, 0x7fffffffu)},
                              {"NegativeRows", withField(4, 0xffffffffu)},
                              {"MoreRowsThanBytes", withField(4, 3)},
                              {"HugeName", withField(16, 0xfffffff0u)},
                              {"ShortHeader", golden.substr(0, 12)}};
    for (const Damage& d : damaged) {
        SCOPED_TRACE(d.name);
        BinaryRecordFile file;
        file.Load(d.bytes);
        FltMatrix m = MatrixFromRows(1, 1, {5});
        std::string name = "old";
        EXPECT_FALSE(m.ReadBinaryRecord(file.Get(), name));
        // A short header is refused before name and matrix are touched, while later failures leave
        // both cleared, so either outcome is accepted.
        EXPECT_TRUE(name.empty() || name == "old");
        EXPECT_TRUE(m == FltMatrix() || m == MatrixFromRows(1, 1, {5}));
    }
}

}  // namespace
