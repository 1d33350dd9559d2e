#include "app/gui/VornProgram.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "app/gui/EndSignals.h"
#include "app/gui/VornQtWindows.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "app/shell/VornAppSourceFactory.h"
#include "app/shell/VornGuiController.h"
#include "core/Status.h"
#include "core/DebugOutput.h"
#include "core/ZCrashHandler.h"
#include "core/ZFileHandler.h"

namespace {

// Any thread: the application ends its event loop once it takes the event.
void QuitVornOnGuiThread()
{
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
}

}  // namespace

int RunVornProgram(int argc, char** argv, const VornProgramHooks& hooks)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const VornCommandLine commandLine = ParseVornCommandLine(arguments);
    if (commandLine.help) {
        std::fputs(kVornCommandLineHelp, stdout);
        return 0;
    }
    for (const std::string& line : commandLine.ignored) std::fprintf(stderr, "%s\n", line.c_str());
    RegisterAppShellLibrary();
    // A processor fault on the GUI thread reaches the application object's
    // operations as an exception: reported, and the settings are not saved.
    InstallSEHTranslator();
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    EndSignals endSignals;
    if (hooks.afterApplication) hooks.afterApplication();

    // Translations lie beside the program; none are found without its folder.
    std::string programFolder;
    BestEffort(GetDirectoryPart(ReadProgramPath(), programFolder));
    VornQtWindows windows(programFolder);
    VornAppOptions options;
    options.wakeMainWindow = [&windows] { windows.Wake(); };
    options.cameraJumpChanged = [&windows] { windows.CameraJumpChanged(); };

    VornApp app(
        windows, [](VornGuiMessagePort* port) { return std::make_unique<VornAppControllerBoundary>(port); },
        [](VornApp& vorn) {
            RemoteServerOptions remote;
            // The server's lines join the program's, among them why its ports do not open.
            remote.debugOutput = [](const std::string& line) { DebugLine(line); };
            if (RemoteServerOptionsFromSettings(vorn.GetRemoteControlSettings(), remote) != 0) {
                vorn.GetGuiBoundary().PushPendingErrorMessage(
                    "The remote-control settings are refused; the server uses its default ports and addresses.");
            }
            return std::make_unique<VornAppSourceFactory>(
                [](VornGuiBoundaryInterfaceForGUIController* gui) { return std::make_unique<VornGuiController>(gui); },
                std::move(remote), &QuitVornOnGuiThread);
        },
        options);
    windows.SetApp(&app);
    if (!app.InitInstance(arguments)) return app.ExitInstance();
    if (hooks.beforeEventLoop) hooks.beforeEventLoop(app, windows);
    const int code = endSignals.Exec();
    const int exitCode = app.ExitInstance() != 0 ? 1 : code;
    if (app.IsAnyThreadLeftRunning()) {
        // A thread that did not end in time (the worker, a command processor
        // the worker left, the output protocol, the camera-jump thread, the
        // reference procedure)
        // still uses the application's objects and may post towards the
        // windows and the toolkit: the process ends without taking them down,
        // and without the unbounded waits of their destructors.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
