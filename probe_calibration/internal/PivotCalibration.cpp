#include "probe_calibration/internal/PivotCalibration.h"

#include <cmath>

#include "math/BestFitFrame.h"
#include "math/Frame.h"
#include "math/SingularValueDecomposition.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/TN3DDevice.h"

namespace {

constexpr int kPivotRefinementPasses = 8;

bool VectorSeen(const VectorArray& frame, int k)
{
    return frame(0, k) != kInvisibleMarkerValue && frame(1, k) != kInvisibleMarkerValue &&
           frame(2, k) != kInvisibleMarkerValue;
}

int SeenCount(const VectorArray& frame)
{
    int seen = 0;
    for (int k = 0; k < frame.GetCount(); ++k) seen += VectorSeen(frame, k) ? 1 : 0;
    return seen;
}

double LengthOf(const VectorArray& frame, int k)
{
    return std::sqrt(frame(0, k) * frame(0, k) + frame(1, k) * frame(1, k) + frame(2, k) * frame(2, k));
}

// Every seen vector of marker k scaled to the radius of its sphere.
void SnapToSpheres(VectorArray& frame, const std::vector<double>& radii)
{
    for (int k = 0; k < frame.GetCount(); ++k) {
        const double length = LengthOf(frame, k);
        if (!VectorSeen(frame, k) || !(length > 0.0)) continue;
        for (int row = 0; row < 3; ++row) frame(row, k) *= radii[static_cast<size_t>(k)] / length;
    }
}

// The vectors seen in both frames, in marker order: from's into fromCommon,
// to's into toCommon. Returns their number.
int CommonVectors(const VectorArray& from, const VectorArray& to, VectorArray& fromCommon, VectorArray& toCommon)
{
    int common = 0;
    for (int k = 0; k < from.GetCount() && k < to.GetCount(); ++k) common += VectorSeen(from, k) && VectorSeen(to, k);
    fromCommon.SetSize(common, 1.0);
    toCommon.SetSize(common, 1.0);
    int at = 0;
    for (int k = 0; k < from.GetCount() && k < to.GetCount(); ++k) {
        if (!VectorSeen(from, k) || !VectorSeen(to, k)) continue;
        for (int row = 0; row < 4; ++row) {
            fromCommon(row, at) = from(row, k);
            toCommon(row, at) = to(row, k);
        }
        ++at;
    }
    return common;
}

// The rotation about the origin that carries from's common vectors onto
// to's; false when they share fewer than two.
bool RotationBetween(const VectorArray& from, const VectorArray& to, Frame& rotation)
{
    VectorArray fromCommon;
    VectorArray toCommon;
    if (CommonVectors(from, to, fromCommon, toCommon) < 2) return false;
    rotation = Frame();
    return BestFitRotation(fromCommon, toCommon, rotation, nullptr, 0.0) > 0;
}

void Rotate(const Frame& rotation, const VectorArray& source, int k, double out[3])
{
    for (int row = 0; row < 3; ++row) {
        out[row] = rotation(row, 0) * source(0, k) + rotation(row, 1) * source(1, k) + rotation(row, 2) * source(2, k);
    }
}

// The pivot point c and the sphere radius of every marker, by linear least
// squares over all seen vectors: |v|^2 = 2 v.c + (r^2 - |c|^2).
bool FitPivot(const std::vector<VectorArray>& frames, int markers, double centre[3], std::vector<double>& radii)
{
    int rows = 0;
    std::vector<bool> markerSeen(static_cast<size_t>(markers), false);
    for (const VectorArray& frame : frames) {
        for (int k = 0; k < markers; ++k) {
            if (!VectorSeen(frame, k)) continue;
            ++rows;
            markerSeen[static_cast<size_t>(k)] = true;
        }
    }
    if (rows == 0) return false;
    FltMatrix a(rows, markers + 3);
    FltMatrix b(rows, 1);
    int row = 0;
    for (const VectorArray& frame : frames) {
        for (int k = 0; k < markers; ++k) {
            if (!VectorSeen(frame, k)) continue;
            for (int i = 0; i < 3; ++i) a(row, i) = frame(i, k);
            a(row, 3 + k) = 1.0;
            b(row, 0) = frame(0, k) * frame(0, k) + frame(1, k) * frame(1, k) + frame(2, k) * frame(2, k);
            ++row;
        }
    }
    // Samples that do not determine a centre (too few positions, markers on a
    // plane through the pivot) leave the system short of full rank.
    int seenMarkers = 0;
    for (bool seen : markerSeen) seenMarkers += seen ? 1 : 0;
    if (Rank(a, 0.0) < 3 + seenMarkers) return false;
    FltMatrix x;
    if (!SolveLeftDivision(a, b, x, 0.0)) return false;
    for (int i = 0; i < 3; ++i) centre[i] = x(i, 0) / 2.0;
    const double centreSquared = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2];
    radii.assign(static_cast<size_t>(markers), 0.0);
    for (int k = 0; k < markers; ++k) {
        const double squared = x(3 + k, 0) + centreSquared;
        if (!markerSeen[static_cast<size_t>(k)]) continue;
        if (!(squared > 0.0)) return false;
        radii[static_cast<size_t>(k)] = std::sqrt(squared);
    }
    return true;
}

// Merges cluster into frame through the rotation that carries it there.
void MergeCluster(const VectorArray& cluster, const Frame& rotation, VectorArray& frame)
{
    for (int k = 0; k < frame.GetCount(); ++k) {
        if (!VectorSeen(cluster, k)) continue;
        double turned[3];
        Rotate(rotation, cluster, k, turned);
        if (!VectorSeen(frame, k)) {
            for (int row = 0; row < 3; ++row) frame(row, k) = turned[row];
        } else {
            for (int row = 0; row < 3; ++row) frame(row, k) = (frame(row, k) + turned[row]) / 2.0;
            frame(3, k) = 0.0;
        }
    }
}

// The initial model: frames chained through the markers they share. False
// when they do not end in exactly one cluster.
bool ChainFrames(const std::vector<VectorArray>& frames, VectorArray& model)
{
    std::vector<VectorArray> clusters;
    for (const VectorArray& source : frames) {
        if (SeenCount(source) < 2) continue;
        VectorArray frame = source;
        for (size_t index = 0; index < clusters.size();) {
            Frame rotation;
            if (!RotationBetween(clusters[index], frame, rotation)) {
                ++index;
                continue;
            }
            MergeCluster(clusters[index], rotation, frame);
            clusters.erase(clusters.begin() + static_cast<long>(index));
        }
        clusters.push_back(std::move(frame));
    }
    if (clusters.size() != 1) return false;
    model = std::move(clusters.front());
    return true;
}

void MarkUnseen(VectorArray& frame)
{
    for (int k = 0; k < frame.GetCount(); ++k) {
        for (int row = 0; row < 4; ++row) frame(row, k) = kInvisibleMarkerValue;
    }
}

// Each frame turned into the model's coordinates, then the model as the mean
// of the frames, snapped to the spheres.
void RefineModel(std::vector<VectorArray>& frames, const std::vector<double>& radii, VectorArray& model)
{
    const int markers = model.GetCount();
    for (VectorArray& frame : frames) {
        Frame rotation;
        if (SeenCount(frame) < 2 || !RotationBetween(frame, model, rotation)) {
            // A sample that shares fewer than two markers with the model has
            // no place in it.
            MarkUnseen(frame);
            continue;
        }
        for (int k = 0; k < frame.GetCount(); ++k) {
            if (!VectorSeen(frame, k)) continue;
            double turned[3];
            Rotate(rotation, frame, k, turned);
            for (int row = 0; row < 3; ++row) frame(row, k) = turned[row];
        }
    }
    VectorArray mean(markers, 1.0);
    for (int k = 0; k < markers; ++k) {
        int seen = 0;
        double sum[3] = {0.0, 0.0, 0.0};
        for (const VectorArray& frame : frames) {
            if (!VectorSeen(frame, k)) continue;
            ++seen;
            for (int row = 0; row < 3; ++row) sum[row] += frame(row, k);
        }
        for (int row = 0; row < 3; ++row) mean(row, k) = seen > 0 ? sum[row] / seen : 0.0;
    }
    SnapToSpheres(mean, radii);
    model = std::move(mean);
}

}  // namespace

int FitPivotModel(std::vector<VectorArray>& frames, VectorArray& model)
{
    const int markers = frames.empty() ? 0 : frames.front().GetCount();
    double centre[3] = {0.0, 0.0, 0.0};
    std::vector<double> radii;
    if (markers == 0 || !FitPivot(frames, markers, centre, radii)) return PROBELIB_CALIBRATETIP_NOPIVOT;

    for (VectorArray& frame : frames) {
        for (int k = 0; k < frame.GetCount(); ++k) {
            if (!VectorSeen(frame, k)) continue;
            for (int row = 0; row < 3; ++row) frame(row, k) -= centre[row];
        }
        SnapToSpheres(frame, radii);
    }

    VectorArray chained;
    if (!ChainFrames(frames, chained)) return PROBELIB_CALIBRATETIP_NOMODEL;
    SnapToSpheres(chained, radii);
    for (int k = 0; k < chained.GetCount(); ++k) chained(3, k) = 1.0;

    for (int pass = 0; pass < kPivotRefinementPasses; ++pass) RefineModel(frames, radii, chained);
    model = std::move(chained);
    return 0;
}
