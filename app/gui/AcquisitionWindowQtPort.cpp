#include "app/gui/AcquisitionWindowQtPort.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <algorithm>
#include <utility>

#include "app/gui/ByteText.h"
#include "app/gui/CAqcuisitionWindowDlg.h"
#include "app/gui/cOxd_ResultsDlg.h"

namespace {

// The event that tells the GUI thread that tasks wait. It carries nothing:
// the tasks stay in the port's own locked queue.
const QEvent::Type kTasksWaiting = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

AcquisitionWindowQtPort::AcquisitionWindowQtPort(std::string tablePath, std::string programFolder, double scale)
    : m_tablePath(std::move(tablePath)), m_programFolder(std::move(programFolder)), m_scale(scale)
{
}

AcquisitionWindowQtPort::~AcquisitionWindowQtPort()
{
    Shutdown();
}

bool AcquisitionWindowQtPort::Queue(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (m_refusing) return false;
    m_tasks.push_back(std::move(task));
    if (!m_wakePosted) {
        m_wakePosted = true;
        QCoreApplication::postEvent(this, new QEvent(kTasksWaiting));
    }
    return true;
}

bool AcquisitionWindowQtPort::event(QEvent* event)
{
    if (event->type() != kTasksWaiting) return QObject::event(event);
    RunQueuedTasks();
    return true;
}

void AcquisitionWindowQtPort::RunQueuedTasks()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) {
                m_wakePosted = false;
                return;
            }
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
    return std::make_unique<CAqcuisitionWindowDlg>(m_tablePath, m_programFolder);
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
    }
    if (!text.empty()) m_progress->setLabelText(QStringFromBytes(text));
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
    return QMessageBox::question(nullptr, "Dovan", "Dovan procedure has not been completed. Quit anyway?",
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
