#pragma once
// The progress of the LED calibration: "Warming up LEDs" on a red bar while
// the value is negative, then "Measuring LED positions" on a green bar up to
// 100 %, the percentage white over the filled part and black beside it; the
// dialog closes on the tick after 100. It reads the value
// through readProgress every 200 ms (the GUI document's lock-protected
// accessor). Enter and Escape do nothing.

#include <QDialog>
#include <functional>

#include "app/gui/DialogFontScaler.h"
#include "app/shell/CalibrationProgressTracker.h"

class CalibrationProgressBar;
class QLabel;
class QProgressBar;

class VornCalibrationProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit VornCalibrationProgressDialog(std::function<int()> readProgress, QWidget* parent = nullptr);

    // One tick; the dialog's timer calls it.
    void Tick();
    QString StatusText() const;
    int ShownValue() const;
    QProgressBar* Bar() const;

public slots:
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<int()> m_readProgress;
    CalibrationProgressTracker m_tracker;
    QLabel* m_status;
    CalibrationProgressBar* m_bar;   // child
    DialogFontScaler m_scaler;
};
