#include "net/ZMessage.h"

#include "core/ZErrorMap.h"
#include "net/internal/NetErrors.h"

using net_internal::RootError;

VORN_DEFINE_CLASS(ZMessage, ZAnyObject, 150)

uint32_t ZMessage::Encode(WireWriter&)
{
    return RootError(Z740_NOT_IMPLEMENTED);
}

uint32_t ZMessage::Decode(WireReader&)
{
    return RootError(Z740_NOT_IMPLEMENTED);
}

// The defaults refuse: the endpoint kind may not issue or receive this
// message. Older versions record the refusal without a log record.
uint32_t ZMessage::GenerateEvent(ZPVWorker*) { return RootError(15057); }
uint32_t ZMessage::GenerateEvent(ZArchiveZMatStreamedRemoteClient*) { return RootError(15049); }
uint32_t ZMessage::GenerateEvent(ZArchiveZMatStreamedRemoteServerClientConnection*) { return RootError(15048); }
uint32_t ZMessage::GenerateEvent(VornTCPConnectionServer*) { return RootError(15042); }
uint32_t ZMessage::GenerateEvent(VornTCPConnectionClient*) { return RootError(15040); }
uint32_t ZMessage::GenerateEvent(VornConfiguration*) { return RootError(15060); }
uint32_t ZMessage::GenerateEvent(ZProbeConnection*) { return RootError(15039); }
uint32_t ZMessage::GenerateEvent(ZPyloConnectionServer*) { return RootError(15034); }
uint32_t ZMessage::GenerateEvent(ZPyloConnectionClient*) { return RootError(15032); }
uint32_t ZMessage::GenerateEvent(ZPyloConfiguration*) { return RootError(15030); }
uint32_t ZMessage::GenerateEvent(ZRouterHelperProxy*) { return RootError(15026); }
uint32_t ZMessage::GenerateEvent(ZRouterService*) { return RootError(15024); }
uint32_t ZMessage::GenerateEvent(ZIOTechDaq*) { return RootError(15023); }
uint32_t ZMessage::GenerateEvent(ZIOTechAcqDlg*) { return RootError(15021); }
uint32_t ZMessage::GenerateEvent(ZControllerInterfaceBoard*) { return RootError(15019); }
uint32_t ZMessage::GenerateEvent(ZTimingBoard*) { return RootError(15017); }
uint32_t ZMessage::GenerateEvent(Z740DriverProxy*) { return RootError(15015); }
uint32_t ZMessage::GenerateEvent(Z740DriverProxyServer*) { return RootError(15016); }
uint32_t ZMessage::GenerateEvent(Z740DriverNetwork*) { return RootError(15012); }
uint32_t ZMessage::GenerateEvent(Z740DriverProcess*) { return RootError(15011); }
uint32_t ZMessage::GenerateEvent(Z740Controller*) { return RootError(15010); }
uint32_t ZMessage::GenerateEvent(Z740ControllerProxy*) { return RootError(15014); }
uint32_t ZMessage::GenerateEvent(Z740CameraProxy*) { return RootError(15013); }
uint32_t ZMessage::GenerateEvent(Z740Camera*) { return RootError(15009); }

uint32_t ZMessage::ReactToEvent(ZDoubleConnectionConnector*) { return RootError(15065); }
uint32_t ZMessage::ReactToEvent(ZPVWorker*) { return RootError(15056); }
uint32_t ZMessage::ReactToEvent(ZArchiveZMatStreamedRemoteClient*) { return RootError(15047); }
uint32_t ZMessage::ReactToEvent(ZArchiveZMatStreamedRemoteServerClientConnection*) { return RootError(15046); }
uint32_t ZMessage::ReactToEvent(VornTCPConnectionServer*) { return RootError(15043); }
uint32_t ZMessage::ReactToEvent(VornTCPConnectionClient*) { return RootError(15041); }
uint32_t ZMessage::ReactToEvent(VornConfiguration*) { return RootError(15061); }
uint32_t ZMessage::ReactToEvent(ZProbeConnection*) { return RootError(15038); }
uint32_t ZMessage::ReactToEvent(ZPyloConnectionServer*) { return RootError(15035); }
uint32_t ZMessage::ReactToEvent(ZPyloConnectionClient*) { return RootError(15033); }
uint32_t ZMessage::ReactToEvent(ZPyloConfiguration*) { return RootError(15031); }
uint32_t ZMessage::ReactToEvent(ZRouterHelperProxy*) { return RootError(15027); }
uint32_t ZMessage::ReactToEvent(ZRouterService*) { return RootError(15025); }
uint32_t ZMessage::ReactToEvent(ZIOTechDaq*) { return RootError(15022); }
uint32_t ZMessage::ReactToEvent(ZIOTechAcqDlg*) { return RootError(15020); }
uint32_t ZMessage::ReactToEvent(ZControllerInterfaceBoard*) { return RootError(15018); }
uint32_t ZMessage::ReactToEvent(ZTimingBoard*) { return RootError(15008); }
uint32_t ZMessage::ReactToEvent(Z740DriverProxy*) { return RootError(15006); }
uint32_t ZMessage::ReactToEvent(Z740DriverProxyServer*) { return RootError(15007); }
uint32_t ZMessage::ReactToEvent(Z740DriverNetwork*) { return RootError(15003); }
uint32_t ZMessage::ReactToEvent(Z740DriverProcess*) { return RootError(15002); }
uint32_t ZMessage::ReactToEvent(Z740ControllerProxy*) { return RootError(15005); }
uint32_t ZMessage::ReactToEvent(Z740Controller*) { return RootError(15001); }
uint32_t ZMessage::ReactToEvent(Z740CameraProxy*) { return RootError(15004); }
uint32_t ZMessage::ReactToEvent(Z740Camera*) { return RootError(15000); }
