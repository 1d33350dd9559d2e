#pragma once
// The monitor beside Ostrel's main window: the live pose of the probe (the
// tip's position and the probe's axes in camera coordinates) and the largest
// distance of a measured LED from its place in the model, updated by the
// main window's timer. GUI thread only; belongs to the main window.

#include <QWidget>

class QLabel;
class Frame;

class OstrelMonitor : public QWidget {
    Q_OBJECT
public:
    explicit OstrelMonitor(QWidget* owner);
    // The pose (probe -> camera) and the largest LED deviation in mm.
    void ShowPose(const Frame& pose, double residual);
    QString PoseText() const;

private:
    QLabel* m_tip = nullptr;
    QLabel* m_axes = nullptr;
    QLabel* m_residual = nullptr;
};
