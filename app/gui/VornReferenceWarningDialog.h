#pragma once
// The warning that a camera's temperature drifted beyond its tolerance: run
// the reference check now, or be reminded after 5 minutes, 30 minutes or an
// hour. OK is the only way out (Escape does nothing).
//
//   auto* warning = new VornReferenceWarningDialog(serial, parent);
//   connect(warning, &QDialog::accepted, [=] { answer(warning->Choice().GetAnswer()); });
//   warning->open();   // never blocks the GUI thread

#include <QDialog>
#include <string>

#include "app/shell/CalibrationProgressTracker.h"

class QComboBox;
class QRadioButton;

class VornReferenceWarningDialog : public QDialog {
    Q_OBJECT
public:
    VornReferenceWarningDialog(const std::string& cameraSerial, QWidget* parent = nullptr);
    const ReferenceWarningChoice& Choice() const { return m_choice; }

    QRadioButton* RunNowButton() const { return m_runNow; }
    QRadioButton* RemindButton() const { return m_remind; }
    QComboBox* DelayList() const { return m_delays; }

public slots:
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    ReferenceWarningChoice m_choice;
    QRadioButton* m_runNow;
    QRadioButton* m_remind;
    QComboBox* m_delays;
};
