#pragma once
// The one Qt application of a window test binary, made on first use and kept
// to the end of the process (Qt objects of a test may outlive its scope).
// Without a display given (xvfb-run), windows draw off screen.
//
// Windows that remember their place in the user's key store find it in a
// folder of the test run's own (XDG_CONFIG_HOME), never the user's.
//
// With VORN_SCREENSHOTS naming a folder, SaveScreenshot keeps a window as the
// user sees it there, to look at.

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "core/testsupport/TempFolder.h"

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "vorn-window-tests";
    static char* argv[] = {name, nullptr};
    static TempFolder configHome;
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);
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
