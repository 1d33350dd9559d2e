#pragma once
// The window side of the automatic reference procedure in Qt: the GUI
// thread's queue of the procedure's requests, and the acquisition window,
// the results dialog, the initialisation progress and the quit question it
// makes there. The procedure's thread queues tasks (Queue, any thread); the
// port wakes the GUI thread through a descriptor it watches and runs them
// there in order. Nothing crosses the threads but the locked queue: no Qt
// event is made on one thread and read on the other.
//
// Every task the port accepted runs, so the procedure's proxy, which waits
// for its last task before it lets its window go, is never left waiting:
// Shutdown (and the destructor) first refuse new tasks and then run those
// still queued, on the GUI thread. Windows and dialogs are made and destroyed
// on the GUI thread only.
//
//   AcquisitionWindowQtPort port(tablePath, programFolder, scale);   // GUI thread
//   cAcquisitionWindowProxy::Options options;                       // procedure thread
//   options.port = &port;
//   ...
//   port.Shutdown();   // GUI thread, before the procedure's thread is joined

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/gui/cOxd_ResultsDlg.h"
#include "app/shell/AcquisitionWindowView.h"
#include "core/UniqueFd.h"

class QSocketNotifier;

class AcquisitionWindowQtPort : public QObject, public AcquisitionWindowPort {
    Q_OBJECT
public:
    // tablePath and programFolder find the viewer control (see ScenovaWrapper);
    // scale is the screen's scale factor for the dialogs' sizes.
    AcquisitionWindowQtPort(std::string tablePath, std::string programFolder, double scale);
    ~AcquisitionWindowQtPort() override;

    bool Queue(std::function<void()> task) override;
    std::unique_ptr<AcquisitionWindowView> CreateWindow() override;
    void ShowResultsDialog(const OxdResultsInput& input,
                           std::function<void(const OxdResultsAnswer&)> finished) override;
    void CloseResultsDialog() override;
    void ShowInitProgress(int32_t percent, const std::string& text) override;
    void CloseInitProgress() override;
    // True at once, without a question, once an end signal came (EndSignals).
    bool AskQuit() override;

    // GUI thread: takes no more tasks and runs those queued; closes the dialogs.
    void Shutdown();
    // GUI thread: runs the queued tasks now (the wake-up does the same).
    void RunQueuedTasks();

    // The open results dialog, or null (tests).
    cOxd_ResultsDlg* ResultsDialog() const { return m_results.data(); }
    QProgressDialog* InitProgress() const { return m_progress.data(); }

private:
    void OnWake();

    std::string m_tablePath;
    std::string m_programFolder;
    double m_scale;
    QPointer<cOxd_ResultsDlg> m_results;
    QPointer<QProgressDialog> m_progress;
    UniqueFd m_wakeFd;                           // counts wake-ups; read on the GUI thread
    // Declared after the descriptor it watches, so that it goes first.
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;

    std::mutex m_mutex;                          // guards what follows
    std::deque<std::function<void()>> m_tasks;
    bool m_refusing = false;
    bool m_woken = false;                        // a wake-up waits to be read
};
