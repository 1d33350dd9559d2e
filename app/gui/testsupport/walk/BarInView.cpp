#include "app/gui/testsupport/walk/BarInView.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/gui/CAqcuisitionWindowDlg.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "reference/ZAutoDovanData.h"
#include "sim/ControllerServiceScenario.h"
#include "sim/installation/ExampleInstallation.h"

namespace {

// A status far beyond the viewer's threshold: the viewer hides such a value's node.
constexpr int kUnseenStatus = 255;
// The fewest pixels the bar spans along its longer side: a metre of bar a
// few metres away spans some 35 of the smallest view.
constexpr int kLeastBarPixels = 20;

// The measurement of the bar at rest on the rest's last cycle: its pose and
// its LEDs where the simulated controller puts them (mm, camera coordinates).
ZAutoDovanData BarAtRest(const vornsim::ControllerServiceScenario& scenario, const vornsim::ControllerServiceStop& rest)
{
    const vornsim::ControllerServicePose pose = scenario.BarPoseAt(rest.end - 1);
    const double cosine = std::cos(pose.angle), sine = std::sin(pose.angle);
    ZAutoDovanData data;
    for (size_t led = 0; led < 6; ++led) {
        double x = 0, y = 0, z = 0;
        scenario.BarLedAt(pose, cosine, sine, led, x, y, z);
        data.m_ledValues[led].SetValue(Vector(x, y, z, 1.0));
        data.m_ledValues[led].SetStatus(0);
    }
    // The turn about one axis of the world, then the place.
    Frame frame;
    const int first = (pose.axis + 1) % 3, second = (pose.axis + 2) % 3;
    frame(first, first) = cosine;
    frame(first, second) = -sine;
    frame(second, first) = sine;
    frame(second, second) = cosine;
    frame(0, 3) = pose.x;
    frame(1, 3) = pose.y;
    frame(2, 3) = pose.z;
    data.m_barValue.SetValue(frame);
    data.m_barValue.SetStatus(0);
    return data;
}

// The view's pixels that the bar alone changes: the view with the bar at its
// place against the same view with the bar and its LEDs out of sight.
QRect BarPixels(CAqcuisitionWindowDlg& window, QOpenGLWidget& view, const ZAutoDovanData& bar)
{
    ZAutoDovanData unseen = bar;
    unseen.m_barValue.SetStatus(kUnseenStatus);
    for (ZValue3D& led : unseen.m_ledValues) led.SetStatus(kUnseenStatus);
    window.UpdateDisplay(unseen);
    const QImage without = view.grabFramebuffer();
    window.UpdateDisplay(bar);
    const QImage with = view.grabFramebuffer();
    if (const char* folder = std::getenv("VORN_SCREENSHOTS")) {
        with.save(QString(folder) + "/acquisition view " + QString::number(with.width()) + "x" +
                  QString::number(with.height()) + " viewpoint " + QString::number(window.ViewpointIndex()) +
                  " bar at " + QString::number(bar.m_barValue.GetValue()(2, 3)) + ".png");
    }
    QRect changed;
    if (with.size() != without.size()) return changed;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

}  // namespace

std::string ExpectBarInView(CAqcuisitionWindowDlg& window)
{
    if (!window.HasViewer()) return "the acquisition window has no 3D view";
    auto* view = window.findChild<QOpenGLWidget*>();
    if (view == nullptr) return "the acquisition window's 3D view has no drawing panel";
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    if (!vornsim::ControllerServiceScenario::Parse(vornsim::ExampleScenarioText(), scenario, error)) {
        return "the example's scenario: " + error;
    }
    const QRect inside = view->rect().adjusted(1, 1, -1, -1);
    std::string missed;
    for (const vornsim::ControllerServiceStop& rest : scenario.barPath.stops) {
        const QRect bar = BarPixels(window, *view, BarAtRest(scenario, rest));
        const std::string where = "the bar at (" + std::to_string(std::lround(rest.x)) + ", " +
                                  std::to_string(std::lround(rest.y)) + ", " + std::to_string(std::lround(rest.z)) +
                                  ") mm, viewpoint " + std::to_string(window.ViewpointIndex()) + ", view " +
                                  std::to_string(view->width()) + "x" + std::to_string(view->height());
        if (std::max(bar.width(), bar.height()) < kLeastBarPixels) {
            missed += (missed.empty() ? "" : "; ") + where + ": not drawn";
        } else if (!inside.contains(bar)) {
            missed += (missed.empty() ? "" : "; ") + where + ": cut off at the view's edge";
        }
    }
    if (scenario.barPath.stops.empty()) return "the example's scenario rests no bar";
    return missed;
}
