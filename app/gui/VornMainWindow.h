#pragma once
// The program's main window: a borderless band at the top or bottom edge of
// the desktop that holds the toolbar window. It takes the messages posted to
// the main window (queued events of type QEvent::User + n) and hands them to
// the application object, the toolbar window or a dialog. GUI thread only.

#include <QEvent>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/gui/VornNewTipDialog.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/shell/DesktopBand.h"

class QMessageBox;
class VornApp;

class VornMainWindow : public QWidget {
    Q_OBJECT
public:
    // The toolbar's options: tests answer its settings sheet themselves.
    explicit VornMainWindow(VornApp& app, VornToolbarWindow::Options toolbarOptions = {});
    ~VornMainWindow() override;

    // Takes every message waiting in the application's queue and delivers
    // each as an event of type QEvent::User + n; GUI thread.
    void DrainPostedMessages();
    // Refreshes the toolbar's look at once.
    void Refresh();
    // Docks the band at the top or bottom of the screen's available area and,
    // under X11, takes its strip out of the work area.
    void LayoutOnDesktop();
    VornToolbarWindow* Toolbar() const { return m_toolbar; }
    // The band's reaction to the cursor at that point of the screen (the
    // window polls it every 50 ms); nothing while the settings sheet is open.
    BandCursorWatch::Reaction OnCursor(QPoint cursor);
    // The screen's work area changed: unless it is the band's own
    // reservation, the band docks against the new area.
    void OnWorkAreaChanged(const QRect& area);
    // The open "Make core dump?" question (Ctrl+Alt+Enter), or null.
    QMessageBox* CoreDumpQuestion() const { return m_coreDumpQuestion; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AskAboutNewTip();
    void AskForCoreDump();
    void ShowAbout();
    void ShowReferenceWarning();
    void BringToForeground();
    void PlaceToolbar();
    void PollCursor();

    VornApp& m_app;
    VornToolbarWindow* m_toolbar;   // child
    VornNewTipDialog* m_newTip = nullptr;   // child while the question is open
    QMessageBox* m_coreDumpQuestion = nullptr;   // child while the question is open
    VornNewTipDialog::Press m_lastProbePress;
    BandCursorWatch m_cursorWatch;
    std::optional<DesktopRect> m_desktopBase;   // the available area before the band
};

// A message posted to the main window, with its two parameters.
class VornPostedEvent : public QEvent {
public:
    VornPostedEvent(int userMessage, intptr_t wParam, intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(QEvent::User + userMessage)), wParam(wParam), lParam(lParam)
    {
    }
    intptr_t wParam;
    intptr_t lParam;
};
