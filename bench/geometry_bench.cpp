// Frames and rigid-body fits beside Eigen: the best-fit frame of point pairs against
// Eigen::umeyama without scaling, the nearest rotation to a 3 x 3 block against a Jacobi
// SVD, moving 1000 points by a frame against Affine3d, and inverting and composing frames
// against Isometry3d.
#include <cmath>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "math/BestFitFrame.h"
#include "math/Frame.h"
#include "math/RandomNumbers.h"
#include "math/VectorArray.h"

// Each target lies below twice today's ratio, so that a path that becomes twice as slow
// fails; where no figure was set, the target is today's ratio plus 30%. A frame keeps its
// 4 x 4 inside the object as an Isometry3d does, so inverse and compose stay within twice
// the fixed-size value's time; compose multiplies the full 4 x 4 (64 products, Eigen's
// isometry 36), as a frame's bottom row is not assumed.
VORN_RATIO_TARGET(BestFitFew, "<=", 1.0);
VORN_RATIO_TARGET(BestFitMany, "<=", 0.95);
VORN_RATIO_TARGET(Orthonormalize, "<=", 1.05);
VORN_RATIO_TARGET(TransformPoints, "<=", 1.5);
VORN_RATIO_TARGET(FrameInverse, "<=", 2.0);
VORN_RATIO_TARGET(FrameCompose, "<=", 2.0);

namespace {

struct PointPairs {
    VectorArray source;
    VectorArray target;
    Frame truth;
};

// Source points in a 30 mm cloud and their images under a random frame, with 1 um noise.
PointPairs MakePairs(int count)
{
    SeedRandomInteger(3);
    PointPairs pairs;
    pairs.truth = RandomFrame(100.0);
    pairs.source = Scaled(RandomVectorArray(count, 1.0), 30.0);
    pairs.target = pairs.truth.Transform(pairs.source);
    pairs.target.Add(Scaled(RandomVectorArray(count, 0.0), 1e-3));
    return pairs;
}

Eigen::Matrix3Xd ToEigen(const VectorArray& points)
{
    Eigen::Matrix3Xd m(3, points.GetCount());
    for (int k = 0; k < points.GetCount(); ++k) m.col(k) << points(0, k), points(1, k), points(2, k);
    return m;
}

Eigen::Matrix4d ToEigen(const Frame& frame)
{
    return Eigen::Map<const Eigen::Matrix4d>(frame.GetElements());
}

double FrameError(const Eigen::Matrix4d& fitted, const Frame& truth)
{
    return (fitted - ToEigen(truth)).cwiseAbs().maxCoeff();
}

void BestFitOurs(benchmark::State& state)
{
    const PointPairs pairs = MakePairs(static_cast<int>(state.range(0)));
    Frame fitted;
    if (BestFitFrame(pairs.source, pairs.target, fitted, nullptr, 0.0) != 6) {
        return state.SkipWithError("rank below 3");
    }
    if (FrameError(ToEigen(fitted), pairs.truth) > 1e-3) return state.SkipWithError("wrong frame");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BestFitFrame(pairs.source, pairs.target, fitted, nullptr, 0.0));
        benchmark::DoNotOptimize(fitted.GetElements());
    }
}

void BestFitAnchor(benchmark::State& state)
{
    const PointPairs pairs = MakePairs(static_cast<int>(state.range(0)));
    const Eigen::Matrix3Xd source = ToEigen(pairs.source);
    const Eigen::Matrix3Xd target = ToEigen(pairs.target);
    if (FrameError(Eigen::umeyama(source, target, false), pairs.truth) > 1e-3) {
        return state.SkipWithError("wrong frame");
    }
    for (auto _ : state) {
        Eigen::Matrix4d fitted = Eigen::umeyama(source, target, false);
        benchmark::DoNotOptimize(fitted.data());
    }
}

void BM_BestFitFew_Ours(benchmark::State& state) { BestFitOurs(state); }
void BM_BestFitFew_Anchor(benchmark::State& state) { BestFitAnchor(state); }
void BM_BestFitMany_Ours(benchmark::State& state) { BestFitOurs(state); }
void BM_BestFitMany_Anchor(benchmark::State& state) { BestFitAnchor(state); }
BENCHMARK(BM_BestFitFew_Ours)->Arg(4)->Arg(10);
BENCHMARK(BM_BestFitFew_Anchor)->Arg(4)->Arg(10);
BENCHMARK(BM_BestFitMany_Ours)->Arg(50);
BENCHMARK(BM_BestFitMany_Anchor)->Arg(50);

// A measured rotation block: a rotation with a few per mille of scale and shear.
Frame DisturbedRotation()
{
    SeedRandomInteger(5);
    Frame f = RandomFrame(10.0);
    f(0, 1) += 0.003;
    f(1, 1) *= 1.002;
    f(2, 0) -= 0.001;
    return f;
}

Eigen::Matrix3d NearestRotation(const Eigen::Matrix3d& a)
{
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix3d u = svd.matrixU();
    if ((u * svd.matrixV().transpose()).determinant() < 0) u.col(2) *= -1.0;
    return u * svd.matrixV().transpose();
}

void BM_Orthonormalize_Ours(benchmark::State& state)
{
    const Frame measured = DisturbedRotation();
    Frame f = measured;
    if (!f.OrthonormalizeRotation()) return state.SkipWithError("refused");
    const Eigen::Matrix3d expected = NearestRotation(ToEigen(measured).topLeftCorner<3, 3>());
    if ((ToEigen(f).topLeftCorner<3, 3>() - expected).cwiseAbs().maxCoeff() > 1e-12) {
        return state.SkipWithError("not the nearest rotation");
    }
    for (auto _ : state) {
        f = measured;
        benchmark::DoNotOptimize(f.OrthonormalizeRotation());
    }
}

void BM_Orthonormalize_Anchor(benchmark::State& state)
{
    const Eigen::Matrix4d measured = ToEigen(DisturbedRotation());
    Eigen::Matrix4d f = measured;
    for (auto _ : state) {
        f = measured;
        f.topLeftCorner<3, 3>() = NearestRotation(f.topLeftCorner<3, 3>());
        benchmark::DoNotOptimize(f.data());
    }
}
BENCHMARK(BM_Orthonormalize_Ours);
BENCHMARK(BM_Orthonormalize_Anchor);

void BM_TransformPoints_Ours(benchmark::State& state)
{
    const PointPairs pairs = MakePairs(static_cast<int>(state.range(0)));
    const VectorArray moved = pairs.truth.Transform(pairs.source);
    const Eigen::Matrix3Xd expected = Eigen::Affine3d(ToEigen(pairs.truth)) * ToEigen(pairs.source);
    if ((ToEigen(moved) - expected).cwiseAbs().maxCoeff() > 1e-12) return state.SkipWithError("wrong points");
    for (auto _ : state) {
        VectorArray result = pairs.truth.Transform(pairs.source);
        benchmark::DoNotOptimize(result.GetElements());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TransformPoints_Anchor(benchmark::State& state)
{
    const PointPairs pairs = MakePairs(static_cast<int>(state.range(0)));
    const Eigen::Affine3d frame(ToEigen(pairs.truth));
    const Eigen::Matrix3Xd points = ToEigen(pairs.source);
    for (auto _ : state) {
        Eigen::Matrix3Xd result = frame * points;
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformPoints_Ours)->Arg(1000);
BENCHMARK(BM_TransformPoints_Anchor)->Arg(1000);

// Inverting a rigid frame and composing two: what every reference-frame change costs.
void BM_FrameInverse_Ours(benchmark::State& state)
{
    SeedRandomInteger(9);
    const Frame f = RandomFrame(100.0);
    const Frame inverse = Inverse(f);
    if (!inverse.Compose(f).IsNearIdentity(1e-12, 1e-12)) return state.SkipWithError("not the inverse");
    for (auto _ : state) {
        Frame result = Inverse(f);
        benchmark::DoNotOptimize(result.GetElements());
    }
}

void BM_FrameInverse_Anchor(benchmark::State& state)
{
    SeedRandomInteger(9);
    const Eigen::Isometry3d f(ToEigen(RandomFrame(100.0)));
    for (auto _ : state) {
        Eigen::Isometry3d result = f.inverse(Eigen::Isometry);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_FrameInverse_Ours);
BENCHMARK(BM_FrameInverse_Anchor);

void BM_FrameCompose_Ours(benchmark::State& state)
{
    SeedRandomInteger(9);
    const Frame a = RandomFrame(100.0);
    const Frame b = RandomFrame(100.0);
    const Eigen::Matrix4d expected = ToEigen(a) * ToEigen(b);
    if (FrameError(expected, Frame(a.Compose(b))) > 1e-12) return state.SkipWithError("wrong product");
    for (auto _ : state) {
        Frame result = a.Compose(b);
        benchmark::DoNotOptimize(result.GetElements());
    }
}

void BM_FrameCompose_Anchor(benchmark::State& state)
{
    SeedRandomInteger(9);
    const Eigen::Isometry3d a(ToEigen(RandomFrame(100.0)));
    const Eigen::Isometry3d b(ToEigen(RandomFrame(100.0)));
    for (auto _ : state) {
        Eigen::Isometry3d result = a * b;
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_FrameCompose_Ours);
BENCHMARK(BM_FrameCompose_Anchor);

}  // namespace
