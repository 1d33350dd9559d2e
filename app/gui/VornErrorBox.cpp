/*
 * Sets up a standard message box once and centres it each time it is shown.
 */
#include "app/gui/VornErrorBox.h"

#include "app/gui/DesktopCentre.h"

VornErrorBox::VornErrorBox(const QString& text, QWidget* owner)
    : QMessageBox(QMessageBox::Critical, "Vorn -  Error", text, QMessageBox::Ok, owner)
{
    // The box must be created with new, since closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void VornErrorBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);   // sizes the box to its text
    CentreOnDesktop(*this);
}
