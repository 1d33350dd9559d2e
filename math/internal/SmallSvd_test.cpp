/*
 * Checks the small in-place decomposition against the library's general one on 2 x 2 and 3 x 3
 * matrices. Random, rank-deficient and all-zero inputs go through one helper, which compares the
 * singular values directly but judges U and V by their properties; a last test expects a NaN to be
 * refused.
 */
#include "math/internal/SmallSvd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "math/FltMatrix.h"
#include "math/RandomNumbers.h"
#include "math/SingularValueDecomposition.h"

namespace {

// The general Golub-Reinsch decomposition of the library is the oracle.
void ExpectMatchesGeneralDecomposition(const FltMatrix& a)
{
    const int n = a.GetRows();
    double u[9], w[3], v[9];
    std::copy(a.GetElements(), a.GetElements() + n * n, u);
    ASSERT_TRUE(smallsvd::Decompose(u, n, w, v));
    FltMatrix U, S, V;
    ASSERT_TRUE(SingularValueDecomposition(a, U, S, V, true));
    FltMatrix ours(n, n), oursV(n, n), diagonal = Identity(n, n);
    std::copy(u, u + n * n, ours.GetElements());
    std::copy(v, v + n * n, oursV.GetElements());
    for (int k = 0; k < n; ++k) {
        // The added 1 keeps the tolerance above zero for a zero matrix, where S(0, 0) is 0.
        EXPECT_NEAR(w[k], S(k, k), 1e-14 * (1.0 + S(0, 0))) << k;
        diagonal(k, k) = w[k];
    }
    EXPECT_TRUE(Transpose(ours).Product(ours).IsEqual(Identity(n, n), 1e-14));
    EXPECT_TRUE(Transpose(oursV).Product(oursV).IsEqual(Identity(n, n), 1e-14));
    // U and V are not compared with the general ones, since a column pair may change sign in both;
    // the product must give the input back instead.
    FltMatrix back = ours.Product(diagonal);
    back.Multiply(Transpose(oursV));
    EXPECT_TRUE(back.IsEqual(a, 1e-13 * (1.0 + S(0, 0))));
}

TEST(SmallSvd, AgreesWithTheGeneralDecomposition)
{
    SeedRandomInteger(21);
    for (int n : {2, 3}) {
        for (int trial = 0; trial < 50; ++trial) {
            SCOPED_TRACE(trial);
            FltMatrix a;
            a.MakeRandom(n, n);
            ExpectMatchesGeneralDecomposition(a);
        }
    }
}

TEST(SmallSvd, CompletesUForRankDeficientBlocks)
{
    FltMatrix rankOne = Zeros(3, 3);
    // The only nonzero column, (1, 2, 0), comes last, so its value sqrt(5) has to be sorted to the
    // front and two columns of U completed.
    rankOne(0, 2) = 1.0;
    rankOne(1, 2) = 2.0;
    ExpectMatchesGeneralDecomposition(rankOne);
    FltMatrix rankTwo = Identity(3, 3);
    rankTwo(2, 2) = 0.0;
    rankTwo(0, 1) = 3.0;
    ExpectMatchesGeneralDecomposition(rankTwo);
    ExpectMatchesGeneralDecomposition(Zeros(3, 3));
    ExpectMatchesGeneralDecomposition(Zeros(2, 2));
}

TEST(SmallSvd, RefusesValuesThatAreNotNumbers)
{
    // The NaN makes the column products NaN, so no rotation runs and the sweep counts as settled;
    // only the checks for finite values can refuse it.
    double a[9] = {1, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1};
    double w[3], v[9];
    EXPECT_FALSE(smallsvd::Decompose(a, 3, w, v));
}

}  // namespace
