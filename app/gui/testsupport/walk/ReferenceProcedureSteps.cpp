// The walk's automatic reference procedure: the LED bar chosen, the
// reference button, the acquisition window with the bar's scene, the
// results, their report and OK.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/gui/CAqcuisitionWindowDlg.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/cDrawMessageWindow.h"
#include "app/gui/cOxd_ResultsDlg.h"
#include "app/gui/testsupport/walk/BarInView.h"

namespace vornwalk {

// The user chooses the LED bar on the settings sheet's Dovan page; the
// reference button then starts the
// automatic reference procedure, whose acquisition window shows the bar's
// scene while the simulated operator carries the bar to its three
// targets; the results dialog shows them within tolerance, its report is
// saved, and OK stores the camera's corrected model.
std::string GuiWalk::AutomaticReference()
{
    if (std::string why = ChooseBar(true); !why.empty()) return why;

    if (std::string click = ClickToolbar(1112); !click.empty()) return click;
    // The procedure deletes its window when it ends.
    QPointer<CAqcuisitionWindowDlg> acquisition;
    WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CAqcuisitionWindowDlg*>(window);
            if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle().startsWith("Dovan-")) {
                acquisition = dialog;
            }
        }
        return acquisition != nullptr || m_toolbar->ErrorBox() != nullptr;
    });
    if (acquisition == nullptr) return VornBox("no acquisition window");
    if (std::string why = AcquisitionView(*acquisition); !why.empty()) return why;

    // The simulated operator carries the bar from target to target; the
    // procedure measures each and then shows its results. A loaded machine
    // takes fewer samples at each rest and needs more rounds of the targets:
    // the wait lasts while the acquisition window's samples and message move.
    cOxd_ResultsDlg* results = nullptr;
    WaitWhileProgressing(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<cOxd_ResultsDlg*>(window);
                if (dialog != nullptr && dialog->isVisible()) results = dialog;
            }
            return results != nullptr || m_toolbar->ErrorBox() != nullptr;
        },
        [&] {
            if (acquisition.isNull()) return std::string();
            return std::to_string(acquisition->SampleBar()->value()) + "/" +
                   acquisition->MessageLine()->Text();
        });
    if (results == nullptr) return VornBox("no results of the automatic reference procedure");
    QTest::qWait(300);   // let it draw before the picture; no check depends on it
    Screenshot(*results, "automatic reference results");
    const int rows = results->Grid()->rowCount();
    Note("results: " + std::to_string(rows) + " positions; " + results->Table().Summary());
    if (rows != 3) return "the results show " + std::to_string(rows) + " positions, not the 3 targets";
    if (!results->OkButton()->isEnabled()) return "OK is not offered: a deviation after is beyond its tolerance";

    // The report, saved under the name the file dialog proposes in the
    // folder the user picks there.
    const fs::path report = m_root / "data/Z740-101_Dovan_Report.htm";
    bool saved = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (files == nullptr || saved) return;
        saved = true;
        files->setDirectory(QString::fromStdString(report.parent_path().string()));
        static_cast<QDialog*>(files)->accept();   // as the dialog's Save button does
    });
    answer.start(100);
    QTest::mouseClick(results->ReportButton(), Qt::LeftButton);
    answer.stop();
    if (!saved) return "no file dialog for the report";
    std::ifstream written(report);
    const std::string html((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    if (html.find("X2") == std::string::npos) return "the report " + report.string() + " does not show the targets";

    // OK stores the corrected camera model in the camera's calibration file.
    const fs::path tpc = m_root / "data/calib/Z740-101_1.tpc";
    std::error_code error;
    const fs::file_time_type before = fs::last_write_time(tpc, error);
    if (error) return "no calibration file " + tpc.string();
    QTest::mouseClick(results->OkButton(), Qt::LeftButton);
    if (!WaitFor([&] {
            return (acquisition.isNull() || !acquisition->isVisible()) && fs::last_write_time(tpc, error) != before;
        })) {
        return "OK did not store the camera's calibration file " + tpc.string();
    }
    // After the calibration the installation starts measuring by itself.
    return StopMeasuringThatFollows("the reference procedure");
}

// The acquisition window's 3D view while the simulated operator carries the
// bar: the bar must be drawn whole inside the view at each of its rests.
std::string GuiWalk::AcquisitionView(CAqcuisitionWindowDlg& acquisition)
{
    Note("acquisition window: \"" + acquisition.windowTitle().toStdString() + "\", viewer " +
         (acquisition.HasViewer() ? "shown" : "missing"));
    if (!acquisition.HasViewer()) return "the acquisition window has no 3D view";
    QTest::qWait(2000);   // let the viewer draw before the picture; no check depends on it
    ScreenScreenshot("acquisition window");
    return ExpectBarInView(acquisition);
}

}  // namespace vornwalk
