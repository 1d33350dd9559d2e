#include "probe_calibration/gui/OstrelMainDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <future>
#include <mutex>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/Status.h"
#include "core/TranslationFile.h"
#include "core/ZErrorHandler.h"
#include "math/Frame.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/gui/OstrelMonitor.h"
#include "probe_calibration/gui/OstrelSettingsDialog.h"
#include "settings/ZUnifiedProbeModel.h"

namespace {

constexpr int kTimerMs = 333;
constexpr int kLedCount = 9;
// Command ids of the button bar's layout that are not calibrations.
constexpr uint32_t kSaveId = 1064;
constexpr uint32_t kExitId = 1066;
constexpr uint32_t kMonitorId = 1075;

QString Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

// The command ids of a saved layout, four little-endian bytes each.
std::vector<uint32_t> LayoutIds(const std::string& layout)
{
    std::vector<uint32_t> ids;
    for (size_t at = 0; at + 4 <= layout.size(); at += 4) {
        uint32_t id = 0;
        for (int k = 3; k >= 0; --k) id = (id << 8) | static_cast<unsigned char>(layout[at + static_cast<size_t>(k)]);
        ids.push_back(id);
    }
    return ids;
}

// The one lock of every window's posts from a link thread; see PostFromLinkThread.
std::mutex& OstrelPostLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

OstrelMainDialog::OstrelMainDialog(OstrelDialogOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_session(*this, m_options.channelBaseName)
{
    setWindowTitle(QStringLiteral("Ostrel"));
    if (!m_options.showMessage)
        m_options.showMessage = [this](const QString& text) { QMessageBox::warning(this, tr("Ostrel"), text); };
    if (!m_options.askYesNo) {
        m_options.askYesNo = [this](const QString& question) {
            return QMessageBox::warning(this, tr("Ostrel - warning"), question, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        };
    }
    BuildMenu();
    BuildButtonBar();
    setCentralWidget(BuildDisplay());
    m_monitor = new OstrelMonitor(this);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { TimerPass(); });
    UpdateCommandStates();
}

OstrelMainDialog::~OstrelMainDialog()
{
    CloseProbe();
}

void OstrelMainDialog::BuildMenu()
{
    QMenu* calibrate = menuBar()->addMenu(tr("&Calibrate"));
    m_origin = calibrate->addAction(tr("&Origin"), this, [this] { OnCalibrate(CalibrationCommand::Origin); });
    m_origin->setToolTip(tr("Calibrate the tip"));
    m_origin->setCheckable(true);   // checked while it runs
    const char* names[3] = {"&X direction", "&Y direction", "&Z direction"};
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t command = CalibrationCommand::XDirection + axis;
        m_directions[axis] = calibrate->addAction(tr(names[axis]), this, [this, command] { OnCalibrate(command); });
        m_directions[axis]->setCheckable(true);
    }
    QMenu* probe = menuBar()->addMenu(tr("&Probe"));
    m_save = probe->addAction(tr("&Save"), this, [this] { BestEffort(SaveProbe()); });
    m_save->setToolTip(tr("Save the current probe"));
    m_import = probe->addAction(tr("&Import"), this, [this] { ImportProbe(); });
    m_import->setToolTip(tr("Load the current tip from the tipdatabase."));
    probe->addAction(tr("Tip &diameter..."), this, [this] {
        bool ok = false;
        const double diameter = QInputDialog::getDouble(this, tr("Tip diameter"), tr("Tip diameter (mm):"),
                                                        m_tipDiameter, 0.0, 100.0, 2, &ok);
        if (!ok) return;
        m_tipDiameter = diameter;
        m_tipDiameterLabel->setText(Format("%.2f mm", m_tipDiameter));
    });
    probe->addSeparator();
    probe->addAction(tr("E&xit"), this, [this] { close(); });
    QMenu* settings = menuBar()->addMenu(tr("&Settings"));
    settings->addAction(tr("&Language..."), this, [this] { ChooseLanguage(); });
    QMenu* view = menuBar()->addMenu(tr("&View"));
    m_monitorAction = view->addAction(tr("&Monitor"), this, [this] {
        m_monitor->setVisible(!m_monitor->isVisible());
        m_monitorAction->setChecked(m_monitor->isVisible());
    });
    m_monitorAction->setCheckable(true);   // checked while shown
}

void OstrelMainDialog::BuildButtonBar()
{
    m_buttonBar = new QToolBar(tr("Buttons"), this);
    m_buttonBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::BottomToolBarArea, m_buttonBar);
    const std::string layout = m_options.toolbarLayout.empty() ? DefaultToolbarLayout() : m_options.toolbarLayout;
    for (const uint32_t id : LayoutIds(layout)) {
        switch (id) {
        case CalibrationCommand::Origin: m_buttonBar->addAction(m_origin); break;
        case CalibrationCommand::XDirection:
        case CalibrationCommand::YDirection:
        case CalibrationCommand::ZDirection:
            m_buttonBar->addAction(m_directions[id - CalibrationCommand::XDirection]);
            break;
        case kSaveId: m_buttonBar->addAction(m_save); break;
        case kExitId: m_buttonBar->addAction(tr("Exit"), this, [this] { close(); }); break;
        case kMonitorId: m_buttonBar->addAction(m_monitorAction); break;
        default: break;   // a place without a command
        }
    }
    // A command with a button on the bar, from the bar or the menu, makes
    // that button the one the probe button runs next.
    const QList<QAction*> buttons = m_buttonBar->actions();
    for (int index = 0; index < buttons.size(); ++index)
        connect(buttons[index], &QAction::triggered, this, [this, index] { m_selectedButton = index; });
}

QWidget* OstrelMainDialog::BuildDisplay()
{
    auto* display = new QWidget(this);
    auto* grid = new QGridLayout(display);
    grid->addWidget(new QLabel(tr("LEDs"), display), 0, 0);
    for (int i = 0; i < kLedCount; ++i) {
        m_leds[i] = new QLabel(QString::number(i + 1), display);
        m_leds[i]->setAlignment(Qt::AlignCenter);
        m_leds[i]->setMinimumWidth(28);
        grid->addWidget(m_leds[i], 1 + i, 0);
        SetLedIndicator(i, false);
    }
    const char* titles[3] = {"Spread", "Front angle", "Side angle"};
    for (int g = 0; g < 3; ++g) {
        grid->addWidget(new QLabel(tr(titles[g]), display), 0, 1 + g, Qt::AlignHCenter);
        m_gauges[g] = new QProgressBar(display);
        m_gauges[g]->setOrientation(Qt::Vertical);
        m_gauges[g]->setRange(0, 100);
        m_gauges[g]->setTextVisible(false);
        m_gauges[g]->setMinimumHeight(140);
        grid->addWidget(m_gauges[g], 1, 1 + g, 6, 1, Qt::AlignHCenter);
        m_gaugeTexts[g] = new QLabel(display);
        m_gaugeTexts[g]->setAlignment(Qt::AlignCenter);
        m_gaugeTexts[g]->setMinimumWidth(80);
        grid->addWidget(m_gaugeTexts[g], 7, 1 + g);
    }
    grid->addWidget(new QLabel(tr("Points:"), display), 10, 1, Qt::AlignRight);
    m_pointCount = new QLabel(display);
    QFont big = m_pointCount->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    m_pointCount->setFont(big);
    grid->addWidget(m_pointCount, 10, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Tip diameter:"), display), 11, 1, Qt::AlignRight);
    m_tipDiameterLabel = new QLabel(display);
    grid->addWidget(m_tipDiameterLabel, 11, 2, 1, 2);
    return display;
}

bool OstrelMainDialog::Initialise()
{
    m_tipDiameter = ReadTipDiameter(m_options.probePath, m_options.tipNumber);
    m_tipDiameterLabel->setText(Format("%.2f mm", m_tipDiameter));
    m_session.CreateProbe(m_tipDiameter);
    m_timer->start(kTimerMs);
    if (!m_session.StartThreads()) {
        Message(tr("Unable to start calibration!"));
        return false;
    }
    return true;
}

void OstrelMainDialog::OnCalibrate(int32_t command)
{
    CalibrationShared& shared = m_session.Shared();
    shared.RequestReset(m_private, false);
    if (command == CalibrationCommand::Origin) {
        m_shownPoints = 0;
        shared.RequestReset(m_session.DialogRecord(), false);
    }
    if (m_private.command == CalibrationCommand::None) {
        m_private.command = command;
        ShowPointCount(0);
        if (command == CalibrationCommand::Origin) ShowCriteria(0.0, 0.0, 0.0);
    } else {
        if (CalibrationCommand::Collects(m_private.command) && m_private.command != CalibrationCommand::Origin &&
            m_shownPoints >= 2) {
            std::lock_guard lock(m_session.ProbeLock());
            ++m_session.Axes().directionsDone;
        }
        if (m_private.command == CalibrationCommand::Origin) ResetCriteria();
        ShowPointCount(-1);
        m_private.command = CalibrationCommand::None;
    }
    m_private.Exchange(&m_session.DialogRecord(), CCalibrationExchange::kPublishCommand);
    UpdateCommandStates();
}

void OstrelMainDialog::ProbeButton()
{
    const QList<QAction*> buttons = m_buttonBar->actions();
    const int count = static_cast<int>(buttons.size());
    if (count == 0) return;
    if (m_selectedButton < 0 || m_selectedButton >= count) m_selectedButton = 0;
    const int pressed = m_selectedButton;
    QAction* button = buttons[pressed];
    // Read before it runs: a check button it starts stays selected, so that
    // the user's next press stops it.
    const bool starts = button->isCheckable() && button->isEnabled() && !button->isChecked();
    button->trigger();
    if (starts) {
        m_selectedButton = pressed;
        return;
    }
    m_selectedButton = (pressed + 1) % count;
    for (int step = 0; step < count && !buttons[m_selectedButton]->isEnabled(); ++step)
        m_selectedButton = (m_selectedButton + 1) % count;
}

void OstrelMainDialog::ChooseLanguage()
{
    OstrelSettingsDialog settings(ListTranslationLanguages(m_options.programFolder, "Ostrel"), m_options.language,
                                  this);
    if (settings.exec() == QDialog::Accepted) m_options.language = settings.Language();
}

bool OstrelMainDialog::SaveProbe()
{
    ZCalibrationRecord record;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32], time[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    record.SetAgent(m_options.agent);
    record.SetDate(date);
    record.SetTime(time);
    if (m_session.Save(m_options.probePath, m_options.tipNumber, m_tipDiameter, record) == 0) return true;
    // Older versions failed here without a word.
    Message(tr("The probe was not saved:\n%1")
                .arg(QString::fromLocal8Bit(GetThreadErrorHandler()->GetRootErrorText().c_str())));
    return false;
}

void OstrelMainDialog::ImportProbe()
{
    if (m_session.Import(m_options.probePath, m_options.tipNumber) != 0) {
        Message(tr("Failed to import tip number %1!").arg(m_options.tipNumber));
        return;
    }
    m_shownPoints = 0;
    Message(tr("Tip number %1 imported.").arg(m_options.tipNumber));
}

void OstrelMainDialog::TimerPass()
{
    if (m_closed) return;
    m_private.Exchange(&m_session.DialogRecord(), CCalibrationExchange::kTakeAll);
    const CFrame& frame = m_private.frame;
    const int markers = std::min(frame.GetCount(), static_cast<int>(m_session.Shared().markerCount));
    for (int i = 0; i < std::min(markers, kLedCount); ++i) SetLedIndicator(i, frame.GetVisible()[i] != 0);
    if (m_monitor->isVisible() && markers > 0 &&
        std::all_of(frame.GetVisible().begin(), frame.GetVisible().end(), [](int32_t v) { return v != 0; }))
        ShowMonitorPose();

    const int32_t command = m_private.command;
    if (CalibrationCommand::Collects(command) && m_private.points != m_shownPoints) {
        ShowPointCount(m_private.points);
        if (command == CalibrationCommand::Origin) {
            ShowCriteria(m_private.residual, m_private.frontAngle, m_private.sideAngle);
            if (m_private.points >= 3) m_session.SetOriginDone();
        }
    }
    m_private.Exchange(&m_session.DialogRecord(), CCalibrationExchange::kPublishCommand);
    UpdateCommandStates();
}

void OstrelMainDialog::ShowMonitorPose()
{
    std::unique_ptr<T6DProbe> copy;
    Frame axes;
    {
        std::lock_guard lock(m_session.ProbeLock());
        if (m_session.GetProbe() == nullptr) return;
        copy = std::make_unique<T6DProbe>(*m_session.GetProbe());
        axes = m_session.Axes().axisFrame;
    }
    copy->TransformMarkers(axes);
    const std::vector<double>& markers = m_private.frame.GetMarkers();
    Frame pose;
    if (!copy->GetFrame(markers, pose, nullptr)) return;
    FltArray deviations;
    if (!copy->GetMarkerDeviations(markers, deviations)) return;
    double largest = 0.0;
    for (int i = 0; i < deviations.GetSize(); ++i) largest = std::max(largest, deviations[i]);
    m_monitor->ShowPose(pose, largest);
}

void OstrelMainDialog::CloseProbe()
{
    if (m_closed) return;
    m_closed = true;
    m_closing = true;
    m_timer->stop();
    // Whether a command still runs or not: older versions asked only while
    // one did, and a calibration stopped before closing was lost.
    if (m_session.GetProbe() != nullptr && m_session.NeedsSaveQuestion() &&
        m_options.askYesNo(tr("The Aerotip tip %1 has changed.\r\n Would you like to save the changes?  ")
                               .arg(m_options.tipNumber)))
        BestEffort(SaveProbe());   // a failure was shown with its reason
    m_session.FreeProbe();   // both threads end before the probe goes
}

void OstrelMainDialog::closeEvent(QCloseEvent* event)
{
    CloseProbe();
    event->accept();
}

template <class Work>
void OstrelMainDialog::PostFromLinkThread(Work work)
{
    // Qt's event queue orders the call after the post with locks of its own,
    // which the thread sanitizer does not see (Qt is built without it): the
    // link thread holds this lock while it posts, and the call takes it
    // before it touches anything the link thread made, so that the order is
    // in plain view. Held only for the moment of posting.
    std::lock_guard posting(OstrelPostLock());
    QMetaObject::invokeMethod(
        this,
        [work = std::move(work)] {
            { std::lock_guard posted(OstrelPostLock()); }
            work();
        },
        Qt::QueuedConnection);
}

void OstrelMainDialog::OnConfirm()
{
    // Vorn waits until the probe button's action ran; a window that is
    // closing lets the link thread go instead, so that it can be joined.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    PostFromLinkThread([this, done] {
        if (!m_closed) ProbeButton();
        done->set_value();
    });
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (m_closing) return;
}

void OstrelMainDialog::OnAbort()
{
    PostFromLinkThread([this] { close(); });
}

void OstrelMainDialog::OnLinkFailed()
{
    PostFromLinkThread([this] {
        Message(tr("Lost the connection with Vorn. \nRestart the Ostrel procedure.\n\n"
                   "If the problem persists, contact Norvane."));
    });
}

double OstrelMainDialog::GaugeValue(int gauge) const
{
    return m_gauges[gauge]->property("gaugeValue").toDouble();
}

QString OstrelMainDialog::GaugeText(int gauge) const
{
    return m_gaugeTexts[gauge]->text();
}

QString OstrelMainDialog::PointCountText() const
{
    return m_pointCount->text();
}

void OstrelMainDialog::ShowPointCount(int count)
{
    m_shownPoints = count;
    m_pointCount->setText(count < 0 ? QString() : QString::number(count));
}

void OstrelMainDialog::ShowCriteria(double residual, double frontAngle, double sideAngle)
{
    const OstrelSettings& criteria = m_options.settings;
    const double spread = std::sqrt(residual);
    const float values[3] = {
        static_cast<float>((spread + 1) * (spread + 1) / (criteria.ledCriteriaStd + 1) * 10),
        static_cast<float>(100 - frontAngle / criteria.ledCriteriaFrontAngle * 100),
        static_cast<float>(100 - sideAngle / criteria.ledCriteriaSideAngle * 100)};
    for (int g = 0; g < 3; ++g) {
        m_gauges[g]->setProperty("gaugeValue", static_cast<double>(values[g]));
        m_gauges[g]->setValue(std::clamp(static_cast<int>(std::lround(values[g])), 0, 100));
    }
    if (criteria.ledCriteriaShowNumbers == 0) return;
    m_gaugeTexts[0]->setText(Format("%.2f mm", spread));
    m_gaugeTexts[1]->setText(Format("%.0f\xC2\xB0", 2 * frontAngle));
    m_gaugeTexts[2]->setText(Format("%.0f\xC2\xB0", 2 * sideAngle));
}

void OstrelMainDialog::ResetCriteria()
{
    for (int g = 0; g < 3; ++g) {
        m_gauges[g]->setProperty("gaugeValue", 0.0);
        m_gauges[g]->setValue(0);
        m_gaugeTexts[g]->clear();
    }
}

void OstrelMainDialog::SetLedIndicator(int marker, bool visible)
{
    m_ledVisible[marker] = visible;
    m_leds[marker]->setStyleSheet(visible ? QStringLiteral("background: #2db300; color: white; border-radius: 4px;")
                                          : QStringLiteral("background: #404040; color: #c0c0c0; border-radius: 4px;"));
}

void OstrelMainDialog::UpdateCommandStates()
{
    const int32_t command = m_private.command;
    const bool idle = command == CalibrationCommand::None;
    m_origin->setEnabled(idle || command == CalibrationCommand::Origin);
    m_origin->setText(command == CalibrationCommand::Origin ? tr("Stop origin") : tr("&Origin"));
    m_origin->setChecked(command == CalibrationCommand::Origin);
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t own = CalibrationCommand::XDirection + axis;
        m_directions[axis]->setEnabled(idle || command == own);
        m_directions[axis]->setChecked(command == own);
    }
    m_save->setEnabled(m_session.GetProbe() != nullptr && m_session.IsOriginDone());
    m_monitorAction->setChecked(m_monitor->isVisible());   // the user may have closed it
    m_import->setEnabled(idle);
}

void OstrelMainDialog::Message(const QString& text)
{
    m_options.showMessage(text);
}
