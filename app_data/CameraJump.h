#pragma once
// The camera jump: reference points measured with a probe before a camera is
// moved (the nominal points), the same points measured again after the move,
// and the rigid frame that best maps the new measurement onto the nominal one,
// which the worker then puts into the set-up of that camera. The points and
// their names are kept per camera in a jump file.
//
// The logic of the camera-jump thread without its dialog: the thread feeds it
// the probe frames it takes and shows what comes back; the dialog's questions
// come back as outcomes for the window side to ask.
//
//   CameraJump jump;
//   BestEffort(jump.Load(path));                 // no file: no points
//   jump.TakeFrame(origin);                      // outside jump mode: a new point
//   if (jump.NewJump() == CameraJump::kTooFewPoints) ...
//   jump.TakeFrame(origin);                      // in jump mode: the current point measured
//   Frame frame; std::vector<double> residuals;
//   if (jump.ComputeJump(frame, residuals)) ...
//
// One thread (the camera-jump thread).

#include <cstdint>
#include <string>
#include <vector>

#include "app_data/VornThreadInterface.h"
#include "math/Frame.h"

class CameraJump {
public:
    enum PointState : int32_t { kNotMeasured = 0, kMeasured = 1, kDisabled = 2 };
    struct Point {
        CVector position;
        int32_t state = kNotMeasured;
        bool operator==(const Point&) const = default;
    };
    enum NewJumpResult { kJumpStarted, kTooFewPoints };
    enum FrameOutcome {
        kPointAdded,         // outside jump mode: a new point named "Point <n>"
        kPointMeasured,      // the current point took the frame
        kNoPointSelected,    // discarded: no current point, some still unmeasured
        kAllPointsMeasured,  // discarded: every point is measured
        kAlreadyMeasured,    // the current point is measured: ask before replacing
    };

    const std::vector<Point>& Points() const { return m_points; }
    const std::vector<Point>& NominalPoints() const { return m_nominal; }
    const std::vector<std::string>& Names() const { return m_names; }
    bool IsJumpMode() const { return m_jumpMode; }
    size_t CurrentIndex() const { return m_current; }

    // Empties everything, leaves jump mode.
    void Reset();
    // Takes the points as the nominal ones and starts measuring them again;
    // at least three points are needed.
    NewJumpResult NewJump();
    // Leaves jump mode.
    void FinishJump() { m_jumpMode = false; }
    // Makes the point the current one (the user picked it).
    void SelectPoint(size_t index);
    // The current point (nothing without one): removed, with its nominal
    // counterpart when it has one and its name; switched between not
    // measured and disabled (a measured point becomes not measured); or given
    // a new name and position, not measured.
    void DeleteCurrentPoint();
    void MarkCurrentPoint();
    void EditCurrentPoint(const std::string& name, const CVector& position);
    // A probe frame's origin. replaceMeasured: the user agreed to measure the
    // current point again.
    FrameOutcome TakeFrame(const CVector& origin, bool replaceMeasured = false);
    // The frame mapping the measured points onto their nominal ones, and the
    // residual of every measured point (mm). False, the identity and no
    // residuals, with fewer than three measured points or a failed fit.
    bool ComputeJump(Frame& frame, std::vector<double>& residuals) const;

    // The jump file's text: the nominal points, the points and the names.
    std::string Format() const;
    // Replaces the points and names by those of the text; lines that do not
    // read are skipped.
    void Parse(const std::string& text);
    // Writes the file whole through a temporary file renamed over the old one
    // (a read-only file is made writable first); 0 or the system's error.
    [[nodiscard]] int Save(const std::string& path) const;
    // Reads the file; a missing or unreadable one leaves no points. 0, ENOENT
    // when there is no file, or the error ReadFile raised.
    [[nodiscard]] int Load(const std::string& path);
    // The jump file's bytes. ENOENT, quietly, when nothing is at path (the
    // usual case before the first jump); a FIFO, a device or a file past the
    // loaders' cap is refused without blocking or reading it, with the error
    // raised in the calling thread's tree and returned.
    [[nodiscard]] static int ReadFile(const std::string& path, std::string& bytes);

private:
    std::vector<Point> m_points;
    std::vector<Point> m_nominal;
    std::vector<std::string> m_names;
    bool m_jumpMode = false;
    size_t m_current = 0;
};
