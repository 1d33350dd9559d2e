#include "app/gui/VornCalibrationProgressDialog.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui/DesktopCentre.h"

VornCalibrationProgressDialog::VornCalibrationProgressDialog(std::function<int()> readProgress, QWidget* parent)
    : QDialog(parent), m_readProgress(std::move(readProgress))
{
    setWindowTitle("Vorn");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_scaler.ScaleDialog(*this, 96.0);
    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumWidth(300);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setFormat("%v%");
    m_bar->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    setStyleSheet("VornCalibrationProgressDialog { border: 1px solid gray; }");

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VornCalibrationProgressDialog::Tick);
    timer->start(200);
}

void VornCalibrationProgressDialog::Tick()
{
    if (m_tracker.IsDone()) {
        done(QDialog::Rejected);
        return;
    }
    const CalibrationProgressTracker::View view = m_tracker.Update(m_readProgress());
    if (view.textChanged) {
        m_status->setText(QString::fromLatin1(view.text.c_str()));
        const QString end = view.red ? "rgb(186, 0, 0)" : "rgb(0, 186, 0)";
        m_bar->setStyleSheet(QString("QProgressBar { border: 1px solid black; text-align: center; }"
                                     "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                     "stop:0 black, stop:1 %1); }")
                                 .arg(end));
    }
    m_bar->setValue(std::min(view.shownValue, 100));
}

QString VornCalibrationProgressDialog::StatusText() const
{
    return m_status->text();
}

int VornCalibrationProgressDialog::ShownValue() const
{
    return m_bar->value();
}

void VornCalibrationProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}
