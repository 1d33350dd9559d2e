#pragma once
// The state of one verification in Dovan, without windows: the samples of
// every measured point (a point is one end of the bar, 20 samples), the
// position being measured and its evaluation, the accepted positions, which
// positions of each compensation are measured, the identified camera
// corrections and the rows of the results table the dialog shows.
//
// A bar position is two points. The procedure moves through three states:
// waiting for the first point (an even number of points taken), waiting for
// the second (odd), and evaluated (even, pending): an evaluated position
// waits for the user's Next (accept) or Back (discard), and samples that
// arrive meanwhile are dropped.
//
//   DovanProcedure procedure(settings, model, h, tgAlfa0);
//   if (procedure.AddSample(temperatures, point, leds)) ShowPoint();   // a point completed
//   if (procedure.IsPending()) ...   // procedure.Current() holds the evaluated position
//   procedure.AcceptPosition();      // Next, or the peer's confirm
//
// One thread (the dialog's); the link thread hands its samples over.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "reference/DovanResults.h"
#include "reference_verification/CameraCorrection.h"
#include "settings/DovanSettings.h"

// Colours of the results table, 0xRRGGBB.
namespace DovanColour {
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLightGrey = 0xE6E6E6;    // highlighted background
constexpr uint32_t kGoodText = 0x007800;     // within tolerance
constexpr uint32_t kBadText = 0xC80000;      // beyond tolerance
constexpr uint32_t kGoodCell = 0x00DC00;
constexpr uint32_t kBadCell = 0xF01E1E;
constexpr uint32_t kBadCompensation = 0xC80000;
}  // namespace DovanColour

struct DovanResultCell {
    std::string text;
    uint32_t textColour = DovanColour::kBlack;
    uint32_t backColour = DovanColour::kWhite;
    uint32_t highlightedTextColour = DovanColour::kBlack;
};

// One row of the results table: an accepted position (heading = its first
// point's index), a position still to measure, or a compensation (joined).
struct DovanResultRow {
    std::string heading;
    std::array<DovanResultCell, 4> cells;   // name, initial deviation, tolerance, current deviation
    bool joined = false;
};

// Why an evaluated position is doubtful.
enum class DovanPositionWarning { None, TooClose, TooFar, NotRecognised };

// What deleting a row of the results table did.
enum class DovanRowDeletion { Deleted, NoSelection, NotValid };

class DovanProcedure {
public:
    static constexpr int kSamplesPerPoint = 20;

    DovanProcedure(DovanSettings settings, FltMatrix model, double h, double tgAlfa0);

    // The link's sample; true when it completed a point. Dropped (false)
    // while a position is pending. The very first sample's temperatures are
    // kept for the results. A sample that lies more than 10 mm from the
    // first sample of the point under way starts that point afresh: a
    // point's average never takes samples of two bar ends.
    bool AddSample(const double temperatures[3], const Vector& point, const VectorArray& leds);
    // The peer's delete, and Back: discards the last point (both of an
    // evaluated position take two calls) and restarts the point's samples.
    // Nothing with no point, or after an accepted position.
    void DeleteCurrentPoint();
    // Back: discards the evaluated position's two points, else the one point.
    void Back();
    // Next, or the peer's confirm: takes the evaluated position into the
    // results; nothing unless one is pending.
    void AcceptPosition();
    // Deletes the accepted position of a table row (-1: no row selected).
    [[nodiscard]] DovanRowDeletion DeleteResultRow(int row);
    // Turns the camera by a quarter; only until the first evaluation.
    void ChangeOrientation();

    // The position to measure next: the first unmeasured position of the
    // first compensation that has one (its verification positions after its
    // own), "-" when all are measured.
    std::string NextPositionName() const;
    // The last compensation whose positions are all measured; -1 when none.
    int FindApplicableCompensation() const;
    // Every accepted position within its tolerance after the correction.
    bool AllWithinTolerance() const;
    bool IsOkEnabled() const { return FindApplicableCompensation() >= 0 && AllWithinTolerance(); }

    // The model with the identified corrections added; the procedure's own
    // model stays as loaded, so asking twice gives the same matrix.
    FltMatrix CorrectedModel() const;
    // Writes the corrected model with h and tgAlfa0 to the TPC file (whole,
    // the old file kept on failure). A retry after a failure writes the same
    // matrix: the correction is never added twice.
    [[nodiscard]] bool WriteCorrectedTpc(const std::string& path) const;
    // The results file and, when the settings ask for it, the positions log.
    // failed is called at once with the path of each file that could not be
    // written (the thread's error report then says why); the other file is
    // written all the same. Whether every file was written.
    [[nodiscard]] bool WriteResultFiles(const std::string& resultsPath, const std::string& logPath,
                                        const std::tm& localTime,
                                        const std::function<void(const std::string& path)>& failed = {}) const;

    int GetPointsTaken() const { return m_pointsTaken; }
    int GetSampleCounter() const { return m_sampleCounter; }
    // The point under way started afresh because the bar moved (a sample
    // more than 10 mm from its first one); until it completes or is deleted.
    bool IsPointRestarted() const { return m_pointRestarted; }
    // How often a point started afresh so far.
    int GetRestartCount() const { return m_restarts; }
    bool IsPending() const { return m_pending; }
    // "1/2" while the first point of a position is measured, "2/2" for the second.
    std::string PointCounterText() const { return m_pointsTaken % 2 == 0 ? "1/2" : "2/2"; }
    DovanPositionWarning Warning() const;
    const DovanPositionResult& Current() const { return m_current; }
    const DovanResultList& Results() const { return m_results; }
    const std::vector<DovanResultRow>& ResultRows() const { return m_rows; }
    const std::array<double, kCameraCorrectionCount>& Corrections() const { return m_corrections; }
    const double* Temperatures() const { return m_temperatures; }
    const DovanSettings& Settings() const { return m_settings; }
    // The orientation may change only until the first evaluation.
    bool CanChangeOrientation() const { return !m_orientationLocked; }
    // Whether the position of that name in that compensation is measured.
    bool IsMeasured(int compensation, const std::string& name) const;

private:
    struct Measured {
        std::vector<bool> positions;
        std::vector<bool> verificationPositions;
    };

    void PrepareNextPosition();
    // Whether point lies near the first sample of the point under way.
    bool NearFirstSample(const Vector& point) const;
    void EvaluateCurrentPosition();
    void SetMeasuredFlags(const std::string& name, bool measured);
    void CalculateCameraParameters(int compensation);
    void RecalculateDeviations();
    void ColourResultCells();
    void UpdateCompensationRows();
    int FindRowByName(const std::string& name) const;
    int FindRowByHeading(int dataIndex) const;
    void SetupResultRows();

    DovanSettings m_settings;
    FltMatrix m_model;
    double m_h = 0.0;
    double m_tgAlfa0 = 0.0;
    std::array<FltMatrix, 4> m_orientations;
    std::vector<Measured> m_measured;   // one per compensation
    std::vector<VectorArray> m_pointSamples;               // per point, 20 columns
    std::vector<std::vector<VectorArray>> m_ledSamples;    // per point, 20 LED sets
    int m_pointsTaken = 0;
    int m_sampleCounter = 0;
    bool m_pointRestarted = false;
    int m_restarts = 0;
    bool m_pending = false;
    bool m_orientationLocked = false;
    double m_temperatures[3] = {20.0, 20.0, 20.0};
    DovanPositionResult m_current;
    DovanResultList m_results;
    std::array<double, kCameraCorrectionCount> m_corrections{};
    std::vector<DovanResultRow> m_rows;
};
