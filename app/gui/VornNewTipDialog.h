#pragma once
// The question "New Tip Detected!": re-use the tip's stored calibration (OK)
// or recalibrate it (Cancel). The probe's buttons answer it too: every
// 100 ms it reads the last probe button press through lastPress, and only
// presses made while it is open count (it forgets the last press when it
// opens and when it closes).
//
//   auto* question = new VornNewTipDialog(lastPress, forgetPress, parent);
//   connect(question, &QDialog::finished, ...);  question->open();

#include <QDialog>
#include <functional>

#include "app/gui/DialogFontScaler.h"

class VornNewTipDialog : public QDialog {
    Q_OBJECT
public:
    struct Press {
        int button = -1;
        bool longPress = false;
    };

    VornNewTipDialog(std::function<Press()> lastPress, std::function<void()> forgetPress,
                     QWidget* parent = nullptr);
    ~VornNewTipDialog() override;

    // One look at the probe's buttons; the dialog's timer calls it.
    void PollProbeButtons();

protected:
    // The question stays on top of the desktop and opens centred, where the
    // error boxes open too: boxes already open are raised above it, so that
    // none is hidden beneath it. (A box opened later opens above it.)
    void showEvent(QShowEvent* event) override;

private:
    std::function<Press()> m_lastPress;
    std::function<void()> m_forgetPress;
    DialogFontScaler m_scaler;
};
