#include "app/gui/VornMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/VornAppSettings.h"
#include "app/gui/VornAboutDialog.h"
#include "app/gui/VornIcons.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/shell/DesktopBand.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "core/ZVersionInfo.h"

namespace {

constexpr int kEnableToolbar = 1;
constexpr int kNewTipDetected = 8;
constexpr int kAbout = 9;

}  // namespace

VornMainWindow::VornMainWindow(VornApp& app) : m_app(app)
{
    setWindowTitle("Vorn - Norvane");
    setWindowIcon(QIcon(DrawProgramIcon(64)));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_toolbar = new VornToolbarWindow(app, {}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    connect(m_toolbar, &VornToolbarWindow::BringToForegroundRequested, this, &VornMainWindow::BringToForeground);
    resize(m_toolbar->sizeHint());
}

void VornMainWindow::LayoutOnDesktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The window manager keeps the available area; the band takes its place
    // at the edge the user chose.
    const QRect area = screen->availableGeometry();
    const DesktopRect base{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    const bool top = m_app.GetAppSettings().GetToolbarPosTop();
    // The toolbar window is laid out with both of its views at once, so the
    // band is its whole height (twice the half of it).
    const DesktopRect band = GetBandRect(base, 2 * m_toolbar->sizeHint().height(), top);
    setGeometry(band.left, band.top, band.Width(), band.Height());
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
    case kAbout:
        ShowAbout();
        return;
    default:
        m_app.HandleMainWindowMessage(kVornGuiUserMessageBase + static_cast<uint32_t>(user), posted->wParam,
                                      posted->lParam);
    }
}

void VornMainWindow::AskAboutNewTip()
{
    // The probe monitor waits for the answer: 1 recalibrates, 0 reuses.
    m_app.newTipDialogShown = true;
    m_toolbar->UpdateDialog();
    QMessageBox box(QMessageBox::Question, "New Tip Detected!",
                    "A new tip was detected on the probe. Re-use its stored calibration or recalibrate it?");
    QPushButton* reuse = box.addButton("Re-use", QMessageBox::AcceptRole);
    box.addButton("Recalibrate", QMessageBox::RejectRole);
    box.exec();
    m_app.newTipDialogShown = false;
    m_app.GetGuiBoundary().PostProbeMonitorAnswer(box.clickedButton() == reuse ? 0 : 1);
}

void VornMainWindow::ShowAbout()
{
    const ZVersionInfo version;
    auto* about = new VornAboutDialog(version, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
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
