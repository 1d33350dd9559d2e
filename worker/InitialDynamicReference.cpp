/*
 * Averages LED sightings into marker positions, stores them in the dynamic reference file and
 * judges their spread. Finalise runs the sequence: MeanPositions, PerivoMarkerPositions for a
 * walk-around reference, CheckMovement, WriteEntry, HasPoorShape. The steps before WriteEntry work
 * in memory, so their errors leave the file alone. The shape check comes last because it takes
 * marker counts and activation flags from the file read back.
 */
#include "worker/InitialDynamicReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <locale>
#include <sstream>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "math/BestFitFrame.h"
#include "math/Frame.h"
#include "core/DebugOutput.h"
#include "worker/internal/WorkerErrorTexts.h"

namespace {

// The best fit of a walk-around marker accepts this much disagreement
// between its three reference LEDs and the measured ones.
constexpr double kPerivoFitTolerance = 10.0;

// Number text as files written by earlier releases hold it: six
// significant digits, never a decimal comma.
std::ostringstream ClassicStream()
{
    std::ostringstream stream;
    // A new stream starts with the global locale, so the classic one has to be set before the
    // first number goes in; otherwise 1234.5 could come out as 1.234,5.
    stream.imbue(std::locale::classic());
    return stream;
}

// The spread of the markers first..first + count - 1 against their own
// best fit: the square roots of the singular values, largest first.
bool IsPoorlySpread(const VectorArray& markers, int first, int count, int32_t mappingCondition)
{
    if (count <= 0) return false;
    const VectorArray group = markers.GetVectors(first, first + count - 1);
    Frame frame;
    FltArray singularValues;
    // A fit that fails leaves no singular values: nothing to warn about.
    if (BestFitFrame(group, group, frame, &singularValues, 0.0) == 0 || singularValues.GetSize() < 2) return false;
    // The fit returns them in no particular order; the check compares the
    // largest spread with the second largest.
    std::array<double, 3> spread{};
    for (int i = 0; i < 3 && i < singularValues.GetSize(); ++i) spread[i] = std::sqrt(singularValues[i]);
    std::sort(spread.begin(), spread.end(), std::greater<>());
    // Multiplying avoids a division by a second spread of 0. With a condition of 10, spreads of
    // 100 and 8 are poor (80 < 100), 100 and 10 are not; coinciding markers give 0 < 0 and are not
    // poor either.
    return static_cast<double>(mappingCondition) * spread[1] < spread[0];
}

}  // namespace

void LedSightings::Clear()
{
    visibleCount.clear();
    positionSum.clear();
    maxMovement.clear();
}

void LedSightings::Resize(size_t ledCount)
{
    // assign overwrites every element, where resize would keep the sums and counts of an earlier
    // run.
    visibleCount.assign(ledCount, 0);
    positionSum.assign(ledCount, Vector());
    maxMovement.assign(ledCount, 0.0);
}

VectorArray InitialDynamicReference::MeanPositions(const LedSightings& sightings)
{
    const int count = static_cast<int>(sightings.LedCount());
    VectorArray means(count, 1.0);
    for (int led = 0; led < count; ++led) {
        Vector mean = sightings.positionSum[led];
        // An LED without a count, or with a count of 0, is not divided. Two sightings summing to
        // (8, 12, 18) give (4, 6, 9).
        if (led < static_cast<int>(sightings.visibleCount.size()) && sightings.visibleCount[led] != 0) {
            mean.DivideBy(static_cast<double>(sightings.visibleCount[led]));
        }
        mean[3] = 1.0;
        means.SetVector(led, mean);
    }
    return means;
}

bool InitialDynamicReference::PerivoMarkerPositions(const VectorArray& means, const VectorArray& reference,
                                                    VectorArray& markers)
{
    // Integer division drops an incomplete last group: 10 LEDs give 3 markers and need 9 reference
    // positions. Fewer than 3 LEDs give no marker and still return true.
    const int markerCount = means.GetCount() / 3;
    if (reference.GetCount() < 3 * markerCount) return false;
    markers.SetSize(markerCount, 1.0);
    for (int marker = 0; marker < markerCount; ++marker) {
        const VectorArray source = means.GetVectors(3 * marker, 3 * marker + 2);
        const VectorArray target = reference.GetVectors(3 * marker, 3 * marker + 2);
        Frame frame;
        // The order of the two sets decides the sign: means that are the reference shifted by (1,
        // 2, 3) give the origin (-1, -2, -3).
        if (BestFitFrame(source, target, frame, nullptr, kPerivoFitTolerance) == 0) return false;
        markers.SetVector(marker, frame.GetOrigin());
    }
    return true;
}

int InitialDynamicReference::CheckMovement(const std::vector<double>& maxMovement, double limit, std::string& text)
{
    std::ostringstream stream = ClassicStream();
    stream << "VornWorkerStateCalibrateLeds::Finalise() - maxMovement check: " << limit << '\n';
    for (size_t led = 0; led < maxMovement.size(); ++led) {
        stream << "m_maxMovementForMarker " << led << ": " << maxMovement[led] << '\n';
        // LED 0 is a valid result, so callers have to test for >= 0, not for nonzero.
        if (maxMovement[led] > limit) {
            text = stream.str();
            return static_cast<int>(led);
        }
    }
    text = stream.str();
    return -1;
}

bool InitialDynamicReference::HasPoorShape(const CDynRefConfiguration& configuration, const VectorArray& markers,
                                           int32_t mappingCondition)
{
    // The references lie back to back in markers: with counts 4, 3 and 3 the second starts at
    // index 4 and the third at 7, even when the second is not activated. The first has no
    // activation flag and is checked in every call.
    const int c1 = configuration.GetNumberOfMarkersDynRef1();
    const int c2 = configuration.GetNumberOfMarkersDynRef2();
    const int c3 = configuration.GetNumberOfMarkersDynRef3();
    bool poor = false;
    if (configuration.IsDynRef3Activated()) poor |= IsPoorlySpread(markers, c1 + c2, c3, mappingCondition);
    if (configuration.IsDynRef2Activated()) poor |= IsPoorlySpread(markers, c1, c2, mappingCondition);
    poor |= IsPoorlySpread(markers, 0, c1, mappingCondition);
    return poor;
}

int InitialDynamicReference::WriteEntry(const std::string& file, const VectorArray& markers)
{
    std::ostringstream stream = ClassicStream();
    markers.Print(stream);
    ZArchiveXML archive(file);
    if (const int status = archive.Open(false)) return status;
    if (const int status = archive.WriteObject("InitialDynRef", stream.str())) {
        // Never stored: the archive only reaches the file in Close.
        return status;
    }
    // Close stores through a temporary file renamed over the old one, so a
    // failure leaves the file as it was.
    return archive.Close();
}

int InitialDynamicReference::Finalise(const LedSightings& sightings, const Options& options, bool& poorShape,
                                      const void* reporter)
{
    // Set before the first return, so the caller does not read a stale true after an error.
    poorShape = false;
    const VectorArray means = MeanPositions(sightings);
    VectorArray markers = means;
    if (options.perivoReference) {
        VectorArray reference;
        // An empty std::function would throw when called. No cause has been recorded at this
        // point, so the code goes in as the root; a failing loader has recorded its own, and the
        // code is put above it.
        if (!options.loadPerivoReference) {
            SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_FINALISE, reporter);
            return VORNWORKERSTATECALIBRATELEDS_FINALISE;
        }
        if (options.loadPerivoReference(options.perivoReferenceFile, reference) != 0) {
            return AddCascadedError(VORNWORKERSTATECALIBRATELEDS_FINALISE, reporter);
        }
        // Too few reference positions would leave markers without a partner.
        if (!PerivoMarkerPositions(means, reference, markers)) {
            return SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_FINALISE, reporter);
        }
    }

    std::string text;
    if (CheckMovement(sightings.maxMovement, 2.0 * options.maxMovement, text) >= 0) {
        DebugLine(text);
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_FINALISE_DYNREF_MOVED, reporter);
    }
    DebugLine(text);

    if (WriteEntry(options.dynRefFile, markers) != 0) {
        return AddCascadedError(VORNWORKERSTATECALIBRATELEDS_FINALISE, reporter);
    }
    // A second archive, since WriteEntry has closed its own. From here on an error is returned
    // although the new entry is already in the file.
    ZArchiveXML archive(options.dynRefFile);
    CDynRefConfiguration configuration;
    if (archive.Open(true) != 0 || configuration.ReadObject(archive) != 0 || archive.Close() != 0) {
        return AddCascadedError(VORNWORKERSTATECALIBRATELEDS_FINALISE, reporter);
    }
    poorShape = HasPoorShape(configuration, markers, options.mappingCondition);
    return 0;
}

std::span<const ErrorText> InitialDynamicReferenceErrorTexts()
{
    // static, because the returned span still points into the array after the call has ended. The
    // numbers have to agree with the enum in the header.
    static constexpr ErrorText kTexts[] = {
        {98228, false,
         "VornWorkerStateCalibrateLeds::Finalise() Error. \n\t (VORNWORKERSTATECALIBRATELEDS_FINALISE)"},
        {98229, true,
         "VornWorkerStateCalibrateLeds::Finalise() Error. \n\t The Dynamic Reference moved too much during initialization.\n \t(VORNWORKERSTATECALIBRATELEDS_FINALISE_DYNREF_MOVED)"},
    };
    return kTexts;
}
