#pragma once
// The application object of a window test: no threads, no command sources,
// its program folder the test's own. Header-only.
//
//   QuietAppWindows windows;
//   std::unique_ptr<VornApp> app = MakeThreadlessVornApp(windows, folder.Path());

#include <memory>
#include <string>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "command/CommandProcessorThread.h"

// windows outlives the application object.
inline std::unique_ptr<VornApp> MakeThreadlessVornApp(VornAppWindows& windows, const std::string& programFolder)
{
    RegisterAppShellLibrary();
    VornAppOptions options;
    options.programFolder = programFolder;
    return std::make_unique<VornApp>(
        windows, [](VornGuiMessagePort* port) { return std::make_unique<VornAppControllerBoundary>(port); },
        [](VornApp&) { return std::unique_ptr<CommandSourceFactory>(); }, options);
}
