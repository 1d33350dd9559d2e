/*
 * Lets the user type a tip diameter and closes with OK only when the text is accepted. The
 * constructor fills the line with the current value, and OK leads to accept(), which hands the
 * text to TakeTipDiameter; an empty answer from it means the value was taken.
 */
#include "probe_calibration/gui/OstrelTipDiameterDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "probe_calibration/OstrelDisplay.h"

OstrelTipDiameterDialog::OstrelTipDiameterDialog(float diameter, QWidget* parent,
                                                 std::function<void(const QString&)> showMessage)
    : QDialog(parent), m_diameter(diameter), m_showMessage(std::move(showMessage))
{
    setWindowTitle(tr("Edit tip diameter"));
    // The default box needs this dialog as its parent, so it is made here and not in the
    // declaration.
    if (!m_showMessage) {
        m_showMessage = [this](const QString& text) { QMessageBox::warning(this, tr("Ostrel"), text); };
    }
    m_edit = new QLineEdit(QString::fromStdString(FormatTipDiameter(diameter)), this);
    m_edit->selectAll();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Aerotip tip diameter (mm):"), this));
    row->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void OstrelTipDiameterDialog::accept()
{
    // A refused text leaves m_diameter as it was: "120" over 10 keeps 10.
    const std::string refused = TakeTipDiameter(m_edit->text().toStdString(), m_diameter);
    if (!refused.empty()) {
        m_showMessage(tr(refused.c_str()));
        m_edit->setFocus();
        m_edit->selectAll();
        // Returning before QDialog::accept() keeps the dialog open with the text selected for
        // retyping.
        return;
    }
    QDialog::accept();
}
