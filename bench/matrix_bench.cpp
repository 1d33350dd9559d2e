// Dense matrix kernels beside Eigen: decompositions, products and the text form.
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

VORN_RATIO_TARGET(Svd3x3, "<=", 1.5);
VORN_RATIO_TARGET(Svd4x50, "<=", 3.0);
VORN_RATIO_TARGET(Product4x4, "<=", 1.5);
VORN_RATIO_TARGET(Product100x100, "<=", 3.0);
VORN_RATIO_TARGET(ParseText1000, "<=", 1.0);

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
        SingularValueDecomposition(a, U, S, V, false);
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

void BM_Product4x4_Ours(benchmark::State& state) { ProductOurs(state); }
void BM_Product4x4_Anchor(benchmark::State& state) { ProductAnchor(state); }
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
        m.Read(in);
        benchmark::DoNotOptimize(m.GetElements());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The same text read with the stream's own number extraction into an Eigen
// matrix whose shape, as ours, comes from the text: the first row's separators
// give the columns, the closing bracket the rows.
bool ReadWithStream(std::istream& in, Eigen::MatrixXd& m)
{
    std::vector<double> elements;
    Eigen::Index columns = 0;
    char c = 0;
    in >> c;
    if (c != '[') return false;
    do {
        double value = 0;
        in >> value >> c;
        if (!in || (c != ',' && c != ';' && c != ']')) return false;
        elements.push_back(value);
        if (columns == 0 && c != ',') columns = static_cast<Eigen::Index>(elements.size());
    } while (c != ']');
    if (columns == 0 || static_cast<Eigen::Index>(elements.size()) % columns != 0) return false;
    m = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        elements.data(), static_cast<Eigen::Index>(elements.size()) / columns, columns);
    return true;
}

void BM_ParseText1000_Anchor(benchmark::State& state)
{
    const std::string text = SampleText();
    Eigen::MatrixXd m;
    {
        std::istringstream in(text);
        if (!ReadWithStream(in, m) || m != ToEigen(Sample(100, 10))) return state.SkipWithError("parse differs");
    }
    for (auto _ : state) {
        std::istringstream in(text);
        Eigen::MatrixXd read;
        ReadWithStream(in, read);
        benchmark::DoNotOptimize(read.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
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
