#pragma once
// The command sources of the main program, as the command-processor thread
// makes them when the worker thread starts: the GUI controller, the
// remote-control server, the probe monitor, the auto-starter, the
// dynamic-reference file monitor, the Quenlo client, the protocol restarter
// and the automatic reference-bar monitor. Every source is made in the
// command-processor thread and runs there.

#include <functional>
#include <memory>

#include "command/CommandProcessorThread.h"
#include "command/remote/VornTCPServer.h"

class VornAppSourceFactory : public CommandSourceFactory {
public:
    using GuiControllerMaker =
        std::function<std::unique_ptr<VornCommandSource>(VornGuiBoundaryInterfaceForGUIController*)>;

    // remote: the server's ports, addresses and folders; quitApplication:
    // what a client's or Quenlo's request to end the program runs (it must
    // post to the GUI thread, not end anything itself).
    VornAppSourceFactory(GuiControllerMaker makeGuiController, RemoteServerOptions remote,
                         std::function<void()> quitApplication);

    std::unique_ptr<VornCommandSource> CreateGuiController(VornGuiBoundaryInterfaceForGUIController* gui) override;
    std::unique_ptr<VornCommandSource> CreateTcpServer() override;
    std::unique_ptr<VornCommandSource> CreateProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor* gui) override;
    std::unique_ptr<VornCommandSource> CreateAutoStarter() override;
    std::unique_ptr<VornCommandSource> CreateDynamicReferenceFileMonitor(
        VornGuiBoundaryInterfaceForDynRefFileMonitor* gui) override;
    std::unique_ptr<VornCommandSource> CreateQuenloClient() override;
    std::unique_ptr<VornCommandSource> CreateProtocolRestarter(VornGuiBoundaryInterfaceForProtocolRestarter* gui) override;
    std::unique_ptr<VornCommandSource> CreateAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor* gui) override;

private:
    GuiControllerMaker m_makeGuiController;
    RemoteServerOptions m_remote;
    std::function<void()> m_quitApplication;
};
