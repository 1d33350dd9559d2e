// The walk's measuring steps: measuring and stopping, the second camera
// picked in the start button's drop-down, image mode, and the dynamic
// reference with its LED initialisation and its parts' drop-down.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <memory>
#include <vector>

#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/gui/VornDropDownList.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/shell/VornApp.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"

namespace vornwalk {

// Vorn connects to the controller: the band shows it idle, or already
// measuring, as the installation starts by itself once the probe's model is
// stored (whenever the probe monitor gets to it). The user waits for that
// measurement, which the next step finds running; without AutoStart Vorn
// stays idle.
std::string GuiWalk::Connects()
{
    if (!WaitFor([&] { return State() == kStateIdle || State() == kStateMeasuring || m_toolbar->ErrorBox(); })) {
        return "the worker stays in state " + std::to_string(State()) + ", not connected";
    }
    if (m_toolbar->ErrorBox() != nullptr) return VornBox("on connecting");
    if (State() == kStateIdle) Screenshot(*m_toolbar->window(), "band idle");
    m_connected = true;
    if (!AutoStart()) return WaitForState(kStateIdle);
    if (!WaitFor([&] {
            return (State() == kStateMeasuring && m_toolbar->Button(1110)->toolTip() == "Stop measuring") ||
                   m_toolbar->ErrorBox() != nullptr;
        })) {
        return "the installation does not measure by itself once connected (state " + std::to_string(State()) + ")";
    }
    if (m_toolbar->ErrorBox() != nullptr) return VornBox("on the measurement that starts by itself");
    return {};
}

std::string GuiWalk::MeasuresAndStops()
{
    if (std::string why = ClickStart(); !why.empty()) return why;
    if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return why;
    if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Stop measuring"; })) {
        return "the start button does not turn into the stop button";
    }
    Screenshot(*m_toolbar->window(), "band measuring");
    Note("status line while measuring: \"" + m_toolbar->StatusText().toStdString() + "\"");
    return StopMeasuring();
}

std::string GuiWalk::SelectedCamera()
{
    return m_app.GetSettings().GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
}

// The user opens a button's drop-down by its arrow and clicks an entry;
// the popup runs its own loop until then.
std::string GuiWalk::PickCamera(int row, const std::string& shot) { return PickEntry(1110, "camera", row, shot); }

std::string GuiWalk::PickEntry(int commandId, const std::string& what, int row, const std::string& shot)
{
    QToolButton* start = m_toolbar->Button(commandId);
    auto* list = qobject_cast<VornDropDownList*>(start->menu());
    if (list == nullptr) return "the button has no " + what + " drop-down";
    if (list->Content().entries.size() != 2) {
        return "the " + what + " drop-down lists " + std::to_string(list->Content().entries.size()) +
               " entries, not 2";
    }
    // A disabled button opens no drop-down: its state follows the worker's.
    if (!WaitFor([&] { return start->isEnabled(); })) {
        return "the " + what + " button stays disabled (state " + std::to_string(State()) + ")";
    }
    // The arrow at the button's right edge.
    const QPoint arrow(start->width() - 3, start->height() / 2);
    // What the popup's own loop does is shared with it by value: when the
    // press opens no popup, the queued look runs later, after this
    // function returned, and must find nothing of it left to touch.
    struct Pick {
        std::string why;
        bool ran = false;
        bool abandoned = false;
    };
    auto pick = std::make_shared<Pick>();
    QTimer::singleShot(0, list, [this, pick, list, start, arrow, row, shot] {
        if (pick->abandoned) return;
        pick->ran = true;
        if (!WaitFor([&] { return list->isVisible(); })) {
            pick->why = "the drop-down does not open";
            return;
        }
        QTest::qWait(300);   // let it draw before the picture; no check depends on it
        if (!shot.empty()) Screenshot(*list, shot);
        // The press on the arrow opened the popup; the button goes up
        // where it went down, then the entry is clicked.
        QTest::mouseRelease(start, Qt::LeftButton, {}, arrow);
        QListWidget* entries = list->List();
        const QPoint onEntry = entries->visualItemRect(entries->item(row)).center();
        QTest::mouseMove(entries->viewport(), onEntry);
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, onEntry);
        if (!WaitFor([&] { return !list->isVisible(); })) {
            pick->why = "the drop-down stays open after a pick";
            list->close();
        }
    });
    QTest::mousePress(start, Qt::LeftButton, {}, arrow);
    if (!pick->ran) {
        pick->abandoned = true;
        QTest::mouseRelease(start, Qt::LeftButton, {}, arrow);
        return "the " + what + " drop-down does not open";
    }
    return pick->why;
}

std::string GuiWalk::SecondCamera()
{
    if (std::string why = BandUp(); !why.empty()) return why;
    if (std::string why = PickCamera(1, "camera drop-down"); !why.empty()) return why;
    if (!WaitFor([&] { return SelectedCamera() == "Z740-102"; })) {
        return "camera " + SelectedCamera() + " stays selected after the second was picked";
    }
    if (std::string why = MeasuresAndStops(); !why.empty()) return "with camera Z740-102: " + why;
    if (std::string why = BandUp(); !why.empty()) return why;
    if (std::string why = PickCamera(0, ""); !why.empty()) return why;
    if (!WaitFor([&] { return SelectedCamera() == "Z740-101"; })) return "camera Z740-101 is not selected again";
    return {};
}

bool GuiWalk::ImageModeActive() { return m_app.GetSettings().GetImageMode()->GetImageModeActive(); }

// Image mode's button switches it on and measures the installation's
// image-mode LEDs at once; the start button stops it and image mode with it.
// The worker's state and the image-mode setting reach the window side each
// by its own way, in either order.
std::string GuiWalk::ImageMode()
{
    if (std::string why = ClickToolbar(1120); !why.empty()) return why;
    if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return "in image mode: " + why;
    if (!WaitFor([&] { return ImageModeActive() || State() != kStateMeasuring; }) || !ImageModeActive()) {
        return "the worker measures, but image mode is off";
    }
    if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Stop measuring"; })) {
        return "in image mode the start button does not turn into the stop button";
    }
    QTest::qWait(300);   // let it draw before the picture; no check depends on it
    Screenshot(*m_toolbar->window(), "band image mode");
    if (std::string why = ClickStop(); !why.empty()) return why;
    if (std::string why = WaitForState(kStateIdle); !why.empty()) return "after image mode: " + why;
    if (!WaitFor([&] { return !ImageModeActive(); })) return "image mode stays on after the stop";
    return {};
}

std::string GuiWalk::DynRefPath() { return (m_root / "data/dynref/Table.dat").string(); }

// The dynamic reference switched on (it measures with it); LED
// initialisation measures its LEDs, which stand still, and writes their
// places into its file; the installation then measures by itself, as after
// every calibration begun while idle (the step waits for that measuring,
// not for the moment of Idle before it); the drop-down offers its two
// parts and the second, picked meanwhile, measures; stopped and switched
// off.
std::string GuiWalk::LedInitialisation()
{
    if (std::string why = BandUp(); !why.empty()) return why;
    auto* parts = m_toolbar->DropDown(1117);
    if (parts == nullptr || parts->Content().entries != std::vector<std::string>{"Left fixture", "Right fixture"}) {
        return "the dynamic-reference drop-down does not list the file's two parts";
    }
    if (std::string why = ClickToolbar(1117); !why.empty()) return why;
    if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return "with the dynamic reference: " + why;
    if (std::string why = StopMeasuring(); !why.empty()) return why;
    if (std::string why = ClickToolbar(1113); !why.empty()) return why;
    // The scenario's fixed LEDs, x then y, z and w of each, as the file
    // stores the points (rows of x, y, z and w).
    const std::string measured = "<InitialDynRef>[250, 350, 300, -250, -350, -300;\n 0, 0, 90, 0, 0, 90;\n"
                                 " 1400, 1400, 1400, 1400, 1400, 1400;\n 1, 1, 1, 1, 1, 1]</InitialDynRef>";
    const bool written = WaitFor([&] {
        return ReadText(DynRefPath()).find(measured) != std::string::npos || m_toolbar->ErrorBox() != nullptr;
    });
    if (m_toolbar->ErrorBox() != nullptr) return VornBox("LED initialisation");
    if (!written) return "LED initialisation writes other points: " + ReadText(DynRefPath());
    Screenshot(*m_toolbar->window(), "band after LED initialisation");
    if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return "after LED initialisation: " + why;
    if (std::string why = BandUp(); !why.empty()) return why;
    if (std::string why = PickEntry(1117, "dynamic-reference", 1, "dynamic-reference drop-down"); !why.empty()) {
        return why;
    }
    if (!WaitFor([&] { return m_app.GetSettings().GetDynamicReference()->GetActivePartialRef() == 1; })) {
        return "the second part is not active after its pick";
    }
    if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return "with the second part: " + why;
    if (std::string why = StopMeasuring(); !why.empty()) return why;
    if (std::string why = ClickToolbar(1117); !why.empty()) return why;
    if (!WaitFor([&] { return !m_app.GetSettings().GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive(); })) {
        return "the dynamic reference stays on";
    }
    return WaitForState(kStateIdle);
}

}  // namespace vornwalk
