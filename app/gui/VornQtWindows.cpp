#include "app/gui/VornQtWindows.h"

#include "app/gui/ByteText.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/gui/AcquisitionWindowQtPort.h"
#include "app/gui/CameraJumpDialog.h"
#include "app/gui/EndSignals.h"
#include "app/gui/VornCalibrationProgressDialog.h"
#include "app/gui/VornMainWindow.h"
#include "app/gui/VornToolbarWindow.h"
#include "core/TranslationFile.h"
#include "reference/ScenovaWrapper.h"
#include "app/shell/VornApp.h"
#include "worker/VornGuiDocument.h"

namespace {

// Without a screen nobody can answer a box, and once the program is asked to
// end nobody will: the box would hold the program forever. Its text goes to
// standard error instead.
bool MayWaitForTheUser()
{
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal" && !EndSignals::IsEndRequested();
}

void WriteUnseenMessage(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace

VornQtWindows::VornQtWindows(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

VornQtWindows::~VornQtWindows()
{
    if (m_translator) QApplication::removeTranslator(m_translator.get());
}

namespace {

// Events this object posts to itself from other threads (posting an event is
// the thread-safe way into the GUI thread; it carries nothing but its type).
const QEvent::Type kDrainMessagesEvent = static_cast<QEvent::Type>(QEvent::User + 900);
const QEvent::Type kCameraJumpChangedEvent = static_cast<QEvent::Type>(QEvent::User + 901);

}  // namespace

void VornQtWindows::Wake()
{
    // One drain scheduled at a time; it takes everything that waits.
    if (m_drainScheduled.exchange(true)) return;
    QCoreApplication::postEvent(this, new QEvent(kDrainMessagesEvent));
}

bool VornQtWindows::event(QEvent* event)
{
    if (event->type() == kDrainMessagesEvent) {
        m_drainScheduled = false;
        if (m_mainWindow) m_mainWindow->DrainPostedMessages();
        return true;
    }
    if (event->type() == kCameraJumpChangedEvent) {
        m_jumpRefreshScheduled = false;
        if (m_jumpDialog) m_jumpDialog->Refresh();
        return true;
    }
    return QObject::event(event);
}

void VornQtWindows::ShowMessage(const std::string& caption, const std::string& text, Icon icon)
{
    if (!MayWaitForTheUser()) {
        WriteUnseenMessage(caption, text);
        return;
    }
    const QMessageBox::Icon shown = icon == Icon::kError     ? QMessageBox::Critical
                                    : icon == Icon::kWarning ? QMessageBox::Warning
                                                             : QMessageBox::Information;
    QMessageBox box(shown, QStringFromBytes(caption), QStringFromBytes(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

bool VornQtWindows::AskYesNo(const std::string& caption, const std::string& text)
{
    if (!MayWaitForTheUser()) {
        WriteUnseenMessage(caption, text + " - No");
        return false;
    }
    return QMessageBox::question(nullptr, QStringFromBytes(caption), QStringFromBytes(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

double VornQtWindows::ScreenScaleFactor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1.0;
    const double dpi = std::max(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

bool VornQtWindows::LoadLanguage(const std::string& language)
{
    const std::string path = FindTranslationFile(m_programFolder, "Vorn", language);
    if (path.empty()) return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString(path))) return false;
    if (m_translator) QApplication::removeTranslator(m_translator.get());
    QApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

void VornQtWindows::CreateMainWindow()
{
    if (m_app == nullptr || m_mainWindow) return;
    m_mainWindow = std::make_unique<VornMainWindow>(*m_app);
    m_mainWindow->hide();
    Wake();   // what was posted before the window existed
}

void VornQtWindows::ShowMainWindow()
{
    if (!m_mainWindow) return;
    m_mainWindow->LayoutOnDesktop();
    m_mainWindow->show();
}

void VornQtWindows::ShowSplash(bool timed)
{
    QPixmap picture(360, 160);
    picture.fill(QColor(32, 64, 112));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, "Vorn");
    painter.end();
    auto* splash = new QSplashScreen(picture);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    if (timed) QTimer::singleShot(3000, splash, &QWidget::close);
}

void VornQtWindows::UpdateToolbar(ToolbarChange change)
{
    if (!m_mainWindow) return;
    if (change == ToolbarChange::kDynamicReferenceList) m_mainWindow->Toolbar()->UpdateDynReferenceDropDown(true);
    if (change == ToolbarChange::kRebuildCameras) m_mainWindow->Toolbar()->UpdateCameraDropDown();
    if (change == ToolbarChange::kRebuildButtons) m_mainWindow->Toolbar()->UpdateToolbarAndFeedbackGrid();
    m_mainWindow->Refresh();
}

void VornQtWindows::SetWaitCursor(bool on)
{
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void VornQtWindows::RunLedCalibrationProgress(const std::function<bool()>& finished)
{
    VornGuiDocument* document = m_app != nullptr ? &m_app->GetGuiDocument() : nullptr;
    VornCalibrationProgressDialog dialog([document] {
        int value = 0;
        if (document != nullptr) document->GetProgressValue(value);
        return value;
    });
    dialog.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (finished()) loop.quit();
    });
    timer.start(100);
    dialog.show();
    loop.exec();
}

void VornQtWindows::CameraJumpChanged()
{
    if (m_jumpRefreshScheduled.exchange(true)) return;
    QCoreApplication::postEvent(this, new QEvent(kCameraJumpChangedEvent));
}

void VornQtWindows::ShowCameraJumpDialog(bool show)
{
    if (!m_jumpDialog) {
        if (!show || m_app == nullptr || m_app->GetCameraJumpThread() == nullptr) return;
        m_jumpDialog = std::make_unique<CameraJumpDialog>(*m_app->GetCameraJumpThread(), m_app->GetGuiDocument(),
                                                          m_app->GetGuiBoundary());
    }
    if (show) {
        m_jumpDialog->Refresh();
        m_jumpDialog->show();
        m_jumpDialog->raise();
        m_jumpDialog->activateWindow();
    } else {
        m_jumpDialog->hide();
    }
}

bool VornQtWindows::IsCameraJumpDialogBusy()
{
    return m_jumpDialog && m_jumpDialog->IsBusy();
}

void VornQtWindows::ProcessEvents()
{
    QApplication::processEvents();
}

void VornQtWindows::DestroyMainWindow()
{
    m_jumpDialog.reset();
    m_mainWindow.reset();
}

VornAppWindows::CompanionWait VornQtWindows::WaitForCompanions(const std::string& text,
                                                               const std::function<bool()>& ended,
                                                               uint32_t signalLimitMs)
{
    // Unlike a box of the program's own, this one shows after an end
    // signal too: the user answers the companion, not the program. What
    // sent the signal (a system's shut-down, a service manager) waits for
    // the program only so long: then the companions are ended.
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal") return CompanionWait::kNobodyToAsk;
    QMessageBox notice(QMessageBox::Information, QObject::tr("Vorn is ending"), QStringFromBytes(text),
                       QMessageBox::NoButton);
    notice.addButton(QObject::tr("End now"), QMessageBox::RejectRole);
    // Not on top and not in the middle, where the companion's own question
    // shows: the user must see that one first.
    notice.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        notice.move(area.center().x() - notice.width() / 2, area.top() + area.height() / 10);
    }
    // Closed in any way (its button, the window's close, an end signal,
    // which rejects every dialog): the user does not want to wait longer.
    bool endNow = false;
    QObject::connect(&notice, &QDialog::finished, [&endNow] { endNow = true; });
    m_companionNotice = &notice;
    notice.show();
    // The program's event loop has ended, and a new one would end at once:
    // the events are taken here, waking at least every 100 ms to look.
    QEventLoop loop;
    QTimer look;
    look.start(100);
    const bool signalled = EndSignals::IsEndRequested();
    const auto signalDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(signalLimitMs);
    CompanionWait result = CompanionWait::kEndNow;
    while (!endNow) {
        if (ended()) {
            result = CompanionWait::kEnded;
            break;
        }
        if (signalled && std::chrono::steady_clock::now() >= signalDeadline) break;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_companionNotice = nullptr;
    return result;
}

AcquisitionWindowPort* VornQtWindows::AutomaticReferenceWindows()
{
    if (!m_referenceWindows) {
        m_referenceWindows = std::make_unique<AcquisitionWindowQtPort>(
            m_programFolder + "/" + kScenovaComponentTable, m_programFolder, ScreenScaleFactor());
    }
    return m_referenceWindows.get();
}
