/*
 * Checks the storage and the operations of FltMatrix, its array form and the sets built from them.
 * Much of it is about buffers: small matrices keep their elements inside the object and larger
 * ones on the heap, and copies, moves and swaps have to work across that border. Buffer addresses
 * and an allocation counter show what equal values alone would not. The rest pins down edge
 * behaviour, such as clipped blocks, refused arguments and the element type of a set after
 * assignment.
 */
#include "math/FltMatrix.h"

#include <cmath>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "math/FltMatrixSet.h"
#include "math/testsupport/AllocationCounter.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

struct ShapeCase {
    const char* name;
    int rows, columns, expectRows, expectColumns;
};

class FltMatrixShapeTest : public testing::TestWithParam<ShapeCase> {};

// A zero or negative dimension makes both dimensions 0, so 3 x 0 and 0 x 5 are the same empty
// matrix. The constructor and SetSize have to agree on this, and an empty matrix has a null
// element pointer.
TEST_P(FltMatrixShapeTest, ZeroDimensionCollapsesToEmpty)
{
    const ShapeCase& c = GetParam();
    FltMatrix built(c.rows, c.columns);
    EXPECT_EQ(built.GetRows(), c.expectRows);
    EXPECT_EQ(built.GetColumns(), c.expectColumns);
    FltMatrix resized(2, 2);
    resized.SetSize(c.rows, c.columns);
    EXPECT_EQ(resized.GetRows(), c.expectRows);
    EXPECT_EQ(resized.GetColumns(), c.expectColumns);
    EXPECT_EQ(resized.GetElements() == nullptr, c.expectRows == 0);
    // New elements are zeros, never left over from anything.
    for (int k = 0; k < c.expectRows * c.expectColumns; ++k) EXPECT_EQ(built.GetElements()[k], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FltMatrixShapeTest,
                         testing::Values(ShapeCase{"ThreeByZero", 3, 0, 0, 0}, ShapeCase{"ZeroByFive", 0, 5, 0, 0},
                                         ShapeCase{"Negative", -1, 3, 0, 0}, ShapeCase{"TwoByThree", 2, 3, 2, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Element (r, c) lies at c * rows + r. With 2 rows, (1, 2) is at 2 * 2 + 1 = 5 and (0, 1) at 1 * 2
// + 0 = 2.
TEST(FltMatrix, StoresColumnByColumn)
{
    FltMatrix m(2, 3);
    m(1, 2) = 7.0;
    m(0, 1) = 5.0;
    EXPECT_EQ(m.GetElements()[2 * 2 + 1], 7.0);
    EXPECT_EQ(m.GetElements()[1 * 2 + 0], 5.0);
    EXPECT_EQ(FltArray(0).GetRows(), 0);
}

TEST(FltMatrix, SetSizeKeepsElementsOnlyForSameDimensions)
{
    FltMatrix m = MatrixFromRows(2, 2, {1, 2, 3, 4});
    const double* buffer = m.GetElements();
    m.SetSize(2, 2);
    EXPECT_EQ(m.GetElements(), buffer);
    EXPECT_EQ(m, MatrixFromRows(2, 2, {1, 2, 3, 4}));
    // 1 x 4 holds as many elements as 2 x 2, but the shape differs, so the old values are replaced
    // by zeros and not rearranged.
    m.SetSize(1, 4);
    EXPECT_EQ(m, MatrixFromRows(1, 4, {0, 0, 0, 0}));
}

// A heap buffer changes hands as it is; the elements of a small matrix are copied into the
// receiver's own room. Either way a hand-over allocates nothing.
TEST(FltMatrix, HandsResultsOverWithoutAllocating)
{
    for (const int size : {1, 4, 5}) {  // 1 and 16 elements inside the object, 25 on the heap
        SCOPED_TRACE(size);
        FltMatrix local(size, size);
        for (int k = 0; k < size * size; ++k) local.GetElements()[k] = k + 0.5;
        const FltMatrix expected(local);
        // The address is taken now because local gives its buffer away below and then returns
        // null.
        const double* localBuffer = local.GetElements();
        // The counter starts after local and expected exist, so their own buffers are not counted.
        AllocationCounter counter;
        // Constructing from a named matrix takes its contents and leaves it empty; the same
        // happens to temporary two steps on.
        ReturnFltMatrix temporary(local);
        EXPECT_EQ(local.GetRows(), 0);
        EXPECT_EQ(local.GetElements(), nullptr);
        FltMatrix receiver(temporary);
        EXPECT_EQ(temporary.GetRows(), 0);
        EXPECT_EQ(receiver, expected);
        // Only the 25-element matrix is handed on by pointer, so only there does the receiver end
        // up with the buffer local started with.
        EXPECT_EQ(receiver.GetElements() == localBuffer, size == 5);
        EXPECT_EQ(counter.GetCount(), 0u);
    }
    // A returning operation costs its one result buffer when that is large, nothing when small.
    for (const int rows : {2, 5}) {
        SCOPED_TRACE(rows);
        FltMatrix a(rows, 4);
        for (int k = 0; k < rows * 4; ++k) a.GetElements()[k] = k;
        FltMatrix target = MatrixFromRows(1, 2, {7, 8});
        AllocationCounter counter;
        ReturnFltMatrix temporary = Transpose(a);
        const double* resultBuffer = temporary.GetElements();
        target = temporary;
        EXPECT_EQ(counter.GetCount(), rows == 5 ? 1u : 0u);
        EXPECT_EQ(target.GetElements() == resultBuffer, rows == 5);
        EXPECT_EQ(temporary, MatrixFromRows(1, 2, {7, 8}));  // holds the receiver's old contents
        EXPECT_EQ(target.GetRows(), 4);
        // The last element of the 4 x rows result is the last one of a, with row and column
        // exchanged.
        EXPECT_EQ(target(3, rows - 1), a(rows - 1, 3));
    }
    AllocationCounter arrays;
    FltArray sorted = Sorted(ArrayOf({3, 1, 2}));
    EXPECT_EQ(arrays.GetCount(), 0u);
    EXPECT_EQ(sorted, ArrayOf({1, 2, 3}));
}

// Moves and swaps between a matrix inside the object and one on the heap, both ways.
TEST(FltMatrix, SwapsSmallAndLargeMatrices)
{
    const FltMatrix small = MatrixFromRows(2, 2, {1, 2, 3, 4});
    // 21 elements are too many for the room inside the object, so this one lives on the heap.
    FltMatrix large(3, 7);
    for (int k = 0; k < 21; ++k) large.GetElements()[k] = -k;
    const FltMatrix largeCopy(large);
    struct Case {
        const char* name;
        FltMatrix a, b;
    };
    // The cases hold copies, so small and large themselves must come through unchanged; the last
    // line of the test checks that for large.
    Case cases[] = {{"SmallWithLarge", small, large}, {"LargeWithSmall", large, small},
                    {"SmallWithSmall", small, Transpose(small)}, {"LargeWithLarge", large, Transpose(large)},
                    {"SmallWithEmpty", small, FltMatrix()}, {"EmptyWithLarge", FltMatrix(), large}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FltMatrix a(c.a);
        const FltMatrix b(c.b);
        c.a.Swap(c.b);
        EXPECT_EQ(c.a, b);
        EXPECT_EQ(c.b, a);
        // A swap with itself must not lose the contents, which a careless exchange of inside
        // elements could do.
        c.a.Swap(c.a);
        EXPECT_EQ(c.a, b);
        // Moving out leaves the source empty but usable: it is assigned to again right below.
        FltMatrix moved(std::move(c.a));
        EXPECT_EQ(moved, b);
        EXPECT_EQ(c.a.GetElements(), nullptr);
        c.a = std::move(moved);
        EXPECT_EQ(c.a, b);
        EXPECT_EQ(moved, FltMatrix());
    }
    EXPECT_EQ(large, largeCopy);
}

// With equal dimensions the buffer stays, so element pointers taken before the assignment remain
// good. Assigning an empty matrix gives the null pointer. Assigning a matrix to itself must keep
// its values.
TEST(FltMatrix, CopyAssignmentReallocatesOnlyForOtherDimensions)
{
    FltMatrix target(2, 2);
    const double* buffer = target.GetElements();
    const FltMatrix source = MatrixFromRows(2, 2, {1, 2, 3, 4});
    target = source;
    EXPECT_EQ(target.GetElements(), buffer);
    FltMatrix& self = target;
    target = self;
    EXPECT_EQ(target, MatrixFromRows(2, 2, {1, 2, 3, 4}));
    target = FltMatrix();
    EXPECT_EQ(target.GetElements(), nullptr);
}

TEST(FltMatrix, ComparesBytesExactlyAndValuesWithTolerance)
{
    FltMatrix twoByTwo = MatrixFromRows(2, 2, {1, 2, 3, 4});
    FltMatrix threeByThree(3, 3);
    threeByThree.SetSubMatrix(0, 0, twoByTwo);
    // Makes the first four stored elements of both matrices the same, so that a comparison which
    // ignored the dimensions would find them equal.
    std::copy(twoByTwo.GetElements(), twoByTwo.GetElements() + 4, threeByThree.GetElements());
    EXPECT_NE(twoByTwo, threeByThree);
    // The tolerance exceeds every possible difference here, which leaves the dimensions as the
    // only reason for false.
    EXPECT_FALSE(twoByTwo.IsEqual(threeByThree, 1e9));

    FltMatrix zero = MatrixFromRows(1, 1, {0.0});
    FltMatrix negativeZero = MatrixFromRows(1, 1, {-0.0});
    // The two zeros compare equal as numbers but differ in the sign bit, so == on matrices is
    // stricter than == on doubles.
    EXPECT_NE(zero, negativeZero);
    EXPECT_TRUE(zero.IsEqual(negativeZero, 1e-300));
    EXPECT_EQ(FltMatrix(), FltMatrix(0, 4));
    EXPECT_TRUE(FltMatrix().IsEqual(FltMatrix(), 1.0));

    EXPECT_TRUE(NearlyEqual(1.0, 1.5, 0.6));
    // The limit itself is excluded: a difference of exactly 0.5 is not within 0.5.
    EXPECT_FALSE(NearlyEqual(1.0, 1.5, 0.5));
    // A NaN counts as near to 1.0, so NearlyEqual cannot be used to detect one.
    EXPECT_TRUE(NearlyEqual(NAN, 1.0, 0.1));
}

// The arguments are first row, last row, first column and last column, the last ones included.
// Last row 99 is cut to 2, so rows 1 and 2 of column 0 give 3 and 5. A last row before the first
// gives an empty matrix, and so does any block of an empty one.
TEST(FltMatrix, GetsClampedBlocks)
{
    FltMatrix m = MatrixFromRows(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(FltMatrix(m.GetSubMatrix(1, 99, 0, 0)), MatrixFromRows(2, 1, {3, 5}));
    EXPECT_EQ(FltMatrix(m.GetSubMatrix(2, 1, 0, 1)), FltMatrix());
    EXPECT_EQ(FltMatrix(FltMatrix().GetSubMatrix(0, 3, 0, 3)), FltMatrix());
}

// Of the 3 x 3 block placed at (2, 2) only its upper left 2 x 2 part fits into the 4 x 4 matrix:
// 1, 2, 4 and 5. The rest is dropped without an error.
TEST(FltMatrix, SetsBlocksClippedAtTheEdges)
{
    FltMatrix m(4, 4);
    m.SetSubMatrix(2, 2, MatrixFromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    FltMatrix expected(4, 4);
    expected(2, 2) = 1;
    expected(2, 3) = 2;
    expected(3, 2) = 4;
    expected(3, 3) = 5;
    EXPECT_EQ(m, expected);
}

// Every step works on the result of the one before, so the order matters. CopyColumn takes the
// source column first: column 1 with 5 and 2 overwrites column 0.
TEST(FltMatrix, ChangesRowsAndColumns)
{
    FltMatrix m = MatrixFromRows(2, 3, {1, 2, 3, 4, 5, 6});
    m.SwapRows(0, 1);
    EXPECT_EQ(m, MatrixFromRows(2, 3, {4, 5, 6, 1, 2, 3}));
    m.SwapColumns(0, 2);
    EXPECT_EQ(m, MatrixFromRows(2, 3, {6, 5, 4, 3, 2, 1}));
    m.CopyColumn(1, 0);
    EXPECT_EQ(m, MatrixFromRows(2, 3, {5, 5, 4, 2, 2, 1}));
    m.NegateRow(1);
    EXPECT_EQ(m, MatrixFromRows(2, 3, {5, 5, 4, -2, -2, -1}));
    m.NegateColumn(2);
    EXPECT_EQ(m, MatrixFromRows(2, 3, {5, 5, -4, -2, -2, 1}));
}

TEST(FltArray, TakesColumnsAndSubArrays)
{
    FltMatrix m = MatrixFromRows(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(FltArray(m, 1), ArrayOf({2, 4, 6}));
    FltMatrix row = MatrixFromRows(1, 4, {1, 2, 3, 4});
    FltArray rowArray;
    // Assigning through the base class lets an array hold a 1 x 4 row. GetSubArray then keeps the
    // orientation: a part of a row is a row, a part of a column is a column.
    static_cast<FltMatrix&>(rowArray) = row;
    EXPECT_EQ(FltMatrix(rowArray.GetSubArray(1, 2)), MatrixFromRows(1, 2, {2, 3}));
    EXPECT_EQ(FltMatrix(ArrayOf({1, 2, 3, 4}).GetSubArray(1, 2)), MatrixFromRows(2, 1, {2, 3}));
    FltArray a = ArrayOf({1, 2, 3});
    // Only 8 and 9 fit behind index 1; the 10 is dropped.
    a.SetSubArray(1, ArrayOf({8, 9, 10}));
    EXPECT_EQ(a, ArrayOf({1, 8, 9}));
}

// Redirects std::cerr into a string while the object lives. m_text has to be declared before
// m_old, whose initializer already uses its buffer. The destructor puts the old buffer back before
// m_text goes away, so std::cerr never points to a dead buffer.
class StandardErrorCapture {
public:
    StandardErrorCapture() : m_old(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~StandardErrorCapture() { std::cerr.rdbuf(m_old); }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

TEST(FltMatrixSet, SetMatrixRefusesBadIndexAndSize)
{
    const std::string argumentError =
        "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : illegal argument elemIndex\n";
    FltMatrixSet set(2, 2, 2);
    const FltMatrix value = MatrixFromRows(2, 2, {1, 2, 3, 4});
    // Index 2 is the first one past the end of a set of two. Each pass has a capture of its own,
    // so its text holds one call's messages.
    for (int index : {2, -1}) {
        SCOPED_TRACE(index);
        StandardErrorCapture capture;
        EXPECT_FALSE(set.SetMatrix(value, index));
        EXPECT_EQ(capture.Text(), "elemIndex=" + std::to_string(index) + "\n" + argumentError);
    }
    {
        StandardErrorCapture capture;
        EXPECT_FALSE(set.SetMatrix(FltMatrix(3, 2), 1));
        EXPECT_EQ(capture.Text(),
                  "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : illegal size for "
                  "argument A\n");
    }
    // The refused calls must have left the zeros in place.
    EXPECT_EQ(set.GetMatrix(1), FltMatrix(2, 2));
    EXPECT_TRUE(set.SetMatrix(value, 1));
    EXPECT_EQ(set.GetMatrix(1), value);
}

TEST(FltMatrixSet, DistributesColumns)
{
    FltMatrixSet set(3, 4, 2);
    FltMatrix source(4, 3);
    for (int r = 0; r < 4; ++r) {
        // The value names its origin: 21 comes from row 2, column 1. A mixed-up row or column
        // therefore shows in the comparison.
        for (int c = 0; c < 3; ++c) source(r, c) = 10 * r + c;
    }
    ASSERT_TRUE(set.DistributeColumns(source, 1));
    for (int i = 0; i < 3; ++i) {
        FltMatrix expected(4, 2);
        // Column 0 of each matrix stays zero, because only column 1 is written.
        for (int r = 0; r < 4; ++r) expected(r, 1) = 10 * r + i;
        EXPECT_EQ(set.GetMatrix(i), expected);
    }
    // Columns 2 and -1 lie outside matrices with two columns, and the last source has two columns
    // for three matrices.
    EXPECT_FALSE(set.DistributeColumns(source, 2));
    EXPECT_FALSE(set.DistributeColumns(source, -1));
    EXPECT_FALSE(set.DistributeColumns(FltMatrix(4, 2), 0));
}

TEST(FltArraySet, KeepsArrayElementsThroughCopies)
{
    FltArraySet arrays(2, 3);
    arrays.GetArray(1)[2] = 5.0;
    FltArraySet copy(arrays);
    EXPECT_EQ(copy.GetArray(1), ArrayOf({0, 0, 5}));
    FltArraySet assigned(1);
    // The source holds plain matrices of 3 x 1. The assignment has to create the new elements with
    // the maker of the receiving set, since GetArray casts them to FltArray unchecked.
    static_cast<FltMatrixSet&>(assigned) = FltMatrixSet(2, 3, 1);
    EXPECT_EQ(assigned.GetCount(), 2);
    EXPECT_EQ(assigned.GetArray(1).GetSize(), 3);  // still an array: the sanitizer checks the type
}

}  // namespace
