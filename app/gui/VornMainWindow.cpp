#include "app/gui/VornMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/VornApp.h"
#include "app/shell/VornAppGuiBoundary.h"

namespace {

// The worker's states as the user reads them.
const char* StateName(int state)
{
    static const char* const kNames[] = {"Not connected", "Idle", "Error", "Measuring", "Calibrating the camera",
                                         "Calibrating the camera with the reference bar", "Calibrating the probe",
                                         "Calibrating the camera jump", "Calibrating the LEDs"};
    return state >= 0 && state < 9 ? kNames[state] : "Unknown";
}

}  // namespace

VornMainWindow::VornMainWindow(VornApp& app) : m_app(app)
{
    setWindowTitle("Vorn");
    m_state = new QLabel(this);
    m_start = new QPushButton("Start", this);
    m_stop = new QPushButton("Stop", this);
    auto* exit = new QPushButton("Exit", this);
    m_messages = new QPlainTextEdit(this);
    m_messages->setReadOnly(true);
    m_messages->setPlaceholderText("Messages of the measurement appear here.");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addLayout(buttons);
    layout->addWidget(m_messages);
    resize(480, 260);

    connect(m_start, &QPushButton::clicked, this,
            [this] { m_app.GetGuiBoundary().PushRequest(VornAppGuiBoundary::kRequestStart); });
    connect(m_stop, &QPushButton::clicked, this,
            [this] { m_app.GetGuiBoundary().PushRequest(VornAppGuiBoundary::kRequestStop); });
    connect(exit, &QPushButton::clicked, this, [] { QApplication::quit(); });

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VornMainWindow::Refresh);
    timer->start(200);
    Refresh();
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
    if (user == 8) {
        AskAboutNewTip();
        return;
    }
    m_app.HandleMainWindowMessage(kVornGuiUserMessageBase + static_cast<uint32_t>(user), posted->wParam, posted->lParam);
}

void VornMainWindow::AskAboutNewTip()
{
    // The probe monitor waits for the answer: 1 recalibrates, 0 reuses.
    m_app.newTipDialogShown = true;
    QMessageBox box(QMessageBox::Question, "New Tip Detected!",
                    "A new tip was detected on the probe. Re-use its stored calibration or recalibrate it?");
    QPushButton* reuse = box.addButton("Re-use", QMessageBox::AcceptRole);
    box.addButton("Recalibrate", QMessageBox::RejectRole);
    box.exec();
    m_app.newTipDialogShown = false;
    m_app.GetGuiBoundary().PostProbeMonitorAnswer(box.clickedButton() == reuse ? 0 : 1);
}

void VornMainWindow::Refresh()
{
    const int state = m_app.GetGuiDocument().GetReportedState();
    m_state->setText(QString("Measurement worker: %1").arg(StateName(state)));
    m_start->setEnabled(state == 1);
    m_stop->setEnabled(state == 3);
    std::string text;
    while (m_app.GetGuiBoundary().TakePendingErrorMessage(text)) {
        // Byte texts of the program (Windows-1252) shown as Latin-1.
        m_messages->appendPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
}

QString VornMainWindow::MessageText() const
{
    return m_messages->toPlainText();
}

void VornMainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    QApplication::quit();
}
