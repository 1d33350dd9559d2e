#pragma once
// The one Qt application of a window test binary, made on first use and kept
// to the end of the process (Qt objects of a test may outlive its scope).
// Without a display given (xvfb-run), windows draw off screen.
//
// With VORN_SCREENSHOTS naming a folder, SaveScreenshot keeps a window as the
// user sees it there, to look at.

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <string>

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "vorn-window-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *application;
}

inline void SaveScreenshot(QWidget& widget, const std::string& name)
{
    const char* folder = std::getenv("VORN_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    widget.show();
    QApplication::processEvents();
    widget.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}
