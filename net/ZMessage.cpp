/*
 * Supplies the refusing defaults of the message base: a class that overrides nothing can be
 * neither encoded, decoded, issued nor reacted to. The static type of the endpoint pointer selects
 * the overload, and the dynamic type of the message selects the override, so a default runs just
 * when the message class has none for that endpoint kind. The pointers are never used here. Each
 * default sets its own root error code, which tells both the endpoint kind and the direction that
 * was refused.
 */
#include "net/ZMessage.h"

#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "net/internal/NetTrace.h"

VORN_DEFINE_CLASS(ZMessage, ZAnyObject, 150)

int ZMessage::Encode(WireWriter&)
{
    // A message without payload must still override this, as ZMessageEmpty does, because the base
    // size of 0 does not make encoding succeed.
    return SetRootErrorQuietly(Z740_NOT_IMPLEMENTED);
}

int ZMessage::Decode(WireReader&)
{
    return SetRootErrorQuietly(Z740_NOT_IMPLEMENTED);
}

// The defaults refuse: the endpoint kind may not issue or receive this
// message. The refusal is recorded without a log record.
int ZMessage::GenerateEvent(ZPVWorker*) { return SetRootErrorQuietly(15057); }
// For the two archive endpoints the code for issuing is two above the one for receiving: 15049
// against 15047 here, 15048 against 15046 below.
int ZMessage::GenerateEvent(ZArchiveZMatStreamedRemoteClient*) { return SetRootErrorQuietly(15049); }
int ZMessage::GenerateEvent(ZArchiveZMatStreamedRemoteServerClientConnection*) { return SetRootErrorQuietly(15048); }
// The codes follow no single formula, so look up both directions. For the TCP endpoints and
// VornConfiguration, issuing has the lower code of a neighbouring pair, here 15042 against 15043.
int ZMessage::GenerateEvent(VornTCPConnectionServer*) { return SetRootErrorQuietly(15042); }
int ZMessage::GenerateEvent(VornTCPConnectionClient*) { return SetRootErrorQuietly(15040); }
int ZMessage::GenerateEvent(VornConfiguration*) { return SetRootErrorQuietly(15060); }
// Here the pair is the other way round: 15039 for issuing, 15038 for receiving.
int ZMessage::GenerateEvent(ZProbeConnection*) { return SetRootErrorQuietly(15039); }
int ZMessage::GenerateEvent(ZPyloConnectionServer*) { return SetRootErrorQuietly(15034); }
int ZMessage::GenerateEvent(ZPyloConnectionClient*) { return SetRootErrorQuietly(15032); }
int ZMessage::GenerateEvent(ZPyloConfiguration*) { return SetRootErrorQuietly(15030); }
int ZMessage::GenerateEvent(ZRouterHelperProxy*) { return SetRootErrorQuietly(15026); }
int ZMessage::GenerateEvent(ZRouterService*) { return SetRootErrorQuietly(15024); }
// From here to ZControllerInterfaceBoard, issuing has the higher code of each pair, such as 15023
// against 15022.
int ZMessage::GenerateEvent(ZIOTechDaq*) { return SetRootErrorQuietly(15023); }
int ZMessage::GenerateEvent(ZIOTechAcqDlg*) { return SetRootErrorQuietly(15021); }
int ZMessage::GenerateEvent(ZControllerInterfaceBoard*) { return SetRootErrorQuietly(15019); }
// From here to the end of this group, the code for issuing is nine above the one for receiving:
// ZTimingBoard has 15017 and 15008, Z740Camera 15009 and 15000.
int ZMessage::GenerateEvent(ZTimingBoard*) { return SetRootErrorQuietly(15017); }
int ZMessage::GenerateEvent(Z740DriverProxy*) { return SetRootErrorQuietly(15015); }
int ZMessage::GenerateEvent(Z740DriverProxyServer*) { return SetRootErrorQuietly(15016); }
int ZMessage::GenerateEvent(Z740DriverNetwork*) { return SetRootErrorQuietly(15012); }
int ZMessage::GenerateEvent(Z740DriverProcess*) { return SetRootErrorQuietly(15011); }
int ZMessage::GenerateEvent(Z740Controller*) { return SetRootErrorQuietly(15010); }
int ZMessage::GenerateEvent(Z740ControllerProxy*) { return SetRootErrorQuietly(15014); }
int ZMessage::GenerateEvent(Z740CameraProxy*) { return SetRootErrorQuietly(15013); }
int ZMessage::GenerateEvent(Z740Camera*) { return SetRootErrorQuietly(15009); }

// This endpoint kind has no GenerateEvent counterpart, so it can only be a destination.
int ZMessage::ReactToEvent(ZDoubleConnectionConnector*) { return SetRootErrorQuietly(15065); }
// An event handler's owner that returns such a code from its own ReactToEvent makes a running
// WaitForReply fail with 17001, and ReactToPendingEvent with 17004.
int ZMessage::ReactToEvent(ZPVWorker*) { return SetRootErrorQuietly(15056); }
int ZMessage::ReactToEvent(ZArchiveZMatStreamedRemoteClient*) { return SetRootErrorQuietly(15047); }
int ZMessage::ReactToEvent(ZArchiveZMatStreamedRemoteServerClientConnection*) { return SetRootErrorQuietly(15046); }
int ZMessage::ReactToEvent(VornTCPConnectionServer*) { return SetRootErrorQuietly(15043); }
int ZMessage::ReactToEvent(VornTCPConnectionClient*) { return SetRootErrorQuietly(15041); }
int ZMessage::ReactToEvent(VornConfiguration*) { return SetRootErrorQuietly(15061); }
int ZMessage::ReactToEvent(ZProbeConnection*) { return SetRootErrorQuietly(15038); }
int ZMessage::ReactToEvent(ZPyloConnectionServer*) { return SetRootErrorQuietly(15035); }
int ZMessage::ReactToEvent(ZPyloConnectionClient*) { return SetRootErrorQuietly(15033); }
int ZMessage::ReactToEvent(ZPyloConfiguration*) { return SetRootErrorQuietly(15031); }
int ZMessage::ReactToEvent(ZRouterHelperProxy*) { return SetRootErrorQuietly(15027); }
int ZMessage::ReactToEvent(ZRouterService*) { return SetRootErrorQuietly(15025); }
int ZMessage::ReactToEvent(ZIOTechDaq*) { return SetRootErrorQuietly(15022); }
int ZMessage::ReactToEvent(ZIOTechAcqDlg*) { return SetRootErrorQuietly(15020); }
int ZMessage::ReactToEvent(ZControllerInterfaceBoard*) { return SetRootErrorQuietly(15018); }
int ZMessage::ReactToEvent(ZTimingBoard*) { return SetRootErrorQuietly(15008); }
int ZMessage::ReactToEvent(Z740DriverProxy*) { return SetRootErrorQuietly(15006); }
int ZMessage::ReactToEvent(Z740DriverProxyServer*) { return SetRootErrorQuietly(15007); }
int ZMessage::ReactToEvent(Z740DriverNetwork*) { return SetRootErrorQuietly(15003); }
int ZMessage::ReactToEvent(Z740DriverProcess*) { return SetRootErrorQuietly(15002); }
int ZMessage::ReactToEvent(Z740ControllerProxy*) { return SetRootErrorQuietly(15005); }
int ZMessage::ReactToEvent(Z740Controller*) { return SetRootErrorQuietly(15001); }
int ZMessage::ReactToEvent(Z740CameraProxy*) { return SetRootErrorQuietly(15004); }
int ZMessage::ReactToEvent(Z740Camera*) { return SetRootErrorQuietly(15000); }
