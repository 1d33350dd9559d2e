// The walk's calibration steps: each calibration button to its companion
// program (Ostrel, Dovan) and back, Ostrel showing a box inside its probe
// button's action during a calibration, and a calibration whose program is
// missing, its error box closed before a measurement that works.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/gui/testsupport/walk/XTopWindows.h"
#include "platform/KeyStore.h"
#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelButtonBarLayout.h"
#include "probe_calibration/OstrelStartup.h"

namespace vornwalk {

// A calibration button starts its companion program; the user closes the
// companion's window and the calibration ends. The installation then
// measures by itself (its auto-start follows every calibration begun while
// idle, and a measurement the calibration interrupted goes on): the step
// waits for that measuring, not for the moment of Idle before it, and the
// user stops it.
std::string GuiWalk::Companion(int commandId, const std::string& windowName, const std::string& shot)
{
    if (std::string why = ClickToolbar(commandId); !why.empty()) return why;
    XTopWindows x;
    uint32_t window = 0;
    if (!WaitFor([&] { return (window = x.Find(windowName)) != 0 || m_toolbar->ErrorBox() != nullptr; }) ||
        window == 0) {
        return VornBox("no " + windowName + " window");
    }
    QTest::qWait(1000);   // let it draw before the picture; no check depends on it
    ScreenScreenshot(shot);
    x.Close(window);
    if (!WaitFor([&] { return x.Find(windowName) == 0; })) {
        ScreenScreenshot(shot + " after its close");
        return windowName + " keeps its window after a close; open windows: " + x.Names();
    }
    if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return "after " + windowName + ": " + why;
    return StopMeasuring();
}

// Ostrel's bar holds the origin calibration and Save, and the probe's
// file is a folder, which no save replaces: the probe's button stops the
// origin calibration that Ostrel begins by itself, and the next press
// saves and shows "The probe was not saved" inside the button's action.
// The box stays open over three of Vorn's life ticks, which Ostrel
// answers meanwhile; then the user closes the box and Ostrel, and Vorn
// is idle without an error box. The bar and the file are put back after.
std::string GuiWalk::OstrelBox()
{
    const std::string keyStorePath = KeyStore::DefaultPath();
    if (keyStorePath.empty()) return "no key store";
    std::error_code folderError;
    fs::create_directories(fs::path(keyStorePath).parent_path(), folderError);
    if (folderError) return "no folder for the key store: " + folderError.message();
    KeyStore keys(keyStorePath);
    KeyStore::Value bar;
    const bool hadBar = keys.GetValue(kOstrelKey, kToolbarValue, bar) == 0;
    const OstrelButtonBarLayout originAndSave(std::vector<uint32_t>{CalibrationCommand::Origin, OstrelCommand::kSave});
    if (keys.SetValue(kOstrelKey, kToolbarValue, {"binary", originAndSave.Encode()}) != 0) {
        return "cannot set Ostrel's bar";
    }
    const fs::path probe = m_root / "data/probes/4711.probe";
    const fs::path kept = m_root / "data/probes/4711.probe.kept";
    std::string why = OstrelBoxWithBar(probe, kept);
    std::error_code error;
    if (fs::is_directory(probe, error)) {
        fs::remove(probe, error);
        fs::rename(kept, probe, error);
        if (error && why.empty()) why = "cannot put the probe's file back: " + error.message();
    }
    if (!hadBar) bar = {"binary", OstrelButtonBarLayout().Encode()};
    if (keys.SetValue(kOstrelKey, kToolbarValue, bar) != 0 && why.empty()) why = "cannot put Ostrel's bar back";
    return why;
}

std::string GuiWalk::OstrelBoxWithBar(const fs::path& probe, const fs::path& kept)
{
    if (std::string why = ClickToolbar(1111); !why.empty()) return why;
    XTopWindows x;
    uint32_t ostrel = 0;
    if (!WaitFor([&] { return (ostrel = x.Find("Ostrel")) != 0 || m_toolbar->ErrorBox() != nullptr; }) ||
        ostrel == 0) {
        return VornBox("no Ostrel window");
    }
    // Ostrel has read its tip from the file before its window shows.
    std::error_code error;
    fs::rename(probe, kept, error);
    if (!error) fs::create_directory(probe, error);
    if (error) return CloseOstrel("cannot put a folder in place of the probe's file: " + error.message());

    // Each press goes once the origin calibration has had time for its
    // three points; a press that finds it without them starts it again,
    // and the one after stops it.
    uint32_t box = 0;
    const auto boxShown = [&] {
        for (uint32_t window : x.FindAll("Ostrel")) {
            if (window != ostrel) box = window;
        }
        return box != 0 || m_toolbar->ErrorBox() != nullptr;
    };
    const bool shown = WaitFor([&] {
        m_report.Line(kPressLine);
        return QTest::qWaitFor(boxShown, 2000);
    });
    if (!shown || box == 0) return CloseOstrel(VornBox("Ostrel shows no box"));
    QTest::qWait(1000);   // let it draw before the picture; no check depends on it
    ScreenScreenshot("ostrel box during a calibration");
    // Vorn's life tick comes every 2 s: three fall due while the box is open.
    if (QTest::qWaitFor([&] { return m_toolbar->ErrorBox() != nullptr; }, 7000)) {
        return CloseOstrel(VornBox("while Ostrel's box was open"));
    }
    const std::vector<uint32_t> open = x.FindAll("Ostrel");
    const auto isOpen = [&open](uint32_t window) { return std::find(open.begin(), open.end(), window) != open.end(); };
    if (!isOpen(ostrel) || !isOpen(box)) {
        return CloseOstrel(std::string(isOpen(ostrel) ? "the box" : "Ostrel's window") + " went away by itself (" +
                                  std::to_string(open.size()) + " windows of Ostrel)");
    }
    if (State() != kStateCalibratingProbe) {
        return CloseOstrel("the calibration ended under the box (state " + std::to_string(State()) + ")");
    }
    return CloseOstrel("");
}

// The user closes Ostrel's windows, the topmost first (a box before its
// window; a question on the way out is answered No; a window under a box
// does not close, the box does); then the calibration is over without an
// error box, and the installation measures by itself, as after every
// calibration begun while idle; the user stops it. Returns the why given,
// else what went wrong.
std::string GuiWalk::CloseOstrel(const std::string& why)
{
    const std::string closing = CloseCompanion("Ostrel");
    if (!why.empty()) return why;
    if (!closing.empty()) return closing;
    return StopMeasuringThatFollows("Ostrel closed");
}

std::string GuiWalk::FailureThenMeasurement()
{
    // The probe calibration's program is missing: starting it fails.
    const fs::path ostrel = m_root / "bin/Ostrel";
    const fs::path away = m_root / "bin/Ostrel.away";
    std::error_code error;
    fs::rename(ostrel, away, error);
    if (error) return "cannot move Ostrel away: " + error.message();
    std::string why = ClickToolbar(1111);
    if (why.empty() && !WaitFor([&] { return m_toolbar->ErrorBox() != nullptr; })) {
        why = "no error box (state " + std::to_string(State()) + ")";
    }
    if (why.empty()) {
        QMessageBox* box = m_toolbar->ErrorBox();
        Note("error box: \"" + box->text().toStdString() + "\"");
        Screenshot(*box, "error box");
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }
    fs::rename(away, ostrel, error);
    if (!why.empty()) return why;
    if (!WaitFor([&] { return m_toolbar->ErrorBox() == nullptr && State() == kStateIdle; })) {
        return "after the box the worker stays in state " + std::to_string(State());
    }
    // With AutoStart, whether Vorn measures by itself after the box depends
    // on whether the processor took the worker's leaving the calibration
    // before its error (an interruption that ended) or after it: the user
    // then finds the stop button, stops and starts by hand.
    std::string measured = MeasuresAndStops();
    if (measured.empty() || !AutoStart() || State() != kStateMeasuring) return measured;
    if (std::string stop = StopMeasuring(); !stop.empty()) return stop;
    return MeasuresAndStops();
}

}  // namespace vornwalk
