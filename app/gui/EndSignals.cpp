#include "app/gui/EndSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the handler may touch: a flag and the pipe's write end.
volatile std::sig_atomic_t g_endSignalSeen = 0;
int g_endSignalPipe[2] = {-1, -1};

void OnEndSignal(int)
{
    g_endSignalSeen = 1;
    const char byte = 1;
    const ssize_t ignored = ::write(g_endSignalPipe[1], &byte, 1);
    (void)ignored;
}

// Whether the program's event loop runs; the exit handler reads it on the
// thread that calls exit().
std::atomic<bool> g_endSignalsLoopRunning{false};

// exit() called while the program's event loop runs: the X11 platform does
// so when its display goes away ("The X11 connection broke"). The program's
// threads run on and use objects (the settings' key tables among them) that
// the static destructors after this handler would take away under them. The
// process ends here, before any of those destructors, with the toolkit's
// code 1; nothing is written, so every file stays as its last complete write
// left it.
void EndSignalsEndFromInsideTheLoop()
{
    if (!g_endSignalsLoopRunning.load()) return;
    std::fflush(nullptr);
    std::_Exit(1);
}

// An exit() asked while the program's loop does not run (a signal taken in
// a start-up box's loop) stays asked until that loop runs: every loop started
// after it would return at once, the end's own waits (for the threads, for
// the companion programs) among them. Only the application's loop clears it;
// here it runs for the one event that ends it.
void ClearAskedExit()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

void SetEndSignalHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    g_endSignalSeen = 0;
    // Without the pipe the signals keep their default handling: they still
    // end the program, only not in order.
    if (::pipe2(g_endSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = new QSocketNotifier(g_endSignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::OnSignal);
    SetEndSignalHandler(&OnEndSignal);
}

EndSignals::~EndSignals()
{
    SetEndSignalHandler(SIG_DFL);
    delete m_notifier;
    for (int& end : g_endSignalPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    g_endSignalSeen = 0;
}

bool EndSignals::IsEndRequested()
{
    return g_endSignalSeen != 0;
}

int EndSignals::Exec()
{
    // A signal during the start-up may have been taken by a box's own loop,
    // where ending the loops left nothing for the program's loop to see.
    if (IsEndRequested()) {
        ClearAskedExit();
        return 0;
    }
    // Exit handlers run in reverse order of registration: registered this
    // late, the handler runs before the destructor of every static that the
    // start-up made.
    static const bool exitHandlerRegistered = std::atexit(&EndSignalsEndFromInsideTheLoop) == 0;
    (void)exitHandlerRegistered;
    g_endSignalsLoopRunning = true;
    const int code = QApplication::exec();
    g_endSignalsLoopRunning = false;
    // The last window that closed as the loop ended may have left the
    // application's own quit behind it, not yet taken: taken in one of the
    // end's own loops, it would end that loop and every one after it at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    return code;
}

void EndSignals::OnSignal()
{
    char bytes[16];
    while (::read(g_endSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // A box waiting for the user would hold its loop open: every dialog is
    // closed as with its Cancel, then every loop ends.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible()) dialog->reject();
    }
    QCoreApplication::exit(0);
}
