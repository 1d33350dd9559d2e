#pragma once
// What the walk's two sides share: the walk inside Vorn (GuiWalk, the
// driver beside Vorn's windows) and the harness outside it (WalkHarness,
// which holds the controller and starts the runs). The inside writes its
// steps into a report file, one line each, which the outside follows:
//   PASS step            a step passed
//   FAIL step: why       a step failed
//   SKIP step: why       a step not taken: the walk could not go on after a failure
//   NOTE text            what the user saw, for the log
//   PRESS-THE-PROBE-BUTTON   the outside's controller presses it once
//   ASK what             the outside does what (one of the asks below) and
//                        answers the n-th ask with "DONE n" or
//                        "FAILED n: why" in the report's answer file
//   READY-FOR-SIGTERM    the run's steps are over; the outside ends Vorn

#include <filesystem>
#include <fstream>
#include <string>

namespace vornwalk {

inline constexpr const char* kWalkVariable = "VORN_GUI_WALK";          // which run, inside the program
inline constexpr const char* kReportVariable = "VORN_GUI_WALK_REPORT";  // where the inside writes its steps
inline constexpr const char* kReadyLine = "READY-FOR-SIGTERM";
// The inside asks the outside's controller to press the probe's button.
inline constexpr const char* kPressLine = "PRESS-THE-PROBE-BUTTON";

// What the inside asks of the outside, which holds the controller.
inline constexpr const char* kAskStopController = "stop the controller";
inline constexpr const char* kAskStartController = "start the controller";
inline constexpr const char* kAskStartCameraCheckController =
    "start the controller with the camera check's scenario";
// The walk's own check of its waits (WalkHarness.h): seconds that the
// controller's probe comes after Vorn has connected, so that the probe's
// model is stored late.
inline constexpr const char* kLateProbeVariable = "VORN_GUI_WALK_LATE_PROBE_SECONDS";
// The plan file of the walk's Dovan (its driver presses Next for the
// positions it names, then OK, and reports beside it).
inline constexpr const char* kDovanPlanVariable = "VORN_DOVAN_WALK";

std::filesystem::path AnswerPath(const std::filesystem::path& report);

// The whole file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

// The inside's report: each line written and flushed at once.
class WalkReport {
public:
    explicit WalkReport(const std::string& path) : m_path(path), m_out(path, std::ios::app) {}
    void Line(const std::string& line)
    {
        m_out << line << '\n';
        m_out.flush();
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::ofstream m_out;
};

}  // namespace vornwalk
