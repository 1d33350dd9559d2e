/*
 * Builds each command source on request and hands its ownership to the caller; the factory keeps
 * only what it was constructed with, so a create call can be repeated and gives a new source each
 * time.
 */
#include "app/shell/VornAppSourceFactory.h"

#include "command/ProtocolRestarter.h"
#include "command/VornAutoDovanMonitor.h"
#include "command/VornAutoStarter.h"
#include "command/VornDynamicReferenceFileMonitor.h"
#include "command/VornProbeMonitor.h"
#include "command/ZLegacyQuenloClient.h"

VornAppSourceFactory::VornAppSourceFactory(GuiControllerMaker makeGuiController, RemoteServerOptions remote,
                                           std::function<void()> quitApplication)
    : m_makeGuiController(std::move(makeGuiController)),
      m_remote(std::move(remote)),
      m_quitApplication(std::move(quitApplication))
{
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateGuiController(
    VornGuiBoundaryInterfaceForGUIController* gui)
{
    // The maker must hold a callable: calling an empty std::function throws
    // std::bad_function_call.
    return m_makeGuiController(gui);
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateTcpServer()
{
    // Work on a copy, since the options are moved into the server below; moving the member itself
    // would leave nothing dependable for a second call.
    RemoteServerOptions options = m_remote;
    // Replaces whatever quit callback the remote options came with, so the constructor's separate
    // argument decides.
    options.quitApplication = m_quitApplication;
    return std::make_unique<VornTCPServer>(std::move(options));
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor* gui)
{
    return std::make_unique<VornProbeMonitor>(gui);
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateAutoStarter()
{
    return std::make_unique<VornAutoStarter>();
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateDynamicReferenceFileMonitor(
    VornGuiBoundaryInterfaceForDynRefFileMonitor* gui)
{
    return std::make_unique<VornDynamicReferenceFileMonitor>(gui);
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateQuenloClient()
{
    // The same callback as the TCP server gets, so both ways of ending the program run the same
    // code.
    return std::make_unique<ZLegacyQuenloClient>(m_quitApplication);
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateProtocolRestarter(
    VornGuiBoundaryInterfaceForProtocolRestarter* gui)
{
    return std::make_unique<ProtocolRestarter>(gui);
}

std::unique_ptr<VornCommandSource> VornAppSourceFactory::CreateAutoDovanMonitor(
    VornGuiBoundaryInterfaceForDovanMonitor* gui)
{
    return std::make_unique<VornAutoDovanMonitor>(gui);
}
