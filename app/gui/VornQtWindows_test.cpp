// The notice with which the program's end waits for its companions: it
// names them and waits until they have ended, or until the user does not
// want to wait any longer. It shows on a real X server (the CTest entry
// app_gui_on_x11); offscreen nobody would see it, so nobody is asked.

#include "app/gui/VornQtWindows.h"

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

TEST(VornQtWindowsCompanionWaitOnX11, SaysThatItWaitsUntilTheCompanionsEndOrTheUserStopsIt)
{
    TestApplication();
    VornQtWindows windows("");
    if (QGuiApplication::platformName() != "xcb") {
        EXPECT_EQ(windows.WaitForCompanions("Vorn ends once Ostrel has ended.", [] { return false; }),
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
            });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(text, "Vorn is ending|Vorn ends once Ostrel has ended.");
        EXPECT_EQ(buttons, "End now;");
        EXPECT_EQ(windows.CompanionNotice(), nullptr);
    }
}

}  // namespace
