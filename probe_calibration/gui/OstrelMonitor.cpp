#include "probe_calibration/gui/OstrelMonitor.h"

#include <cstdio>

#include <QFormLayout>
#include <QLabel>

#include "math/Frame.h"

namespace {

QString Triple(double x, double y, double z, const char* format)
{
    char text[128];
    std::snprintf(text, sizeof text, format, x, y, z);
    return QString::fromLatin1(text);
}

}  // namespace

OstrelMonitor::OstrelMonitor(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setWindowTitle(tr("Ostrel - Monitor"));
    auto* layout = new QFormLayout(this);
    m_tip = new QLabel(QStringLiteral("-"), this);
    m_axes = new QLabel(QStringLiteral("-"), this);
    m_residual = new QLabel(QStringLiteral("-"), this);
    layout->addRow(tr("Tip (mm):"), m_tip);
    layout->addRow(tr("Z axis:"), m_axes);
    layout->addRow(tr("LED deviation:"), m_residual);
}

void OstrelMonitor::ShowPose(const Frame& pose, double residual)
{
    m_tip->setText(Triple(pose(0, 3), pose(1, 3), pose(2, 3), "%.2f  %.2f  %.2f"));
    m_axes->setText(Triple(pose(0, 2), pose(1, 2), pose(2, 2), "%.4f  %.4f  %.4f"));
    char text[64];
    std::snprintf(text, sizeof text, "%.3f mm", residual);
    m_residual->setText(QString::fromLatin1(text));
}

QString OstrelMonitor::PoseText() const
{
    return m_tip->text() + " | " + m_axes->text() + " | " + m_residual->text();
}
