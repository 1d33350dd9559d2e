#include "math/internal/MatrixTextReader.h"

#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "math/FltMatrix.h"
#include "math/FltMatrixSet.h"
#include "math/IntMatrix.h"

namespace {

// A stream buffer that can only be read forwards, as from a pipe: no seeking, no putback.
class ForwardOnlyBuffer : public std::streambuf {
public:
    explicit ForwardOnlyBuffer(std::string text) : m_text(std::move(text))
    {
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

protected:
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(-1); }
    int_type pbackfail(int_type) override { return traits_type::eof(); }

private:
    std::string m_text;
};

struct TextCase {
    const char* name;
    const char* text;
    bool ok;              // the result of both readers
    int rows, columns;    // what a double matrix keeps (an integer one keeps nothing on failure)
    bool failbit;         // the stream's failbit afterwards
    int next;             // the next character left on the stream (-1: none checked)
};

class MatrixTextBothReadersTest : public testing::TestWithParam<TextCase> {};

// Both matrix types read through the one reader: the same verdict and the same stream state
// for the same text; a double matrix keeps the complete rows of a failed text.
TEST_P(MatrixTextBothReadersTest, FailAlike)
{
    const TextCase& c = GetParam();
    std::istringstream doubles(c.text);
    FltMatrix d(7, 7);
    EXPECT_EQ(d.Read(doubles), c.ok);
    EXPECT_EQ(d.GetRows(), c.rows);
    EXPECT_EQ(d.GetColumns(), c.columns);
    EXPECT_EQ(doubles.fail(), c.failbit);
    if (c.next >= 0) {
        EXPECT_EQ(doubles.peek(), c.next);
    }

    std::istringstream integers(c.text);
    IntMatrix i(7, 7);
    EXPECT_EQ(i.Read(integers), c.ok);
    EXPECT_EQ(i.GetRows(), c.ok ? c.rows : 0);
    EXPECT_EQ(i.GetColumns(), c.ok ? c.columns : 0);
    EXPECT_EQ(integers.fail(), c.failbit);
    if (c.next >= 0) {
        EXPECT_EQ(integers.peek(), c.next);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MatrixTextBothReadersTest,
    testing::Values(TextCase{"TwoByTwo", "[1, 2;\n 3, 4]", true, 2, 2, false, -1},
                    TextCase{"Transposed", "[1, 2, 3]'", true, 3, 1, false, -1},
                    TextCase{"CommentsAndLoneSlash", "[ /* a */ 1, /2 // b\n ]", true, 1, 2, false, -1},
                    TextCase{"LetterAfterIsLeft", "[1, 2]x", true, 1, 2, false, 'x'},
                    TextCase{"MissingComma", "[1 2]", false, 0, 0, true, -1},
                    TextCase{"ShortRow", "[1, 2; 3]", false, 1, 2, true, -1},
                    TextCase{"LongRow", "[1, 2; 3, 4, 5]", false, 1, 2, true, -1},
                    TextCase{"SemicolonInsideARow", "[1, 2; 3; 4]", false, 1, 2, true, -1},
                    // The end of input inside a matrix is a failure of the stream, as a
                    // bad separator is.
                    TextCase{"EndsInsideTheFirstRow", "[1, 2", false, 0, 0, true, -1},
                    TextCase{"EndsInsideALaterRow", "[1, 2; 3, 4; 5", false, 2, 2, true, -1},
                    TextCase{"NoBracket", "1, 2]", false, 0, 0, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The double reader never looked back; the integer reader looked ahead by seeking, and so
// failed on a stream that cannot seek.
TEST(MatrixText, ReadsFromAStreamThatCannotSeek)
{
    ForwardOnlyBuffer doubleText("[1, 2; 3, 4]'");
    std::istream doubles(&doubleText);
    FltMatrix d;
    ASSERT_TRUE(d.Read(doubles));
    EXPECT_EQ(d(0, 1), 3.0);

    ForwardOnlyBuffer intText("[1, 2; 3, 4]'");
    std::istream integers(&intText);
    IntMatrix i;
    ASSERT_TRUE(i.Read(integers));
    ASSERT_EQ(i.GetRows(), 2);
    EXPECT_EQ(i(0, 1), 3);
    EXPECT_TRUE(integers.good());
}

// "[]" followed by the quote: the double matrix leaves the quote, the integer matrix takes it
// (each as stored texts expect; the empty matrix is the same either way).
TEST(MatrixText, EmptyMatrixAndTheQuote)
{
    std::istringstream doubles("[]'");
    FltMatrix d(2, 2);
    EXPECT_TRUE(d.Read(doubles));
    EXPECT_EQ(d.GetRows(), 0);
    EXPECT_EQ(doubles.peek(), '\'');
    std::istringstream integers("[]'");
    IntMatrix i(2, 2);
    EXPECT_TRUE(i.Read(integers));
    EXPECT_EQ(i.GetRows(), 0);
    EXPECT_EQ(integers.peek(), std::char_traits<char>::eof());
}

// The caps hold before anything is read past them, whatever the text claims.
TEST(MatrixText, StopsAtTheCallersCaps)
{
    const matrixtext::Limits limits{3, [](int) { return size_t{4}; }, false};
    int elements = 0;
    auto count = [&elements](std::istream& in) {
        double value = 0;
        ExtractDouble(in, value);
        ++elements;
        return in.good();
    };
    std::istringstream longRow("[1, 2, 3, 4]");
    matrixtext::Shape shape = matrixtext::Read(longRow, limits, count);
    EXPECT_TRUE(shape.failed);
    EXPECT_EQ(shape.rows, 0);
    EXPECT_EQ(elements, 3);
    EXPECT_TRUE(longRow.fail());

    elements = 0;
    std::istringstream manyRows("[1, 2; 3, 4; 5, 6]");
    shape = matrixtext::Read(manyRows, limits, count);
    EXPECT_TRUE(shape.failed);
    EXPECT_EQ(shape.rows, 2);
    EXPECT_EQ(elements, 4);
}

// Where the two sets differ, each keeps its own rule: the double set reads on after a bad
// separator and reports it by its result, the integer set fails.
TEST(MatrixText, SetsPartWaysAtABadSeparatorOnly)
{
    std::istringstream doubles("[[1] [2, 3]]");
    FltMatrixSet d;
    EXPECT_FALSE(d.Read(doubles));
    EXPECT_EQ(d.GetCount(), 2);
    EXPECT_TRUE(doubles.good());

    std::istringstream integers("[[1] [2, 3]]");
    IntMatrixSet i;
    EXPECT_FALSE(i.Read(integers));
    EXPECT_EQ(i.GetCount(), 0);
    EXPECT_TRUE(integers.fail());

    for (const char* text : {"[[1]; [2, 3]]", "[]"}) {
        SCOPED_TRACE(text);
        std::istringstream a(text), b(text);
        EXPECT_TRUE(d.Read(a));
        EXPECT_TRUE(i.Read(b));
        EXPECT_EQ(d.GetCount(), i.GetCount());
    }
}

}  // namespace
