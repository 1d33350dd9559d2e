#pragma once
// SIGINT and SIGTERM end the program in order, as its Exit button does, at
// any moment: before the event loop runs, while a start-up message box waits
// for the user, or while the program runs. The handler itself only notes the
// signal (a flag and a byte in a pipe); on the GUI thread the note closes
// every open dialog and ends every running event loop, nested ones included,
// and Exec does not start the program's event loop once an end was asked.
// A box asked for after that (the rest of the start-up) is not shown.
//
// A display that goes away ends the program too: the X11 platform calls
// exit(1) from inside the event loop. The process then ends at once with 1,
// before the static destructors, which would take objects away from the
// program's threads that still run; nothing is saved.
//
//   QApplication application(argc, argv);
//   EndSignals endSignals;                 // right after the application
//   if (!app.InitInstance(arguments)) return app.ExitInstance();
//   const int code = endSignals.Exec();    // 0 at once after a signal in start-up
//   ... app.ExitInstance() ...
//
// One per process (the signals are the process's); GUI thread.

#include <QObject>

class QSocketNotifier;

class EndSignals : public QObject {
public:
    explicit EndSignals(QObject* parent = nullptr);
    // The signals get their default handling back.
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // A signal arrived since the object was made; any thread.
    static bool IsEndRequested();
    // The application's event loop, or 0 at once when an end was asked.
    // An exit() while it runs ends the process at once with 1.
    int Exec();

private:
    void OnSignal();

    QSocketNotifier* m_notifier = nullptr;   // child
};
