// The walk's ends: Ctrl+Alt+Enter and its log dump, the first run's end
// with a box open and Ostrel running, and the second run's start-up box.

#include "app/gui/testsupport/walk/GuiWalk.h"

#include <system_error>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/gui/VornMainWindow.h"
#include "app/gui/VornQtWindows.h"
#include "app/gui/VornToolbarWindow.h"
#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/gui/testsupport/walk/XTopWindows.h"

namespace vornwalk {

std::string GuiWalk::CoreDump()
{
    VornMainWindow* main = m_windows.MainWindow();
    QTest::keyClick(main, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    if (!WaitFor([&] { return main->CoreDumpQuestion() != nullptr; })) return "no question";
    QMessageBox* question = main->CoreDumpQuestion();
    if (question->text() != "CTRL+ALT+ENTER pressed\nMake core dump?") {
        return "the question reads \"" + question->text().toStdString() + "\"";
    }
    Screenshot(*question, "core dump question");
    QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
    const auto dumped = [&] {
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_root, error), end; it != end; it.increment(error)) {
            if (it->path().filename() == "vorn_logDump.log") return true;
        }
        return false;
    };
    if (!WaitFor(dumped)) return "no vorn_logDump.log";
    return {};
}

std::string GuiWalk::ReadyForTheEnd()
{
    if (std::string why = ClickToolbar(1111); !why.empty()) return why;
    XTopWindows x;
    if (!WaitFor([&] { return x.Find("Ostrel") != 0; })) return "no Ostrel window";
    VornMainWindow* main = m_windows.MainWindow();
    QTest::keyClick(main, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    if (!WaitFor([&] { return main->CoreDumpQuestion() != nullptr; })) return "no question";
    QTest::qWait(1000);   // let it draw before the picture; no check depends on it
    ScreenScreenshot("box open before the end");
    return {};
}

// The second run: a box of the start-up, reported as soon as it shows.
void WatchForStartupBox(WalkReport& report)
{
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [watch, &report] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        report.Line("NOTE start-up box: \"" + box->windowTitle().toStdString() + ": " + box->text().toStdString() +
                    "\"");
        report.Line(kReadyLine);
        watch->stop();
    });
    watch->start(100);
}

}  // namespace vornwalk
