// Dovan as the user's walk installs it (bin/Dovan of the walk's
// installation): the very same program, with a driver beside its window
// that does what the user does in Dovan's camera check when the walk asks
// for it. Without the ask it is Dovan and nothing more.
//
// The walk names a plan file in VORN_DOVAN_WALK; when Dovan starts and the
// file exists, its first line names the positions the user measures, in
// order ("positions Z D1"). For each, the driver waits until Dovan shows it
// evaluated, checks its name and that Dovan gives no warning, and presses
// Next; then it waits for OK to be offered and presses it. Anything else
// (another position, a warning, no position within the deadline) is
// reported and answered with Cancel, as a user gives up. The driver's lines
// go to the plan's file with ".report" added:
//   POSITION name distance       a position as Dovan evaluated it (mm)
//   RESULT cell | cell | ...     a row of the results table when OK is offered
//   OK                           OK pressed
//   FAIL why                     Cancel pressed
// With VORN_SCREENSHOTS naming a folder, Dovan's window is kept there at
// each position and before OK.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "reference_verification/DovanEvaluation.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/gui/DovanDialog.h"
#include "reference_verification/gui/programs/DovanProgram.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kPlanVariable = "VORN_DOVAN_WALK";
// From Dovan's start to its OK: the camera check's measurement, the
// operator's rests and Vorn's replies on a loaded machine.
constexpr auto kDeadline = 150s;

class DovanDriver : public QObject {
public:
    DovanDriver(DovanDialog& dialog, std::vector<std::string> positions, const std::string& reportPath)
        : QObject(&dialog), m_dialog(dialog), m_positions(std::move(positions)), m_report(reportPath, std::ios::app),
          m_until(std::chrono::steady_clock::now() + kDeadline)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(100);
    }

private:
    void Look()
    {
        const DovanProcedure& procedure = m_dialog.Procedure();
        if (m_next < m_positions.size()) {
            if (procedure.IsPending()) return TakePosition(procedure);
        } else if (m_dialog.OkButton()->isEnabled()) {
            return PressOk();
        }
        if (std::chrono::steady_clock::now() > m_until) {
            GiveUp(m_next < m_positions.size() ? "no position " + m_positions[m_next] + " in time"
                                               : "OK is not offered after the last position");
        }
    }

    void TakePosition(const DovanProcedure& procedure)
    {
        const DovanPositionResult& position = procedure.Current();
        Line("POSITION " + position.name + " " + FormatMillimetres(position.measuredDistance));
        if (position.name != m_positions[m_next]) {
            return GiveUp("Dovan evaluated " + position.name + " where the user measured " + m_positions[m_next]);
        }
        if (procedure.Warning() != DovanPositionWarning::None) return GiveUp("Dovan warns at " + position.name);
        Screenshot("dovan position " + position.name);
        ++m_next;
        QTest::mouseClick(m_dialog.NextButton(), Qt::LeftButton);
    }

    void PressOk()
    {
        m_timer.stop();
        const QTableWidget& results = *m_dialog.ResultsTable();
        for (int row = 0; row < results.rowCount(); ++row) {
            std::string line = "RESULT";
            for (int column = 0; column < results.columnCount(); ++column) {
                const QTableWidgetItem* item = results.item(row, column);
                line += (column == 0 ? " " : " | ") + (item != nullptr ? item->text().toStdString() : std::string());
            }
            Line(line);
        }
        Screenshot("dovan results");
        Line("OK");
        // OK writes the results, tells Vorn and ends the program.
        QTest::mouseClick(m_dialog.OkButton(), Qt::LeftButton);
    }

    void GiveUp(const std::string& why)
    {
        m_timer.stop();
        Screenshot("dovan given up");
        Line("FAIL " + why);
        QTest::mouseClick(m_dialog.CancelButton(), Qt::LeftButton);
    }

    void Line(const std::string& line)
    {
        m_report << line << '\n';
        m_report.flush();
    }

    void Screenshot(const std::string& name)
    {
        const char* folder = std::getenv("VORN_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') return;
        m_dialog.grab().save(QString::fromStdString(std::string(folder) + "/walk " + name + ".png"));
    }

    DovanDialog& m_dialog;   // the driver's parent
    std::vector<std::string> m_positions;
    size_t m_next = 0;
    std::ofstream m_report;
    std::chrono::steady_clock::time_point m_until;
    QTimer m_timer;
};

// The positions the plan names, and where the driver reports; false without
// a plan.
bool ReadPlan(std::vector<std::string>& positions, std::string& reportPath)
{
    const char* plan = std::getenv(kPlanVariable);
    if (plan == nullptr || *plan == '\0') return false;
    std::ifstream in(plan);
    std::string line;
    if (!std::getline(in, line)) return false;
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "positions") return false;
    while (words >> word) positions.push_back(word);
    reportPath = std::string(plan) + ".report";
    return !positions.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    return RunDovanProgram(argc, argv, [](DovanDialog& dialog) {
        std::vector<std::string> positions;
        std::string reportPath;
        if (ReadPlan(positions, reportPath)) new DovanDriver(dialog, std::move(positions), reportPath);   // the dialog's child
    });
}
