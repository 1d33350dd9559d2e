#pragma once
// "Edit tip diameter": the diameter of the Aerotip tip in mm, which the next
// save stores with the calibrated tip. OK takes a number from 0 to 100 and
// closes; anything else is refused with a message and the dialog stays
// open. Closing the window keeps the old diameter. GUI thread only; modal.
//
//   OstrelTipDiameterDialog edit(diameter, this);
//   if (edit.exec() == QDialog::Accepted) diameter = edit.Diameter();

#include <functional>

#include <QDialog>

class QLineEdit;

class OstrelTipDiameterDialog : public QDialog {
    Q_OBJECT
public:
    // showMessage tells the user why a text was refused; a message box by default.
    OstrelTipDiameterDialog(float diameter, QWidget* parent = nullptr,
                            std::function<void(const QString&)> showMessage = {});

    float Diameter() const { return m_diameter; }
    QLineEdit* Edit() const { return m_edit; }

    void accept() override;

private:
    float m_diameter;
    QLineEdit* m_edit = nullptr;   // a child of the dialog
    std::function<void(const QString&)> m_showMessage;
};
