#pragma once
// The program Vorn as one function, so that the user's walk through it (the
// GUI walk's driver, which acts as the user inside the process) runs the very
// same program as the installed one.
//
//   int main(int argc, char** argv) { return RunVornProgram(argc, argv); }
//
// Vorn [-nosplash] [-CTRL=tcpserver] [-d] [-i FILE.xml] [-LANG=LANGUAGE] [connection arguments]
//
// SIGINT and SIGTERM end it as its Exit button does, at any moment (a
// start-up box open or not): every thread stops and the settings are saved.
// Process's main thread only.

#include <functional>

class VornApp;
class VornQtWindows;

struct VornProgramHooks {
    // Once the Qt application exists, before the start-up (its boxes
    // included) runs.
    std::function<void()> afterApplication;
    // After a start-up that succeeded, right before the event loop.
    std::function<void(VornApp&, VornQtWindows&)> beforeEventLoop;
};

// The whole program; its exit code.
int RunVornProgram(int argc, char** argv, const VornProgramHooks& hooks = {});
