#pragma once

// The camera model of a Z740 camera: how small gain and offset errors of its
// three line sensors (drifting with temperature) distort a measured point; the
// TPC file that stores the model per camera; the correction of a point; and the
// identification of a correction from LED pairs of a reference bar whose
// lengths are known.
//
// The model matrix M has (at least) three rows, sensors 0 (outer), 1 (middle)
// and 2 (other outer), and seven columns: temperature index (0-based in
// memory, 1-based in the file), gain per external input c, gain per degree,
// offset per degree, cross-term coefficient, gain, offset. The correction
// vector p has ten entries: offsets of sensors 0-2, gains of sensors 0-2, the
// antisymmetric and the symmetric offset of the outer sensors, the common gain
// of the outer sensors and the common gain of all three.
//
// Plain functions on values; any thread.

#include <span>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "math/IntMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"

constexpr double kDefaultCameraH = 900.0;
constexpr double kDefaultCameraTgAlfa0 = 0.1579;

// The identification's outcome, one list entry per LED pair.
struct QidentResult {
    double rms = 0.0;
    std::vector<double> distances;
    std::vector<double> deviationsBefore;   // measured distance − nominal length
    std::vector<double> deviationsAfter;    // after the correction
};

// Finds the camera's "<serial>*.tpc" in folder, the name's case aside
// ("1234.tpc", "1234_Dovan.tpc"); a name in which a digit follows a serial
// that ends in one belongs to another camera (12345 for 1234) and is passed
// over. True for exactly one regular file, with path = folder/name; false for
// an empty serial or folder, a serial that is no plain file name (separator,
// "..", wildcard, control character), none or several.
[[nodiscard]] bool SearchTPCFile(std::string& path, const std::string& serialNumber, const std::string& folder);
// Reads M (column 0 turned 0-based), h and tgAlfa0; a missing or negative h or
// tgAlfa0 gives both defaults. False (the reason raised) when the file is no
// regular file, is too large or cannot be read, and when it holds no
// matrix of at least 3 × 7.
[[nodiscard]] bool ReadTPCParameters(const std::string& path, FltMatrix& M, double& h, double& tgAlfa0);
// Writes M (column 0 1-based), h and tgAlfa0, replacing the file whole; false
// on any failure (the old file then stays, the reason raised with the
// system's words for it).
[[nodiscard]] bool WriteTPCFile(const std::string& path, const FltMatrix& M, double h, double tgAlfa0);

// The three sensor angles of a point.
void GetSensorAngles(double x, double y, double z, double h, double tgAlfa0, double angles[3]);

// Corrects one point in place. A temperature index of M that lies outside q
// counts as temperature 0 (as does q[1] for d when q is shorter).
void CorrectPointWithCameraModel(double& x, double& y, double& z, std::span<const double> q, const FltMatrix& M,
                                 double h, double tgAlfa0, double c, double d);

// The first-order change (dx, dy, dz, 0) of point caused by the parameter
// whose entry of unitVector is exactly 1.0 (the first one); zero when none.
Vector GetCorrectionDerivative(const Vector& point, const FltArray& unitVector, double h, double tgAlfa0);

// Least squares on squared distances: points 2i and 2i + 1 are the LEDs of
// pair i with nominal length lengths[i]; only the parameters in freeIndices
// are identified. Fills p and result; true when the RMS residual is at most
// residualTolerance. False without a result for fewer lengths than pairs, a
// free index outside 0-9, no free index or no pair.
[[nodiscard]] bool Qident_Oxd(const VectorArray& points, const std::vector<double>& lengths,
                              const IntArray& freeIndices, double residualTolerance, FltArray& p,
                              QidentResult& result, double h, double tgAlfa0);

// Adds p into the gain (5) and offset (6) columns of M's first three rows.
void ApplyIdentifiedCorrection(const FltArray& p, FltMatrix& M);
