// The walk's camera jump: points measured with the probe's button, NEW
// JUMP, the points again, OK and the jump file.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <system_error>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/gui/CameraJumpDialog.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"

namespace vornwalk {

// The camera jump as the user makes it: the jump button opens the
// "Camera jump" dialog; each press of the probe's button (the controller
// samples the trigger's group) measures a point: three nominal points,
// then NEW JUMP, then the three again (the probe has gone on along its
// circle, so the fit leaves residuals); OK hands the jump to the worker,
// which measures again, and the jump file holds the points.
std::string GuiWalk::CameraJumpSteps()
{
    const fs::path file = m_root / "data/jump/default.jmp";
    std::error_code error;
    fs::remove(file, error);
    if (std::string why = ClickToolbar(1114); !why.empty()) return why;
    CameraJumpDialog* dialog = nullptr;
    const auto shown = [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* jump = qobject_cast<CameraJumpDialog*>(window);
            if (jump != nullptr && jump->isVisible()) dialog = jump;
        }
        return dialog != nullptr || m_toolbar->ErrorBox() != nullptr;
    };
    if (!WaitFor(shown) || dialog == nullptr) return VornBox("no camera jump dialog");
    QTreeWidget& list = *dialog->List();
    const auto points = [&list] { return list.topLevelItemCount(); };
    const auto measured = [&list] {
        int count = 0;
        for (int k = 0; k < list.topLevelItemCount(); ++k) count += list.topLevelItem(k)->text(1).isEmpty() ? 0 : 1;
        return count;
    };
    if (std::string why = PressUntil(points, 3); !why.empty()) return "nominal points: " + why;
    // New jump ends the calibration and starts it again (the installation
    // measures by itself in between); every point is then measured by a
    // press of its own.
    QTest::mouseClick(dialog->NewJumpButton(), Qt::LeftButton);
    if (std::string why = PressUntil(measured, 3); !why.empty()) return "the jump's points: " + why;
    QTest::qWait(300);   // let it draw before the picture; no check depends on it
    Screenshot(*dialog, "camera jump");
    std::string residuals;
    for (int k = 0; k < list.topLevelItemCount(); ++k) {
        residuals += (k == 0 ? "" : ", ") + list.topLevelItem(k)->text(0).toStdString() + " " +
                     list.topLevelItem(k)->text(1).trimmed().toStdString();
    }
    Note("camera jump: " + residuals);
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == "OK") ok = button;
    }
    if (ok == nullptr) return "the camera jump dialog has no OK";
    QTest::mouseClick(ok, Qt::LeftButton);
    if (!WaitFor([&] { return !dialog->isVisible(); })) return "the camera jump dialog stays open after OK";
    if (!WaitFor([&] { return fs::exists(file, error) || m_toolbar->ErrorBox() != nullptr; })) {
        return "no jump file " + file.string();
    }
    if (m_toolbar->ErrorBox() != nullptr) return VornBox("after the camera jump");
    return StopMeasuringThatFollows("the camera jump");
}

// Presses the probe's button, one press at a time, until reached()
// counts to the target; a press that counted nothing is pressed again.
// Each press counts one at most: more than the presses is a point the
// user did not take.
std::string GuiWalk::PressUntil(const std::function<int()>& reached, int target)
{
    int presses = 0;
    const auto counted = [&] {
        return std::to_string(reached()) + " of " + std::to_string(target) + " after " + std::to_string(presses) +
               " presses";
    };
    while (reached() < target) {
        if (presses >= 3 * target || reached() > presses) return counted();
        const int before = reached();
        m_report.Line(kPressLine);
        ++presses;
        if (!QTest::qWaitFor([&] { return reached() > before || m_toolbar->ErrorBox() != nullptr; }, 5000)) continue;
        if (m_toolbar->ErrorBox() != nullptr) return VornBox("a box after a press");
    }
    if (reached() > presses) return counted();
    return {};
}

}  // namespace vornwalk
