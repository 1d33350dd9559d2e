#pragma once
// The identification of small corrections of the camera model from bar
// positions. The model sees a point under three angles: A and B in the
// camera's y-z plane from two places h/2 either side of the z axis, each
// tilted by atan(tgAlfa0), and C in the x-z plane. Ten amplitudes p0..p9
// change them (offsets, scale errors and their combinations):
//
//   p0: A += p0          p3: A += θA·p3     p6: A += p6/2, B -= p6/2
//   p1: C += p1          p4: C += θC·p4     p7: A += p7/2, B += p7/2
//   p2: B += p2          p5: B += θB·p5     p8: A += θA·p8, B += θB·p8
//                                           p9: A, B, C each += θ·p9
//
// The settings name the amplitudes to identify by one-based numbers
// ("1,2,3,5,9" selects p0, p1, p2, p4 and p8).
//
// Plain functions on values; any thread.

#include <array>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"

inline constexpr int kCameraCorrectionCount = 10;

// Parses a list of terms separated by ",": "n" (one amplitude), "n-m" or
// "n:m" (n to m), "n-s:m" or "n:s:m" (n to m in steps of s, also downwards
// with a negative step); one-based numbers in, zero-based indices out. A
// range with step 0 or no member gives nothing. Every number must lie in
// 1..10: a term outside, a term that does not parse or a character other
// than "," after a term ends the parse with false, keeping the indices of
// the terms before it. indices is emptied first.
[[nodiscard]] bool ParseIndexList(const std::string& text, std::vector<int>& indices);

// How the ten amplitudes move each LED point: ten arrays of one column per
// point, (dx, dy, dz, 0) in mm per unit amplitude times amplitudes[j]. False
// (arrays emptied) for a negative h or tgAlfa0, a point at z = 0 or one on
// the plane where the two views meet (the model has no derivative there).
[[nodiscard]] bool ComputePointDerivatives(const VectorArray& leds, const std::array<double, kCameraCorrectionCount>& amplitudes,
                                           double h, double tgAlfa0,
                                           std::array<VectorArray, kCameraCorrectionCount>& derivatives);

// The derivatives of a target point carried rigidly by its LEDs: for each
// amplitude, the small motion (translation and rotation about the LEDs'
// centre) that best explains the LEDs' derivatives, applied to the target;
// one column per amplitude. False for fewer than three LEDs or a failed fit.
[[nodiscard]] bool ComputeTargetDerivatives(const VectorArray& leds, const Vector& target,
                                            const std::array<VectorArray, kCameraCorrectionCount>& derivatives,
                                            VectorArray& result);

// What a solve leaves besides the amplitudes.
struct CorrectionStatistics {
    double rms = 0.0;                  // mm, of the remaining length errors
    std::vector<double> lengths;       // mm, per pair
    std::vector<double> deviations;    // mm, length − nominal, per pair
    std::vector<double> residuals;     // mm, per pair after the correction
};

// Identifies the amplitudes named in indices from bar pairs: columns 2i and
// 2i + 1 of pairs are the two ends of pair i, ledSets[k] the LEDs that gave
// column k. Amplitudes not named end as 0. True when the solve worked and
// the rms is at most limit. False (amplitudes all 0) for no pair, fewer LED
// sets than columns, no index, an index outside 0..9, or a derivative that
// cannot be computed.
[[nodiscard]] bool SolveCorrections(const VectorArray& pairs, const std::vector<VectorArray>& ledSets,
                                    double nominalLength, const std::vector<int>& indices, double limit,
                                    std::array<double, kCameraCorrectionCount>& amplitudes,
                                    CorrectionStatistics& statistics, double h, double tgAlfa0);
