/*
 * Checks the matrix and array arithmetic against small results worked out by hand, and the random
 * number functions against a known sequence. Operations with several forms are run in place and
 * through the returning functions, and some with the target as an operand, where overwriting too
 * early would show. Two randomised tests compare different routes through the matrix product with
 * each other, so they need no expected values. They seed the generator first, which makes every
 * run draw the same operands.
 */
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "math/FltMatrix.h"
#include "math/RandomNumbers.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

TEST(FltMatrixArithmetic, BuildsStandardMatrices)
{
    FltMatrix m(2, 3);
    // Filling with 7 first shows that SetToIdentity also clears the elements off the diagonal.
    m.Fill(7.0);
    m.SetToIdentity();
    EXPECT_EQ(m, MatrixFromRows(2, 3, {1, 0, 0, 0, 1, 0}));
    m.SetSize(3, 2);
    m.Fill(7.0);
    m.SetToIdentity();
    EXPECT_EQ(m, MatrixFromRows(3, 2, {1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(FltMatrix(Ones(1, 2)), MatrixFromRows(1, 2, {1, 1}));
    // A matrix with no columns is expected to equal the default one, although two rows were asked
    // for.
    EXPECT_EQ(FltMatrix(Zeros(2, 0)), FltMatrix());
}

// One operation in both its forms with a shared input and result. The type of inPlace selects the
// overload without arguments, and that of returning the free function with one matrix.
struct UnaryCase {
    const char* name;
    void (FltMatrix::*inPlace)();
    ReturnFltMatrix (*returning)(const FltMatrix&);
    FltMatrix input, expected;
};

class ElementWiseTest : public testing::TestWithParam<UnaryCase> {};

TEST_P(ElementWiseTest, GivesTheSameInEveryForm)
{
    const UnaryCase& c = GetParam();
    // Works on a copy, because the parameter is const and the returning form below needs the
    // untouched input.
    FltMatrix inPlace = c.input;
    (inPlace.*c.inPlace)();
    EXPECT_EQ(inPlace, c.expected);
    EXPECT_EQ(FltMatrix(c.returning(c.input)), c.expected);
}

// Negation is returned by a member function, so this wrapper gives it the signature that
// UnaryCase::returning needs.
ReturnFltMatrix NegatedOf(const FltMatrix& a)
{
    return a.Negated();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ElementWiseTest,
    testing::Values(
        UnaryCase{"Abs", &FltMatrix::Abs, Abs, MatrixFromRows(1, 3, {-1.5, 0, 2}), MatrixFromRows(1, 3, {1.5, 0, 2})},
        UnaryCase{"Negate", &FltMatrix::Negate, NegatedOf, MatrixFromRows(1, 2, {-1, 2}), MatrixFromRows(1, 2, {1, -2})},
        UnaryCase{"Floor", &FltMatrix::Floor, Floor, MatrixFromRows(1, 3, {-0.5, 1.999, 2}),
                  MatrixFromRows(1, 3, {-1, 1, 2})},
        UnaryCase{"Ceil", &FltMatrix::Ceil, Ceil, MatrixFromRows(1, 3, {-0.5, 1.2, 2}),
                  MatrixFromRows(1, 3, {-0.0, 2, 2})},
        UnaryCase{"RoundHalvesUp", &FltMatrix::Round, Round, MatrixFromRows(1, 4, {2.5, -2.5, -2.6, 0.4}),
                  MatrixFromRows(1, 4, {3, -2, -3, 0})},
        UnaryCase{"Square", &FltMatrix::Square, Square, MatrixFromRows(2, 1, {-3, 0.5}), MatrixFromRows(2, 1, {9, 0.25})},
        UnaryCase{"SquareRoot", &FltMatrix::SquareRoot, SquareRoot, MatrixFromRows(2, 1, {9, 0.25}),
                  MatrixFromRows(2, 1, {3, 0.5})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FltMatrixArithmetic, CombinesElementsWithTheTargetAsEitherOperand)
{
    const FltMatrix a = MatrixFromRows(2, 2, {1, 2, 3, 4});
    const FltMatrix b = MatrixFromRows(2, 2, {10, 20, 30, 40});
    EXPECT_EQ(FltMatrix(a.Sum(b)), MatrixFromRows(2, 2, {11, 22, 33, 44}));
    EXPECT_EQ(FltMatrix(b.Difference(a)), MatrixFromRows(2, 2, {9, 18, 27, 36}));
    FltMatrix m = b;
    // The target is the second operand: each element must be read before it is overwritten, as in
    // 1 - 10 = -9.
    m.Subtract(a, m);
    EXPECT_EQ(m, MatrixFromRows(2, 2, {-9, -18, -27, -36}));
    m = a;
    m += b;
    m -= a;
    EXPECT_EQ(m, b);
    EXPECT_EQ(FltMatrix(ElementProduct(a, b)), MatrixFromRows(2, 2, {10, 40, 90, 160}));
    EXPECT_EQ(FltMatrix(ElementQuotient(b, a)), MatrixFromRows(2, 2, {10, 10, 10, 10}));
    m = a;
    // Doubling and then dividing by 4 halves every element, and shows that the first call returns
    // the matrix itself.
    m.MultiplyBy(2).DivideBy(4);
    EXPECT_EQ(m, MatrixFromRows(2, 2, {0.5, 1, 1.5, 2}));
    EXPECT_EQ(FltMatrix(Scaled(3, a)), MatrixFromRows(2, 2, {3, 6, 9, 12}));
    EXPECT_EQ(FltMatrix(Quotient(a, 2)), MatrixFromRows(2, 2, {0.5, 1, 1.5, 2}));
}

// Column 2 has the not-a-number in a and column 3 has it in b, so the two together show which
// operand each function takes when the pair is unordered.
TEST(FltMatrixArithmetic, MaximumAndMinimumTakeTheSecondOperandOnlyWhenOrdered)
{
    const FltMatrix a = MatrixFromRows(1, 4, {1, 5, NAN, 2});
    const FltMatrix b = MatrixFromRows(1, 4, {3, 4, 7, NAN});
    FltMatrix m;
    m.Maximum(a, b);
    EXPECT_EQ(m(0, 0), 3);
    EXPECT_EQ(m(0, 1), 5);
    EXPECT_EQ(m(0, 2), 7);         // unordered: the second
    EXPECT_TRUE(std::isnan(m(0, 3)));
    m.Minimum(a, b);
    EXPECT_EQ(m(0, 0), 1);
    EXPECT_EQ(m(0, 1), 4);
    EXPECT_TRUE(std::isnan(m(0, 2)));  // unordered: the first
    EXPECT_EQ(m(0, 3), 2);
}

TEST(FltMatrixArithmetic, MultipliesWithTheTargetAsEitherOperand)
{
    const FltMatrix a = MatrixFromRows(2, 3, {1, 2, 3, 4, 5, 6});
    const FltMatrix b = MatrixFromRows(3, 2, {7, 8, 9, 10, 11, 12});
    // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58. The inner length 3 is below the step of
    // four, so only the remainder loop is at work here.
    const FltMatrix expected = MatrixFromRows(2, 2, {58, 64, 139, 154});
    EXPECT_EQ(FltMatrix(a.Product(b)), expected);
    FltMatrix m = a;
    m *= b;
    EXPECT_EQ(m, expected);
    m = b;
    // The target is the right operand and changes from 3 x 2 to 2 x 2, so the product has to be
    // built apart.
    m.Multiply(a, m);
    EXPECT_EQ(m, expected);
    // Wider than the four-column step, with a remainder.
    FltMatrix wide(1, 6), tall(6, 1);
    // The block of four gives 1 + 2 + 3 + 4 = 10 and the remainder adds 5 and 6, making 21. Losing
    // the carried sum or a leftover column would change it.
    for (int k = 0; k < 6; ++k) {
        wide(0, k) = k + 1;
        tall(k, 0) = 1;
    }
    EXPECT_EQ(FltMatrix(wide.Product(tall)), MatrixFromRows(1, 1, {21}));
}

// The 4 x 4 kernel gives the bits of the general product, which sums from 0.0: a 4 x 5 right
// operand takes the general path, and its first four columns are the 4 x 4 product. Signed
// zeros tell the summations apart: a sum of nothing but -0.0 products is +0.0.
TEST(FltMatrixArithmetic, FourByFourProductHasTheBitsOfTheGeneralProduct)
{
    // NAN has to stay last: the odd trials draw from the first seven values only and so leave it
    // out.
    const double values[] = {-0.0, 0.0, -1.0, 1.0, 2.5, -3.0e-310, 1.0e308, NAN};
    SeedRandomInteger(5);
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        FltMatrix a(4, 4), wide(4, 5);
        // The divisor is 8 in even trials and 7 in odd ones, which keeps this in step with the
        // branch on trial % 2 below.
        for (int k = 0; k < 16; ++k) a.GetElements()[k] = values[RandomInteger() % (8 - trial % 2)];
        for (int k = 0; k < 20; ++k) wide.GetElements()[k] = values[RandomInteger() % (8 - trial % 2)];
        // The bounds are first and last row, then first and last column, both ends included, so
        // this is the 4 x 4 left part of wide.
        const FltMatrix b = wide.GetSubMatrix(0, 3, 0, 3);
        const FltMatrix general = FltMatrix(a.Product(wide)).GetSubMatrix(0, 3, 0, 3);
        if (trial % 2 == 1) {
            EXPECT_EQ(FltMatrix(a.Product(b)), general);   // byte-identical: -0.0 is not 0.0
            FltMatrix m = b;
            // The same product with the target as right operand, which checks that the kernel has
            // read b before it writes.
            m.Multiply(a, m);
            EXPECT_EQ(m, general);
        } else {
            // Not-a-number elements: the same elements are not numbers.
            const FltMatrix product = a.Product(b);
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(std::isnan(product.GetElements()[k]), std::isnan(general.GetElements()[k])) << k;
        }
    }
}

// The general product works out two columns at a time where it can: each column has the bits
// of the product with that column alone (one column, worked out by itself), over shapes that
// leave a single column and fewer than four inner products over, and operands of signed
// zeros, subnormals, huge values and not-a-number elements.
TEST(FltMatrixArithmetic, ColumnsWorkedOutInPairsHaveTheBitsOfColumnsAlone)
{
    const double values[] = {-0.0, 0.0, -1.0, 1.0, 2.5, -3.0e-310, 1.0e308, NAN};
    SeedRandomInteger(11);
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        // Rows run through 1 to 7, the inner length through 1 to 9, moving on every seven trials,
        // and columns through 2 to 5. Trial 10, for instance, has 4 rows, inner length 2 and 4
        // columns. The combinations repeat after 252 trials, so 600 cover each of them.
        const int rows = 1 + trial % 7;
        const int inner = 1 + (trial / 7) % 9;
        const int columns = 2 + trial % 4;
        FltMatrix a(rows, inner), b(inner, columns);
        // Every other trial without not-a-number elements, so that the bits can be compared.
        const int choices = 8 - trial % 2;
        for (int k = 0; k < rows * inner; ++k) a.GetElements()[k] = values[RandomInteger() % choices];
        for (int k = 0; k < inner * columns; ++k) b.GetElements()[k] = values[RandomInteger() % choices];
        const FltMatrix product = a.Product(b);
        for (int j = 0; j < columns; ++j) {
            // A right operand of one column has no pair to form, so it goes through the
            // single-column block; this is the reference for column j.
            const FltMatrix alone = a.Product(b.GetSubMatrix(0, inner - 1, j, j));
            const FltMatrix column = product.GetSubMatrix(0, rows - 1, j, j);
            if (trial % 2 == 1) {
                EXPECT_EQ(column, alone) << j;   // byte-identical: -0.0 is not 0.0
            } else {
                for (int i = 0; i < rows; ++i)
                    EXPECT_EQ(std::isnan(column(i, 0)), std::isnan(alone(i, 0))) << i << ", " << j;
            }
        }
    }
}

TEST(FltMatrixArithmetic, TransposesAndTakesDiagonals)
{
    // The row is used again below, first through the free functions and then changed in place by
    // row.Diagonal().
    FltMatrix row = MatrixFromRows(1, 3, {1, 2, 3});
    EXPECT_EQ(FltMatrix(Transpose(row)), MatrixFromRows(3, 1, {1, 2, 3}));
    FltMatrix m = MatrixFromRows(2, 3, {1, 2, 3, 4, 5, 6});
    m.Transpose();
    EXPECT_EQ(m, MatrixFromRows(3, 2, {1, 4, 2, 5, 3, 6}));

    const FltMatrix square = MatrixFromRows(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3});
    EXPECT_EQ(FltMatrix(Diagonal(row)), square);
    row.Diagonal();
    EXPECT_EQ(row, square);
    EXPECT_EQ(FltMatrix(Diagonal(square)), MatrixFromRows(3, 1, {1, 2, 3}));
    // A 2 x 3 matrix has a diagonal of two elements, 1 and 5; the 1 x 1 case after it is taken as
    // a vector and gives itself.
    EXPECT_EQ(FltMatrix(Diagonal(MatrixFromRows(2, 3, {1, 2, 3, 4, 5, 6}))), MatrixFromRows(2, 1, {1, 5}));
    EXPECT_EQ(FltMatrix(Diagonal(MatrixFromRows(1, 1, {4}))), MatrixFromRows(1, 1, {4}));

    // The rows are {1, 2}, {3, 4}, {5, 6} and {7, 8}, so the diagonal ends after two elements: 1 +
    // 4 = 5.
    EXPECT_EQ(MatrixFromRows(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}).Trace(), 5.0);
    EXPECT_EQ(FltMatrix().Trace(), 0.0);
    EXPECT_EQ(Determinant2x2(MatrixFromRows(2, 2, {3, 8, 4, 6})), -14.0);
    // The terms are -84 + 10 + 32 + 4 - 240 - 28 = -306.
    EXPECT_EQ(Determinant3x3(MatrixFromRows(3, 3, {6, 1, 1, 4, -2, 5, 2, 8, 7})), -306.0);
}

TEST(FltMatrixArithmetic, ComputesColumnStatistics)
{
    // The columns are {1, 5, 5} and {-2, -7, 0}. The second tells the maximum, 0, from the element
    // of largest magnitude, -7, which keeps its sign.
    const FltMatrix m = MatrixFromRows(3, 2, {1, -2, 5, -7, 5, 0});
    EXPECT_EQ(FltMatrix(ColumnMaximum(m)), MatrixFromRows(1, 2, {5, 0}));
    EXPECT_EQ(FltMatrix(ColumnMinimum(m)), MatrixFromRows(1, 2, {1, -7}));
    EXPECT_EQ(FltMatrix(ColumnAbsMaximum(m)), MatrixFromRows(1, 2, {5, -7}));
    EXPECT_EQ(FltMatrix(ColumnSum(m)), MatrixFromRows(1, 2, {11, -9}));
    EXPECT_EQ(FltMatrix(ColumnMean(m)), MatrixFromRows(1, 2, {11.0 / 3, -3}));
    EXPECT_EQ(FltMatrix(ColumnRms(MatrixFromRows(2, 1, {3, 4}))), MatrixFromRows(1, 1, {std::sqrt(12.5)}));
    // Around the mean 2 the squares sum to 2; dividing by two rows gives 1, whereas dividing by
    // one would give sqrt(2).
    EXPECT_EQ(FltMatrix(ColumnStandardDeviation(MatrixFromRows(2, 1, {1, 3}))), MatrixFromRows(1, 1, {1}));
    EXPECT_EQ(FltMatrix(ColumnStandardDeviation(MatrixFromRows(1, 2, {4, 5}))), MatrixFromRows(1, 2, {0, 0}));
    EXPECT_EQ(FltMatrix(ColumnMean(FltMatrix())), FltMatrix());
    FltMatrix inPlace = m;
    inPlace.ColumnMaximum();
    EXPECT_EQ(inPlace, MatrixFromRows(1, 2, {5, 0}));
}

TEST(FltArray, ComputesStatisticsOverAllElements)
{
    // Starts at a value no call returns, so an index that was never written would be noticed.
    int index = -5;
    EXPECT_EQ(ArrayOf({1, 4, 4}).Max(index), 4);
    EXPECT_EQ(index, 1);
    // Both elements have magnitude 5, so the first one wins, sign included.
    EXPECT_EQ(ArrayOf({-5, 5}).AbsMax(index), -5);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(ArrayOf({3, -1, 2, -1}).Min(index), -1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FltArray().Sum(), 0.0);
    const FltArray a = ArrayOf({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(a.Mean(), 5.0);
    EXPECT_EQ(a.StandardDeviation(), 2.0);
    EXPECT_EQ(ArrayOf({3, 4}).Norm(), 5.0);
}

TEST(FltArray, BuildsRangesAndSorts)
{
    struct RangeCase {
        double first, step, last;
        FltArray expected;
    };
    // In order: both ends included, a step leading away from last, a zero step, a last value
    // between steps, a negative step, and a count far beyond the int range, which must give the
    // empty array without allocating.
    const RangeCase cases[] = {{0, 0.5, 2, ArrayOf({0, 0.5, 1, 1.5, 2})},
                               {2, 1, 0, FltArray()},
                               {1, 0, 5, FltArray()},
                               {0, 1, 2.9, ArrayOf({0, 1, 2})},
                               {3, -1, 1, ArrayOf({3, 2, 1})},
                               {0, 1e-300, 1, FltArray()}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.step << " " << c.last);
        EXPECT_EQ(FltArray(Range(c.first, c.step, c.last)), c.expected);
    }
    // The repeated -1 must appear twice; the single element after it takes the path that skips the
    // heap calls.
    EXPECT_EQ(FltArray(Sorted(ArrayOf({3, -1, 2, -1}))), ArrayOf({-1, -1, 2, 3}));
    EXPECT_EQ(FltArray(Sorted(ArrayOf({4}))), ArrayOf({4}));
}

TEST(RandomNumbers, GivesFifteenBitValuesPerThread)
{
    // The classic generator from seed 1: 41, 18467, 6334, 26500, 19169.
    SeedRandomInteger(1);
    EXPECT_EQ(RandomInteger(), 41);
    EXPECT_EQ(RandomInteger(), 18467);
    // The generator gives no negative values, so -1 would mean that the thread had stored nothing.
    int otherThreadFirst = -1;
    std::thread other([&] { otherThreadFirst = RandomInteger(); });
    // The join has to come before the read: it makes the value written by the other thread visible
    // here.
    other.join();
    // A new thread starts as if seeded with 1, whatever this thread has drawn. That this thread
    // then goes on with its third value shows that the states are separate.
    EXPECT_EQ(otherThreadFirst, 41);
    EXPECT_EQ(RandomInteger(), 6334);
}

TEST(RandomNumbers, NormalValuesComeInPairsFromOneAcceptedDraw)
{
    // From seed 1 the pair (41, 18467) lies outside the unit circle and is
    // drawn again; (6334, 26500) is accepted.
    const double factor = 2.0 / 32767.0;
    auto squaredRadius = [&](int a, int b) {
        return (a * factor - 1.0) * (a * factor - 1.0) + (b * factor - 1.0) * (b * factor - 1.0);
    };
    // These two checks confirm the premise of the test: the first pair is rejected and the second
    // accepted, so four integers are used up.
    ASSERT_GE(squaredRadius(41, 18467), 1.0);
    const double p = 6334 * factor - 1.0;
    const double q = 26500 * factor - 1.0;
    const double s = squaredRadius(6334, 26500);
    ASSERT_LT(s, 1.0);
    // The factor of the polar method: multiplied by it, both coordinates of an accepted point
    // become normal values.
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    SeedRandomInteger(1);
    // The second coordinate comes out first, and the first one is kept for the next call.
    EXPECT_DOUBLE_EQ(RandomNormal(), q * f);
    EXPECT_DOUBLE_EQ(RandomNormal(), p * f);
    EXPECT_EQ(RandomInteger(), 19169);  // the second call drew nothing
}

}  // namespace
