/*
 * Finds, reads and writes a camera's .tpc parameter file, and corrects measured points with the
 * matrix M it holds. A correction turns the point into three sensor angles, derives an error for
 * each from its row of M and moves the point by the first-order effect of those errors. Qident_Oxd
 * goes the other way: from point pairs of known distance it solves for up to ten angle error
 * parameters, which ApplyIdentifiedCorrection then adds to columns 5 and 6 of M. Column 0 of M
 * counts from one in the file and from zero in memory, so reading and writing must shift it in
 * step.
 */
#include "reference/CameraModel.h"

#include <cmath>
#include <dirent.h>
#include <sstream>

#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/ZFileHandler.h"

namespace {

struct PointTerms {
    double u1, u2, u3, s1, s2, s3;
};

// Slopes of the rays to the point from y = -h/2, y = +h/2 and the middle, and for each 1 + u^2,
// the derivative of the tangent. With h = 1000, y = 100, z = 2000: u1 = -0.3, u2 = -0.2, s1 =
// 1.09, s2 = 1.04. z must not be zero.
PointTerms GetTerms(double x, double y, double z, double h)
{
    const double hh = h / 2.0;
    const double a = hh + y;
    const double b = hh - y;
    PointTerms t {};
    t.u1 = -a / z;
    t.u2 = -b / z;
    t.u3 = -x / z;
    t.s1 = 1.0 + t.u1 * t.u1;
    t.s2 = 1.0 + t.u2 * t.u2;
    t.s3 = 1.0 + t.u3 * t.u3;
    return t;
}

// The point's first-order change for the angle errors E0, E1, E2.
void GetEffect(double x, double z, const PointTerms& t, double e0, double e1, double e2, double& dx, double& dy,
               double& dz)
{
    // u1 + u2 equals -h / z, so h must not be zero either, and the depth error grows with z
    // squared. dz comes first because dx is built on it.
    dz = -(e2 * t.s1 - e0 * t.s2) * z / (t.u1 + t.u2);
    dy = -(e2 * t.s1 * t.u2 + e0 * t.s2 * t.u1) * z / (t.u1 + t.u2);
    dx = dz * x / z + e1 * t.s3 * z;
}

bool IsTpcSerialDigit(char c) { return c >= '0' && c <= '9'; }

double TemperatureAt(std::span<const double> q, double index)
{
    // The range is tested before the cast, since converting a NaN or a negative number to size_t
    // is undefined. A fraction is cut off: 2.7 reads q[2].
    if (!std::isfinite(index) || index < 0.0 || index >= static_cast<double>(q.size())) return 0.0;
    return q[static_cast<size_t>(index)];
}

}  // namespace

bool SearchTPCFile(std::string& path, const std::string& serialNumber, const std::string& folder)
{
    // The serial becomes part of a pattern and of a path: a separator, "..",
    // a wildcard or a control character in it would look elsewhere.
    if (serialNumber.empty() || folder.empty() || !ZFileHandler::IsValidFileName(serialNumber, true)) return false;
    // c_str() would end at the zero byte and open a different folder.
    if (HasZeroByte(folder)) return false;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    // "<serial>*.tpc" in any case: "1234.tpc",
    // "1234_Dovan.tpc". A digit right behind a serial that ends in one
    // continues another camera's number (12345 for 1234) and never matches.
    const std::string pattern = serialNumber + "*.tpc";
    const bool endsInDigit = IsTpcSerialDigit(serialNumber.back());
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!ZFileHandler::MatchesWildcard(name, pattern)) continue;
        if (endsInDigit && IsTpcSerialDigit(name[serialNumber.size()])) continue;
        if (!RegularFileExists(folder + "/" + name)) continue;
        found = name;
        ++matches;
    }
    ::closedir(dir);
    // Two files for one serial fail just as none does, because nothing tells which applies; path
    // then keeps its value.
    if (matches != 1) return false;
    path = folder + "/" + found;
    return true;
}

bool ReadTPCParameters(const std::string& path, FltMatrix& M, double& h, double& tgAlfa0)
{
    // Read whole first: a FIFO named here would block the stream, and a
    // directory makes the file stream throw.
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) return false;
    std::istringstream file(bytes);
    FltMatrix read;
    file >> read;
    // The correction addresses three sensor rows of seven columns.
    if (file.fail() || read.GetRows() < 3 || read.GetColumns() < 7) return false;
    // A 3 in the file means the third temperature, q[2].
    for (int row = 0; row < read.GetRows(); ++row) read(row, 0) -= 1.0;
    double readH = -1.0;
    double readTg = -1.0;
    // One missing or negative value replaces both, so a value read is never paired with a default.
    if (!(file >> readH) || !(file >> readTg) || readH < 0.0 || readTg < 0.0) {
        readH = kDefaultCameraH;
        readTg = kDefaultCameraTgAlfa0;
    }
    // The outputs are set only here, so a failed read leaves the caller's parameters as they were.
    M = read;
    h = readH;
    tgAlfa0 = readTg;
    return true;
}

bool WriteTPCFile(const std::string& path, const FltMatrix& M, double h, double tgAlfa0)
{
    // The shift back to counting from one is done on a copy; M stays usable for corrections.
    FltMatrix stored = M;
    for (int row = 0; row < stored.GetRows(); ++row) stored(row, 0) += 1.0;
    std::ostringstream text;
    text << stored << "\n" << h << "\n" << tgAlfa0 << "\n";
    if (!text) return false;
    if (const int err = WriteFileAtomically(path, text.str()); err != 0) {
        BestEffort(RaiseFileWriteFailure(path, err));
        return false;
    }
    return true;
}

// By the tangent addition rule angles[0] is alfa0 + atan(b / z) and angles[2] is -(alfa0 + atan(a
// / z)), as long as the sums stay within 90 degrees; the outer angles thus have opposite signs.
// angles[1] is atan(x / z).
void GetSensorAngles(double x, double y, double z, double h, double tgAlfa0, double angles[3])
{
    const double hh = h / 2.0;
    const double a = hh + y;
    const double b = hh - y;
    angles[0] = std::atan((-tgAlfa0 * z - b) / (b * tgAlfa0 - z));
    angles[1] = -std::atan(-x / z);
    angles[2] = std::atan((-tgAlfa0 * z - a) / (z - a * tgAlfa0));
}

void CorrectPointWithCameraModel(double& x, double& y, double& z, std::span<const double> q, const FltMatrix& M,
                                 double h, double tgAlfa0, double c, double d)
{
    if (M.GetRows() < 3 || M.GetColumns() < 7) return;
    const PointTerms t = GetTerms(x, y, z, h);
    double theta[3];
    GetSensorAngles(x, y, z, h, tgAlfa0, theta);
    const double q1 = q.size() > 1 ? q[1] : 0.0;
    double gain[3], offset[3], cross[3];
    for (int k = 0; k < 3; ++k) {
        const double tk = TemperatureAt(q, M(k, 0));
        // Column 0 picks the row's temperature. It scales columns 2, 3 and 4; outside q it counts
        // as 0, which leaves the constant columns 5 and 6 and the terms in c and d.
        gain[k] = M(k, 5) + tk * M(k, 2) + c * M(k, 1) + d * q1;
        offset[k] = M(k, 6) + tk * M(k, 3);
        cross[k] = tk * M(k, 4);
    }
    const double err0 = gain[0] * theta[0] + offset[0] - cross[0] * t.u3;
    // (u1 - u2) / 2 is -y / z: the middle sensor couples to the height, the outer two to the
    // sideways slope u3.
    const double err1 = gain[1] * theta[1] + offset[1] - cross[1] * (t.u1 - t.u2) / 2.0;
    const double err2 = gain[2] * theta[2] + offset[2] - cross[2] * t.u3;
    double dx, dy, dz;
    // Negated, because the point has to move against the error.
    GetEffect(x, z, t, -err0, -err1, -err2, dx, dy, dz);
    x += dx;
    y += dy;
    z += dz;
}

Vector GetCorrectionDerivative(const Vector& point, const FltArray& unitVector, double h, double tgAlfa0)
{
    // The first entry that is exactly 1.0 selects the parameter; without one the derivative is
    // zero.
    int j = -1;
    for (int i = 0; i < 10 && i < unitVector.GetSize(); ++i) {
        if (unitVector(i, 0) == 1.0) {
            j = i;
            break;
        }
    }
    if (j < 0) return Vector(0.0, 0.0, 0.0, 0.0);
    const double x = point[0], y = point[1], z = point[2];
    double theta[3];
    GetSensorAngles(x, y, z, h, tgAlfa0, theta);
    // Parameters 0 to 2 offset one angle each; 6 and 7 split an offset over the outer angles, with
    // opposite or equal signs. The zero rows are gains, whose error is the angle itself and is
    // filled in below.
    static constexpr double kUnit[10][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0},
                                            {0, 0, 0}, {0.5, 0, -0.5}, {0.5, 0, 0.5}, {0, 0, 0}, {0, 0, 0}};
    double e[3] = {kUnit[j][0], kUnit[j][1], kUnit[j][2]};
    if (j == 3 || j == 8 || j == 9) e[0] = theta[0];
    if (j == 4 || j == 9) e[1] = theta[1];
    if (j == 5 || j == 8 || j == 9) e[2] = theta[2];
    double dx, dy, dz;
    GetEffect(x, z, GetTerms(x, y, z, h), e[0], e[1], e[2], dx, dy, dz);
    return Vector(dx, dy, dz, 0.0);
}

// Points 2i and 2i + 1 form pair i; an odd last point is ignored. False has two meanings: on
// unusable input p and result are untouched, while above the tolerance both are filled in. Lengths
// must not be zero, as the residuals are divided by them.
bool Qident_Oxd(const VectorArray& points, const std::vector<double>& lengths, const IntArray& freeIndices,
                double residualTolerance, FltArray& p, QidentResult& result, double h, double tgAlfa0)
{
    const int n = points.GetCount() / 2;
    const int m = freeIndices.GetSize();
    const int pairs = n;
    // Every pair needs its nominal length; a shorter list was read past before.
    if (pairs == 0 || static_cast<int>(lengths.size()) < pairs || m == 0) return false;
    for (int j = 0; j < m; ++j) {
        if (freeIndices[j] < 0 || freeIndices[j] > 9) return false;
    }
    FltMatrix A(pairs, m);
    FltMatrix b(pairs, 1);
    QidentResult out;
    for (int i = 0; i < pairs; ++i) {
        const Vector P(points, 2 * i);
        const Vector Q(points, 2 * i + 1);
        const double D[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
        const double squared = D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
        const double distance = std::sqrt(squared);
        out.distances.push_back(distance);
        out.deviationsBefore.push_back(distance - lengths[i]);
        b(i, 0) = squared - lengths[i] * lengths[i];
        for (int j = 0; j < m; ++j) {
            FltArray unit(10);
            unit.Fill(0.0);
            unit(freeIndices[j], 0) = 1.0;
            const Vector dP = GetCorrectionDerivative(P, unit, h, tgAlfa0);
            const Vector dQ = GetCorrectionDerivative(Q, unit, h, tgAlfa0);
            // The derivative of the squared distance, 2 D.(dP - dQ); working with squares keeps
            // the root out of the equations.
            A(i, j) = 2.0 * (D[0] * (dP[0] - dQ[0]) + D[1] * (dP[1] - dQ[1]) + D[2] * (dP[2] - dQ[2]));
        }
    }
    const FltMatrix X = A.LeftDivision(b);
    const FltMatrix r = A.Product(X).Difference(b);
    double sum = 0.0;
    for (int i = 0; i < pairs; ++i) {
        // Turns a squared residual back into a length, as d^2 - L^2 is about 2L(d - L): for L =
        // 1000 and d = 1000.1, 200.01 / 2000 is about 0.1.
        const double after = r(i, 0) / (2.0 * lengths[i]);
        out.deviationsAfter.push_back(after);
        sum += after * after;
    }
    out.rms = std::sqrt(sum / pairs);
    p.SetSize(10);
    p.Fill(0.0);
    // Parameters that were not free stay 0 and so change nothing when applied.
    for (int j = 0; j < m; ++j) p(freeIndices[j], 0) = X(j, 0);
    result = std::move(out);
    return result.rms <= residualTolerance;
}

void ApplyIdentifiedCorrection(const FltArray& p, FltMatrix& M)
{
    if (p.GetSize() < 10 || M.GetRows() < 3 || M.GetColumns() < 7) return;
    // The sums must mirror kUnit in GetCorrectionDerivative: p(6) = 0.002 adds 0.001 to row 0's
    // offset and takes 0.001 from row 2's. They add to M, so applying the same p twice counts it
    // twice.
    M(0, 5) += p(3, 0) + p(8, 0) + p(9, 0);
    M(1, 5) += p(4, 0) + p(9, 0);
    M(2, 5) += p(5, 0) + p(8, 0) + p(9, 0);
    M(0, 6) += p(0, 0) + (p(6, 0) + p(7, 0)) / 2.0;
    M(1, 6) += p(1, 0);
    M(2, 6) += p(2, 0) + (p(7, 0) - p(6, 0)) / 2.0;
}
