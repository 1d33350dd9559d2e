#include "app/gui/AcquisitionWindowQtPort.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/gui/ByteText.h"
#include "app/gui/CAqcuisitionWindowDlg.h"
#include "app/gui/EndSignals.h"
#include "app/gui/StatusColourQt.h"
#include "app/gui/cOxd_ResultsDlg.h"
#include "platform/KeyStore.h"

AcquisitionWindowQtPort::AcquisitionWindowQtPort(std::string tablePath, std::string programFolder, double scale)
    : m_tablePath(std::move(tablePath)), m_programFolder(std::move(programFolder)), m_scale(scale),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_wakeFd) {
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd.Get(), QSocketNotifier::Read);
        connect(m_wakeNotifier.get(), &QSocketNotifier::activated, this, [this] { OnWake(); });
    } else {
        // No descriptor left: no window side; the procedure learns it from Queue.
        std::lock_guard lock(m_mutex);
        m_refusing = true;
    }
}

AcquisitionWindowQtPort::~AcquisitionWindowQtPort()
{
    Shutdown();
    // The notifier goes before the descriptor it watches (member order).
}

bool AcquisitionWindowQtPort::Queue(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (m_refusing) return false;
    m_tasks.push_back(std::move(task));
    if (!m_woken) {
        const uint64_t one = 1;
        m_woken = ::write(m_wakeFd.Get(), &one, sizeof one) == static_cast<ssize_t>(sizeof one);
    }
    return true;
}

void AcquisitionWindowQtPort::OnWake()
{
    uint64_t count = 0;
    {
        std::lock_guard lock(m_mutex);
        // Read under the lock, so that a task queued after it wakes again.
        if (::read(m_wakeFd.Get(), &count, sizeof count) < 0) count = 0;
        m_woken = false;
    }
    RunQueuedTasks();
}

void AcquisitionWindowQtPort::RunQueuedTasks()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // One at a time: a task may open a nested event loop that runs the next ones.
        task();
    }
}

void AcquisitionWindowQtPort::Shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        m_refusing = true;
    }
    RunQueuedTasks();
    CloseResultsDialog();
    CloseInitProgress();
}

std::unique_ptr<AcquisitionWindowView> AcquisitionWindowQtPort::CreateWindow()
{
    return std::make_unique<CAqcuisitionWindowDlg>(m_tablePath, m_programFolder, KeyStore::DefaultPath());
}

void AcquisitionWindowQtPort::ShowResultsDialog(const OxdResultsInput& input,
                                                std::function<void(const OxdResultsAnswer&)> finished)
{
    CloseResultsDialog();
    auto* dialog = new cOxd_ResultsDlg(input, m_scale);
    m_results = dialog;
    connect(dialog, &cOxd_ResultsDlg::Finished, this, [dialog, finished = std::move(finished)](int result) {
        // A stop closes the dialog without an answer: the procedure has
        // stopped waiting for one.
        if (result != OxdResultsTable::kStopped) {
            OxdResultsAnswer answer;
            answer.action = result;
            if (result == OxdResultsTable::kRetry) answer.repeat = dialog->Repeat();
            finished(answer);
        }
        dialog->deleteLater();
    });
    dialog->Start();
}

void AcquisitionWindowQtPort::CloseResultsDialog()
{
    if (m_results) m_results->Stop();
    m_results.clear();
}

void AcquisitionWindowQtPort::ShowInitProgress(int32_t percent, const std::string& text)
{
    if (!m_progress) {
        m_progress = new QProgressDialog;
        m_progress->setAttribute(Qt::WA_DeleteOnClose);
        m_progress->setWindowTitle("Dovan");
        m_progress->setCancelButton(nullptr);
        m_progress->setRange(0, 100);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        auto* bar = new QProgressBar;
        bar->setTextVisible(false);
        SetProgressBarColour(*bar, kInitProgressGreen);
        m_progress->setBar(bar);   // the dialog owns it
    }
    if (!text.empty()) {
        // The step's text was the dialog's title; the label shows it too,
        // where a window manager hides titles.
        m_progress->setWindowTitle(QStringFromBytes(text));
        m_progress->setLabelText(QStringFromBytes(text));
    }
    m_progress->setValue(std::clamp(percent, 0, 100));
    m_progress->show();
}

void AcquisitionWindowQtPort::CloseInitProgress()
{
    if (m_progress) m_progress->close();
    m_progress.clear();
}

bool AcquisitionWindowQtPort::AskQuit()
{
    // An end signal is a quit the user has confirmed: nothing is asked after
    // it, and the question it closes counts as Yes, so that the procedure
    // ends with the program.
    if (EndSignals::IsEndRequested()) return true;
    const bool yes = QMessageBox::question(nullptr, "Dovan", "Dovan procedure has not been completed. Quit anyway?",
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    return yes || EndSignals::IsEndRequested();
}
