// The walk's steps with the controller: stopped while Vorn measures and
// started again, before and after the user closes the box of the lost link,
// and switched to another scenario as the user does it.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <QMessageBox>
#include <QTest>

#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"

namespace vornwalk {

// A measurement runs when the controller goes away: the lost link shows
// as a box, "Connection closed by peer" or, when the controller's end
// reset the connection, "Connection reset by peer".
std::string GuiWalk::ControllerLostWhileMeasuring(const std::string& shot)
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

// The controller is back before the user closes the box.
std::string GuiWalk::ControllerRestartedUnderItsBox()
{
    if (std::string why = ControllerLostWhileMeasuring("box of the lost controller"); !why.empty()) return why;
    if (std::string why = AskOutside(kAskStartController); !why.empty()) return why;
    if (std::string why = CloseErrorBox(); !why.empty()) return why;
    if (std::string why = WaitForState(kStateIdle); !why.empty()) return "after the box: " + why;
    return MeasuresAndStops();
}

// The user closes the box first; the controller comes back afterwards.
std::string GuiWalk::ControllerRestartedAfterItsBox()
{
    if (std::string why = ControllerLostWhileMeasuring(""); !why.empty()) return why;
    if (std::string why = CloseErrorBox(); !why.empty()) return why;
    if (std::string why = AskOutside(kAskStartController); !why.empty()) return why;
    if (std::string why = WaitForState(kStateIdle); !why.empty()) return why;
    return MeasuresAndStops();
}

// The user stops the controller and starts it as asked; Vorn is idle
// again. Vorn may be idle or measuring when it goes (the installation
// starts measuring by itself after a calibration, also just after the step
// looked): a measuring one shows the lost link in a box, which the user
// closes, an idle one waits without a word. Either way the step waits for
// what follows the stop, Vorn waiting for its controller, and not only for
// the first sign of it: a box is closed and the wait goes on.
std::string GuiWalk::SwitchController(const char* start)
{
    if (std::string why = IdleOrMeasuring("before the controller is stopped"); !why.empty()) return why;
    Note(std::string("the controller stopped while Vorn is ") + (State() == kStateIdle ? "idle" : "measuring"));
    if (std::string why = AskOutside(kAskStopController); !why.empty()) return why;
    const auto waiting = [&] { return m_toolbar->ErrorBox() != nullptr || State() == kStateNotConnected; };
    if (!WaitFor(waiting)) return "Vorn does not notice the lost controller (state " + std::to_string(State()) + ")";
    if (QMessageBox* box = m_toolbar->ErrorBox()) {
        Note("box of the lost controller: \"" + box->text().toStdString() + "\"");
        if (std::string why = CloseErrorBox(); !why.empty()) return why;
        if (!WaitFor(waiting)) {
            return "Vorn does not wait for its controller after the box (state " + std::to_string(State()) + ")";
        }
        if (m_toolbar->ErrorBox() != nullptr) return VornBox("a second box after the controller's stop");
    }
    if (std::string why = AskOutside(start); !why.empty()) return why;
    if (std::string why = IdleOrMeasuring("after the controller's start"); !why.empty()) return why;
    if (State() == kStateMeasuring) return StopMeasuring();
    return {};
}

}  // namespace vornwalk
