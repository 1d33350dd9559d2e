/*
 * Runs the check of a camera with a bar: samples fill a point, two points make a position, and the
 * position then waits until it is accepted or deleted. Accepted records stay tied to their raw
 * samples by the index of their first point, and to their table row by the same number in the
 * row's heading. Once all positions of a compensation are measured, the correction amplitudes are
 * solved from the raw samples and each accepted deviation is worked out again. Accepting and
 * deleting both end by recolouring the table, so the colours follow the latest solution.
 */
#include "reference_verification/DovanProcedure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/DebugOutput.h"
#include "core/Status.h"
#include "reference/CameraModel.h"
#include "reference_verification/DovanEvaluation.h"
#include "reference_verification/DovanResultFiles.h"

namespace {

// A point is the probe's tip resting on one bar end: its samples lie within
// the measuring noise (hundredths of a millimetre) of each other, and the
// ends the check takes lie hundreds of millimetres apart. A sample this far
// from its point's first one was measured at another end.
constexpr double kDovanPointSpreadMm = 10.0;

// The heading of a row as a point index; -1 for an empty or foreign text.
int HeadingIndex(const std::string& heading)
{
    // At most nine digits are taken, so the value, 999999999 at most, cannot overflow an int.
    if (heading.empty() || heading.size() > 9) return -1;
    int value = 0;
    for (char c : heading) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void ResetCell(DovanResultCell& cell)
{
    cell = DovanResultCell{};
}

// A deviation equal to the tolerance still counts as good, and its sign does not matter.
void ColourByTolerance(DovanResultCell& cell, double deviation, double tolerance)
{
    cell.textColour = std::fabs(deviation) <= tolerance ? DovanColour::kGoodText : DovanColour::kBadText;
    cell.highlightedTextColour = cell.textColour;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& entry : names) {
        if (entry == name) return true;
    }
    return false;
}

}  // namespace

DovanProcedure::DovanProcedure(DovanSettings settings, FltMatrix model, double h, double tgAlfa0)
    : m_settings(std::move(settings)), m_model(std::move(model)), m_h(h), m_tgAlfa0(tgAlfa0),
      m_orientations(MakeOrientationMatrices())
{
    // The orientation indexes the four matrices of m_orientations, so a value from the settings
    // outside 0..3 falls back to 0.
    if (m_settings.m_cameraOrientation < 0 || m_settings.m_cameraOrientation >= 4) m_settings.m_cameraOrientation = 0;
    // m_measured runs parallel to m_compensations, with one flag for each listed name. The other
    // methods use the same index in both, so neither list may change alone.
    for (const DovanCompensation& compensation : m_settings.m_compensations) {
        m_measured.push_back(Measured{std::vector<bool>(compensation.m_positions.size(), false),
                                      std::vector<bool>(compensation.m_verificationPositions.size(), false)});
    }
    SetupResultRows();
    PrepareNextPosition();
}

// Gives each position name one row, even when several compensations list it, and closes each
// compensation with a joined row of its own. Compensation A with Z and Y, then B with Z and X,
// gives the rows Z, Y, A, X, B.
void DovanProcedure::SetupResultRows()
{
    const auto addPositionRow = [this](const std::string& name) {
        if (name.empty() || FindRowByName(name) >= 0) return;
        DovanResultRow row;
        row.cells[0].text = name;
        m_rows.push_back(row);
    };
    for (const DovanCompensation& compensation : m_settings.m_compensations) {
        for (const std::string& name : compensation.m_positions) addPositionRow(name);
        for (const std::string& name : compensation.m_verificationPositions) addPositionRow(name);
        DovanResultRow row;
        row.cells[0].text = compensation.m_name;
        row.joined = true;
        m_rows.push_back(row);
    }
    UpdateCompensationRows();
}

// Returns true only for the sample that completes a point. While a position is pending, samples
// are dropped, so the pair under judgement cannot change before AcceptPosition or a deletion.
bool DovanProcedure::AddSample(const double temperatures[3], const Vector& point, const VectorArray& leds)
{
    if (m_pending) return false;
    // The counter is tested first because NearFirstSample reads sample 0 of the point in progress,
    // which exists only once a sample was stored.
    if (m_sampleCounter > 0 && !NearFirstSample(point)) {
        // Vorn lost the rest of the point under way (it did not hear from
        // Dovan in time) and moved on to the next bar end, or the bar moved
        // within one window of samples: the new end's samples start the
        // point afresh, so that no average takes both ends. The user is told.
        m_sampleCounter = 0;
        m_pointRestarted = true;
        ++m_restarts;
    }
    // The temperatures belong to the first sample of the whole check. If the first point restarts,
    // they are taken again from its new first sample.
    if (m_pointsTaken == 0 && m_sampleCounter == 0) {
        for (int k = 0; k < 3; ++k) m_temperatures[k] = temperatures[k];
    }
    const size_t index = static_cast<size_t>(m_pointsTaken);
    // Storage is made ready at a point's first sample. Earlier points keep their places, which
    // matters because accepted records find their samples by index.
    if (m_sampleCounter == 0) {
        // A deleted point's entry is overwritten by the next point.
        m_pointSamples.resize(index + 1);
        m_ledSamples.resize(index + 1);
        m_pointSamples[index] = VectorArray(kSamplesPerPoint, 1.0);
        m_ledSamples[index].assign(kSamplesPerPoint, VectorArray());
    }
    for (int axis = 0; axis < 3; ++axis) m_pointSamples[index](axis, m_sampleCounter) = point[axis];
    m_ledSamples[index][static_cast<size_t>(m_sampleCounter)] = leds;
    if (++m_sampleCounter < kSamplesPerPoint) return false;
    m_sampleCounter = 0;
    m_pointRestarted = false;
    ++m_pointsTaken;
    // An even count means both bar ends are there. The pair is evaluated at once, and from then on
    // ChangeOrientation has no effect; deleting the point does not unlock it.
    if (m_pointsTaken % 2 == 0) {
        EvaluateCurrentPosition();
        m_pending = true;
        m_orientationLocked = true;
    }
    return true;
}

// Compares squares, so no root is needed. A point exactly 10 mm away is still near: an offset of
// (6, 8, 0) gives 100, which is not above 100. At least one sample of the current point must be
// stored.
bool DovanProcedure::NearFirstSample(const Vector& point) const
{
    const VectorArray& samples = m_pointSamples[static_cast<size_t>(m_pointsTaken)];
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double difference = point[axis] - samples(axis, 0);
        squared += difference * difference;
    }
    return !(squared > kDovanPointSpreadMm * kDovanPointSpreadMm);   // a sample without a number restarts nothing
}

void DovanProcedure::EvaluateCurrentPosition()
{
    if (m_pointsTaken < 2) return;
    // Positions start at even indices: with four points taken, k is 2 and the ends are points 2
    // and 3.
    const size_t k = static_cast<size_t>(m_pointsTaken - 2);
    m_current = EvaluatePosition(m_pointSamples[k], m_pointSamples[k + 1], static_cast<int>(k), m_settings,
                                 m_orientations[static_cast<size_t>(m_settings.m_cameraOrientation)]);
}

// Takes back one point of the position not yet accepted. With a pending position only its second
// end goes, so that end can be measured again while the first one stays.
void DovanProcedure::DeleteCurrentPoint()
{
    // Samples of a half-received point go with it: the next point starts at
    // its first sample, never closed early with samples of the deleted one.
    m_sampleCounter = 0;
    m_pointRestarted = false;
    // An even count with nothing pending means the last pair was accepted. Its points must stay,
    // as its record still refers to them; DeleteResultRow is the way to remove such a record.
    if (m_pointsTaken == 0 || (m_pointsTaken % 2 == 0 && !m_pending)) return;
    DebugLine("DovanDlg::OnDeleteCurrentPosition\n");
    --m_pointsTaken;
    m_pending = false;
    if (m_pointsTaken % 2 == 0) PrepareNextPosition();
}

// Drops the whole position in progress. From a pending pair the first call lowers the count from 2
// to 1 and the second to 0; with only one end taken the second call alone removes it.
void DovanProcedure::Back()
{
    if (m_pending) DeleteCurrentPoint();
    DeleteCurrentPoint();
}

// Ends the wait on the current position, so AddSample takes samples again.
void DovanProcedure::PrepareNextPosition()
{
    m_pending = false;
}

// Moves the pending position into the results and its table row, then solves and recolours. The
// measured flags must be set before the search for an applicable compensation, or the position
// that completes one would not trigger the solution.
void DovanProcedure::AcceptPosition()
{
    if (!m_pending) return;
    int row = FindRowByName(m_current.name);
    bool alreadyAccepted = false;
    for (const DovanPositionResult& record : m_results) alreadyAccepted = alreadyAccepted || record.name == m_current.name;
    // A name without a row, or one accepted before, gets a new row at the top. This shifts the
    // rows below by one, so row numbers held by a caller no longer fit.
    if (row < 0 || alreadyAccepted) {
        m_rows.insert(m_rows.begin(), DovanResultRow{});
        row = 0;
    }
    DovanResultRow& target = m_rows[static_cast<size_t>(row)];
    target.cells[0].text = m_current.name;
    target.cells[1].text = FormatMillimetres(m_current.deviationBefore);
    target.cells[2].text = FormatMillimetres(m_current.tolerance);
    // The heading is the row's link to its record: RecalculateDeviations, ColourResultCells and
    // DeleteResultRow compare it with the record's index.
    target.heading = std::to_string(m_current.index);
    m_results.push_back(m_current);
    SetMeasuredFlags(m_current.name, true);
    PrepareNextPosition();
    const int compensation = FindApplicableCompensation();
    if (compensation >= 0) {
        CalculateCameraParameters(compensation);
        RecalculateDeviations();
    }
    // Comes after the recalculation because the colours depend on deviationAfter.
    UpdateCompensationRows();
}

// One measurement counts for each compensation that lists the name, in either of its lists. A name
// that is not listed, such as that of an unrecognised position, changes nothing.
void DovanProcedure::SetMeasuredFlags(const std::string& name, bool measured)
{
    for (size_t c = 0; c < m_settings.m_compensations.size(); ++c) {
        const DovanCompensation& compensation = m_settings.m_compensations[c];
        for (size_t k = 0; k < compensation.m_positions.size(); ++k) {
            if (compensation.m_positions[k] == name) m_measured[c].positions[k] = measured;
        }
        for (size_t k = 0; k < compensation.m_verificationPositions.size(); ++k) {
            if (compensation.m_verificationPositions[k] == name) m_measured[c].verificationPositions[k] = measured;
        }
    }
}

// Gives false for an index outside the list and for a name the compensation does not contain.
bool DovanProcedure::IsMeasured(int compensation, const std::string& name) const
{
    if (compensation < 0 || compensation >= static_cast<int>(m_measured.size())) return false;
    const DovanCompensation& entry = m_settings.m_compensations[static_cast<size_t>(compensation)];
    const Measured& flags = m_measured[static_cast<size_t>(compensation)];
    for (size_t k = 0; k < entry.m_positions.size(); ++k) {
        if (entry.m_positions[k] == name) return flags.positions[k];
    }
    for (size_t k = 0; k < entry.m_verificationPositions.size(); ++k) {
        if (entry.m_verificationPositions[k] == name) return flags.verificationPositions[k];
    }
    return false;
}

// The first unmeasured name in settings order, with the positions of a compensation before its
// verification positions. With Z and Y listed and Z measured it gives Y; with everything measured
// it gives "-".
std::string DovanProcedure::NextPositionName() const
{
    for (size_t c = 0; c < m_settings.m_compensations.size(); ++c) {
        const DovanCompensation& compensation = m_settings.m_compensations[c];
        for (size_t k = 0; k < compensation.m_positions.size(); ++k) {
            if (!m_measured[c].positions[k]) return compensation.m_positions[k];
        }
        for (size_t k = 0; k < compensation.m_verificationPositions.size(); ++k) {
            if (!m_measured[c].verificationPositions[k]) return compensation.m_verificationPositions[k];
        }
    }
    return kUnknownPositionName;
}

// The loop does not stop at the first hit, so the last complete compensation wins: with 0 and 2
// complete the result is 2. Verification positions must be measured too. The result is -1 when
// none is complete.
int DovanProcedure::FindApplicableCompensation() const
{
    int found = -1;
    for (size_t c = 0; c < m_measured.size(); ++c) {
        bool all = true;
        for (bool measured : m_measured[c].positions) all = all && measured;
        for (bool measured : m_measured[c].verificationPositions) all = all && measured;
        if (all) found = static_cast<int>(c);
    }
    return found;
}

// Looks at all accepted records, also those the applicable compensation does not list. A deviation
// equal to the tolerance passes, and an empty list gives true.
bool DovanProcedure::AllWithinTolerance() const
{
    for (const DovanPositionResult& record : m_results) {
        if (std::fabs(record.tolerance) < std::fabs(record.deviationAfter)) return false;
    }
    return true;
}

// The distance flags come first because such a position also has the name "-". NotRecognised
// therefore means that neither distance was the reason.
DovanPositionWarning DovanProcedure::Warning() const
{
    if (m_current.flagA) return DovanPositionWarning::TooClose;
    if (m_current.flagB) return DovanPositionWarning::TooFar;
    if (m_current.name == kUnknownPositionName) return DovanPositionWarning::NotRecognised;
    return DovanPositionWarning::None;
}

void DovanProcedure::ChangeOrientation()
{
    if (m_orientationLocked) return;
    // Steps through 0, 1, 2, 3 and back to 0, which keeps the index valid for m_orientations.
    m_settings.m_cameraOrientation = (m_settings.m_cameraOrientation + 1) % 4;
    PrepareNextPosition();
}

// Collects the raw samples of the accepted positions, pair by pair, and has SolveCorrections put
// the amplitudes into m_corrections. RecalculateDeviations must follow, as the records do not
// change here.
void DovanProcedure::CalculateCameraParameters(int compensation)
{
    const DovanCompensation& entry = m_settings.m_compensations[static_cast<size_t>(compensation)];
    std::vector<int> indices;
    // A list with a bad term still identifies the amplitudes named before it.
    BestEffort(ParseIndexList(entry.m_parameters, indices));
    // The pointers lead into m_results, which must not grow or shrink while they are in use.
    std::vector<const DovanPositionResult*> taken;
    for (const DovanPositionResult& record : m_results) {
        // Verification positions are left out of the solution. RecalculateDeviations still
        // corrects them, so they show how the result fits bars that did not shape it. A position
        // accepted twice goes in twice.
        if (Contains(entry.m_positions, record.name)) taken.push_back(&record);
    }
    VectorArray pairs(2 * kSamplesPerPoint * static_cast<int>(taken.size()), 1.0);
    std::vector<VectorArray> ledSets;
    int column = 0;
    for (const DovanPositionResult* record : taken) {
        const size_t first = static_cast<size_t>(record->index);
        for (int sample = 0; sample < kSamplesPerPoint; ++sample) {
            // The ends alternate within each sample: column 0 is sample 0 of the first end, column
            // 1 is sample 0 of the second, column 2 is sample 1 of the first. Columns 2n and 2n +
            // 1 thus make one bar, and ledSets follows the same order.
            for (size_t end = 0; end < 2; ++end) {
                for (int axis = 0; axis < 3; ++axis) pairs(axis, column) = m_pointSamples[first + end](axis, sample);
                ledSets.push_back(m_ledSamples[first + end][static_cast<size_t>(sample)]);
                ++column;
            }
        }
    }
    DebugLine("Calculating parameters using " + std::to_string(taken.size()) + " positions\n");
    CorrectionStatistics statistics;
    // Whether the rms stays below the limit is not acted on: the deviations
    // after the correction show the user how well it worked.
    BestEffort(SolveCorrections(pairs, ledSets, m_settings.m_nominalLength, indices, 100.0, m_corrections, statistics,
                                m_h, m_tgAlfa0));
}

// Applies the amplitudes in m_corrections to the mean ends of each record and compares the new
// length with the nominal one. It starts from the stored samples each time, so repeated calls do
// not pile up corrections.
void DovanProcedure::RecalculateDeviations()
{
    FltMatrix corrected = m_model;
    // Only the identified correction: the gain and offset columns start at 0.
    for (int row = 0; row < corrected.GetRows(); ++row) {
        // The lower bound keeps the start column valid for a model with fewer than two columns.
        for (int column = std::max(0, corrected.GetColumns() - 2); column < corrected.GetColumns(); ++column) {
            corrected(row, column) = 0.0;
        }
    }
    FltArray amplitudes(kCameraCorrectionCount);
    for (int j = 0; j < kCameraCorrectionCount; ++j) amplitudes(j, 0) = m_corrections[static_cast<size_t>(j)];
    ApplyIdentifiedCorrection(amplitudes, corrected);
    const double noInputs[8] = {};
    for (DovanPositionResult& record : m_results) {
        Vector ends[2] = {MeanPoint(m_pointSamples[static_cast<size_t>(record.index)]),
                          MeanPoint(m_pointSamples[static_cast<size_t>(record.index) + 1])};
        // The ends are changed in place through the reference; the stored samples keep their
        // measured values.
        for (Vector& end : ends) {
            CorrectPointWithCameraModel(end[0], end[1], end[2], noInputs, corrected, m_h, m_tgAlfa0, 0.0, 0.0);
        }
        const double dx = ends[0][0] - ends[1][0], dy = ends[0][1] - ends[1][1], dz = ends[0][2] - ends[1][2];
        record.deviationAfter = std::sqrt(dx * dx + dy * dy + dz * dz) - m_settings.m_nominalLength;
        for (DovanResultRow& row : m_rows) {
            // Rows without an accepted position read as -1 and cannot match, as record indices
            // start at 0.
            if (HeadingIndex(row.heading) == record.index) row.cells[3].text = FormatMillimetres(record.deviationAfter);
        }
    }
}

void DovanProcedure::ColourResultCells()
{
    const bool applies = FindApplicableCompensation() >= 0;
    for (const DovanPositionResult& record : m_results) {
        const int row = FindRowByHeading(record.index);
        if (row < 0) break;
        DovanResultRow& target = m_rows[static_cast<size_t>(row)];
        ColourByTolerance(target.cells[1], record.deviationBefore, record.tolerance);
        // The deviation after correction is coloured only while some compensation is complete.
        if (applies) ColourByTolerance(target.cells[3], record.deviationAfter, record.tolerance);
    }
}

// Shows at most one compensation as good: the applicable one, and only when all accepted
// deviations lie within tolerance. The others, measured or not, get the bad colour.
void DovanProcedure::UpdateCompensationRows()
{
    ColourResultCells();
    const int applicable = FindApplicableCompensation();
    const bool allWithin = AllWithinTolerance();
    for (size_t c = 0; c < m_settings.m_compensations.size(); ++c) {
        const int row = FindRowByName(m_settings.m_compensations[c].m_name);
        if (row < 0) continue;
        const uint32_t back = static_cast<int>(c) == applicable && allWithin ? DovanColour::kGoodCell
                                                                             : DovanColour::kBadCompensation;
        for (DovanResultCell& cell : m_rows[static_cast<size_t>(row)].cells) {
            cell.backColour = back;
            cell.textColour = DovanColour::kWhite;
            // A highlighted cell shows its text in the row's own colour instead of white.
            cell.highlightedTextColour = back;
        }
    }
}

// Gives the topmost match, so after a repeated measurement it finds the row inserted last, not the
// older one below.
int DovanProcedure::FindRowByName(const std::string& name) const
{
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].cells[0].text == name) return static_cast<int>(row);
    }
    return -1;
}

int DovanProcedure::FindRowByHeading(int dataIndex) const
{
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (HeadingIndex(m_rows[row].heading) == dataIndex) return static_cast<int>(row);
    }
    return -1;
}

// Removes the accepted position shown in a row and works out the correction again from those that
// remain. Rows without a heading, among them the compensation rows, are refused as NotValid.
DovanRowDeletion DovanProcedure::DeleteResultRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return DovanRowDeletion::NoSelection;
    const int k = HeadingIndex(m_rows[static_cast<size_t>(row)].heading);
    if (k < 0 || m_pointsTaken < 2) return DovanRowDeletion::NotValid;
    if (k >= m_pointsTaken) return DovanRowDeletion::NotValid;
    // Only the record goes. The samples and m_pointsTaken stay, so the indices of the other
    // records still hold. The loop ends right after the erase, which makes its iterator invalid.
    for (auto record = m_results.begin(); record != m_results.end(); ++record) {
        if (record->index == k) {
            m_results.erase(record);
            break;
        }
    }
    // A copy, because the row itself may be erased below.
    const std::string name = m_rows[static_cast<size_t>(row)].cells[0].text;
    int other = -1;
    for (size_t j = 0; j < m_rows.size(); ++j) {
        // Ends as the lowest other row in the table with this name, or -1.
        if (static_cast<int>(j) != row && m_rows[j].cells[0].text == name) other = static_cast<int>(j);
    }
    // The row goes completely when it is unrecognised, or when its twin lies below or directly
    // above; otherwise it stays and is emptied. With Z in rows 0 and 4, deleting row 0 removes it,
    // while deleting row 4 only clears it.
    if (name == kUnknownPositionName || (other >= 0 && (other > row || other == row - 1))) {
        m_rows.erase(m_rows.begin() + row);
    } else {
        DovanResultRow& target = m_rows[static_cast<size_t>(row)];
        // The row shows no accepted position any more, nor its deviations.
        for (size_t column = 1; column <= 3; ++column) ResetCell(target.cells[column]);
        target.heading.clear();
        if (other < 0) SetMeasuredFlags(name, false);
    }
    // The deviations after correction belong to the former solution. They are wiped here and come
    // back only if a compensation is still complete.
    for (DovanResultRow& entry : m_rows) {
        if (!entry.heading.empty()) ResetCell(entry.cells[3]);
    }
    const int compensation = FindApplicableCompensation();
    if (compensation >= 0) {
        CalculateCameraParameters(compensation);
        RecalculateDeviations();
    }
    UpdateCompensationRows();
    if (m_pointsTaken % 2 == 0) PrepareNextPosition();
    return DovanRowDeletion::Deleted;
}

// Works on a copy, so m_model stays as loaded. Unlike RecalculateDeviations it keeps the model's
// gain and offset columns, as the result is a complete model for the file and not the identified
// correction alone.
FltMatrix DovanProcedure::CorrectedModel() const
{
    FltMatrix corrected = m_model;
    FltArray amplitudes(kCameraCorrectionCount);
    for (int j = 0; j < kCameraCorrectionCount; ++j) amplitudes(j, 0) = m_corrections[static_cast<size_t>(j)];
    ApplyIdentifiedCorrection(amplitudes, corrected);
    return corrected;
}

bool DovanProcedure::WriteCorrectedTpc(const std::string& path) const
{
    return WriteTPCFile(path, CorrectedModel(), m_h, m_tgAlfa0);
}

// Writes the results file and, if the settings ask for it, the log. Without a complete
// compensation the files carry the name for an undefined one. True means that each requested file
// was written.
bool DovanProcedure::WriteResultFiles(const std::string& resultsPath, const std::string& logPath,
                                      const std::tm& localTime,
                                      const std::function<void(const std::string& path)>& failed) const
{
    const int compensation = FindApplicableCompensation();
    const std::string name =
        compensation >= 0 ? m_settings.m_compensations[static_cast<size_t>(compensation)].m_name
                          : kUndefinedCompensationName;
    // Reports each file that could not be written by its path; the callback may be empty.
    const auto check = [&failed](bool written, const std::string& path) {
        if (!written && failed) failed(path);
        return written;
    };
    bool written = check(WriteResultsFile(resultsPath, name, m_results, m_temperatures, localTime), resultsPath);
    if (m_settings.m_createLogFile) {
        // The call stands before the && so that the log is written even when the results file
        // failed.
        written = check(WritePositionsLog(logPath, name, m_results, localTime), logPath) && written;
    }
    return written;
}
