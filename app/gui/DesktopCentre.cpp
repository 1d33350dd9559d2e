/*
 * Works out the top left corner that centres a window on the primary screen.
 */
#include "app/gui/DesktopCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnDesktop(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->geometry();
    // 400 wide on a 1920 screen: 960 - 200 = 760.
    window.move(desktop.left() + desktop.width() / 2 - window.width() / 2,
                desktop.top() + desktop.height() / 2 - window.height() / 2);
}
