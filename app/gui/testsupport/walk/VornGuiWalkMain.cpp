// The user's walk through Vorn (CTest vorn_gui_walk): under a real X server
// (xvfb-run, the xcb platform) an installation is laid out in a temporary
// folder against the simulated controller, and Vorn is started from it and
// used as a user uses it: synthetic clicks and keys on its real windows, made
// by Qt's test library inside the program (this program runs the very same
// Vorn with a driver beside it). The walk checks what the user sees - the
// worker's state, the boxes, the companion programs' windows - and the
// programs' ends.
//
//   vorn-gui-walk            the walk; 0 when every step passed
//
// Two runs of the program:
//   1. start and stop a measurement; the second camera picked in the start
//      button's drop-down, a measurement with it, the first picked again;
//      image mode switched on (it measures) and stopped; the dynamic
//      reference switched on, LED initialisation to its points, the second
//      part picked in its drop-down, switched off; each calibration button to its
//      companion program (Ostrel, Dovan) and back; Ostrel showing a box
//      inside its probe button's action during a calibration ("The probe was
//      not saved": its bar set to the origin calibration and Save, the
//      probe's file a folder meanwhile), open over three of Vorn's life
//      ticks, then the box and Ostrel closed: Vorn idle without an error box;
//      a failing action (the companion program missing), its error box
//      closed, then a measurement that works; the controller stopped while
//      Vorn measures and started again while the box of the lost link is
//      open, the box closed, then a measurement that works; the same with the
//      box closed while the controller is down; the settings sheet opened and
//      closed; Ctrl+Alt+Enter and the log dump; the LED bar chosen on the
//      settings sheet's Dovan page, the automatic reference procedure from the
//      reference button through its acquisition window (the bar's scene) to
//      its results, their report saved and OK (the camera's calibration file
//      written again); the controller started with the installation's
//      camera-check scenario, Dovan's camera check from the reference button
//      to OK in Dovan's window (positions Z and D1 accepted with Next), Vorn
//      keeping Dovan's results, the example's controller started again;
//      the camera jump: three points measured with the probe's button, NEW
//      JUMP, the three measured again, OK (the jump file written);
//      then, with Ostrel running and
//      the Ctrl+Alt+Enter question open, SIGTERM: Vorn ends with 0 and so does
//      every companion.
//   2. a start-up box (the settings file named by -i does not exist) open
//      when SIGTERM comes: Vorn ends with 0.
// The installation's Dovan is the walk's: the same program with a driver
// that presses Next and OK in its window when the walk leaves it a plan
// (testsupport/walk/DovanWalkMain.cpp).
// The controller runs in this program, outside Vorn: the walk inside asks
// for each press of the probe's button, and for the controller's stop and
// start, with a line of its report, and waits for the answer.
// With VORN_SCREENSHOTS naming a folder, each window of the walk is kept
// there as a picture. Deadlines are generous (a loaded two-core machine);
// nothing is timed.

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <dlfcn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "app/gui/CAqcuisitionWindowDlg.h"
#include "app/gui/CameraJumpDialog.h"
#include "app/gui/cOxd_ResultsDlg.h"
#include "app/gui/VornDropDownList.h"
#include "app/gui/VornMainWindow.h"
#include "app/gui/VornProgram.h"
#include "app/gui/VornQtWindows.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/SpawnProgram.h"
#include "app/gui/testsupport/walk/BarInView.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/VornApp.h"
#include "core/UniqueFd.h"
#include "platform/KeyStore.h"
#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelButtonBarLayout.h"
#include "probe_calibration/OstrelStartup.h"
#include "reference/DovanResults.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceScenario.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/installation/ExampleInstallation.h"
#include "worker/VornGuiDocument.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStepDeadline = 120s;
constexpr const char* kWalkVariable = "VORN_GUI_WALK";          // which run, inside the program
constexpr const char* kReportVariable = "VORN_GUI_WALK_REPORT";  // where the inside writes its steps
constexpr const char* kReadyLine = "READY-FOR-SIGTERM";
// The inside asks the outside's controller to press the probe's button.
constexpr const char* kPressLine = "PRESS-THE-PROBE-BUTTON";

// Reported worker states.
constexpr int kStateNotConnected = 0;
constexpr int kStateIdle = 1;
constexpr int kStateError = 2;
constexpr int kStateMeasuring = 3;
constexpr int kStateCalibratingProbe = 6;

// The driver inside asks the outside for what only the outside can do (the
// controller runs there) with a line "ASK what" in its report; the outside
// answers the n-th ask with a line "DONE n" or "FAILED n: why" in the
// report's answer file.
constexpr const char* kAskStopController = "stop the controller";
constexpr const char* kAskStartController = "start the controller";
constexpr const char* kAskStartCameraCheckController = "start the controller with the camera check's scenario";
// The plan file of the walk's Dovan (its driver presses Next for the
// positions it names, then OK, and reports beside it).
constexpr const char* kDovanPlanVariable = "VORN_DOVAN_WALK";

fs::path AnswerPath(const fs::path& report) { return report.string() + ".answers"; }

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Inside the program ----

std::string ReadText(const fs::path& path);

// Lines for the outside, each written and flushed at once: "PASS step",
// "FAIL step: why", "NOTE text".
class WalkReport {
public:
    explicit WalkReport(const std::string& path) : m_path(path), m_out(path, std::ios::app) {}
    void Line(const std::string& line)
    {
        m_out << line << '\n';
        m_out.flush();
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
    std::ofstream m_out;
};

// Top-level windows of the X server: how the walk sees the companion
// programs' windows, and closes them as a user closes a window.
class XTopWindows {
public:
    XTopWindows() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XTopWindows() { xcb_disconnect(m_connection); }
    XTopWindows(const XTopWindows&) = delete;
    XTopWindows& operator=(const XTopWindows&) = delete;

    // The first viewable top-level window whose name starts with the text; 0 for none.
    uint32_t Find(const std::string& namePrefix)
    {
        const std::vector<uint32_t> found = FindAll(namePrefix);
        return found.empty() ? 0 : found.front();
    }

    // Every viewable top-level window whose name starts with the text, from
    // the bottom of the stack to its top (a box over its window comes later).
    // Tool tips and pop-ups (which bypass the window manager, and carry the
    // program's name for a title) are not counted.
    std::vector<uint32_t> FindAll(const std::string& namePrefix)
    {
        std::vector<uint32_t> found;
        for (const auto& [window, name] : Viewable()) {
            if (name.rfind(namePrefix, 0) == 0) found.push_back(window);
        }
        return found;
    }

    // The names of the viewable top-level windows, quoted, for a step's
    // failure: what stayed open, a companion's box among them.
    std::string Names()
    {
        std::string names;
        for (const auto& [window, name] : Viewable()) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        return names.empty() ? "none" : names;
    }

    // Asks the window's program to close it, as a window manager's close
    // button does.
    void Close(uint32_t window)
    {
        const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = Atom("WM_DELETE_WINDOW");
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    std::vector<std::pair<uint32_t, std::string>> Viewable()
    {
        std::vector<std::pair<uint32_t, std::string>> windows;
        if (xcb_connection_has_error(m_connection) != 0) return windows;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root),
                                                            nullptr);
        if (tree == nullptr) return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (IsViewable(children[i])) windows.emplace_back(children[i], Name(children[i]));
        }
        std::free(tree);
        return windows;
    }

    bool IsViewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                              attributes->override_redirect == 0;
        std::free(attributes);
        return viewable;
    }
    std::string Name(xcb_window_t window)
    {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string name;
        if (property != nullptr) {
            name.assign(static_cast<const char*>(xcb_get_property_value(property)),
                        static_cast<size_t>(xcb_get_property_value_length(property)));
        }
        std::free(property);
        return name;
    }
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* m_connection;
};

// The walk of the first run, step by step.
class GuiWalk {
public:
    GuiWalk(VornApp& app, VornQtWindows& windows, WalkReport& report)
        : m_app(app), m_windows(windows), m_report(report), m_root((fs::path(app.GetProgramFolder()) / "..").lexically_normal())
    {
    }

    void Run()
    {
        VornMainWindow* main = m_windows.MainWindow();
        if (main == nullptr) return Fail("start", "no main window");
        m_toolbar = main->Toolbar();
        Step("connects to the controller", [&] { return Connects(); });
        Step("measures and stops", [&] { return MeasuresAndStops(); });
        Step("the camera drop-down picks the second camera, which measures", [&] { return SecondCamera(); });
        Step("image mode measures its LEDs", [&] { return ImageMode(); });
        Step("LED initialisation measures the dynamic reference; its drop-down picks a part",
             [&] { return LedInitialisation(); });
        Step("probe calibration opens Ostrel and comes back", [&] { return Companion(1111, "Ostrel", "ostrel"); });
        Step("reference check opens Dovan and comes back", [&] { return Companion(1112, "Dovan", "dovan"); });
        Step("Ostrel shows a box during a calibration without an error in Vorn", [&] { return OstrelBox(); });
        Step("a failed start's box is closed, then a measurement works", [&] { return FailureThenMeasurement(); });
        Step("the controller stopped and restarted while its box is open, then a measurement works",
             [&] { return ControllerRestartedUnderItsBox(); });
        Step("the controller's box closed while it is down, then it is restarted and a measurement works",
             [&] { return ControllerRestartedAfterItsBox(); });
        Step("settings sheet opens and closes", [&] { return SettingsSheet(); });
        Step("Ctrl+Alt+Enter asks and dumps the log", [&] { return CoreDump(); });
        Step("the automatic reference procedure measures the bar at its targets, reports and stores the camera",
             [&] { return AutomaticReference(); });
        Step("Dovan verifies the camera with the probe on the bar's ends; Vorn keeps the results",
             [&] { return DovanVerification(); });
        Step("the camera jump measures three points, measures them again after NEW JUMP and keeps the jump",
             [&] { return CameraJumpSteps(); });
        Step("a box open and Ostrel running for the end", [&] { return ReadyForTheEnd(); });
        m_report.Line(kReadyLine);
    }

private:
    int State() { return m_app.GetGuiDocument().GetReportedState(); }

    void Step(const std::string& name, const std::function<std::string()>& body)
    {
        const std::string why = body();
        if (why.empty()) m_report.Line("PASS " + name);
        else Fail(name, why);
    }
    void Fail(const std::string& name, const std::string& why) { m_report.Line("FAIL " + name + ": " + why); }
    void Note(const std::string& text) { m_report.Line("NOTE " + text); }

    bool WaitFor(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(done, static_cast<int>(std::chrono::milliseconds(kStepDeadline).count()));
    }

    // The user moves onto the band (it rolls its buttons up) and clicks.
    std::string ClickToolbar(int commandId)
    {
        QToolButton* button = m_toolbar->Button(commandId);
        if (button == nullptr) return "no button " + std::to_string(commandId);
        if (std::string why = BandUp(); !why.empty()) return why;
        if (!WaitFor([&] { return button->isEnabled(); })) {
            return "button " + std::to_string(commandId) + " stays disabled (state " + std::to_string(State()) + ")";
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return {};
    }

    std::string BandUp()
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

    std::string WaitForState(int state)
    {
        if (WaitFor([&] { return State() == state; })) return {};
        std::string why = "the worker stays in state " + std::to_string(State()) + ", not " + std::to_string(state);
        if (QMessageBox* box = m_toolbar->ErrorBox()) why += "; box: " + box->text().toStdString();
        return why;
    }

    void Screenshot(QWidget& widget, const std::string& name)
    {
        const char* folder = std::getenv("VORN_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') return;
        widget.grab().save(QString::fromStdString(std::string(folder) + "/walk " + name + ".png"));
    }
    // The whole screen, with the other programs' windows.
    void ScreenScreenshot(const std::string& name)
    {
        const char* folder = std::getenv("VORN_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') return;
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(std::string(folder) + "/walk " + name + ".png"));
    }

    std::string Connects()
    {
        if (std::string why = WaitForState(kStateIdle); !why.empty()) return why;
        Screenshot(*m_toolbar->window(), "band idle");
        return {};
    }

    // The start button starts once it shows as the start button: it follows
    // the worker's state at the band's next refresh, and until then a click
    // stops, as the button shows.
    std::string ClickStart()
    {
        if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Start measuring"; })) {
            return "the stop button does not turn into the start button";
        }
        return ClickToolbar(1110);
    }

    std::string MeasuresAndStops()
    {
        if (std::string why = ClickToolbar(1110); !why.empty()) return why;
        if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return why;
        if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Stop measuring"; })) {
            return "the start button does not turn into the stop button";
        }
        Screenshot(*m_toolbar->window(), "band measuring");
        Note("status line while measuring: \"" + m_toolbar->StatusText().toStdString() + "\"");
        if (std::string why = ClickToolbar(1110); !why.empty()) return why;
        return WaitForState(kStateIdle);
    }

    std::string SelectedCamera()
    {
        return m_app.GetSettings().GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
    }

    // The user opens a button's drop-down by its arrow and clicks an entry;
    // the popup runs its own loop until then.
    std::string PickCamera(int row, const std::string& shot) { return PickEntry(1110, "camera", row, shot); }

    std::string PickEntry(int commandId, const std::string& what, int row, const std::string& shot)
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

    std::string SecondCamera()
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

    bool ImageModeActive() { return m_app.GetSettings().GetImageMode()->GetImageModeActive(); }

    // Image mode's button switches it on and measures the installation's
    // image-mode LEDs at once; the start button stops it and image mode with it.
    std::string ImageMode()
    {
        if (std::string why = ClickToolbar(1120); !why.empty()) return why;
        if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return "in image mode: " + why;
        if (!ImageModeActive()) return "the worker measures, but image mode is off";
        if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Stop measuring"; })) {
            return "in image mode the start button does not turn into the stop button";
        }
        QTest::qWait(300);   // let it draw before the picture; no check depends on it
        Screenshot(*m_toolbar->window(), "band image mode");
        if (std::string why = ClickToolbar(1110); !why.empty()) return why;
        if (std::string why = WaitForState(kStateIdle); !why.empty()) return "after image mode: " + why;
        if (!WaitFor([&] { return !ImageModeActive(); })) return "image mode stays on after the stop";
        return {};
    }

    std::string DynRefPath() { return (m_root / "data/dynref/Table.dat").string(); }

    // The dynamic reference switched on (it measures with it); LED
    // initialisation measures its LEDs, which stand still, and writes their
    // places into its file; the drop-down offers its two parts and the second,
    // picked, measures; stopped and switched off.
    std::string LedInitialisation()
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
        if (QMessageBox* box = m_toolbar->ErrorBox()) return "LED initialisation: box: " + box->text().toStdString();
        if (!written) return "LED initialisation writes other points: " + ReadText(DynRefPath());
        Screenshot(*m_toolbar->window(), "band after LED initialisation");
        if (std::string why = WaitForState(kStateIdle); !why.empty()) return "after LED initialisation: " + why;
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

    std::string StopMeasuring()
    {
        if (!WaitFor([&] { return m_toolbar->Button(1110)->toolTip() == "Stop measuring"; })) {
            return "the start button does not turn into the stop button";
        }
        if (std::string why = ClickToolbar(1110); !why.empty()) return why;
        return WaitForState(kStateIdle);
    }

    // A calibration button starts its companion program; the user closes the
    // companion's window and Vorn is idle again.
    std::string Companion(int commandId, const std::string& windowName, const std::string& shot)
    {
        if (std::string why = ClickToolbar(commandId); !why.empty()) return why;
        XTopWindows x;
        uint32_t window = 0;
        if (!WaitFor([&] { return (window = x.Find(windowName)) != 0 || m_toolbar->ErrorBox() != nullptr; }) ||
            window == 0) {
            std::string why = "no " + windowName + " window";
            if (QMessageBox* box = m_toolbar->ErrorBox()) {
                why += "; box: " + box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
            return why;
        }
        QTest::qWait(1000);   // let it draw before the picture; no check depends on it
        ScreenScreenshot(shot);
        x.Close(window);
        if (!WaitFor([&] { return x.Find(windowName) == 0; })) {
            ScreenScreenshot(shot + " after its close");
            return windowName + " keeps its window after a close; open windows: " + x.Names();
        }
        return WaitForState(kStateIdle);
    }

    // Ostrel's bar holds the origin calibration and Save, and the probe's
    // file is a folder, which no save replaces: the probe's button stops the
    // origin calibration that Ostrel begins by itself, and the next press
    // saves and shows "The probe was not saved" inside the button's action.
    // The box stays open over three of Vorn's life ticks, which Ostrel
    // answers meanwhile; then the user closes the box and Ostrel, and Vorn
    // is idle without an error box. The bar and the file are put back after.
    std::string OstrelBox()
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

    std::string OstrelBoxWithBar(const fs::path& probe, const fs::path& kept)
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
        if (error) return CloseOstrel(x, "cannot put a folder in place of the probe's file: " + error.message());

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
        if (!shown || box == 0) return CloseOstrel(x, VornBox("Ostrel shows no box"));
        QTest::qWait(1000);   // let it draw before the picture; no check depends on it
        ScreenScreenshot("ostrel box during a calibration");
        // Vorn's life tick comes every 2 s: three fall due while the box is open.
        if (QTest::qWaitFor([&] { return m_toolbar->ErrorBox() != nullptr; }, 7000)) {
            return CloseOstrel(x, VornBox("while Ostrel's box was open"));
        }
        const std::vector<uint32_t> open = x.FindAll("Ostrel");
        const auto isOpen = [&open](uint32_t window) { return std::find(open.begin(), open.end(), window) != open.end(); };
        if (!isOpen(ostrel) || !isOpen(box)) {
            return CloseOstrel(x, std::string(isOpen(ostrel) ? "the box" : "Ostrel's window") + " went away by itself (" +
                                      std::to_string(open.size()) + " windows of Ostrel)");
        }
        if (State() != kStateCalibratingProbe) {
            return CloseOstrel(x, "the calibration ended under the box (state " + std::to_string(State()) + ")");
        }
        return CloseOstrel(x, "");
    }

    // The why, with the text of Vorn's error box when one is open (it is
    // closed, as the user closes it).
    std::string VornBox(std::string why)
    {
        if (QMessageBox* box = m_toolbar->ErrorBox()) {
            why += "; box: " + box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        }
        return why;
    }

    // The user closes Ostrel's windows, the topmost first (a box before its
    // window; a question on the way out is answered No); then the
    // calibration is over without an error box: Vorn is idle, or measuring
    // again, as the installation starts by itself after a calibration.
    // Returns the why given, else what went wrong.
    std::string CloseOstrel(XTopWindows& x, const std::string& why)
    {
        const bool closed = WaitFor([&] {
            const std::vector<uint32_t> windows = x.FindAll("Ostrel");
            if (windows.empty()) return true;
            // A window under a box does not close; the box does.
            for (auto window = windows.rbegin(); window != windows.rend(); ++window) x.Close(*window);
            QTest::qWait(500);
            return false;
        });
        if (!why.empty()) return why;
        if (!closed) return "Ostrel keeps a window after a close";
        if (!WaitFor([&] { return State() == kStateIdle || State() == kStateMeasuring || m_toolbar->ErrorBox(); })) {
            return "the worker stays in state " + std::to_string(State()) + " after Ostrel closed";
        }
        if (m_toolbar->ErrorBox() != nullptr) return VornBox("after Ostrel closed");
        return {};
    }

    std::string FailureThenMeasurement()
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
        return MeasuresAndStops();
    }

    // Asks the outside and waits for its answer.
    std::string AskOutside(const std::string& what)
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
        return {};
    }

    // A measurement runs when the controller goes away: the lost link shows
    // as a box, "Connection closed by peer" or, when the controller's end
    // reset the connection, "Connection reset by peer".
    std::string ControllerLostWhileMeasuring(const std::string& shot)
    {
        if (std::string why = ClickStart(); !why.empty()) return why;
        if (std::string why = WaitForState(kStateMeasuring); !why.empty()) return why;
        if (std::string why = AskOutside(kAskStopController); !why.empty()) return why;
        if (!WaitFor([&] { return m_toolbar->ErrorBox() != nullptr; })) {
            return "no box for the lost controller (state " + std::to_string(State()) + ")";
        }
        QMessageBox* box = m_toolbar->ErrorBox();
        const std::string text = box->text().toStdString();
        if (text.find("Connection closed by peer") == std::string::npos &&
            text.find("Connection reset by peer") == std::string::npos) {
            return "another box: " + text;
        }
        Note("box of the lost controller: \"" + text + "\"");
        if (!shot.empty()) {
            QTest::qWait(300);   // let it draw before the picture; no check depends on it
            Screenshot(*box, shot);
        }
        return {};
    }

    std::string CloseErrorBox()
    {
        QMessageBox* box = m_toolbar->ErrorBox();
        if (box == nullptr) return "the box is gone before the user closes it";
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        if (!WaitFor([&] { return m_toolbar->ErrorBox() == nullptr; })) return "the box stays open after OK";
        return {};
    }

    // The controller is back before the user closes the box.
    std::string ControllerRestartedUnderItsBox()
    {
        if (std::string why = ControllerLostWhileMeasuring("box of the lost controller"); !why.empty()) return why;
        if (std::string why = AskOutside(kAskStartController); !why.empty()) return why;
        if (std::string why = CloseErrorBox(); !why.empty()) return why;
        if (std::string why = WaitForState(kStateIdle); !why.empty()) return "after the box: " + why;
        return MeasuresAndStops();
    }

    // The user closes the box first; the controller comes back afterwards.
    std::string ControllerRestartedAfterItsBox()
    {
        if (std::string why = ControllerLostWhileMeasuring(""); !why.empty()) return why;
        if (std::string why = CloseErrorBox(); !why.empty()) return why;
        if (std::string why = AskOutside(kAskStartController); !why.empty()) return why;
        if (std::string why = WaitForState(kStateIdle); !why.empty()) return why;
        return MeasuresAndStops();
    }

    std::string SettingsSheet()
    {
        // The sheet runs its own loop: a watch inside that loop looks at it
        // and closes it as the user does, with Cancel.
        bool seen = false;
        bool closed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* sheet = qobject_cast<VornSettingsSheet*>(window);
                if (sheet == nullptr || !sheet->isVisible() || seen) continue;
                seen = true;
                Screenshot(*sheet, "settings sheet");
                // The band stays behind the sheet.
                if (m_windows.MainWindow()->OnCursor(QPoint(10, 0)).bringToForeground) {
                    Note("the band asked to come to the front over the settings sheet");
                }
                QPushButton* cancel = sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
                QTest::mouseClick(cancel, Qt::LeftButton);
                closed = true;
                watch.stop();
            }
        });
        watch.start(100);
        if (std::string why = ClickToolbar(1121); !why.empty()) return why;
        if (!WaitFor([&] { return closed; })) return seen ? "the sheet stays open" : "no settings sheet";
        return WaitForState(kStateIdle);
    }

    // The user chooses the bar on the settings sheet's Dovan page: its tree
    // entry, the radio button ("Dovan LED bar serial number:" for the
    // automatic reference procedure, "standard Dovan bar nominal length:"
    // for Dovan's own check), OK; the settings then hold the choice.
    std::string ChooseBar(bool ledBar)
    {
        const QString choice = ledBar ? "Dovan LED bar serial number:" : "standard Dovan bar nominal length:";
        const std::string shot = ledBar ? "settings sheet Dovan page" : "settings sheet Dovan page standard bar";
        std::string why;
        bool closed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* sheet = qobject_cast<VornSettingsSheet*>(window);
                if (sheet == nullptr || !sheet->isVisible() || closed) continue;
                watch.stop();
                closed = true;
                QTreeWidget* tree = sheet->findChild<QTreeWidget*>();
                const QList<QTreeWidgetItem*> items = tree->findItems("Dovan", Qt::MatchExactly | Qt::MatchRecursive);
                if (items.isEmpty()) {
                    why = "the sheet has no Dovan page";
                } else {
                    tree->scrollToItem(items.front());
                    const QPoint onItem = tree->visualItemRect(items.front()).center();
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onItem);
                    QRadioButton* bar = nullptr;
                    for (QRadioButton* radio : sheet->findChildren<QRadioButton*>()) {
                        if (radio->text() == choice) bar = radio;
                    }
                    if (bar == nullptr || !bar->isVisible()) {
                        why = "no choice \"" + choice.toStdString() + "\" on the Dovan page";
                    } else {
                        QTest::mouseClick(bar, Qt::LeftButton);
                        QTest::qWait(300);   // let it draw before the picture; no check depends on it
                        Screenshot(*sheet, shot);
                    }
                }
                QDialogButtonBox* buttons = sheet->findChild<QDialogButtonBox*>();
                QTest::mouseClick(buttons->button(why.empty() ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
            }
        });
        watch.start(100);
        if (std::string click = ClickToolbar(1121); !click.empty()) return click;
        if (!WaitFor([&] { return closed; })) return "no settings sheet";
        if (!why.empty()) return why;
        if (!WaitFor([&] { return m_app.GetSettings().GetAutoDovanBar()->GetAutoZoltSelected() == ledBar; })) {
            return std::string(ledBar ? "the LED bar" : "the standard bar") + " is not chosen after the sheet's OK";
        }
        return WaitForState(kStateIdle);
    }

    // The user chooses the LED bar on the settings sheet's Dovan page; the
    // reference button then starts the
    // automatic reference procedure, whose acquisition window shows the bar's
    // scene while the simulated operator carries the bar to its three
    // targets; the results dialog shows them within tolerance, its report is
    // saved, and OK stores the camera's corrected model.
    std::string AutomaticReference()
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
        if (acquisition == nullptr) {
            std::string none = "no acquisition window";
            if (QMessageBox* box = m_toolbar->ErrorBox()) {
                none += "; box: " + box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
            return none;
        }
        Note("acquisition window: \"" + acquisition->windowTitle().toStdString() + "\", viewer " +
             (acquisition->HasViewer() ? "shown" : "missing"));
        if (!acquisition->HasViewer()) return "the acquisition window has no 3D view";
        QTest::qWait(2000);   // let the viewer draw before the picture; no check depends on it
        ScreenScreenshot("acquisition window");
        if (std::string why = ExpectBarInView(*acquisition); !why.empty()) return why;

        // The simulated operator carries the bar from target to target; the
        // procedure measures each and then shows its results.
        cOxd_ResultsDlg* results = nullptr;
        WaitFor([&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<cOxd_ResultsDlg*>(window);
                if (dialog != nullptr && dialog->isVisible()) results = dialog;
            }
            return results != nullptr || m_toolbar->ErrorBox() != nullptr;
        });
        if (results == nullptr) {
            std::string none = "no results of the automatic reference procedure";
            if (QMessageBox* box = m_toolbar->ErrorBox()) {
                none += "; box: " + box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
            return none;
        }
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
        return WaitForState(kStateIdle);
    }

    // Dovan's camera check as the user runs it. The user starts the
    // controller with the installation's camera-check scenario, whose
    // operator rests the probe's tip on the standard bar's ends, and chooses
    // the standard bar on the settings sheet; the reference button starts
    // Dovan; in Dovan's window the user accepts the
    // positions Z and D1 with Next and presses OK (the walk's Dovan does it,
    // as its plan asks). Dovan writes the camera's corrected calibration and
    // ends; Vorn is idle without a box and keeps Dovan's results under the
    // camera's serial number. Then the example's controller again.
    std::string DovanVerification()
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

    // The user stops the controller and starts it as asked; Vorn is idle
    // again. Vorn may be idle or measuring when it goes (the installation
    // starts measuring by itself after a calibration): an idle Vorn waits
    // for its controller without a word, a measuring one shows the lost
    // link in a box, which the user closes.
    std::string SwitchController(const char* start)
    {
        if (std::string why = IdleOrMeasuring("before the controller is stopped"); !why.empty()) return why;
        Note(std::string("the controller stopped while Vorn is ") + (State() == kStateIdle ? "idle" : "measuring"));
        if (std::string why = AskOutside(kAskStopController); !why.empty()) return why;
        if (!WaitFor([&] { return m_toolbar->ErrorBox() != nullptr || State() == kStateNotConnected; })) {
            return "Vorn does not notice the lost controller (state " + std::to_string(State()) + ")";
        }
        if (m_toolbar->ErrorBox() != nullptr) {
            if (std::string why = CloseErrorBox(); !why.empty()) return why;
        }
        if (std::string why = AskOutside(start); !why.empty()) return why;
        if (std::string why = IdleOrMeasuring("after the controller's start"); !why.empty()) return why;
        if (State() == kStateMeasuring) return StopMeasuring();
        return {};
    }

    // Vorn at rest after what the user did: idle or measuring, without a box.
    std::string IdleOrMeasuring(const std::string& when)
    {
        if (!WaitFor([&] { return State() == kStateIdle || State() == kStateMeasuring || m_toolbar->ErrorBox(); })) {
            return "the worker stays in state " + std::to_string(State()) + " " + when;
        }
        if (m_toolbar->ErrorBox() != nullptr) return VornBox(when);
        return {};
    }

    std::string DovanVerificationWithPlan(const fs::path& plan)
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
        if (std::string why = IdleOrMeasuring("after Dovan's end"); !why.empty()) return why;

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

    // The camera jump as the user makes it: the jump button opens the
    // "Camera jump" dialog; each press of the probe's button (the controller
    // samples the trigger's group) measures a point: three nominal points,
    // then NEW JUMP, then the three again (the probe has gone on along its
    // circle, so the fit leaves residuals); OK hands the jump to the worker,
    // which measures again, and the jump file holds the points.
    std::string CameraJumpSteps()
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
        if (std::string why = IdleOrMeasuring("after the camera jump"); !why.empty()) return why;
        if (!WaitFor([&] { return fs::exists(file, error); })) return "no jump file " + file.string();
        if (State() == kStateMeasuring) return StopMeasuring();
        return {};
    }

    // Presses the probe's button, one press at a time, until reached()
    // counts to the target; a press that counted nothing is pressed again.
    // Each press counts one at most: more than the presses is a point the
    // user did not take.
    std::string PressUntil(const std::function<int()>& reached, int target)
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

    std::string CoreDump()
    {
        VornMainWindow* main = m_windows.MainWindow();
        QTest::keyClick(main, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        if (!WaitFor([&] { return main->CoreDumpQuestion() != nullptr; })) return "no question";
        QMessageBox* question = main->CoreDumpQuestion();
        if (question->text() != "CTRL+ALT+ENTER pressed\nMake core dump?") {
            return "the question reads \"" + question->text().toStdString() + "\"";
        }
        Screenshot(*question, "core dump question");
        QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
        const auto dumped = [&] {
            std::error_code error;
            for (fs::recursive_directory_iterator it(m_root, error), end; it != end; it.increment(error)) {
                if (it->path().filename() == "vorn_logDump.log") return true;
            }
            return false;
        };
        if (!WaitFor(dumped)) return "no vorn_logDump.log";
        return {};
    }

    std::string ReadyForTheEnd()
    {
        if (std::string why = ClickToolbar(1111); !why.empty()) return why;
        XTopWindows x;
        if (!WaitFor([&] { return x.Find("Ostrel") != 0; })) return "no Ostrel window";
        VornMainWindow* main = m_windows.MainWindow();
        QTest::keyClick(main, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        if (!WaitFor([&] { return main->CoreDumpQuestion() != nullptr; })) return "no question";
        QTest::qWait(1000);   // let it draw before the picture; no check depends on it
        ScreenScreenshot("box open before the end");
        return {};
    }

    VornApp& m_app;
    VornQtWindows& m_windows;
    WalkReport& m_report;
    fs::path m_root;
    VornToolbarWindow* m_toolbar = nullptr;
    int m_asked = 0;
};

// The second run: a box of the start-up, reported as soon as it shows.
void WatchForStartupBox(WalkReport& report)
{
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [watch, &report] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        report.Line("NOTE start-up box: \"" + box->windowTitle().toStdString() + ": " + box->text().toStdString() +
                    "\"");
        report.Line(kReadyLine);
        watch->stop();
    });
    watch->start(100);
}

// The acquisition window's viewer control draws with GL: the GL vendor
// library and its DRI driver (swrast_dri.so under Xvfb) are unloaded again
// when the window's GL goes, and the leak checker then finds their caches
// with no module left to name in a suppression. Loaded here first and never
// unloaded, they stay to the end, where the vendor library's are suppressed
// (testsupport/LeakSuppressions.cpp).
void KeepGlDriversLoaded()
{
    for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        static_cast<void>(::dlopen(library, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE));
    }
}

int RunInside(int argc, char** argv, const std::string& walk, const std::string& reportPath)
{
    KeepGlDriversLoaded();
    static WalkReport report(reportPath);
    VornProgramHooks hooks;
    if (walk == "startup-box") hooks.afterApplication = [] { WatchForStartupBox(report); };
    static std::unique_ptr<GuiWalk> driver;
    if (walk == "walk") {
        hooks.beforeEventLoop = [](VornApp& app, VornQtWindows& windows) {
            driver = std::make_unique<GuiWalk>(app, windows, report);
            // The threads start inside a loop of their own, which runs the
            // program's events meanwhile; the user's walk begins once that
            // loop is left, as the user's first click comes after it.
            auto* ready = new QTimer(qApp);
            QObject::connect(ready, &QTimer::timeout, [ready, &app] {
                if (app.IsStartingThreads() || !app.IsWorkerThreadRunning()) return;
                ready->stop();
                QTimer::singleShot(0, [] { driver->Run(); });
            });
            ready->start(100);
        };
    }
    return RunVornProgram(argc, argv, hooks);
}

// ---- Outside: the installation, the controller, the runs ----

// The folder of the programs that run from the installation, for every
// process left running there.
std::vector<pid_t> ProcessesRunningFrom(const fs::path& folder)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; it != end; it.increment(error)) {
        const std::string name = it->path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(it->path() / "exe", linkError);
        if (!linkError && exe.parent_path() == folder) found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

class Walk {
public:
    bool SetUp()
    {
        char pattern[] = "/tmp/vorn-gui-walk-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return Failed("no temporary folder");
        m_root = pattern;
        RegisterAppShellLibrary();
        std::string error;
        if (!vornsim::ControllerServiceScenario::Parse(vornsim::ExampleScenarioText(), m_scenario, error)) {
            return Failed("scenario: " + error);
        }
        m_service = std::make_unique<vornsim::ControllerService>(m_scenario, vornsim::LoopbackServiceSettings());
        if (!m_service->Start(error)) return Failed("controller: " + error);
        vornsim::ExampleInstallationPorts ports;
        ports.controllerCommandPort = m_service->GetCommandPort();
        ports.controllerDataPort = m_service->GetDataPort();
        ports.controllerDiscoveryPort = m_service->GetDiscoveryPort();
        m_commandReservation = vornsim::DoubleConnectionConnector::ReservePort(ports.remoteCommandPort);
        m_dataReservation = vornsim::DoubleConnectionConnector::ReservePort(ports.remoteDataPort);
        ports.remoteConfigurationPort = 0;
        if (!vornsim::WriteExampleInstallation(m_root, ports, error)) return Failed("installation: " + error);
        // The programs of the installation: this one as Vorn (the same
        // program with the walk's driver), the companions and the viewer.
        const std::pair<std::string, std::string> programs[] = {
            {ReadSelf(), "Vorn"}, {VORN_OSTREL_PROGRAM, "Ostrel"}, {VORN_DOVAN_PROGRAM, "Dovan"},
            {VORN_SCENOVA_MODULE, "libScenova.so"}};
        for (const auto& [from, name] : programs) {
            std::error_code linkError;
            fs::create_hard_link(from, m_root / "bin" / name, linkError);
            if (linkError) fs::copy_file(from, m_root / "bin" / name, linkError);
            if (linkError) return Failed("cannot place " + name + ": " + linkError.message());
        }
        for (const char* folder : {"run", "screens"}) fs::create_directories(m_root / folder);
        fs::permissions(m_root / "run", fs::perms::owner_all, fs::perm_options::replace);
        return true;
    }

    ~Walk()
    {
        for (pid_t left : ProcessesRunningFrom(m_root / "bin")) ::kill(left, SIGKILL);
        if (m_service) m_service->Stop();
        std::error_code error;
        if (!m_root.empty() && m_failures == 0) fs::remove_all(m_root, error);
        if (m_failures != 0) std::printf("the installation and the logs are kept in %s\n", m_root.c_str());
    }

    // One run of the program: started, its driver's report followed until
    // it is ready, SIGTERM, then its end and every companion's.
    void Run(const std::string& walk, const std::vector<std::string>& arguments, const std::vector<std::string>& steps)
    {
        std::printf("== run %s\n", walk.c_str());
        const fs::path report = m_root / (walk + ".report");
        const fs::path log = m_root / (walk + ".log");
        const pid_t pid = Start(walk, arguments, report, log);
        if (pid <= 0) return Fail("the program did not start");
        const auto until = std::chrono::steady_clock::now() + 15min;
        int status = 0;
        bool ended = false;
        size_t presses = 0;
        int answered = 0;
        while (ReadText(report).find(kReadyLine) == std::string::npos && std::chrono::steady_clock::now() < until) {
            PressAsAsked(ReadText(report), presses);
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            AnswerAsks(ReadText(report), AnswerPath(report), answered);
            std::this_thread::sleep_for(100ms);
        }
        const std::string text = ReadText(report);
        std::printf("%s", text.c_str());
        for (const std::string& step : steps) {
            if (text.find("PASS " + step + "\n") == std::string::npos) Fail("step not passed: " + step);
        }
        if (text.find("FAIL ") != std::string::npos) Fail("a step failed");
        if (ended) {
            Fail("the program ended before the end was asked");
        } else {
            ::kill(pid, SIGTERM);
            ended = WaitForEnd(pid, status);
            if (!ended) {
                Fail("the program did not end on SIGTERM");
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                Fail("the program ended with status " + std::to_string(status));
            }
        }
        const auto companionsUntil = std::chrono::steady_clock::now() + 60s;
        while (!ProcessesRunningFrom(m_root / "bin").empty() && std::chrono::steady_clock::now() < companionsUntil) {
            std::this_thread::sleep_for(100ms);
        }
        if (const std::vector<pid_t> left = ProcessesRunningFrom(m_root / "bin"); !left.empty()) {
            Fail("a companion program outlives Vorn");
            // Ended here, so that the next run neither waits for it nor fails for it again.
            for (pid_t companion : left) ::kill(companion, SIGKILL);
            const auto killedUntil = std::chrono::steady_clock::now() + 10s;
            while (!ProcessesRunningFrom(m_root / "bin").empty() && std::chrono::steady_clock::now() < killedUntil) {
                std::this_thread::sleep_for(50ms);
            }
        }
        if (m_failures != 0) std::printf("-- program output:\n%s\n", ReadText(log).c_str());
    }

    const fs::path& Root() const { return m_root; }
    int Failures() const { return m_failures; }

private:
    static std::string ReadSelf()
    {
        std::error_code error;
        return fs::read_symlink("/proc/self/exe", error).string();
    }

    // The probe's button, pressed once for every line of the report that
    // asks for it and was not answered yet.
    void PressAsAsked(const std::string& report, size_t& answered)
    {
        const std::string line = std::string(kPressLine) + "\n";
        size_t asked = 0;
        for (size_t at = report.find(line); at != std::string::npos; at = report.find(line, at + line.size())) ++asked;
        for (; answered < asked; ++answered) m_service->PressProbeButton();
    }

    pid_t Start(const std::string& walk, const std::vector<std::string>& arguments, const fs::path& report,
                const fs::path& log)
    {
        std::vector<std::string> words{(m_root / "bin/Vorn").string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // The desktop's message bus library keeps a buffer to the end of
        // every Qt program it met; it is not ours to free.
        const std::string leaks = (m_root / "leaks.supp").string();
        std::ofstream(leaks) << "leak:libdbus-1.so\n";
        return SpawnProgram(words,
                            {std::string(kWalkVariable) + "=" + walk, std::string(kReportVariable) + "=" + report.string(),
                             std::string(kDovanPlanVariable) + "=" + (m_root / "dovan-walk.plan").string(),
                             "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (m_root / "run").string(),
                             "HOME=" + m_root.string(), "LSAN_OPTIONS=suppressions=" + leaks},
                            {"XDG_CONFIG_HOME"}, log);   // the key store goes under HOME
    }

    // Does what the driver inside asks, in order, and answers each ask once.
    void AnswerAsks(const std::string& report, const fs::path& answers, int& answered)
    {
        // Only whole lines: the driver may be writing the last one.
        std::istringstream lines(report.substr(0, report.rfind('\n') + 1));
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("ASK ", 0) != 0 || ++number <= answered) continue;
            const std::string why = Do(line.substr(4));
            std::ofstream(answers, std::ios::app)
                << (why.empty() ? "DONE " + std::to_string(number) : "FAILED " + std::to_string(number) + ": " + why)
                << '\n';
            answered = number;
        }
    }

    std::string Do(const std::string& what)
    {
        if (what == kAskStopController) {
            if (!m_service) return "the controller is not running";
            m_controllerPorts = {m_service->GetCommandPort(), m_service->GetDataPort(), m_service->GetDiscoveryPort()};
            m_service.reset();   // closes every connection, as a controller that ends
            return {};
        }
        if (what == kAskStartController || what == kAskStartCameraCheckController) {
            if (m_service) return "the controller is running";
            vornsim::ControllerServiceScenario scenario = m_scenario;
            std::string error;
            // As the user starts it, from the installation's file.
            if (what == kAskStartCameraCheckController &&
                !vornsim::ControllerServiceScenario::Load((m_root / "data/camera-check-scenario.txt").string(),
                                                          scenario, error)) {
                return "the camera check's scenario: " + error;
            }
            // Where it was: the installation names its ports.
            vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
            settings.commandPort = m_controllerPorts[0];
            settings.dataPort = m_controllerPorts[1];
            settings.discoveryPort = m_controllerPorts[2];
            auto service = std::make_unique<vornsim::ControllerService>(scenario, settings);
            if (!service->Start(error)) return error;
            m_service = std::move(service);
            return {};
        }
        return "unknown ask";
    }

    static bool WaitForEnd(pid_t pid, int& status)
    {
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool Failed(const std::string& why)
    {
        Fail(why);
        return false;
    }
    void Fail(const std::string& why)
    {
        ++m_failures;
        std::printf("FAIL %s\n", why.c_str());
    }

    fs::path m_root;
    vornsim::ControllerServiceScenario m_scenario;
    std::unique_ptr<vornsim::ControllerService> m_service;
    std::array<uint16_t, 3> m_controllerPorts{};   // command, data, discovery
    UniqueFd m_commandReservation;
    UniqueFd m_dataReservation;
    int m_failures = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const char* inside = std::getenv(kWalkVariable);
    const char* report = std::getenv(kReportVariable);
    if (inside != nullptr && report != nullptr) return RunInside(argc, argv, inside, report);

    Walk walk;
    if (!walk.SetUp()) return 1;
    walk.Run("walk", {"-nosplash"},
             {"connects to the controller", "measures and stops",
              "the camera drop-down picks the second camera, which measures", "image mode measures its LEDs",
              "LED initialisation measures the dynamic reference; its drop-down picks a part",
              "probe calibration opens Ostrel and comes back", "reference check opens Dovan and comes back",
              "Ostrel shows a box during a calibration without an error in Vorn",
              "a failed start's box is closed, then a measurement works",
              "the controller stopped and restarted while its box is open, then a measurement works",
              "the controller's box closed while it is down, then it is restarted and a measurement works",
              "settings sheet opens and closes", "Ctrl+Alt+Enter asks and dumps the log",
              "the automatic reference procedure measures the bar at its targets, reports and stores the camera",
              "Dovan verifies the camera with the probe on the bar's ends; Vorn keeps the results",
              "the camera jump measures three points, measures them again after NEW JUMP and keeps the jump",
              "a box open and Ostrel running for the end"});
    walk.Run("startup-box", {"-nosplash", "-i", (walk.Root() / "settings/missing.xml").string()}, {});
    std::printf(walk.Failures() == 0 ? "the walk passed\n" : "the walk failed\n");
    return walk.Failures() == 0 ? 0 : 1;
}
