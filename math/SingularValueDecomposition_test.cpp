/*
 * Checks the decomposition and the solvers built on it against properties that must hold and
 * against small systems solved by hand. The parameterised test rebuilds each matrix from its
 * factors, while the later tests fix the order, shapes, failure results, tolerances,
 * pseudo-inverses and both divisions. Matrices are mostly compared through CloseRelative, whose
 * bound scales with the expected matrix; exact comparison is kept for results that must carry no
 * rounding. The tests share no state, so they can run in any order.
 */
#include "math/SingularValueDecomposition.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "math/testsupport/MatrixBuilders.h"

namespace {

// The elements are walked as one flat array, so storage order does not matter. A NaN is passed
// over, because std::max keeps its first argument when the comparison is false; an empty matrix
// gives 0.0.
double LargestMagnitude(const FltMatrix& m)
{
    double largest = 0.0;
    for (int k = 0; k < m.GetRows() * m.GetColumns(); ++k) largest = std::max(largest, std::fabs(m.GetElements()[k]));
    return largest;
}

// Every element of a - b within tolerance * the largest magnitude of b.
::testing::AssertionResult CloseRelative(const FltMatrix& a, const FltMatrix& b, double tolerance)
{
    if (a.GetRows() != b.GetRows() || a.GetColumns() != b.GetColumns())
        return ::testing::AssertionFailure() << "dimensions " << a.GetRows() << "x" << a.GetColumns() << " and "
                                             << b.GetRows() << "x" << b.GetColumns();
    // The floor keeps the bound above zero for an all-zero b: at tolerance 1e-12 each element of a
    // must then lie within about 1e-312 of zero.
    const double scale = std::max(LargestMagnitude(b), 1e-300);
    for (int k = 0; k < a.GetRows() * a.GetColumns(); ++k) {
        // Written as a negated <= so that a NaN on either side counts as a mismatch; a plain >
        // would let it pass.
        if (!(std::fabs(a.GetElements()[k] - b.GetElements()[k]) <= tolerance * scale))
            return ::testing::AssertionFailure() << "element " << k << ": " << a.GetElements()[k] << " vs "
                                                 << b.GetElements()[k];
    }
    return ::testing::AssertionSuccess();
}

// Symmetric with entries from 1 down to 1 / (2n - 1). It has full rank for every n, but its
// columns grow nearly dependent quickly, which strains the small singular values.
FltMatrix Hilbert(int n)
{
    FltMatrix h(n, n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) h(r, c) = 1.0 / (r + c + 1);
    }
    return h;
}

struct DecompositionCase {
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only letters, digits or underscores.
    const char* name;
    FltMatrix a;
};

class SingularValueDecompositionTest : public testing::TestWithParam<DecompositionCase> {};

// Checks properties instead of exact factors, because the factors are not unique: flipping the
// sign of a column in both U and V leaves the product unchanged.
TEST_P(SingularValueDecompositionTest, ReconstructsWithOrthonormalFactorsAndOrderedValues)
{
    const FltMatrix& a = GetParam().a;
    for (bool transposeTall : {false, true}) {
        SCOPED_TRACE(transposeTall ? "transposeTall" : "plain");
        FltMatrix U, S, V;
        ASSERT_TRUE(SingularValueDecomposition(a, U, S, V, transposeTall));
        FltMatrix product = U.Product(S);
        product.Multiply(Transpose(V));
        EXPECT_TRUE(CloseRelative(product, a, 1e-12));
        // Only U' * U is compared with the identity. For a 4 x 2 matrix in the plain form U is 4 x
        // 2 as well, so U * U' is a projection of rank 2 and not the identity.
        FltMatrix identityU = Identity(U.GetColumns(), U.GetColumns());
        EXPECT_TRUE(CloseRelative(Transpose(U).Product(U), identityU, 1e-12));
        EXPECT_TRUE(CloseRelative(Transpose(V).Product(V), Identity(V.GetColumns(), V.GetColumns()), 1e-12));
        // S may be rectangular, so the diagonal ends at the shorter side.
        for (int k = 0; k < std::min(S.GetRows(), S.GetColumns()); ++k) {
            EXPECT_GE(S(k, k), 0.0);
            if (k > 0) {
                EXPECT_LE(S(k, k), S(k - 1, k - 1));
            }
        }
    }
}

// The zero and dependent cases matter because U and V must stay orthonormal even where a singular
// value is 0 and the matrix itself gives no direction. Negative needs the sign moved into a
// factor: -4 becomes 4 in S, with U and V of opposite sign.
INSTANTIATE_TEST_SUITE_P(
    Matrices, SingularValueDecompositionTest,
    testing::Values(DecompositionCase{"Diagonal", MatrixFromRows(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2})},
                    DecompositionCase{"RankDeficient", MatrixFromRows(3, 3, {1, 2, 3, 2, 4, 6, 1, 0, 1})},
                    DecompositionCase{"ZeroColumn", MatrixFromRows(3, 2, {1, 0, 2, 0, 3, 0})},
                    DecompositionCase{"Zero", FltMatrix(2, 2)},
                    DecompositionCase{"IllConditioned", Hilbert(8)},
                    DecompositionCase{"Tall", MatrixFromRows(4, 2, {1, 2, 3, 4, 5, 6, 7, 9})},
                    DecompositionCase{"Wide", MatrixFromRows(2, 4, {1, 2, 3, 4, 5, 6, 7, 9})},
                    DecompositionCase{"WideRankDeficient", MatrixFromRows(2, 3, {1, 2, 3, 2, 4, 6})},
                    DecompositionCase{"TrailingZeroRows", MatrixFromRows(5, 2, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0})},
                    DecompositionCase{"Negative", MatrixFromRows(1, 1, {-4})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingularValueDecomposition, SortsValuesAndMovesTheirColumns)
{
    FltMatrix U, S, V;
    ASSERT_TRUE(SingularValueDecomposition(MatrixFromRows(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2}), U, S, V, false));
    EXPECT_TRUE(CloseRelative(S, MatrixFromRows(3, 3, {3, 0, 0, 0, 2, 0, 0, 0, 1}), 1e-15));
    // The values 3, 2, 1 come from input columns 1, 2, 0, so the columns of U and V must be those
    // unit vectors in that order. Abs removes the free sign.
    EXPECT_TRUE(CloseRelative(Abs(U), MatrixFromRows(3, 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}), 1e-15));
    EXPECT_TRUE(CloseRelative(Abs(V), MatrixFromRows(3, 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}), 1e-15));

    ASSERT_TRUE(SingularValueDecomposition(MatrixFromRows(3, 2, {1, 0, 2, 0, 3, 0}), U, S, V, false));
    EXPECT_EQ(S(1, 1), 0.0);
}

TEST(SingularValueDecomposition, GivesTheShapesOfEachForm)
{
    struct ShapeCase {
        int rows, columns;
        bool transposeTall;
        int uRows, uColumns, sRows, sColumns, vSize;
    };
    // The last two rows expect the same shapes, since transposeTall changes nothing when there are
    // fewer rows than columns.
    const ShapeCase cases[] = {{4, 2, false, 4, 2, 2, 2, 2}, {4, 2, true, 4, 4, 4, 2, 2},
                               {2, 4, false, 2, 2, 2, 4, 4}, {2, 4, true, 2, 2, 2, 4, 4}};
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " " << c.transposeTall);
        FltMatrix a(c.rows, c.columns);
        for (int k = 0; k < c.rows * c.columns; ++k) a.GetElements()[k] = k * k + 1;
        FltMatrix U, S, V;
        EXPECT_TRUE(SingularValueDecomposition(a, U, S, V, c.transposeTall));
        EXPECT_EQ(U.GetRows(), c.uRows);
        EXPECT_EQ(U.GetColumns(), c.uColumns);
        EXPECT_EQ(S.GetRows(), c.sRows);
        EXPECT_EQ(S.GetColumns(), c.sColumns);
        EXPECT_EQ(V.GetRows(), c.vSize);
        EXPECT_EQ(V.GetColumns(), c.vSize);
    }
}

TEST(SingularValueDecomposition, ReportsValuesThatDoNotConverge)
{
    const FltMatrix broken = MatrixFromRows(2, 2, {1, NAN, 3, 4});
    FltMatrix U, S, V;
    EXPECT_FALSE(SingularValueDecomposition(broken, U, S, V, false));
    EXPECT_EQ(Rank(broken, 0.0), 0);
    // The 42 is a marker: it shows that the failed right division left X alone. It has to be
    // checked before the left division, which fills X even on failure.
    FltMatrix X = MatrixFromRows(1, 1, {42});
    EXPECT_FALSE(SolveRightDivision(MatrixFromRows(1, 2, {1, 2}), broken, X, 0.0));
    EXPECT_EQ(X, MatrixFromRows(1, 1, {42}));
    EXPECT_FALSE(SolveLeftDivision(broken, MatrixFromRows(2, 1, {1, 2}), X, 0.0));
}

TEST(SingularValueDecomposition, CountsRankAndNorm)
{
    EXPECT_EQ(Rank(MatrixFromRows(3, 3, {1, 2, 3, 2, 4, 6, 1, 0, 1}), 0.0), 2);
    EXPECT_EQ(Rank(Hilbert(4), 0.0), 4);
    EXPECT_EQ(Rank(FltMatrix(), 0.0), 0);
    // The singular values are 1 and 0.001, so the explicit 0.01 drops the second; the default of 2
    // * 1 * 1e-10 would keep both.
    EXPECT_EQ(Rank(MatrixFromRows(2, 2, {1, 0, 0, 1e-3}), 0.01), 1);
    EXPECT_DOUBLE_EQ(Norm(MatrixFromRows(1, 2, {3, 4})), 5.0);
    EXPECT_DOUBLE_EQ(Norm(MatrixFromRows(2, 1, {3, 4})), 5.0);
    EXPECT_DOUBLE_EQ(Norm(MatrixFromRows(2, 2, {2, 0, 0, -7})), 7.0);
    EXPECT_EQ(Norm(FltMatrix()), 0.0);
}

TEST(SingularValueDecomposition, InvertsDiagonals)
{
    int rank = -1;
    // A 3 x 2 input must come back as 2 x 3. 1 / 4 is exact in binary, so the results can be
    // compared with EXPECT_EQ.
    const FltMatrix inverse = InvertSingularValues(MatrixFromRows(3, 2, {4, 0, 0, 0, 0, 0}), &rank, 0.0);
    EXPECT_EQ(inverse, MatrixFromRows(2, 3, {0.25, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rank, 1);
    const FltMatrix s = MatrixFromRows(3, 3, {5, 0, 0, 0, 2, 0, 0, 0, 1e-12});
    // 3 rows * 5 * 1e-10 = 1.5e-9, which lies above the third element, 1e-12; the count is
    // therefore 2 until a tolerance of 1e-13 lets that element in.
    EXPECT_DOUBLE_EQ(DiagonalTolerance(s), 1.5e-9);
    EXPECT_EQ(RankOfDiagonal(s, DiagonalTolerance(s)), 2);
    EXPECT_EQ(RankOfDiagonal(s, 0.0), 2);   // 0.0 selects the same 3 x 5 x 1e-10
    EXPECT_EQ(RankOfDiagonal(s, 1e-13), 3);
    EXPECT_EQ(RankOfDiagonal(MatrixFromRows(2, 2, {1, 0, 0, NAN}), 0.0), 1);
    EXPECT_EQ(DiagonalTolerance(FltMatrix()), 0.0);
}

TEST(SingularValueDecomposition, BuildsPseudoInverses)
{
    struct PseudoInverseCase {
        const char* name;
        FltMatrix a, expected;
        int rank;
    };
    // RankOne is 5 * v * v' with v = (1, 2) / sqrt(5), so its pseudo-inverse is v * v' / 5, the
    // matrix itself over 25. Wide is the transposed row over its squared length: 3 / 25 = 0.12 and
    // 4 / 25 = 0.16.
    const PseudoInverseCase cases[] = {
        {"FullColumnRank", MatrixFromRows(3, 2, {1, 0, 0, 1, 1, 1}),
         Scaled(MatrixFromRows(2, 3, {2, -1, 1, -1, 2, 1}), 1.0 / 3), 2},
        {"RankOne", MatrixFromRows(2, 2, {1, 2, 2, 4}), Scaled(MatrixFromRows(2, 2, {1, 2, 2, 4}), 1.0 / 25), 1},
        {"Wide", MatrixFromRows(1, 2, {3, 4}), MatrixFromRows(2, 1, {0.12, 0.16}), 1}};
    for (const PseudoInverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        int rank = -1;
        EXPECT_TRUE(CloseRelative(PseudoInverse(c.a, &rank, 0.0), c.expected, 1e-14));
        EXPECT_EQ(rank, c.rank);
    }
}

TEST(SingularValueDecomposition, DividesOnBothSides)
{
    struct LeftCase {
        const char* name;
        FltMatrix a, b, expected;
    };
    const FltMatrix regular = MatrixFromRows(3, 3, {4, 1, 2, 0, 3, 1, 2, 1, 5});
    const FltMatrix x0 = MatrixFromRows(3, 2, {1, -2, 0.5, 3, -1, 4});
    // In RankOneMinimumNorm every point with x + 2y = 5 solves the system, and (1, 2) is the one
    // nearest the origin; likewise (1, 1) on x + y = 2.
    const LeftCase cases[] = {
        {"Regular", regular, regular.Product(x0), x0},
        // Least-squares line through (0, 1), (1, 3), (2, 4), (3, 4): 1.5 + 1 x.
        {"Overdetermined", MatrixFromRows(4, 2, {1, 0, 1, 1, 1, 2, 1, 3}), MatrixFromRows(4, 1, {1, 3, 4, 4}),
         MatrixFromRows(2, 1, {1.5, 1})},
        {"RankOneMinimumNorm", MatrixFromRows(2, 2, {1, 2, 2, 4}), MatrixFromRows(2, 1, {5, 10}),
         MatrixFromRows(2, 1, {1, 2})},
        {"Underdetermined", MatrixFromRows(1, 2, {1, 1}), MatrixFromRows(1, 1, {2}), MatrixFromRows(2, 1, {1, 1})}};
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        FltMatrix x;
        EXPECT_TRUE(SolveLeftDivision(c.a, c.b, x, 0.0));
        EXPECT_TRUE(CloseRelative(x, c.expected, 1e-13));
        EXPECT_TRUE(CloseRelative(c.a.LeftDivision(c.b), c.expected, 1e-13));
        // LeftDivide overwrites its target with the solution, so it works on a copy of the shared
        // case.
        FltMatrix target = c.a;
        target.LeftDivide(c.b);
        EXPECT_TRUE(CloseRelative(target, c.expected, 1e-13));
        // X * B = A from the transposed system.
        FltMatrix right;
        // Transposing A * X = B gives X' * A' = B', so B' is the dividend and A' the divisor.
        // Transposition keeps lengths, so the minimum-norm solution carries over as well.
        EXPECT_TRUE(SolveRightDivision(Transpose(c.b), Transpose(c.a), right, 0.0));
        EXPECT_TRUE(CloseRelative(right, Transpose(c.expected), 1e-13));
        FltMatrix rightTarget = Transpose(c.b);
        rightTarget.RightDivide(Transpose(c.a));
        EXPECT_TRUE(CloseRelative(rightTarget, Transpose(c.expected), 1e-13));
        EXPECT_TRUE(CloseRelative(Transpose(c.b).RightDivision(Transpose(c.a)), Transpose(c.expected), 1e-13));
    }
}

TEST(SingularValueDecomposition, HypotenuseAvoidsOverflow)
{
    // Squaring 3e300 directly would overflow to infinity, and squaring 3e-300 would underflow to
    // 0.
    EXPECT_DOUBLE_EQ(Hypotenuse(3e300, 4e300), 5e300);
    EXPECT_DOUBLE_EQ(Hypotenuse(-3e-300, 4e-300), 5e-300);
    EXPECT_EQ(Hypotenuse(0.0, 0.0), 0.0);
    // The bound is 1e-10 * |a + b|, here about 2e-10: a difference of 1e-11 is within it, one of
    // 1e-9 is not.
    EXPECT_TRUE(RelativelyEqual(1.0, 1.0 + 1e-11));
    EXPECT_FALSE(RelativelyEqual(1.0, 1.0 + 1e-9));
}

}  // namespace
