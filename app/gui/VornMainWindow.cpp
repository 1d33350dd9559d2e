#include "app/gui/VornMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "app_data/VornAppSettings.h"
#include "app/gui/DesktopStrip.h"
#include "app/gui/PixelRectQt.h"
#include "app/gui/VornAboutDialog.h"
#include "app/gui/VornIcons.h"
#include "app/gui/VornReferenceWarningDialog.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/shell/DesktopBand.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "core/Status.h"
#include "core/ZVersionInfo.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker/VornGuiDocument.h"

namespace {

constexpr int kCursorPollMs = 50;
constexpr int kEnableToolbar = 1;
constexpr int kOpenSettingsSheet = 6;
constexpr int kNewTipDetected = 8;
constexpr int kAbout = 9;
constexpr int kReferenceWarning = 10;
constexpr int kProbeButton = 53;

}  // namespace

VornMainWindow::VornMainWindow(VornApp& app, VornToolbarWindow::Options toolbarOptions) : m_app(app)
{
    setWindowTitle("Vorn - Norvane");
    setWindowIcon(QIcon(DrawProgramIcon(64)));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_toolbar = new VornToolbarWindow(app, std::move(toolbarOptions), this);
    connect(m_toolbar, &VornToolbarWindow::BringToForegroundRequested, this, &VornMainWindow::BringToForeground);
    connect(m_toolbar, &VornToolbarWindow::ViewChanged, this, &VornMainWindow::PlaceToolbar);
    connect(m_toolbar, &VornToolbarWindow::LayoutRequested, this, &VornMainWindow::LayoutOnDesktop);
    m_toolbar->SetUpperViewHold([this] { return m_cursorWatch.HoldsUpperView(); });
    connect(m_toolbar, &VornToolbarWindow::ViewToggled, this, [this] { m_cursorWatch.NoteCursorInside(); });
    resize(m_toolbar->sizeHint().width(), m_toolbar->ViewHeight());
    PlaceToolbar();

    // Ctrl+Alt+Enter reaches whichever of the program's windows has the
    // keyboard: the main window looks at every key of the application.
    qApp->installEventFilter(this);

    // Another program (a panel that appears, grows or goes) changes the work
    // area: the band docks again at its edge.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::availableGeometryChanged, this, &VornMainWindow::OnWorkAreaChanged);
    }

    // In place of a global mouse hook: the cursor is polled.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &VornMainWindow::PollCursor);
    poll->start(kCursorPollMs);
}

void VornMainWindow::PlaceToolbar()
{
    // The band shows one half of the toolbar window: the upper view at the
    // band's top, or the lower view moved up into it.
    m_toolbar->setGeometry(0, m_toolbar->IsUpperView() ? 0 : -m_toolbar->ViewHeight(), width(),
                           2 * m_toolbar->ViewHeight());
}

void VornMainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceToolbar();
}

void VornMainWindow::PollCursor()
{
    OnCursor(QCursor::pos());
}

BandCursorWatch::Reaction VornMainWindow::OnCursor(QPoint cursor)
{
    const QRect frame = frameGeometry();
    BandCursorWatch::Situation situation;
    // The open settings sheet keeps the band where it is, behind the sheet.
    situation.settingsOpen = m_toolbar->IsSettingsSheetOpen();
    situation.isForeground = isActiveWindow();
    situation.dropDownOpen = m_toolbar->IsDropDownOpen();
    situation.workerAtWork = m_app.IsMeasuring();
    const BandCursorWatch::Reaction reaction = m_cursorWatch.OnCursor(
        cursor.x(), cursor.y(), ToPixelRect(frame), situation);
    if (reaction.bringToForeground) BringToForeground();
    if (reaction.view == BandCursorWatch::ViewAction::ShowUpper) m_toolbar->ShowUpperView();
    if (reaction.view == BandCursorWatch::ViewAction::ShowLower) m_toolbar->ShowLowerView();
    return reaction;
}

void VornMainWindow::OnWorkAreaChanged(const QRect& area)
{
    // Before the first layout there is nothing to dock again.
    if (!m_desktopBase) return;
    const DesktopRect current = ToPixelRect(area);
    const std::optional<DesktopRect> changed = GetChangedBaseWorkArea(
        current, *m_desktopBase, m_toolbar->ViewHeight(), m_app.GetAppSettings().GetToolbarPosTop());
    if (!changed) return;   // the band's own reservation, or nothing new
    m_desktopBase = changed;
    LayoutOnDesktop();
}

VornMainWindow::~VornMainWindow()
{
    // A closed question may still wait for its deferred deletion; its end
    // reaches back into this window, so it goes while the window is whole.
    qDeleteAll(findChildren<VornNewTipDialog*>());
}

void VornMainWindow::LayoutOnDesktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The window manager keeps the available area; the band takes its place
    // at the edge the user chose. The area is read once: once the band's
    // strip is reserved it is no longer part of it.
    if (!m_desktopBase) {
        const QRect area = screen->availableGeometry();
        m_desktopBase = ToPixelRect(area);
    }
    const bool top = m_app.GetAppSettings().GetToolbarPosTop();
    const DesktopRect band = GetBandRect(*m_desktopBase, 2 * m_toolbar->ViewHeight(), top);
    setGeometry(ToQRect(band));
    const QRect root = screen->virtualGeometry();
    BestEffort(ReserveDesktopStrip(*this, GetBandStrut(band, root.top() + root.height(), top)));
}

void VornMainWindow::DrainPostedMessages()
{
    for (const VornGuiPostedMessage& posted : m_app.GetGuiMessageQueue().TakeAll()) {
        VornPostedEvent event(static_cast<int>(posted.message - kVornGuiUserMessageBase), posted.wParam, posted.lParam);
        customEvent(&event);
    }
}

void VornMainWindow::customEvent(QEvent* event)
{
    const int user = event->type() - QEvent::User;
    if (user <= 0 || user > 100) return;
    auto* posted = static_cast<VornPostedEvent*>(event);
    switch (user) {
    case kEnableToolbar:
        m_toolbar->EnableToolBar(posted->lParam != 0);
        return;
    case kNewTipDetected:
        AskAboutNewTip();
        return;
    case kOpenSettingsSheet:
        // The application takes the boundary's copy first; the sheet edits it.
        m_app.HandleMainWindowMessage(kVornGuiUserMessageBase + static_cast<uint32_t>(user), posted->wParam,
                                      posted->lParam);
        m_toolbar->OnSettings(posted->lParam != 0);
        return;
    case kAbout:
        ShowAbout();
        return;
    case kReferenceWarning:
        ShowReferenceWarning();
        return;
    case kProbeButton:
        m_lastProbePress = {static_cast<int>(posted->wParam), posted->lParam != 0};
        break;
    default:
        break;
    }
    m_app.HandleMainWindowMessage(kVornGuiUserMessageBase + static_cast<uint32_t>(user), posted->wParam,
                                  posted->lParam);
}

void VornMainWindow::AskAboutNewTip()
{
    if (m_newTip != nullptr) return;   // the probe monitor waits for one answer
    // The probe monitor waits for the answer: 1 recalibrates, 0 reuses. The
    // question does not block the GUI thread; its end sends the answer.
    m_app.newTipDialogShown = true;
    m_toolbar->UpdateDialog();
    m_newTip = new VornNewTipDialog([this] { return m_lastProbePress; },
                                    [this] { m_lastProbePress = VornNewTipDialog::Press{}; }, this);
    m_newTip->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_newTip, &QDialog::finished, this, [this](int result) {
        m_app.newTipDialogShown = false;
        m_newTip = nullptr;
        m_app.GetGuiBoundary().PostProbeMonitorAnswer(result == QDialog::Accepted ? 0 : 1);
    });
    m_newTip->open();
}

void VornMainWindow::ShowReferenceWarning()
{
    std::string serial;
    if (ZCameraSetup* cameras = m_app.GetSettings().GetCameraSetup()) {
        if (ZCameraSpecificSettings* camera = cameras->GetSelectedCamera()) serial = camera->GetCameraSerialNumber();
    }
    auto* warning = new VornReferenceWarningDialog(serial, this);
    warning->setAttribute(Qt::WA_DeleteOnClose);
    connect(warning, &QDialog::accepted, this, [this, warning] {
        auto* boundary = dynamic_cast<VornAppControllerBoundary*>(&m_app.GetGuiBoundary());
        if (boundary == nullptr) return;
        // A full answer queue is raised by the boundary; the monitor asks again.
        BestEffort(boundary->Boundary().GetInterfaceForOxdGui()->PushReferenceWarningAnswer(
            warning->Choice().GetAnswer()));
    });
    warning->open();
}

void VornMainWindow::ShowAbout()
{
    const ZVersionInfo version;
    auto* about = new VornAboutDialog(version, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

bool VornMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() &&
            held == (Qt::ControlModifier | Qt::AltModifier)) {
            AskForCoreDump();
        }
    }
    // The key goes on to its window as usual.
    return QWidget::eventFilter(watched, event);
}

void VornMainWindow::AskForCoreDump()
{
    if (m_coreDumpQuestion != nullptr) return;   // one question at a time
    m_coreDumpQuestion = new QMessageBox(QMessageBox::Information, "Vorn", "CTRL+ALT+ENTER pressed\nMake core dump?",
                                         QMessageBox::Yes | QMessageBox::No, this);
    m_coreDumpQuestion->setObjectName("coreDumpQuestion");
    m_coreDumpQuestion->setAttribute(Qt::WA_DeleteOnClose);
    m_coreDumpQuestion->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(m_coreDumpQuestion, &QMessageBox::finished, this, [this](int result) {
        m_coreDumpQuestion = nullptr;
        if (result == QMessageBox::Yes) m_app.RequestCoreDump();
    });
    m_coreDumpQuestion->open();
}

void VornMainWindow::BringToForeground()
{
    raise();
    activateWindow();
}

void VornMainWindow::Refresh()
{
    m_toolbar->UpdateDialog();
}

void VornMainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    QApplication::quit();
}
