#include "probe_calibration/gui/OstrelMainDialog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/DebugOutput.h"
#include "core/NumberText.h"
#include "core/Status.h"
#include "core/TranslationFile.h"
#include "core/ZErrorHandler.h"
#include "math/Frame.h"
#include "core/ZVersionInfo.h"
#include "platform/KeyStore.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/OstrelButtonBarLayout.h"
#include "probe_calibration/OstrelDisplay.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/gui/OstrelAboutDialog.h"
#include "probe_calibration/gui/OstrelButtonBarDialog.h"
#include "probe_calibration/gui/OstrelGrid.h"
#include "probe_calibration/gui/OstrelMonitor.h"
#include "probe_calibration/gui/OstrelPictures.h"
#include "probe_calibration/gui/OstrelSettingsDialog.h"
#include "probe_calibration/gui/OstrelTipDiameterDialog.h"
#include "settings/ZUnifiedProbeModel.h"

namespace {

constexpr int kTimerMs = 333;
constexpr int kLedCount = 9;
// The bar's buttons: 47 x 47 pixels around 40 x 40 images.
constexpr int kButtonSize = 47;
constexpr int kButtonImageSize = 40;

// The one lock of every window's posts from a link thread; see PostFromLinkThread.
std::mutex& OstrelPostLock()
{
    static std::mutex lock;
    return lock;
}

QAction* MakeCommand(QObject* owner, const QString& text, const QString& statusText)
{
    auto* action = new QAction(text, owner);
    if (!statusText.isEmpty()) {
        action->setStatusTip(statusText);
        action->setToolTip(statusText);   // the bar's buttons show only their pictures
    }
    return action;
}

}  // namespace

OstrelMainDialog::OstrelMainDialog(OstrelDialogOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_session(*this, m_options.channelBaseName)
{
    setWindowTitle(QStringLiteral("Ostrel"));
    setWindowIcon(QIcon(DrawOstrelProgramIcon(32)));
    if (!m_options.showMessage)
        m_options.showMessage = [this](const QString& text) { QMessageBox::warning(this, tr("Ostrel"), text); };
    if (!m_options.askYesNo) {
        m_options.askYesNo = [this](const QString& question) {
            return QMessageBox::warning(this, tr("Ostrel - warning"), question, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        };
    }
    m_monitor = new OstrelMonitor(this);
    BuildActions();
    BuildMenu();
    BuildButtonBar();
    setCentralWidget(BuildDisplay());
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { TimerPass(); });
    UpdateCommandStates();
    FitSize();
}

OstrelMainDialog::~OstrelMainDialog()
{
    CloseProbe();
}

void OstrelMainDialog::BuildActions()
{
    m_save = MakeCommand(this, tr("&Save"), tr("Save the current probe"));
    connect(m_save, &QAction::triggered, this, [this] { BestEffort(SaveProbe()); });
    m_import = MakeCommand(this, tr("&Import"), tr("Load the current tip from the tipdatabase."));
    connect(m_import, &QAction::triggered, this, [this] { ImportProbe(); });
    m_exit = MakeCommand(this, tr("E&xit"), tr("Terminates the program"));
    connect(m_exit, &QAction::triggered, this, [this] { close(); });
    m_origin = MakeCommand(this, tr("&Origin"), tr("Calibrates the tooltip of the probe"));
    connect(m_origin, &QAction::triggered, this, [this] { OnCalibrate(CalibrationCommand::Origin); });
    const char* directions[3] = {"&X-direction", "&Y-direction", "&Z-direction"};
    const char* directionTexts[3] = {
        "Align the X-direction of the probe by taking at least two points along the direction",
        "Align the Y-direction of the probe by taking at least two points along the direction",
        "Align the Z-direction of the probe by taking at least two points along the direction"};
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t command = CalibrationCommand::XDirection + axis;
        m_directions[axis] = MakeCommand(this, tr(directions[axis]), tr(directionTexts[axis]));
        connect(m_directions[axis], &QAction::triggered, this, [this, command] { OnCalibrate(command); });
    }
    m_toolbar = MakeCommand(this, tr("&Toolbar"), tr("Customize the toolbar"));
    connect(m_toolbar, &QAction::triggered, this, [this] { MakeButtonBarDialog()->exec(); });
    m_language = MakeCommand(this, tr("&Language"), QString());
    connect(m_language, &QAction::triggered, this, [this] { ChooseLanguage(); });
    m_monitorAction = MakeCommand(this, tr("&Monitor"), tr("Displays the coordinates and the direction"));
    connect(m_monitorAction, &QAction::triggered, this, [this] {
        m_monitor->Toggle();
        UpdateCommandStates();
    });
    m_about = MakeCommand(this, tr("&About"), QString());
    connect(m_about, &QAction::triggered, this, [this] { ShowAbout(); });
    m_noCommand = MakeCommand(this, QString(), QString());
    m_noCommand->setEnabled(false);   // no command behind it
    // The buttons that stay pressed while their command runs.
    for (QAction* check : {m_origin, m_directions[0], m_directions[1], m_directions[2], m_monitorAction})
        check->setCheckable(true);
    // A command with a button on the bar, from the bar or the menu, makes
    // that button the one the probe button runs next.
    for (const OstrelButtonBarLayout::Button& button : OstrelButtonBarLayout::Buttons()) {
        QAction* action = CommandAction(button.command);
        action->setIcon(QIcon(DrawOstrelButtonImage(button.command)));
        action->setIconVisibleInMenu(false);   // the pictures belong to the bar
        connect(action, &QAction::triggered, this, [this, action] {
            const qsizetype index = m_buttonBar->actions().indexOf(action);
            if (index >= 0) m_selectedButton = static_cast<int>(index);
        });
    }
}

void OstrelMainDialog::BuildMenu()
{
    QMenu* probe = menuBar()->addMenu(tr("&Probe"));
    probe->addAction(m_save);
    probe->addAction(m_import);
    probe->addSeparator();
    probe->addAction(m_exit);
    QMenu* calibration = menuBar()->addMenu(tr("&Calibration"));
    calibration->addAction(m_origin);
    QMenu* direction = calibration->addMenu(tr("&Direction"));
    for (QAction* axis : m_directions) direction->addAction(axis);
    QMenu* settings = menuBar()->addMenu(tr("&Settings"));
    settings->addAction(m_toolbar);
    settings->addAction(m_language);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(m_monitorAction);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(m_about);
}

void OstrelMainDialog::BuildButtonBar()
{
    m_buttonBar = new QToolBar(tr("Buttons"), this);
    m_buttonBar->setObjectName(QStringLiteral("OstrelButtonBar"));
    m_buttonBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_buttonBar->setIconSize(QSize(kButtonImageSize, kButtonImageSize));
    m_buttonBar->setMovable(false);
    m_buttonBar->setFloatable(false);
    m_buttonBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::BottomToolBarArea, m_buttonBar);
    ApplyButtonLayout(OstrelButtonBarLayout(m_options.toolbarLayout));
}

void OstrelMainDialog::ApplyButtonLayout(const OstrelButtonBarLayout& layout)
{
    m_buttonLayout = layout;
    m_buttonBar->clear();
    for (const uint32_t command : m_buttonLayout.Items()) {
        if (command == OstrelButtonBarLayout::kSeparator) {
            m_buttonBar->addSeparator();
            continue;
        }
        QAction* action = CommandAction(command);
        m_buttonBar->addAction(action);
        if (QWidget* button = m_buttonBar->widgetForAction(action)) button->setFixedSize(kButtonSize, kButtonSize);
    }
    m_selectedButton = 0;
    FitSize();
}

void OstrelMainDialog::FitSize()
{
    if (centralWidget() == nullptr) return;
    // The window is as wide as the grid or the whole bar, whichever is
    // wider, so that no button hides in the bar's overflow.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_buttonBar->adjustSize();
    const QSize central = centralWidget()->sizeHint();
    const int width = std::max(central.width(), m_buttonBar->sizeHint().width());
    const int height = menuBar()->sizeHint().height() + central.height() + m_buttonBar->sizeHint().height();
    setFixedSize(width, height);
}

QAction* OstrelMainDialog::CommandAction(uint32_t command) const
{
    switch (command) {
    case CalibrationCommand::Origin: return m_origin;
    case CalibrationCommand::XDirection:
    case CalibrationCommand::YDirection:
    case CalibrationCommand::ZDirection: return m_directions[command - CalibrationCommand::XDirection];
    case OstrelCommand::kSave: return m_save;
    case OstrelCommand::kExit: return m_exit;
    case OstrelCommand::kMonitor: return m_monitorAction;
    case OstrelCommand::kNoCommand: return m_noCommand;
    default: return nullptr;
    }
}

std::unique_ptr<OstrelButtonBarDialog> OstrelMainDialog::MakeButtonBarDialog()
{
    auto dialog = std::make_unique<OstrelButtonBarDialog>(m_buttonLayout, this);
    OstrelButtonBarDialog* customise = dialog.get();
    connect(customise, &OstrelButtonBarDialog::LayoutChanged, this,
            [this](const OstrelButtonBarLayout& layout) { ApplyButtonLayout(layout); });
    connect(customise, &OstrelButtonBarDialog::ResetRequested, this, [this, customise] {
        KeyStore::Value saved;
        if (m_options.keyStorePath.empty() ||
            KeyStore(m_options.keyStorePath).GetValue(kOstrelKey, kToolbarValue, saved) != 0)
            saved.data.clear();   // nothing saved: the eight buttons
        customise->SetLayout(OstrelButtonBarLayout(saved.data));
    });
    connect(customise, &OstrelButtonBarDialog::HelpRequested, this,
            [this] { Message(tr("Help not implemented!")); });
    connect(customise, &QDialog::finished, this, [this, customise] {
        if (m_options.keyStorePath.empty()) return;
        // A store that cannot be written keeps the layout for this run only.
        BestEffort(KeyStore(m_options.keyStorePath)
                       .SetValue(kOstrelKey, kToolbarValue, {"binary", customise->Layout().Encode()}));
    });
    return dialog;
}

QWidget* OstrelMainDialog::BuildDisplay()
{
    auto* display = new QWidget(this);
    m_grid = new OstrelGrid(m_options.settings.ledCriteriaShowNumbers != 0, display);
    auto* tip = new QHBoxLayout;
    tip->addWidget(new QLabel(tr("Tip Diameter (mm):"), display));
    m_tipDiameterLabel = new QLabel(QString::fromStdString(FormatTipDiameter(m_tipDiameter)), display);
    m_tipDiameterLabel->setMinimumWidth(m_tipDiameterLabel->fontMetrics().horizontalAdvance(QStringLiteral("100.000")));
    tip->addWidget(m_tipDiameterLabel);
    auto* edit = new QPushButton(tr("Edit"), display);
    connect(edit, &QPushButton::clicked, this, [this] { EditTipDiameter(); });
    tip->addWidget(edit);
    tip->addStretch();
    auto* layout = new QVBoxLayout(display);
    layout->addWidget(m_grid);
    layout->addLayout(tip);
    return display;
}

void OstrelMainDialog::EditTipDiameter()
{
    OstrelTipDiameterDialog edit(m_tipDiameter, this, m_options.showMessage);
    if (edit.exec() != QDialog::Accepted) return;
    m_tipDiameter = edit.Diameter();
    m_tipDiameterLabel->setText(QString::fromStdString(FormatTipDiameter(m_tipDiameter)));
}

void OstrelMainDialog::ShowAbout()
{
    ZVersionInfo version;
    OstrelAboutDialog about(version, this);
    about.exec();
}

bool OstrelMainDialog::Initialise()
{
    m_tipDiameter = static_cast<float>(m_session.ReadProbeFile(m_options.probePath, m_options.tipNumber));
    m_tipDiameterLabel->setText(QString::fromStdString(FormatTipDiameter(m_tipDiameter)));
    DebugLine("Ostrel: Archive: " + m_options.probePath + " - tipNbr: " + std::to_string(m_options.tipNumber) +
              " - tipDiameter: " + FixedText(m_tipDiameter, 1) + "\n");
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
    // Starting and stopping alike begin a new collection: a position Vorn
    // is still sending stays out of whatever comes next.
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
    // Separators count as disabled places.
    const auto usable = [&buttons](int index) { return buttons[index]->isEnabled() && !buttons[index]->isSeparator(); };
    for (int step = 0; step < count && !usable(m_selectedButton); ++step)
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
    record.SetAgent(FormatOstrelAgent(ZVersionInfo()));
    record.SetDate(date);
    record.SetTime(time);
    const int result = m_session.Save(m_options.probePath, m_options.tipNumber, m_tipDiameter, record);
    if (result == 0) return true;
    if (result == OSTREL_SAVE_CHANGED) {
        // An Ostrel whose calibration Vorn ended may ask long after a newer
        // calibration stored its tip.
        Message(tr("Another calibration changed the probe file after this Ostrel read it.\n"
                   "Tip %1 was not saved: the tip the other calibration stored is kept.\n\n"
                   "Restart the Ostrel procedure to calibrate the tip again.")
                    .arg(m_options.tipNumber));
        return false;
    }
    // A failed save says why as Vorn's boxes say it: the installation's
    // message of the error tree with its values filled in, then the codes.
    const std::string reason = GetThreadErrorHandler()->GetUserMessage(-1);
    Message(tr("The probe was not saved:\n%1")
                .arg(QString::fromLatin1(reason.data(), static_cast<qsizetype>(reason.size()))));
    return false;
}

void OstrelMainDialog::ImportProbe()
{
    const int result = m_session.Import(m_options.probePath, m_options.tipNumber);
    // A file that reads but holds no model of the tip leaves the probe as it
    // is, without a word.
    if (result == OSTREL_IMPORT_NOTIP) return;
    if (result != 0) {
        QMessageBox failed(QMessageBox::Warning, tr("Ostrel - error"),
                           tr("Failed to import tip number %1!").arg(m_options.tipNumber), QMessageBox::Ok, this);
        failed.exec();
        return;
    }
    m_shownPoints = 0;
    QMessageBox imported(QMessageBox::Information, QStringLiteral(" "),
                         tr("Tip number %1 imported.").arg(m_options.tipNumber), QMessageBox::Ok, this);
    imported.exec();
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
    m_monitor->Update(pose, largest);
}

void OstrelMainDialog::CloseProbe()
{
    if (m_closed) return;
    m_closed = true;
    m_timer->stop();
    // Whether a command still runs or not, so that a calibration stopped
    // before closing is never lost.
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

void OstrelMainDialog::PostFromLinkThread(std::function<void()> work)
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
    // The link thread does not wait for the action: a box the action shows
    // may stay open for minutes, and Vorn takes a life tick that goes
    // unanswered meanwhile for a lost Ostrel. It holds what Vorn sends after
    // the confirm until the action ended.
    const uint64_t passes = m_session.Shared().PassesRequested();
    PostFromLinkThread([this, passes] {
        if (!m_closed) {
            // The points and deletes Vorn sent before the confirm count in
            // the action: their passes end first (a paused Ostrel takes the
            // codes it missed at once, before the calibration thread has
            // run). Bounded: the action goes on with what is there.
            static_cast<void>(m_session.Shared().WaitForPasses(passes, std::chrono::seconds(2)));
            m_probeButtonRunning = true;
            ProbeButton();
            m_probeButtonRunning = false;
        }
        m_session.Shared().confirmPending = false;
    });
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
    return m_grid->GaugeValue(static_cast<OstrelGauge>(gauge));
}

QString OstrelMainDialog::GaugeText(int gauge) const
{
    return m_grid->GaugeNumber(static_cast<OstrelGauge>(gauge));
}

QString OstrelMainDialog::PointCountText() const
{
    return m_grid->Counter();
}

bool OstrelMainDialog::LedShownVisible(int marker) const
{
    return m_grid->Led(marker);
}

QString OstrelMainDialog::TipDiameterText() const
{
    return m_tipDiameterLabel->text();
}

void OstrelMainDialog::ShowPointCount(int count)
{
    m_shownPoints = count;
    m_grid->SetCounter(count < 0 ? QString() : QString::number(count));
}

void OstrelMainDialog::ShowCriteria(double residual, double frontAngle, double sideAngle)
{
    const OstrelCriteriaView view = OstrelCriteria(m_options.settings, residual, frontAngle, sideAngle);
    for (int gauge = 0; gauge < kOstrelGaugeCount; ++gauge)
        m_grid->SetGauge(static_cast<OstrelGauge>(gauge), view.values[static_cast<size_t>(gauge)],
                         QString::fromStdString(view.texts[static_cast<size_t>(gauge)]));
}

void OstrelMainDialog::ResetCriteria()
{
    for (int gauge = 0; gauge < kOstrelGaugeCount; ++gauge) m_grid->SetGauge(static_cast<OstrelGauge>(gauge), 0.0f, {});
}

void OstrelMainDialog::SetLedIndicator(int marker, bool visible)
{
    m_grid->SetLed(marker, visible);
}

void OstrelMainDialog::UpdateCommandStates()
{
    OstrelCommandSituation situation;
    situation.activeCommand = m_private.command;
    situation.originDone = m_session.IsOriginDone();
    {
        std::lock_guard lock(m_session.ProbeLock());
        situation.probeExists = m_session.GetProbe() != nullptr;
        situation.firstAxis = m_session.Axes().firstAxis;
        situation.directionsDone = m_session.Axes().directionsDone;
    }
    const OstrelCommandStates states = OstrelCommandStatesFor(situation);
    m_origin->setEnabled(states.originEnabled);
    m_origin->setChecked(states.originChecked);
    for (size_t axis = 0; axis < 3; ++axis) {
        m_directions[axis]->setEnabled(states.directionEnabled[axis]);
        m_directions[axis]->setChecked(states.directionChecked[axis]);
    }
    m_save->setEnabled(states.saveEnabled);
    m_import->setEnabled(states.importEnabled);
    m_monitorAction->setEnabled(states.monitorEnabled);
    m_monitorAction->setChecked(m_monitor->isVisible());   // the user may have closed it
}

void OstrelMainDialog::Message(const QString& text)
{
    // A press of the probe's button while the box of the last press's action
    // is open is dropped: the user cannot see where the walk through the bar
    // stands.
    std::atomic<bool>& asking = m_session.Shared().confirmAsking;
    const bool outer = asking;
    asking = outer || m_probeButtonRunning;
    m_options.showMessage(text);
    asking = outer;
}
