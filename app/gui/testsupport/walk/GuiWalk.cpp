#include "app/gui/testsupport/walk/GuiWalk.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/gui/VornMainWindow.h"
#include "app/gui/VornQtWindows.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/gui/testsupport/walk/XTopWindows.h"
#include "app/shell/VornApp.h"
#include "core/DebugOutput.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker/VornGuiDocument.h"

namespace vornwalk {

using namespace std::chrono_literals;

namespace {

constexpr auto kStepDeadline = 120s;
// However it moves on, a step that waits on progress ends by then.
constexpr auto kProgressingStepCap = 20min;
// The failed steps, with putting Vorn back after each, end the walk once
// they have taken this long together: the steps after them are skipped.
constexpr auto kFailureBudget = 8min;

}  // namespace

GuiWalk::GuiWalk(VornApp& app, VornQtWindows& windows, WalkReport& report)
    : m_app(app), m_windows(windows), m_report(report), m_root((fs::path(app.GetProgramFolder()) / "..").lexically_normal())
{
}

// A step's name is what the report shows, and what the outside waits for.
const std::vector<GuiWalk::NamedStep>& GuiWalk::Steps()
{
    static const std::vector<NamedStep> steps = {
        {"connects to the controller", [](GuiWalk& walk) { return walk.Connects(); }},
        // The first step leaves the measurement Vorn starts by itself.
        {"an OK on the settings sheet that changes nothing keeps every settings file",
         [](GuiWalk& walk) { return walk.SettingsOkKeepsEveryFile(walk.AutoStart()); }},
        {"measures and stops", [](GuiWalk& walk) { return walk.MeasuresAndStops(); }},
        {"the camera drop-down picks the second camera, which measures",
         [](GuiWalk& walk) { return walk.SecondCamera(); }},
        {"image mode measures its LEDs", [](GuiWalk& walk) { return walk.ImageMode(); }},
        {"image mode measures its LEDs after an OK on the settings sheet's Image Mode page",
         [](GuiWalk& walk) { return walk.ImageModeAfterSettingsOk(); }},
        {"LED initialisation measures the dynamic reference; its drop-down picks a part",
         [](GuiWalk& walk) { return walk.LedInitialisation(); }},
        {"probe calibration opens Ostrel and comes back",
         [](GuiWalk& walk) { return walk.Companion(1111, "Ostrel", "ostrel"); }},
        {"reference check opens Dovan and comes back",
         [](GuiWalk& walk) { return walk.Companion(1112, "Dovan", "dovan"); }},
        {"Ostrel shows a box during a calibration without an error in Vorn",
         [](GuiWalk& walk) { return walk.OstrelBox(); }},
        {"a failed start's box is closed, then a measurement works",
         [](GuiWalk& walk) { return walk.FailureThenMeasurement(); }},
        {"the controller stopped and restarted while its box is open, then a measurement works",
         [](GuiWalk& walk) { return walk.ControllerRestartedUnderItsBox(); }},
        {"the controller's box closed while it is down, then it is restarted and a measurement works",
         [](GuiWalk& walk) { return walk.ControllerRestartedAfterItsBox(); }},
        {"settings sheet opens and closes", [](GuiWalk& walk) { return walk.SettingsSheet(); }},
        {"Ctrl+Alt+Enter asks and dumps the log", [](GuiWalk& walk) { return walk.CoreDump(); }},
        {"the automatic reference procedure measures the bar at its targets, reports and stores the camera",
         [](GuiWalk& walk) { return walk.AutomaticReference(); }},
        {"with the LED bar chosen, an OK on the settings sheet that changes nothing keeps every settings file",
         [](GuiWalk& walk) { return walk.SettingsOkKeepsEveryFile(false); }},
        {"Dovan verifies the camera with the probe on the bar's ends; Vorn keeps the results",
         [](GuiWalk& walk) { return walk.DovanVerification(); }},
        {"the camera jump measures three points, measures them again after NEW JUMP and keeps the jump",
         [](GuiWalk& walk) { return walk.CameraJumpSteps(); }},
        {"a box open and Ostrel running for the end", [](GuiWalk& walk) { return walk.ReadyForTheEnd(); }},
    };
    return steps;
}

std::vector<std::string> GuiWalk::StepNames()
{
    std::vector<std::string> names;
    for (const NamedStep& step : Steps()) names.emplace_back(step.name);
    return names;
}

void GuiWalk::Run()
{
    VornMainWindow* main = m_windows.MainWindow();
    if (main == nullptr) return Fail("start", "no main window");
    m_toolbar = main->Toolbar();
    for (const NamedStep& step : Steps()) {
        Step(step.name, [&] { return step.body(*this); });
        // Every other step works with the controller.
        if (&step == &Steps().front() && !m_connected && m_skipAll.empty()) {
            m_skipAll = std::string("it needs \"") + step.name + "\", which failed";
        }
    }
    m_report.Line(kReadyLine);
}

int GuiWalk::State() { return m_app.GetGuiDocument().GetReportedState(); }

void GuiWalk::Step(const std::string& name, const std::function<std::string()>& body)
{
    if (!m_skipAll.empty()) return Skip(name, m_skipAll);
    DebugLine("GuiWalk: step \"" + name + "\"\n");
    const auto start = std::chrono::steady_clock::now();
    const std::set<QWidget*> shownBefore = ShownWindows();
    const std::string why = body();
    if (why.empty()) {
        m_report.Line("PASS " + name);
        return;
    }
    Fail(name, why);
    if (std::string left = Recover(shownBefore, State()); !left.empty()) {
        m_skipAll = "Vorn is not put back after \"" + name + "\" failed: " + left;
        Note(m_skipAll);
    }
    m_failureTime += std::chrono::steady_clock::now() - start;
    if (m_skipAll.empty() && m_failureTime > kFailureBudget) {
        m_skipAll = "the failed steps have taken the walk's time";
    }
}

void GuiWalk::Fail(const std::string& name, const std::string& why)
{
    DebugLine("GuiWalk: FAIL " + name + ": " + why + "\n");
    m_report.Line("FAIL " + name + ": " + why);
}

void GuiWalk::Skip(const std::string& name, const std::string& why) { m_report.Line("SKIP " + name + ": " + why); }

void GuiWalk::Note(const std::string& text) { m_report.Line("NOTE " + text); }

std::set<QWidget*> GuiWalk::ShownWindows() const
{
    std::set<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) shown.insert(window);
    }
    return shown;
}

std::string GuiWalk::Recover(const std::set<QWidget*>& shownBefore, int stateAtFailure)
{
    DebugLine("GuiWalk: putting Vorn back\n");
    std::string left;
    const auto keep = [&left](std::string why) {
        if (!why.empty()) left += (left.empty() ? "" : "; ") + why;
    };
    keep(CloseWindowsOpenedSince(shownBefore));
    for (const char* companion : {"Ostrel", "Dovan"}) keep(CloseCompanion(companion));
    if (m_controller == Controller::Stopped) {
        if (std::string why = AskOutside(kAskStartController); why.empty()) m_controller = Controller::Example;
        else keep(why);
    } else if (m_controller == Controller::CameraCheck) {
        keep(SwitchController(kAskStartController));
    }
    if (m_toolbar->ErrorBox() != nullptr) keep(CloseErrorBox());
    // A calibration ends once its windows are gone; the measurement that
    // follows it comes by itself, unless the calibration ended in an error
    // (then Vorn stays idle, and the wait only says so).
    if (stateAtFailure >= kStateCalibratingFirst || State() >= kStateCalibratingFirst) {
        if (std::string why = StopMeasuringThatFollows("the calibration the failed step left"); !why.empty()) {
            Note("while Vorn is put back: " + why);
        }
    }
    keep(IdleOrMeasuring("while Vorn is put back"));
    if (State() == kStateMeasuring) keep(StopMeasuring());
    if (ImageModeActive() && !WaitFor([&] { return !ImageModeActive(); })) keep("image mode stays on");
    if (SelectedCamera() != "Z740-101") {
        keep(PickCamera(0, ""));
        if (!WaitFor([&] { return SelectedCamera() == "Z740-101"; })) keep("camera Z740-101 is not selected again");
    }
    if (m_app.GetSettings().GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive()) {
        keep(ClickToolbar(1117));
        if (!WaitFor([&] {
                return !m_app.GetSettings().GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive();
            })) {
            keep("the dynamic reference stays on");
        }
    }
    // Switching back may measure, as picking a camera or the dynamic
    // reference does while measuring; the next step begins idle.
    keep(IdleOrMeasuring("after Vorn was put back"));
    if (State() == kStateMeasuring) keep(StopMeasuring());
    keep(CloseWindowsOpenedSince(shownBefore));
    if (left.empty()) Note("Vorn is put back after the failure");
    return left;
}

// The user closes each window the step left open, the way out each offers:
// a box with its escape (else its default) button, a dialog with Cancel, a
// list by closing it. A box or a dialog may run a loop of its own, and may
// bring another on its way out: the closing runs on a timer, which every
// loop runs, until none is left.
std::string GuiWalk::CloseWindowsOpenedSince(const std::set<QWidget*>& shownBefore)
{
    const auto opened = [&] {
        std::vector<QWidget*> windows;
        for (QWidget* window : ShownWindows()) {
            if (shownBefore.count(window) == 0) windows.push_back(window);
        }
        return windows;
    };
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* window : opened()) {
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                QAbstractButton* way = box->escapeButton() != nullptr ? box->escapeButton() : box->defaultButton();
                if (way != nullptr) way->click();
                else box->close();
            } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
                QAbstractButton* cancel = nullptr;
                for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>()) {
                    if (buttons->button(QDialogButtonBox::Cancel) != nullptr) cancel = buttons->button(QDialogButtonBox::Cancel);
                }
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (cancel == nullptr && button->text().remove('&') == "Cancel" && button->isVisible() &&
                        button->isEnabled()) {
                        cancel = button;
                    }
                }
                if (cancel != nullptr) cancel->click();
                else dialog->reject();
            } else {
                window->close();
            }
            break;   // one a turn: a close may take the others with it
        }
    });
    closer.start(200);
    const bool closed = WaitFor([&] { return opened().empty(); });
    closer.stop();
    if (closed) return {};
    std::string names;
    for (QWidget* window : opened()) {
        names += (names.empty() ? "" : ", ") + std::string(window->metaObject()->className()) + " \"" +
                 window->windowTitle().toStdString() + "\"";
    }
    return "windows stay open: " + names;
}

// The companion's windows closed, the topmost first (a box before its
// window; a question on the way out is answered No by its close).
std::string GuiWalk::CloseCompanion(const std::string& windowName)
{
    XTopWindows x;
    const bool closed = WaitFor([&] {
        const std::vector<uint32_t> windows = x.FindAll(windowName);
        if (windows.empty()) return true;
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) x.Close(*window);
        QTest::qWait(500);
        return false;
    });
    if (!closed) return windowName + " keeps a window after a close";
    return {};
}

bool GuiWalk::WaitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, static_cast<int>(std::chrono::milliseconds(kStepDeadline).count()));
}

bool GuiWalk::WaitWhileProgressing(const std::function<bool()>& done, const std::function<std::string()>& progress)
{
    const auto start = std::chrono::steady_clock::now();
    auto lastChange = start;
    std::string shown = progress();
    return QTest::qWaitFor(
        [&] {
            if (done()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (std::string current = progress(); current != shown) {
                shown = std::move(current);
                lastChange = now;
            }
            return now - lastChange > kStepDeadline || now - start > kProgressingStepCap;
        },
        static_cast<int>(std::chrono::milliseconds(kProgressingStepCap).count())) && done();
}

// The user moves onto the band (it rolls its buttons up) and clicks.
std::string GuiWalk::ClickToolbar(int commandId, const std::function<bool()>& shows, const std::string& notShown)
{
    QToolButton* button = m_toolbar->Button(commandId);
    if (button == nullptr) return "no button " + std::to_string(commandId);
    if (std::string why = BandUp(); !why.empty()) return why;
    if (!WaitFor([&] { return button->isEnabled() && (!shows || shows()); })) {
        if (button->isEnabled()) return notShown;
        return "button " + std::to_string(commandId) + " stays disabled (state " + std::to_string(State()) + ")";
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return {};
}

std::string GuiWalk::BandUp()
{
    // The pointer itself moves (the band follows the real pointer, which
    // it looks at every 50 ms): away from the band, to the screen's top
    // row (which brings the band to the front) and onto the band, until
    // the band has rolled its buttons up.
    QWidget* band = m_toolbar->window();
    const QPoint onBand = band->mapToGlobal(QPoint(band->width() / 2, band->height() / 2));
    const QPoint away = band->mapToGlobal(QPoint(band->width() / 2, band->height() * 4));
    const QPoint topRow(onBand.x(), QGuiApplication::primaryScreen()->geometry().top());
    const bool rolledUp = WaitFor([&] {
        if (m_toolbar->IsUpperView()) return true;
        for (const QPoint& point : {away, topRow, onBand}) {
            QCursor::setPos(point);
            QTest::qWait(300);
        }
        return m_toolbar->IsUpperView();
    });
    if (!rolledUp) return "the band does not show its buttons (state " + std::to_string(State()) + ")";
    return {};
}

std::string GuiWalk::WaitForState(int state)
{
    if (WaitFor([&] { return State() == state; })) return {};
    return VornBox("the worker stays in state " + std::to_string(State()) + ", not " + std::to_string(state));
}

void GuiWalk::Screenshot(QWidget& widget, const std::string& name)
{
    const char* folder = std::getenv("VORN_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    widget.grab().save(QString::fromStdString(std::string(folder) + "/walk " + name + ".png"));
}

// The whole screen, with the other programs' windows.
void GuiWalk::ScreenScreenshot(const std::string& name)
{
    const char* folder = std::getenv("VORN_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString::fromStdString(std::string(folder) + "/walk " + name + ".png"));
}

// The start button starts once it shows as the start button: it follows
// the worker's state at the band's next refresh, and until then a click
// stops, as the button shows. It also shows the start button for the
// moment of Idle inside a measurement's refresh (a settings change while
// measuring): a stop is clicked only on the stop button.
std::string GuiWalk::ClickStart()
{
    return ClickToolbar(
        1110, [&] { return m_toolbar->Button(1110)->toolTip() == "Start measuring"; },
        "the stop button does not turn into the start button");
}

std::string GuiWalk::ClickStop()
{
    return ClickToolbar(
        1110, [&] { return m_toolbar->Button(1110)->toolTip() == "Stop measuring"; },
        "the start button does not turn into the stop button");
}

std::string GuiWalk::StopMeasuring()
{
    if (std::string why = ClickStop(); !why.empty()) return why;
    return WaitForState(kStateIdle);
}

// The why, with the text of Vorn's error box when one is open. The box is
// closed as the user closes it: a step that reports a box leaves none
// behind, so the steps after it start as they would after OK.
std::string GuiWalk::VornBox(std::string why)
{
    QMessageBox* box = m_toolbar->ErrorBox();
    if (box == nullptr) return why;
    why += "; box: " + box->text().toStdString();
    if (std::string closing = CloseErrorBox(); !closing.empty()) why += "; " + closing;
    return why;
}

std::string GuiWalk::CloseErrorBox()
{
    QMessageBox* box = m_toolbar->ErrorBox();
    if (box == nullptr) return "the box is gone before the user closes it";
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    if (!WaitFor([&] { return m_toolbar->ErrorBox() == nullptr; })) return "the box stays open after OK";
    return {};
}

// Vorn at rest after what the user did: idle or measuring, without a box.
std::string GuiWalk::IdleOrMeasuring(const std::string& when)
{
    if (!WaitFor([&] { return State() == kStateIdle || State() == kStateMeasuring || m_toolbar->ErrorBox(); })) {
        return "the worker stays in state " + std::to_string(State()) + " " + when;
    }
    if (m_toolbar->ErrorBox() != nullptr) return VornBox(when);
    return {};
}

bool GuiWalk::AutoStart() { return m_app.GetSettings().GetAutoStart(); }

std::string GuiWalk::StopMeasuringThatFollows(const std::string& after)
{
    if (!AutoStart()) return WaitForState(kStateIdle);
    const auto measuring = [&] {
        return State() == kStateMeasuring && m_toolbar->Button(1110)->toolTip() == "Stop measuring";
    };
    if (!WaitFor([&] { return measuring() || m_toolbar->ErrorBox() != nullptr; })) {
        return "the installation does not measure by itself after " + after + " (state " + std::to_string(State()) +
               ")";
    }
    if (m_toolbar->ErrorBox() != nullptr) return VornBox("after " + after);
    return StopMeasuring();
}

// Asks the outside and waits for its answer.
std::string GuiWalk::AskOutside(const std::string& what)
{
    const std::string number = std::to_string(++m_asked);
    m_report.Line(std::string("ASK ") + what);
    const fs::path answers = AnswerPath(m_report.Path());
    std::string answer;
    const auto answered = [&] {
        std::istringstream lines(ReadText(answers));
        for (std::string line; std::getline(lines, line);) {
            if (line == "DONE " + number || line.rfind("FAILED " + number + ":", 0) == 0) {
                answer = line;
                return true;
            }
        }
        return false;
    };
    if (!WaitFor(answered)) return "no answer to \"" + what + "\"";
    if (answer.rfind("FAILED", 0) == 0) return what + ": " + answer;
    if (what == kAskStopController) m_controller = Controller::Stopped;
    if (what == kAskStartController) m_controller = Controller::Example;
    if (what == kAskStartCameraCheckController) m_controller = Controller::CameraCheck;
    return {};
}

}  // namespace vornwalk
