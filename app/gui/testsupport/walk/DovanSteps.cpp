// The walk's camera check with Dovan: the controller with the camera
// check's scenario, the standard bar chosen, Dovan from the reference
// button to OK, and the results Vorn keeps.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <QMessageBox>

#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/gui/testsupport/walk/XTopWindows.h"
#include "reference/DovanResults.h"

namespace vornwalk {

// Dovan's camera check as the user runs it. The user starts the
// controller with the installation's camera-check scenario, whose
// operator rests the probe's tip on the standard bar's ends, and chooses
// the standard bar on the settings sheet; the reference button starts
// Dovan; in Dovan's window the user accepts the
// positions Z and D1 with Next and presses OK (the walk's Dovan does it,
// as its plan asks). Dovan writes the camera's corrected calibration and
// ends; Vorn measures by itself without a box, as after every calibration
// begun while idle (the user stops it), and keeps Dovan's results under the
// camera's serial number. Then the example's controller again.
std::string GuiWalk::DovanVerification()
{
    const char* plan = std::getenv(kDovanPlanVariable);
    if (plan == nullptr || *plan == '\0') return "no plan for the walk's Dovan";
    if (std::string why = SwitchController(kAskStartCameraCheckController); !why.empty()) {
        return "to the camera check's controller: " + why;
    }
    std::string why = ChooseBar(false);
    if (why.empty()) why = DovanVerificationWithPlan(plan);
    std::error_code error;
    fs::remove(plan, error);
    if (std::string back = SwitchController(kAskStartController); !back.empty() && why.empty()) {
        why = "back to the example's controller: " + back;
    }
    return why;
}

std::string GuiWalk::DovanVerificationWithPlan(const fs::path& plan)
{
    const fs::path report = plan.string() + ".report";
    std::error_code error;
    fs::remove(report, error);
    std::ofstream(plan) << "positions Z D1\n";
    const fs::path calib = m_root / "data/calib";
    const fs::path tpc = calib / "Z740-101_1.tpc";
    const fs::file_time_type modelBefore = fs::last_write_time(tpc, error);
    if (error) return "no calibration file " + tpc.string();
    if (std::string why = ClickToolbar(1112); !why.empty()) return why;
    XTopWindows x;
    if (!WaitFor([&] { return x.Find("Dovan") != 0 || m_toolbar->ErrorBox() != nullptr; }) ||
        x.Find("Dovan") == 0) {
        return VornBox("no Dovan window");
    }
    // Dovan takes the operator's rests, its driver presses Next, Next and
    // OK, and Dovan ends.
    if (!WaitFor([&] { return x.Find("Dovan") == 0 || m_toolbar->ErrorBox() != nullptr; })) {
        ScreenScreenshot("dovan open too long");
        return "Dovan's window stays open; its driver reported: " + ReadText(report);
    }
    const std::string lines = ReadText(report);
    for (const char* line : {"POSITION Z 1500.000\n", "POSITION D1 1500.000\n", "OK\n"}) {
        if (lines.find(line) == std::string::npos || lines.find("FAIL ") != std::string::npos) {
            return VornBox("Dovan's driver reported: " + lines);
        }
    }
    std::istringstream rows(lines);
    for (std::string row; std::getline(rows, row);) {
        if (row.rfind("RESULT ", 0) == 0) Note("Dovan's results: " + row.substr(7));
    }
    if (std::string why = StopMeasuringThatFollows("Dovan's end"); !why.empty()) return why;

    // Kept under the camera's serial number, taken away from Dovan's folder.
    DovanResultList results;
    std::string date;
    double temperatures[3] = {};
    if (!ReadDovanResults(calib.string(), "Z740-101", results, date, temperatures)) {
        return "Vorn keeps no Dovan results for Z740-101 in " + calib.string();
    }
    if (results.size() != 2 || results[0].name != "Z" || results[1].name != "D1") {
        return "the kept results hold " + std::to_string(results.size()) + " positions, not Z and D1";
    }
    if (temperatures[0] != 24.0) return "the kept results give the camera " + std::to_string(temperatures[0]) + " degrees";
    if (fs::exists(m_root / "data/Dovan_Results.xml", error)) return "Dovan's own results file is left behind";
    // A camera that measures the bar's length exactly keeps its model:
    // the file is written again with the same matrix.
    if (fs::last_write_time(tpc, error) == modelBefore) return "Dovan did not write " + tpc.string();
    return {};
}

}  // namespace vornwalk
