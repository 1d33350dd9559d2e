/*
 * Fills a grid with the program icon, two version lines, the notices and an OK button. The version
 * lines are formatted once, in the constructor, and the accessors read them back from their
 * labels. The dialog is the Qt parent of its widgets, so they are deleted with it.
 */
#include "app/gui/VornAboutDialog.h"

#include "app/gui/ByteText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "app/gui/DesktopCentre.h"
#include "app/gui/VornIcons.h"
#include "app/shell/AboutTexts.h"

VornAboutDialog::VornAboutDialog(const ZVersionInfo& version, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About Vorn");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* icon = new QLabel(this);
    icon->setPixmap(DrawProgramIcon(48));
    m_name = new QLabel(QStringFromBytes(FormatAboutNameLine(version)), this);
    m_build = new QLabel(QStringFromBytes(FormatAboutBuildLine(version)), this);
    auto* notice = new QLabel("Copyright \u00A9 Norvane. All rights reserved.\n"
                              "Vorn and Aerotip are trademarks of Norvane.",
                              this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The icon spans the three text rows, and the buttons below span both columns.
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(m_build, 1, 1);
    layout->addWidget(notice, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
}

void VornAboutDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // By the time of the show event Qt has sized the window to its layout, which centring depends
    // on.
    CentreOnDesktop(*this);
}

QString VornAboutDialog::NameLine() const
{
    return m_name->text();
}

QString VornAboutDialog::BuildLine() const
{
    return m_build->text();
}
