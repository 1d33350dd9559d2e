// The notice with which the program's end waits for its companions: it
// names them and waits until they have ended, or until the user does not
// want to wait any longer. It shows on a real X server (the CTest entry
// app_gui_on_x11); offscreen nobody would see it, so nobody is asked.

#include "app/gui/VornQtWindows.h"

#include <csignal>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/gui/EndSignals.h"
#include "app/gui/testsupport/TestApplication.h"

namespace {

TEST(VornQtWindowsCompanionWaitOnX11, SaysThatItWaitsUntilTheCompanionsEndOrTheUserStopsIt)
{
    TestApplication();
    VornQtWindows windows("");
    if (QGuiApplication::platformName() != "xcb") {
        EXPECT_EQ(windows.WaitForCompanions("Vorn ends once Ostrel has ended.", [] { return false; }, 0),
                  VornAppWindows::CompanionWait::kNobodyToAsk);
        GTEST_SKIP() << "not on X11 (" << QGuiApplication::platformName().toStdString() << ")";
    }
    struct Case {
        const char* name;
        // What happens once the notice shows: true when the companions ended.
        std::function<bool(QMessageBox& notice)> then;
        VornAppWindows::CompanionWait expected;
    };
    const Case cases[] = {
        {"CompanionsEnded", [](QMessageBox&) { return true; }, VornAppWindows::CompanionWait::kEnded},
        {"EndNowPressed",
         [](QMessageBox& notice) {
             QTest::mouseClick(notice.buttons().front(), Qt::LeftButton);
             return false;
         },
         VornAppWindows::CompanionWait::kEndNow},
        // An end signal rejects every dialog; so does the window's close.
        {"NoticeRejected",
         [](QMessageBox& notice) {
             notice.reject();
             return false;
         },
         VornAppWindows::CompanionWait::kEndNow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::string buttons;
        bool acted = false;
        const VornAppWindows::CompanionWait result =
            windows.WaitForCompanions("Vorn ends once Ostrel has ended.", [&] {
                QMessageBox* notice = windows.CompanionNotice();
                if (notice == nullptr || !notice->isVisible() || acted) return false;
                acted = true;
                text = notice->windowTitle().toStdString() + "|" + notice->text().toStdString();
                for (QAbstractButton* button : notice->buttons()) buttons += button->text().toStdString() + ";";
                SaveScreenshot(*notice, "companion-wait");
                return c.then(*notice);
            },
            0);   // no end signal: the limit does not count
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(text, "Vorn is ending|Vorn ends once Ostrel has ended.");
        EXPECT_EQ(buttons, "End now;");
        EXPECT_EQ(windows.CompanionNotice(), nullptr);
    }
}

// Ended by a signal (a system's shut-down, a service manager), the program
// still says that it waits for its companions, but only for the limit: what
// sent the signal does not wait for good.
TEST(VornQtWindowsCompanionWaitOnX11, AfterAnEndSignalTheNoticeWaitsOnlyTheLimit)
{
    TestApplication();
    VornQtWindows windows("");
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not on X11";
    EndSignals endSignals;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // Taken as the program takes it, in its loop, which then ends.
    QEventLoop running;
    QTimer::singleShot(0, &running, &QEventLoop::quit);
    running.exec();
    ASSERT_TRUE(EndSignals::IsEndRequested());
    EXPECT_EQ(endSignals.Exec(), 0);
    bool shown = false;
    int looks = 0;
    const VornAppWindows::CompanionWait result = windows.WaitForCompanions(
        "Vorn ends once Ostrel has ended.",
        [&] {
            const QMessageBox* notice = windows.CompanionNotice();
            if (notice != nullptr && notice->isVisible()) shown = true;
            // A wait that took no limit would go on until the companions
            // end: here they do, after many looks, so that it is seen.
            return ++looks > 50;
        },
        0);
    EXPECT_EQ(result, VornAppWindows::CompanionWait::kEndNow);
    EXPECT_TRUE(shown);
    EXPECT_EQ(windows.CompanionNotice(), nullptr);
}

}  // namespace
