/*
 * Tests the integer matrix, array and set classes with small literal matrices, comparing whole
 * results through operator==, which also compares shapes. The helpers build expected values in
 * reading order and capture printed text. Reading the text form is table-driven through a
 * parameterised suite, while raw dumps and sets are checked by round trips, copies and damaged
 * input. Several cases pin behaviour at the edges: zero dimensions, wrap-around, values outside 32
 * bits and clamped indices.
 */
#include "math/IntMatrix.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "math/FltMatrix.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

// Takes the elements in reading order, although storage is column-major. The list must hold at
// least rows * columns values, since the pointer is advanced without a check.
IntMatrix IntFromRows(int rows, int columns, std::initializer_list<int32_t> rowByRow)
{
    IntMatrix m(rows, columns);
    const int32_t* value = rowByRow.begin();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) m(r, c) = *value++;
    }
    return m;
}

IntArray IntArrayOf(std::initializer_list<int32_t> elements)
{
    IntArray a(static_cast<int>(elements.size()));
    int k = 0;
    for (int32_t value : elements) a[k++] = value;
    return a;
}

// The width is set on the stream before printing, to test that it reaches every element and not
// just the first output.
std::string Printed(const IntMatrix& m, int width = 0)
{
    std::ostringstream text;
    text.width(width);
    text << m;
    return text.str();
}

TEST(IntMatrix, KeepsZeroDimensions)
{
    IntMatrix m(0, 5);
    EXPECT_EQ(m.GetRows(), 0);
    EXPECT_EQ(m.GetColumns(), 5);
    EXPECT_EQ(m, IntMatrix(0, 5));
    EXPECT_NE(m, IntMatrix(0, 4));
    // The folds do not keep the 5 columns: without rows they return 0 x 0.
    EXPECT_EQ(ColumnSum(m), IntMatrix());
    EXPECT_EQ(ColumnMaximum(m), IntMatrix());
    // A matrix without rows comes back whole, as 0 x 5, and not cut to the two requested columns.
    EXPECT_EQ(m.GetSubMatrix(0, 3, 1, 2), m);
}

TEST(IntMatrix, ConvertsFromAndToDoubles)
{
    // -0.5 must give -1, which tells floor from truncation towards zero.
    const IntMatrix fromDoubles(MatrixFromRows(1, 3, {-0.5, 1.999, 2.0}));
    EXPECT_EQ(fromDoubles, IntFromRows(1, 3, {-1, 1, 2}));
    const int32_t indefinite = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(IntMatrix(MatrixFromRows(1, 3, {NAN, 3e9, -3e9})), IntFromRows(1, 3, {indefinite, indefinite, indefinite}));
    EXPECT_EQ(FltMatrix(IntFromRows(2, 1, {3, -4})), MatrixFromRows(2, 1, {3, -4}));
    EXPECT_EQ(FltArray(IntFromRows(2, 2, {1, 2, 3, 4}), 1), ArrayOf({2, 4}));
    EXPECT_EQ(IntArray(MatrixFromRows(2, 2, {1.5, 2, -3.5, 4}), 0), IntArrayOf({1, -4}));
    FltMatrix assigned(2, 1);
    // The address is remembered to show that assigning a matrix of equal dimensions reuses the
    // existing buffer of the FltMatrix.
    const double* buffer = assigned.GetElements();
    assigned = IntFromRows(2, 1, {5, 6});
    EXPECT_EQ(assigned.GetElements(), buffer);
    EXPECT_EQ(assigned, MatrixFromRows(2, 1, {5, 6}));
}

TEST(IntMatrix, ComputesShapesAndArithmetic)
{
    const IntMatrix a = IntFromRows(2, 3, {1, -2, 3, 4, 5, -6});
    EXPECT_EQ(Transpose(a), IntFromRows(3, 2, {1, 4, -2, 5, 3, -6}));
    EXPECT_EQ(Diagonal(IntFromRows(1, 3, {1, 2, 3})), IntFromRows(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}));
    EXPECT_EQ(Diagonal(a), IntFromRows(2, 1, {1, 5}));
    EXPECT_EQ(Diagonal(IntFromRows(1, 1, {7})), IntFromRows(1, 1, {7}));
    EXPECT_EQ(Abs(a), IntFromRows(2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Square(a), IntFromRows(2, 3, {1, 4, 9, 16, 25, 36}));
    // Holds because these squares are small; beyond 32 bits the two functions give different
    // results.
    EXPECT_EQ(ElementProduct(a, a), Square(a));
    EXPECT_EQ(ColumnSum(a), IntFromRows(1, 3, {5, 3, -3}));
    EXPECT_EQ(ColumnMaximum(a), IntFromRows(1, 3, {4, 5, 3}));
    EXPECT_EQ(ColumnMinimum(a), IntFromRows(1, 3, {1, -2, -6}));
    EXPECT_EQ(Scaled(2, a), IntFromRows(2, 3, {2, -4, 6, 8, 10, -12}));
    // 7 / 2 and -7 / 2 give 3 and -3: truncation, where floor would give -4.
    EXPECT_EQ(Quotient(IntFromRows(1, 3, {7, -7, 6}), 2), IntFromRows(1, 3, {3, -3, 3}));
    EXPECT_EQ(a.Negated().Sum(a), IntMatrix(2, 3));
    EXPECT_EQ(a.Difference(a), IntMatrix(2, 3));
    // The off-diagonal element is 1 * 4 + (-2) * 5 + 3 * (-6) = -24.
    EXPECT_EQ(a.Product(Transpose(a)), IntFromRows(2, 2, {14, -24, -24, 77}));
    IntMatrix m = a;
    m *= Transpose(a);
    EXPECT_EQ(m, IntFromRows(2, 2, {14, -24, -24, 77}));
    m += IntFromRows(2, 2, {1, 1, 1, 1});
    m -= IntFromRows(2, 2, {1, 1, 1, 1});
    // 77 * 3 = 231, and 231 / -2 = -115.5 is truncated to -115.
    m.MultiplyBy(3).DivideBy(-2);
    EXPECT_EQ(m, IntFromRows(2, 2, {-21, 36, 36, -115}));
    m.DivideBy(0);
    EXPECT_EQ(m, IntFromRows(2, 2, {-21, 36, 36, -115}));
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    // The exact quotient 2147483648 does not fit in 32 bits and wraps back to the lowest value.
    EXPECT_EQ(Quotient(IntFromRows(1, 1, {lowest}), -1), IntFromRows(1, 1, {lowest}));
    EXPECT_EQ(IntFromRows(1, 1, {std::numeric_limits<int32_t>::max()}).Sum(IntFromRows(1, 1, {1})),
              IntFromRows(1, 1, {lowest}));
}

TEST(IntMatrix, ChangesBlocksRowsAndColumns)
{
    IntMatrix m(3, 3);
    // Only the top-left 2 x 2 part of the source fits below and to the right of (1, 1); row 0 and
    // column 0 stay 0.
    m.SetSubMatrix(1, 1, IntFromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m, IntFromRows(3, 3, {0, 0, 0, 0, 1, 2, 0, 4, 5}));
    EXPECT_EQ(m.GetSubMatrix(1, 9, 2, 9), IntFromRows(2, 1, {2, 5}));
    // The calls build on each other: row 0 becomes 0 4 5, then column 1 is copied over column 0,
    // giving 4 4 5 in the first row.
    m.CopyRow(2, 0);
    m.CopyColumn(1, 0);
    EXPECT_EQ(m, IntFromRows(3, 3, {4, 4, 5, 1, 1, 2, 4, 4, 5}));
    m.SwapRows(0, 1);
    m.SwapColumns(0, 2);
    EXPECT_EQ(m, IntFromRows(3, 3, {2, 1, 1, 5, 4, 4, 5, 4, 4}));
}

TEST(IntArray, BuildsRangesAndSubArrays)
{
    struct RangeCase {
        int first, step, last;
        IntArray expected;
    };
    // The third case yields one element although last lies before first, because -1 / 2 truncates
    // to 0. In the fourth, -2 / 1 + 1 = -1 gives an empty array.
    const RangeCase cases[] = {{1, 1, 4, IntArrayOf({1, 2, 3, 4})},
                               {5, -2, 0, IntArrayOf({5, 3, 1})},
                               {0, 2, -1, IntArrayOf({0})},
                               {3, 1, 1, IntArray()},
                               {0, 0, 5, IntArray()}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.step << " " << c.last);
        EXPECT_EQ(IntRange(c.first, c.step, c.last), c.expected);
    }
    IntArray a = IntArrayOf({1, 2, 3, 4});
    EXPECT_EQ(a.GetSubArray(2, 9), IntArrayOf({3, 4}));
    // Only two positions remain from index 2 on, so the 9 is dropped.
    a.SetSubArray(2, IntArrayOf({7, 8, 9}));
    EXPECT_EQ(a, IntArrayOf({1, 2, 7, 8}));
    EXPECT_EQ(IntArray(IntFromRows(2, 2, {1, 2, 3, 4}), 1), IntArrayOf({2, 4}));
}

TEST(IntMatrixText, PrintsWithoutSpaces)
{
    // Binary mode keeps the line ends as stored, so the comparison is byte for byte.
    std::ifstream golden(std::string(VORN_TESTDATA_DIR) + "/IntMatrix2x2.txt", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Printed(IntFromRows(2, 2, {1, 2, 3, 4})), expected);
    EXPECT_EQ(Printed(IntMatrix()), "[]");
    // The transposed form is chosen even without elements, as the matrix has 100 columns.
    EXPECT_EQ(Printed(IntMatrix(0, 100)), "[]'");
    EXPECT_EQ(Printed(IntFromRows(1, 2, {-1, 20}), 3), "[ -1, 20]");
    const std::string wide = Printed(IntMatrix(2, 80));
    // In transposed form the 80 columns become text lines of two elements each, so the last line
    // holds just "0,0".
    EXPECT_EQ(wide.substr(wide.size() - 8), ";\n 0,0]'");
}

// One text with its expected outcome. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct IntReadCase {
    const char* name;
    const char* text;
    bool result;
    IntMatrix expected;
};

class IntMatrixReadTest : public testing::TestWithParam<IntReadCase> {};

TEST_P(IntMatrixReadTest, ParsesTheTextForm)
{
    const IntReadCase& c = GetParam();
    std::istringstream in(c.text);
    // Starts with contents that no case expects, so a failed read must have emptied the matrix to
    // pass.
    IntMatrix m = IntFromRows(1, 1, {99});
    EXPECT_EQ(m.Read(in), c.result);
    // Success also requires that reading did not run into the end of the stream, which would set
    // eofbit.
    EXPECT_EQ(in.good(), c.result);
    EXPECT_EQ(m, c.expected);
}

// "[2147483648]" is one above the largest 32-bit value. In "[1,2.5]" the integer 2 is read, and
// the text then fails at the point.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntMatrixReadTest,
    testing::Values(IntReadCase{"Printed", "[1,2;\n 3,4]", true, IntFromRows(2, 2, {1, 2, 3, 4})},
                    IntReadCase{"Transposed", "[1, 2; 3, 4]'", true, IntFromRows(2, 2, {1, 3, 2, 4})},
                    IntReadCase{"TransposedRow", "[1,2,3]'", true, IntFromRows(3, 1, {1, 2, 3})},
                    IntReadCase{"Comments", "[ /* a */ 1 , // b\n -2 ]", true, IntFromRows(1, 2, {1, -2})},
                    IntReadCase{"Empty", "[]", true, IntMatrix()},
                    IntReadCase{"ShortRow", "[1,2;3]", false, IntMatrix()},
                    IntReadCase{"LongRow", "[1,2;3,4,5]", false, IntMatrix()},
                    IntReadCase{"NotAnInteger", "[1,2.5]", false, IntMatrix()},
                    IntReadCase{"TooLarge", "[2147483648]", false, IntMatrix()},
                    IntReadCase{"Unended", "[1,2", false, IntMatrix()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntMatrixText, WritesAndReadsRawDumps)
{
    std::ostringstream out;
    EXPECT_TRUE(IntFromRows(2, 2, {1, 2, 3, -4}).WriteRaw(out));
    EXPECT_EQ(out.str(), "[2 2 \n1\n2\n3\n-4\n]");
    std::istringstream in(out.str());
    IntMatrix m;
    EXPECT_TRUE(m.ReadRaw(in));
    EXPECT_EQ(m, IntFromRows(2, 2, {1, 2, 3, -4}));

    // A dimension beyond what any dump holds is refused at once, also times zero: 15
    // bytes must not cost 2^31 steps.
    for (const char* damaged : {"[2 2 \n1\n2\n3\n]", "[-1 2 \n]", "[100000 100000 \n1\n]", "[1 1 1",
                                "[2147483647 0\n]", "[0 2147483647\n]", "[10000001 0\n]"}) {
        // Names the text in the failure message, since all of them share the same checks.
        SCOPED_TRACE(damaged);
        std::istringstream bad(damaged);
        // Begins as a 1 x 1 matrix to show that refused input also discards the old contents.
        IntMatrix r = IntFromRows(1, 1, {5});
        EXPECT_FALSE(r.ReadRaw(bad));
        EXPECT_EQ(r, IntMatrix());
    }
    // Exactly 10000000 rows is still within the cap, and without columns no elements have to
    // follow.
    std::istringstream tall("[10000000 0 \n]");
    EXPECT_TRUE(m.ReadRaw(tall));
    EXPECT_EQ(m.GetRows(), 10000000);
    EXPECT_EQ(m.GetColumns(), 0);
}

TEST(IntMatrixSet, ReadsAndPrintsSets)
{
    std::istringstream in("[[1,2]; [3]]");
    IntMatrixSet set;
    ASSERT_TRUE(set.Read(in));
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetMatrix(1), IntFromRows(1, 1, {3}));
    std::ostringstream out;
    out << set;
    EXPECT_EQ(out.str(), "[[1,2];\n [3]]");

    std::istringstream bad("[[1] [2]]");
    // The missing semicolon fails the whole set: neither the two earlier matrices nor the [1]
    // already read remain.
    EXPECT_FALSE(set.Read(bad));
    EXPECT_EQ(set.GetCount(), 0);

    IntArraySet arrays(2, 3);
    arrays.GetArray(1)[2] = 4;
    // Copying must create IntArray elements again, or the cast in GetArray would not be valid on
    // the copy. The two zeros come from the new elements.
    IntArraySet copy(arrays);
    EXPECT_EQ(copy.GetArray(1), IntArrayOf({0, 0, 4}));
}

}  // namespace
