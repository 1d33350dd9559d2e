#include "app/gui/EndSignals.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/gui/VornQtWindows.h"
#include "app/gui/testsupport/TestApplication.h"

namespace {

// A loop that never ends would hang the test binary: after a generous
// minute the test fails instead. The deadline goes with the test.
class EndSignalsLoopDeadline {
public:
    EndSignalsLoopDeadline()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            ADD_FAILURE() << "the event loop did not end";
            QCoreApplication::exit(1);
        });
        m_timer.start(60000);
    }

private:
    QTimer m_timer;
};

TEST(EndSignals, ASignalTakenBeforeTheEventLoopEndsItAtOnce)
{
    TestApplication();
    EndSignals endSignals;
    EXPECT_FALSE(EndSignals::IsEndRequested());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // Start-up runs loops of its own (a box, a wait for the threads): the
    // signal is taken there, before the program's loop runs.
    QEventLoop startUp;
    QTimer::singleShot(0, &startUp, &QEventLoop::quit);
    startUp.exec();
    EXPECT_TRUE(EndSignals::IsEndRequested());
    const EndSignalsLoopDeadline deadline;
    EXPECT_EQ(endSignals.Exec(), 0);
    // The end's own waits run loops of their own: they wait as they should.
    QEventLoop endWait;
    QTimer::singleShot(0, &endWait, [&endWait] { endWait.exit(7); });
    EXPECT_EQ(endWait.exec(), 7);
}

TEST(EndSignals, ASignalWhileABoxWaitsClosesTheBoxAndEndsTheProgramsLoop)
{
    TestApplication();
    EndSignals endSignals;
    bool boxReturned = false;
    bool boxStillShown = true;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Warning, "Vorn - Warning", "The settings file was not found.", QMessageBox::Ok);
        QTimer::singleShot(0, [] { std::raise(SIGINT); });
        box.exec();
        boxReturned = true;
        boxStillShown = box.isVisible();
    });
    const EndSignalsLoopDeadline deadline;
    EXPECT_EQ(endSignals.Exec(), 0);
    EXPECT_TRUE(boxReturned);
    EXPECT_FALSE(boxStillShown);
    EXPECT_TRUE(EndSignals::IsEndRequested());
}

// The X11 platform answers a lost display with exit(1) from inside the loop.
// The program's threads still run then, so the process ends before the
// destructors of the statics that exist before the loop: here an exit
// handler registered before it stands for them and would end with 3.
TEST(EndSignals, AnExitFromInsideTheLoopEndsBeforeTheStaticsAreTakenDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestApplication();
            std::atexit([] { std::_Exit(3); });
            EndSignals endSignals;
            QTimer::singleShot(0, [] { std::exit(1); });
            endSignals.Exec();
            std::_Exit(4);
        },
        testing::ExitedWithCode(1), "");
}

TEST(EndSignals, BoxesNobodyCanAnswerGoToStandardError)
{
    // Without a screen (these tests draw off screen) a start-up box would
    // wait for a click that cannot come. On an X server the boxes are shown
    // and wait for their answer, as they should.
    TestApplication();
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") GTEST_SKIP() << "boxes have a screen to wait on";
    VornQtWindows windows("");
    const EndSignalsLoopDeadline deadline;
    testing::internal::CaptureStderr();
    windows.ShowMessage("Vorn - Error", "Invalid file type.", VornAppWindows::Icon::kError);
    EXPECT_FALSE(windows.AskYesNo("Vorn - Warning", "Use the poor reference?"));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Vorn - Error: Invalid file type.\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Vorn - Warning: Use the poor reference? - No\n"), std::string::npos) << written;
}

}  // namespace
