// Dense matrix kernels beside Eigen: decompositions, least squares, products and the text
// form (beside std::from_chars).
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "math/FltMatrix.h"
#include "math/RandomNumbers.h"
#include "math/SingularValueDecomposition.h"

// Each target lies below twice today's ratio, so that a path that becomes twice as slow
// fails; where no figure was set, the target is today's ratio plus 30%.
VORN_RATIO_TARGET(Svd3x3, "<=", 1.5);
VORN_RATIO_TARGET(Svd4x50, "<=", 3.0);
// The 4 x 4 product comes to about 1.27x Eigen::Matrix4d at best: the anchor is inlined into
// the loop, ours is a call and hands a 16-element result over to the receiver by copy.
VORN_RATIO_TARGET(Product4x4, "<=", 1.6);
VORN_RATIO_TARGET(Product100x100, "<=", 1.3);
VORN_RATIO_TARGET(ParseText1000, "<=", 3.7);
VORN_RATIO_TARGET(LeastSquares, "<=", 0.55);

namespace {

FltMatrix Sample(int rows, int columns)
{
    SeedRandomInteger(7);
    FltMatrix m;
    m.MakeRandom(rows, columns);
    return m;
}

Eigen::MatrixXd ToEigen(const FltMatrix& m)
{
    return Eigen::Map<const Eigen::MatrixXd>(m.GetElements(), m.GetRows(), m.GetColumns());
}

double Difference(const FltMatrix& ours, const Eigen::MatrixXd& theirs)
{
    return (ToEigen(ours) - theirs).cwiseAbs().maxCoeff();
}

// The size of each pair is its first argument pair: rows and columns.
void SvdOurs(benchmark::State& state)
{
    const FltMatrix a = Sample(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FltMatrix U, S, V;
    if (!SingularValueDecomposition(a, U, S, V, false)) return state.SkipWithError("no convergence");
    FltMatrix back = U.Product(S);
    back.Multiply(Transpose(V));
    if (Difference(back, ToEigen(a)) > 1e-12) return state.SkipWithError("U S V' differs from A");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SingularValueDecomposition(a, U, S, V, false));
        benchmark::DoNotOptimize(S.GetElements());
    }
}

void SvdAnchor(benchmark::State& state)
{
    const Eigen::MatrixXd a = ToEigen(Sample(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    // Full factors, as ours delivers them.
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::MatrixXd S = Eigen::MatrixXd::Zero(a.rows(), a.cols());
    S.diagonal() = svd.singularValues();
    if ((svd.matrixU() * S * svd.matrixV().transpose() - a).cwiseAbs().maxCoeff() > 1e-12)
        return state.SkipWithError("U S V' differs from A");
    for (auto _ : state) {
        svd.compute(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
        benchmark::DoNotOptimize(svd.singularValues().data());
    }
}

void BM_Svd3x3_Ours(benchmark::State& state) { SvdOurs(state); }
void BM_Svd3x3_Anchor(benchmark::State& state) { SvdAnchor(state); }
void BM_Svd4x50_Ours(benchmark::State& state) { SvdOurs(state); }
void BM_Svd4x50_Anchor(benchmark::State& state) { SvdAnchor(state); }

// A product as the library's callers write it: a new result matrix each time.
void ProductOurs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const FltMatrix a = Sample(n, n);
    const FltMatrix b = Transpose(a);
    if (Difference(a.Product(b), ToEigen(a) * ToEigen(b)) > 1e-12 * n) return state.SkipWithError("product differs");
    for (auto _ : state) {
        FltMatrix c = a.Product(b);
        benchmark::DoNotOptimize(c.GetElements());
    }
    state.SetItemsProcessed(state.iterations() * 2 * n * n * n);
}

void ProductAnchor(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Eigen::MatrixXd a = ToEigen(Sample(n, n));
    const Eigen::MatrixXd b = a.transpose();
    for (auto _ : state) {
        Eigen::MatrixXd c = a * b;
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * n * n * n);
}

// The 4 x 4 product beside Eigen's fixed-size one: the size of every frame.
void BM_Product4x4_Ours(benchmark::State& state) { ProductOurs(state); }
void BM_Product4x4_Anchor(benchmark::State& state)
{
    const Eigen::Matrix4d a = ToEigen(Sample(4, 4));
    const Eigen::Matrix4d b = a.transpose();
    for (auto _ : state) {
        Eigen::Matrix4d c = a * b;
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * 4 * 4 * 4);
}
void BM_Product100x100_Ours(benchmark::State& state) { ProductOurs(state); }
void BM_Product100x100_Anchor(benchmark::State& state) { ProductAnchor(state); }

// 1000 elements in the text form, 100 rows of 10, with all 17 digits.
std::string SampleText()
{
    std::ostringstream text;
    text.precision(17);
    text << Sample(100, 10);
    return text.str();
}

void BM_ParseText1000_Ours(benchmark::State& state)
{
    const std::string text = SampleText();
    {
        std::istringstream in(text);
        FltMatrix m;
        if (!m.Read(in) || m != Sample(100, 10)) return state.SkipWithError("parse differs");
    }
    for (auto _ : state) {
        std::istringstream in(text);
        FltMatrix m;
        benchmark::DoNotOptimize(m.Read(in));
        benchmark::DoNotOptimize(m.GetElements());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The same bytes parsed with std::from_chars into an Eigen matrix whose shape, as ours,
// comes from the text: the first row's separators give the columns, the closing bracket the
// rows. No stream, no locale: the floor of what a matrix text reader can cost.
bool ParseWithFromChars(const std::string& text, Eigen::MatrixXd& m)
{
    std::vector<double> elements;
    Eigen::Index columns = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto skipSpace = [&p, end]() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
    };
    skipSpace();
    if (p == end || *p++ != '[') return false;
    for (;;) {
        skipSpace();
        double value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc()) return false;
        p = next;
        skipSpace();
        if (p == end) return false;
        const char c = *p++;
        if (c != ',' && c != ';' && c != ']') return false;
        elements.push_back(value);
        if (columns == 0 && c != ',') columns = static_cast<Eigen::Index>(elements.size());
        if (c == ']') break;
    }
    if (columns == 0 || static_cast<Eigen::Index>(elements.size()) % columns != 0) return false;
    m = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        elements.data(), static_cast<Eigen::Index>(elements.size()) / columns, columns);
    return true;
}

void BM_ParseText1000_Anchor(benchmark::State& state)
{
    const std::string text = SampleText();
    Eigen::MatrixXd m;
    if (!ParseWithFromChars(text, m) || m != ToEigen(Sample(100, 10))) return state.SkipWithError("parse differs");
    for (auto _ : state) {
        Eigen::MatrixXd read;
        ParseWithFromChars(text, read);
        benchmark::DoNotOptimize(read.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The least-squares intersection of ten measured axes, as IntersectAxes builds it: 30
// equations in 13 unknowns, solved for the minimum-norm solution through a decomposition.
struct AxisSystem {
    FltMatrix a;
    FltMatrix b;
};

AxisSystem MakeAxisSystem()
{
    constexpr int kAxes = 10;
    SeedRandomInteger(11);
    FltMatrix directions;
    directions.MakeRandom(3, kAxes);
    FltMatrix offsets;
    offsets.MakeRandom(3, kAxes);
    AxisSystem s{FltMatrix(3 * kAxes, kAxes + 3), FltMatrix(3 * kAxes, 1)};
    s.a.SetToZero();
    for (int k = 0; k < kAxes; ++k) {
        for (int i = 0; i < 3; ++i) {
            s.a(3 * k + i, i) = 1.0;
            s.a(3 * k + i, 3 + k) = -directions(i, k);
            s.b(3 * k + i, 0) = 5.0 + offsets(i, k) * 1e-3;   // all near (5, 5, 5)
        }
    }
    return s;
}

Eigen::VectorXd SolveWithEigen(const Eigen::MatrixXd& a, const Eigen::VectorXd& b)
{
    return Eigen::JacobiSVD<Eigen::MatrixXd>(a, Eigen::ComputeThinU | Eigen::ComputeThinV).solve(b);
}

void BM_LeastSquares_Ours(benchmark::State& state)
{
    const AxisSystem s = MakeAxisSystem();
    FltMatrix x;
    if (!SolveLeftDivision(s.a, s.b, x, 0.0)) return state.SkipWithError("no convergence");
    if (Difference(x, SolveWithEigen(ToEigen(s.a), ToEigen(s.b))) > 1e-9) return state.SkipWithError("solution differs");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SolveLeftDivision(s.a, s.b, x, 0.0));
        benchmark::DoNotOptimize(x.GetElements());
    }
}

void BM_LeastSquares_Anchor(benchmark::State& state)
{
    const AxisSystem s = MakeAxisSystem();
    const Eigen::MatrixXd a = ToEigen(s.a);
    const Eigen::VectorXd b = ToEigen(s.b);
    for (auto _ : state) {
        Eigen::VectorXd x = SolveWithEigen(a, b);
        benchmark::DoNotOptimize(x.data());
    }
}

}  // namespace

BENCHMARK(BM_Svd3x3_Ours)->Args({3, 3});
BENCHMARK(BM_Svd3x3_Anchor)->Args({3, 3});
BENCHMARK(BM_Svd4x50_Ours)->Args({4, 50});
BENCHMARK(BM_Svd4x50_Anchor)->Args({4, 50});
BENCHMARK(BM_Product4x4_Ours)->Arg(4);
BENCHMARK(BM_Product4x4_Anchor)->Arg(4);
BENCHMARK(BM_Product100x100_Ours)->Arg(100);
BENCHMARK(BM_Product100x100_Anchor)->Arg(100);
BENCHMARK(BM_ParseText1000_Ours);
BENCHMARK(BM_ParseText1000_Anchor);
BENCHMARK(BM_LeastSquares_Ours);
BENCHMARK(BM_LeastSquares_Anchor);
