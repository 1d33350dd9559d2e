/*
 * Lays out the about box once, in its constructor, from the version passed in. The two version
 * lines are kept as labels so that their text can be read back later; the rest is fixed text owned
 * by the dialog.
 */
#include "probe_calibration/gui/OstrelAboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "probe_calibration/OstrelDisplay.h"
#include "probe_calibration/gui/OstrelPictures.h"

OstrelAboutDialog::OstrelAboutDialog(const ZVersionInfo& version, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Ostrel"));
    auto* icon = new QLabel(this);
    icon->setPixmap(DrawOstrelProgramIcon(32));
    // This line is decoded as UTF-8 and the build line as Latin-1; swapping the two would garble
    // characters outside ASCII.
    m_name = new QLabel(QString::fromUtf8(FormatOstrelAboutName(version).c_str()), this);
    // The build line holds the degree-like sign as its one Windows-1252 byte.
    m_build = new QLabel(QString::fromLatin1(FormatOstrelAboutBuild(version).c_str()), this);
    auto* copyright = new QLabel(tr("Copyright \u00A9 Norvane. All rights reserved."), this);
    auto* trademarks = new QLabel(tr("Ostrel and Aerotip are trademarks of Norvane."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    // The icon spans the four text rows and is held at their top.
    layout->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(m_build, 1, 1);
    layout->addWidget(copyright, 2, 1);
    layout->addWidget(trademarks, 3, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);
    // Ties the window to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Returns what the label shows, not a newly formatted string.
QString OstrelAboutDialog::NameLine() const
{
    return m_name->text();
}

QString OstrelAboutDialog::BuildLine() const
{
    return m_build->text();
}
