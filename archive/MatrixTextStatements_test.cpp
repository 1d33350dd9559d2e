/*
 * Pins down the exact characters that MatrixTextStatements writes and the values and error codes
 * it gives back on reading. The writing tests select a string stream, call the Write methods and
 * compare the whole text; the reading tests put a literal text or a data file into a Reader and
 * ask for statements by name or in sequence. Statuses are compared with the code the operation
 * returns, while RootCode and TreeHas look at the calling thread's error tree for the cause
 * beneath it. Since one object serves several reads within a test, the tests also show that a
 * named read does not depend on where the previous one stopped.
 */
#include "archive/MatrixTextStatements.h"

#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/FltMatrix.h"

namespace {

// Finds a code at whatever depth of the calling thread's error tree it was recorded, for codes
// that are neither the returned status nor the root.
bool TreeHas(int code) { return GetThreadErrorHandler()->ContainsErrorCode(code); }

// Flattens row by row, so a transposed matrix shows its new order: [1 2 3; 4 5 6]' gives 1, 4, 2,
// 5, 3, 6.
std::vector<double> Elements(const FltMatrix& m)
{
    std::vector<double> values;
    for (int r = 0; r < m.GetRows(); ++r) {
        for (int c = 0; c < m.GetColumns(); ++c) values.push_back(m(r, c));
    }
    return values;
}

// A reader over a text; the stream outlives the reads.
struct Reader {
    // The statements object keeps a pointer to this Reader's own stream, so a Reader must stay
    // where it was constructed; a moved one would still point to the old stream.
    explicit Reader(const std::string& text) : in(text) { statements.SelectInputStream(&in); }
    std::istringstream in;
    MatrixTextStatements statements;
};

TEST(MatrixTextStatements, WritesBareValuesAndNumberLayouts)
{
    // A case fills either integer or real, according to its type; the other field stays 0 and is
    // not passed on.
    struct Case {
        const char* name;
        MTextNumber type;
        int64_t integer;
        double real;
        const char* text;
    };
    // Long values are right-aligned in ten characters: 7 gets nine blanks, while -2147483648 has
    // eleven characters and is written in full, not cut. The real cases use the default precision
    // of 4, which is why 0.00001 becomes 0.0000 and 1e20 is spelled out with four decimals.
    const Case cases[] = {
        {"LongPadded", MTextNumber::Long, 7, 0, "         7"},
        {"LongWiderThanField", MTextNumber::Long, -2147483648LL, 0, "-2147483648"},
        {"ULong", MTextNumber::ULong, 4294967295LL, 0, "4294967295"},
        {"CharNegative", MTextNumber::Char, -1, 0, "-1"},
        {"UCharTop", MTextNumber::UChar, 255, 0, "255"},
        {"Third", MTextNumber::Double, 0, 1.0 / 3.0, "0.3333"},
        {"TinyRoundsToZero", MTextNumber::Double, 0, 0.00001, "0.0000"},
        {"NeverExponent", MTextNumber::Double, 0, 1e20, "100000000000000000000.0000"},
        {"FloatLikeDouble", MTextNumber::Float, 0, 0.5, "0.5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        MatrixTextStatements text;
        text.SelectOutputStream(&out);
        const int status = MatrixTextStatements::IsReal(c.type) ? text.WriteReal("", c.type, c.real)
                                                                      : text.WriteInteger("", c.type, c.integer);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.str(), c.text);
    }
    std::ostringstream out;
    MatrixTextStatements text;
    text.SelectOutputStream(&out);
    ASSERT_EQ(text.WriteInteger("", MTextNumber::Int, 5), 0);
    ASSERT_EQ(text.WriteInteger("", MTextNumber::Int, 6), 0);
    // A null pointer is allowed with size 0, because the formatting loop then never touches the
    // values.
    ASSERT_EQ(text.WriteArray("e", MTextNumber::Double, static_cast<const double*>(nullptr), 0), 0);
    // Bare values get no separator, so 5 and 6 run together as 56, and the empty name may be
    // repeated. The empty array still gets both its brackets and the transposition mark.
    EXPECT_EQ(out.str(), "56e = [ \n]';\n");
}

// The decimal comma of a German Windows, as a stream facet (no locale files needed).
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(MatrixTextStatements, NumbersIgnoreTheDecimalCommaLocale)
{
    // The locale object takes over the facet and deletes it. The streams below are constructed
    // after this line, so they start out with the decimal comma, as does any C++ stream created
    // anywhere in the process until the old locale is back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    std::ostringstream out;
    MatrixTextStatements text;
    text.SelectOutputStream(&out);
    // Results are only collected while the comma locale is active. An ASSERT here could leave the
    // test early and pass the locale on to the tests that follow.
    const int status = text.WriteReal("d", MTextNumber::Double, 2.5);
    // The expected text relies on a new FltMatrix holding zeros.
    const FltMatrix m(1, 1);
    const int matrixStatus = text.WriteFltMatrix("m", m);
    Reader reader("d = 1.25;\n");
    double value = 0.0;
    const int readStatus = reader.statements.ReadNumber("d", MTextNumber::Double, &value);
    std::locale::global(previous);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(matrixStatus, 0);
    EXPECT_EQ(out.str(), "d = 2.5000;\nm = [ \n0.0000 ;\n];\n");
    EXPECT_EQ(readStatus, 0);
    EXPECT_EQ(value, 1.25);
}

TEST(MatrixTextStatements, RefusesWritesThatCouldNotBeReadBack)
{
    std::ostringstream out;
    MatrixTextStatements text;
    text.SelectOutputStream(&out);
    // Six values do not fill rows of four, which gives the shape error 1000101 below.
    const int32_t six[] = {1, 2, 3, 4, 5, 6};
    const std::string quoted[] = {"ok", "it's"};
    // With every text empty the longest length is 0, a case with a code of its own, 1000133.
    const std::string empty[] = {"", ""};

    EXPECT_EQ(text.WriteText("t", "it's"), 1000134);
    EXPECT_EQ(RootCode(), 1000134);
    EXPECT_EQ(text.WriteTextArray("q", quoted, 2), 1000134);
    EXPECT_EQ(text.WriteTextArray("e", empty, 2), 1000133);
    EXPECT_EQ(text.WriteMatrix("m", MTextNumber::Int, six, 4, 6), 1000101);
    // Each refusal comes before the first character is written, so no half statement is left in
    // the output.
    EXPECT_EQ(out.str(), "");
    // The refused names stay free.
    EXPECT_EQ(text.WriteText("t", "its"), 0);

    MatrixTextStatements unselected;
    EXPECT_EQ(unselected.WriteInteger("n", MTextNumber::Int, 1), 1000125);
    // The shape is wrong here too, yet the missing stream is reported: that check comes ahead of
    // the one for 1000101.
    EXPECT_EQ(unselected.WriteMatrix("m", MTextNumber::Int, six, 4, 6), 1000125);

    std::ostringstream failed;
    // The stream is selected but already failed, so the error can only come from looking at the
    // stream's state, not from a missing pointer.
    failed.setstate(std::ios::badbit);
    MatrixTextStatements broken;
    broken.SelectOutputStream(&failed);
    EXPECT_EQ(broken.WriteInteger("n", MTextNumber::Int, 1), 1000135);
}

TEST(MatrixTextStatements, RefusesANameWrittenTwiceUntilTheStreamIsSelectedAgain)
{
    std::ostringstream out;
    MatrixTextStatements text;
    text.SelectOutputStream(&out);
    const double values[] = {1.0, 2.0};
    ASSERT_EQ(text.WriteInteger("x", MTextNumber::Int, 1), 0);
    // Names are compared without regard to the type or form of the value: x was written as an
    // integer and is now refused as a real, a matrix and an array.
    EXPECT_EQ(text.WriteReal("x", MTextNumber::Double, 1.0), 1000122);
    EXPECT_EQ(text.WriteFltMatrix("x", FltMatrix(1, 1)), 1000122);
    EXPECT_EQ(text.WriteArray("x", MTextNumber::Double, values, 2), 1000123);
    // One column and two values form a valid matrix, so the name alone causes the refusal. Arrays
    // and number matrices report codes that differ from the 1000122 of the scalars.
    EXPECT_EQ(text.WriteMatrix("x", MTextNumber::Double, values, 1, 2), 1000124);
    // Selecting the same stream again is enough to forget the names. The stream itself is not
    // rewound or emptied, so the second x follows the first in the output.
    text.SelectOutputStream(&out);
    EXPECT_EQ(text.WriteInteger("x", MTextNumber::Int, 2), 0);
    EXPECT_EQ(out.str(), "x = 1;\nx = 2;\n");
}

TEST(MatrixTextStatements, ReadsTheStatementFormsInAnyOrder)
{
    // The expected values below belong to this data file and must be changed together with it.
    Reader reader(ReadWholeFile(VORN_TESTDATA_DIR "/statements.m"));
    MatrixTextStatements& text = reader.statements;
    std::string t;
    ASSERT_EQ(text.ReadText("t", &t), 0);
    EXPECT_EQ(t, "abc");
    double d = 0;
    float f = 0;
    int32_t n = 0;
    int32_t k = 0;
    ASSERT_EQ(text.ReadNumber("d", MTextNumber::Double, &d), 0);
    ASSERT_EQ(text.ReadNumber("k", MTextNumber::Long, &k), 0);
    ASSERT_EQ(text.ReadNumber("f", MTextNumber::Float, &f), 0);
    ASSERT_EQ(text.ReadNumber("n", MTextNumber::Int, &n), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(k, 7);
    // The comparison is exact: the text has to convert to the float nearest to 0.1, not to the
    // double.
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(n, 12);

    FltMatrix column;
    ASSERT_EQ(text.ReadFltMatrix("v", &column), 0);
    EXPECT_EQ(column.GetRows(), 3);
    EXPECT_EQ(column.GetColumns(), 1);
    EXPECT_EQ(Elements(column), (std::vector<double>{1, 2, 3}));
    // The same statement v is read as a matrix, as a plain array and as a one-column matrix, each
    // time into another element type; only the last form has its column count checked.
    int16_t fixed[3] = {};
    ASSERT_EQ(text.ReadFixedArray("v", MTextNumber::Short, fixed, 3), 0);
    EXPECT_EQ(fixed[2], 3);
    uint8_t oneColumn[3] = {};
    ASSERT_EQ(text.ReadMatrix("v", MTextNumber::UChar, oneColumn, 1, 3), 0);
    EXPECT_EQ(oneColumn[1], 2);

    FltMatrix square;
    ASSERT_EQ(text.ReadFltMatrix("mat", &square), 0);
    EXPECT_EQ(square.GetRows(), 2);
    EXPECT_EQ(Elements(square), (std::vector<double>{1, 2, 3, 4}));
    int32_t rows[4] = {};
    ASSERT_EQ(text.ReadMatrix("mat", MTextNumber::Int, rows, 2, 4), 0);
    EXPECT_EQ(std::vector<int32_t>(rows, rows + 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(MatrixTextStatements, ConvertsScalarsByTheirTypesRules)
{
    struct Case {
        const char* name;
        const char* text;
        MTextNumber type;
        int status;
        double value;
    };
    // The integer rows show how values outside a type's range end up. For Char, 300 is 256 + 44,
    // so the low byte is 44. For Int, the 64-bit limits are 0x7FFFFFFFFFFFFFFF and
    // 0x8000000000000000, whose low halves read as -1 and 0. Long and ULong stop at their 32-bit
    // limits instead: 18446744073709551620 is 2^64 + 4, and wrapping would have given 4. A text
    // without a number is 0 for Long, ULong and Double but an error for Int and Float.
    const Case cases[] = {
        {"CharKeepsLowByte", "c = 300;\n", MTextNumber::Char, 0, 44},
        {"UIntWrapsMinus", "c = -1;\n", MTextNumber::UInt, 0, 4294967295.0},
        // "%d" takes strtol's saturated value and keeps its low 32 bits.
        {"IntPast64BitsKeepsTheLimitsLowBits", "c = 99999999999999999999;\n", MTextNumber::Int, 0, -1},
        {"IntBelow64BitsKeepsTheLimitsLowBits", "c = -99999999999999999999;\n", MTextNumber::Int, 0, 0},
        {"DoubleHexReadsItsLeadingZero", "c = 0x10;\n", MTextNumber::Double, 0, 0},
        {"LongSaturatesPast64Bits", "c = 18446744073709551620;\n", MTextNumber::Long, 0, 2147483647.0},
        {"LongSaturatesBelowMinus64Bits", "c = -18446744073709551620;\n", MTextNumber::Long, 0, -2147483648.0},
        {"ULongSaturatesPast64Bits", "c = 18446744073709551620;\n", MTextNumber::ULong, 0, 4294967295.0},
        {"ULongSaturatesFarPast64Bits", "c = 99999999999999999999999999;\n", MTextNumber::ULong, 0, 4294967295.0},
        {"LongWithoutNumberIsZero", "c = abc;\n", MTextNumber::Long, 0, 0},
        {"ULongWithoutNumberIsZero", "c = abc;\n", MTextNumber::ULong, 0, 0},
        {"DoubleWithoutNumberIsZero", "c = abc;\n", MTextNumber::Double, 0, 0},
        {"IntWithoutNumberFails", "c = abc;\n", MTextNumber::Int, 1000110, -7},
        {"FloatWithoutNumberFails", "c = abc;\n", MTextNumber::Float, 1000110, -7},
        {"WindowsExponent", "c = 1e-005;\n", MTextNumber::Double, 0, 1e-5},
        {"CommentAfterNumber", "c = 4; // four\n", MTextNumber::Int, 0, 4},
        {"QuoteInCommentMakesText", "c = 4; // it's\n", MTextNumber::Int, 1000109, -7},
        {"PrefixOfEarlierName", "cd = 1;\nc = 2;\n", MTextNumber::Int, 0, 1},
        {"CommentLinesPassed", "/* block */\n// line\n\n  c = 9;\n", MTextNumber::Int, 0, 9},
        {"SecondOnLineNotFound", "x = 1; c = 2;\n", MTextNumber::Int, 1000108, -7},
        {"MissingEquals", "c 5\n", MTextNumber::Int, 1000108, -7},
        {"MatrixIsNoScalar", "c = [ 1 ];\n", MTextNumber::Int, 1000109, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.text);
        // Cases that expect a failure also expect -7 afterwards, which proves that a failed read
        // leaves the caller's variable alone.
        double value = -7;
        EXPECT_EQ(reader.statements.ReadNumber("c", c.type, &value), c.status);
        EXPECT_EQ(value, c.value);
    }
    Reader reader("c = abc;\n");
    int32_t value = 0;
    ASSERT_EQ(reader.statements.ReadNumber("c", MTextNumber::Int, &value), 1000110);
    // The returned 1000110 belongs to the read as a whole; the conversion that found no number
    // recorded 1000111 beneath it as the root.
    EXPECT_EQ(RootCode(), 1000111);
}

TEST(MatrixTextStatements, PartialNameAtALineEndSwallowsTheNextLine)
{
    // Peers' files rely on the lookup exactly as it is.
    Reader reader("a\nab = 1;\nab = 2;\n");
    int32_t value = 0;
    ASSERT_EQ(reader.statements.ReadNumber("ab", MTextNumber::Int, &value), 0);
    // The lone a matches the first letter of the name and breaks off at its line end, which costs
    // the following line as well. So ab = 1 is passed over and the second ab is the one found.
    EXPECT_EQ(value, 2);
}

TEST(MatrixTextStatements, ReadsMatricesInBothLayouts)
{
    struct Case {
        const char* name;
        const char* text;
        int rows;
        std::vector<double> elements;
    };
    // Only the row count is compared directly; together with the number of elements it also fixes
    // the columns. A single quote after the bracket swaps rows and columns, so two rows of three
    // become three rows, whereas two quotes leave the one row as it is.
    const Case cases[] = {
        {"Commas", "m = [1, 2; 3, 4];\n", 2, {1, 2, 3, 4}},
        {"Blanks", "m = [1 2 ; 3 4 ;];\n", 2, {1, 2, 3, 4}},
        {"OverLines", "m = [ \n1 2 ;\n3 4 ;\n];\n", 2, {1, 2, 3, 4}},
        {"Transposed", "m = [1 2 3; 4 5 6]';\n", 3, {1, 4, 2, 5, 3, 6}},
        {"DoubleQuoteIsNoTranspose", "m = [1 2 3]'';\n", 1, {1, 2, 3}},
        {"Scalar", "m = 2.5;\n", 1, {2.5}},
        {"Empty", "m = [ ];\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.text);
        FltMatrix m;
        ASSERT_EQ(reader.statements.ReadFltMatrix("m", &m), 0);
        EXPECT_EQ(m.GetRows(), c.rows);
        EXPECT_EQ(Elements(m), c.elements);
    }
    Reader ragged("m = [1 2 3; 4 5];\n");
    FltMatrix m(1, 1);
    EXPECT_EQ(ragged.statements.ReadFltMatrix("m", &m), 1000110);
    EXPECT_EQ(RootCode(), 1000112);
    // The second row is one element short, and the matrix keeps its old 1 by 1 size because a
    // failed read does not alter it.
    EXPECT_EQ(m.GetRows(), 1);
}

TEST(MatrixTextStatements, ChecksArrayAndMatrixShapes)
{
    Reader reader("wide = [1 2 3; 4 5 6]';\nbad = [x 2];\ntext = 'a';\n");
    MatrixTextStatements& text = reader.statements;
    double values[6] = {};
    int32_t integers[2] = {};
    // Two columns are right for wide, since the transposition turns its 2 by 3 text into 3 by 2,
    // and the values arrive row by row in that form.
    ASSERT_EQ(text.ReadMatrix("wide", MTextNumber::Double, values, 2, 6), 0);
    EXPECT_EQ(std::vector<double>(values, values + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // Three columns would also divide six values evenly, so the error comes from comparing with
    // the stored, transposed shape. The next call has the right columns but the wrong size and
    // gets a different code.
    EXPECT_EQ(text.ReadMatrix("wide", MTextNumber::Double, values, 3, 6), 1000121);
    EXPECT_EQ(text.ReadMatrix("wide", MTextNumber::Double, values, 2, 4), 1000119);
    EXPECT_EQ(text.ReadFixedArray("wide", MTextNumber::Double, values, 5), 1000115);
    EXPECT_EQ(text.ReadFixedArray("bad", MTextNumber::Int, integers, 2), 1000116);
    // The x fails in the number conversion, whose code stays the root below the array's own
    // 1000116.
    EXPECT_EQ(RootCode(), 1000111);
    EXPECT_EQ(text.ReadFixedArray("text", MTextNumber::Int, integers, 1), 1000114);
    EXPECT_EQ(text.ReadFixedArray("none", MTextNumber::Int, integers, 1), 1000113);
    EXPECT_EQ(RootCode(), 1000107);
}

TEST(MatrixTextStatements, ReadsTextsUpToTheirQuoteOrLineEnd)
{
    Reader reader("a = 'open ended;\nb = 'two\nlines';\n");
    std::string text;
    ASSERT_EQ(reader.statements.ReadText("a", &text), 0);
    // Without a closing quote the text runs to the line end, so the semicolon becomes part of it.
    EXPECT_EQ(text, "open ended;");
    ASSERT_EQ(reader.statements.ReadText("b", &text), 0);
    // The line end also wins over a quote on a later line: the rest of b is dropped without an
    // error.
    EXPECT_EQ(text, "two");
    EXPECT_EQ(reader.statements.ReadText("missing", &text), 1000108);
    EXPECT_EQ(text, "two");
}

TEST(MatrixTextStatements, RecoversAfterAValueThatRunsIntoTheEnd)
{
    // No semicolon follows the closing bracket, so the search for the end of the value reaches the
    // end of the input.
    Reader reader("n = 1;\nm = [ 1 2\n3 4 ]");
    MatrixTextStatements& text = reader.statements;
    FltMatrix m;
    int32_t n = 0;
    EXPECT_EQ(text.ReadFltMatrix("m", &m), 1000108);
    EXPECT_TRUE(TreeHas(1000128));
    EXPECT_TRUE(TreeHas(1000104));
    // Running into the end sets the stream's failure flags; they must be cleared again, or the
    // read of n, which starts over from the beginning, would fail too.
    EXPECT_TRUE(reader.in.good());
    ASSERT_EQ(text.ReadNumber("n", MTextNumber::Int, &n), 0);
    EXPECT_EQ(n, 1);

    MatrixTextStatements unselected;
    EXPECT_EQ(unselected.ReadNumber("n", MTextNumber::Int, &n), 1000108);
    // The returned 1000108 is the same as for a name that is not found; only the root tells that
    // no input stream was selected.
    EXPECT_EQ(RootCode(), 1000126);
}

TEST(MatrixTextStatements, WalksTheStatementsInOrder)
{
    Reader reader("% header\na = 1;\nno statement here\nb = [1 2; 3 4];\nc = 'text';\nd = 4;\ntrailing words\n");
    MatrixTextStatements& text = reader.statements;
    FltMatrix m;
    std::string name;
    ASSERT_EQ(text.ReadFirstFltMatrix(m, name), 0);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(Elements(m), (std::vector<double>{1}));
    ASSERT_EQ(text.ReadNextFltMatrix(m, name), 0);
    EXPECT_EQ(name, "b");
    EXPECT_EQ(m.GetRows(), 2);
    // The text statement c cannot become a matrix, but the walk has already moved past it, so the
    // next call goes on with d and does not report c again.
    EXPECT_EQ(text.ReadNextFltMatrix(m, name), 1000129);
    ASSERT_EQ(text.ReadNextFltMatrix(m, name), 0);
    EXPECT_EQ(name, "d");
    // Words without an equals sign are skipped, both between statements and here at the end, where
    // skipping them leads to the end code 1000132.
    EXPECT_EQ(text.ReadNextFltMatrix(m, name), 1000132);
    // Starting over works even after the walk has reached the end of the stream.
    ASSERT_EQ(text.ReadFirstFltMatrix(m, name), 0);
    EXPECT_EQ(name, "a");

    Reader empty("% nothing\n");
    // The first read wraps the end code in one of its own, so a caller can tell an input without
    // statements from a walk that is finished.
    EXPECT_EQ(empty.statements.ReadFirstFltMatrix(m, name), 1000131);
    EXPECT_TRUE(TreeHas(1000132));
    MatrixTextStatements unselected;
    EXPECT_EQ(unselected.ReadFirstFltMatrix(m, name), 1000127);
}

}  // namespace
