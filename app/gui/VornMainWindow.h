#pragma once
// The main program's window for now: the worker's state, the Start and Stop
// requests of the GUI controller, the messages that threads without windows
// left for the user, and Exit. It takes the messages posted to the main
// window (queued events of type QEvent::User + n) and hands them to the
// application object.

#include <QEvent>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class VornApp;

class VornMainWindow : public QWidget {
    Q_OBJECT
public:
    explicit VornMainWindow(VornApp& app);

    // Takes every message waiting in the application's queue and delivers
    // each as an event of type QEvent::User + n; GUI thread.
    void DrainPostedMessages();
    // Shows the worker's state and takes the waiting messages for the user.
    void Refresh();
    // The texts shown in the message list, for tests.
    QString MessageText() const;

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AskAboutNewTip();

    VornApp& m_app;
    QLabel* m_state;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPlainTextEdit* m_messages;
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
