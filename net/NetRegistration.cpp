/*
 * Fills the process-wide error map and registers the message classes, once per process. Core goes
 * first, then the error texts, the message classes and last the connection layer.
 */
#include "net/NetRegistration.h"

#include "core/CoreRegistration.h"
#include "core/ZErrorMap.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageByte.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageNBytes.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedLong.h"
#include "net/ZMessageUnsignedShort.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/EndpointTexts.h"
#include "net/internal/NetErrorTexts.h"

void RegisterNetLibrary()
{
    // The work runs in the initializer of a function-local static: the language runs it once,
    // makes concurrent callers wait until it is finished, and tries again at the next call if it
    // threw.
    static const bool registered = [] {
        RegisterCoreLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(SocketErrorTexts());
        map.AddEntries(SocketTCPErrorTexts());
        map.AddEntries(SocketUDPErrorTexts());
        map.AddEntries(SocketLocalDGramErrorTexts());
        map.AddEntries(NetObjectErrorTexts());
        map.AddEntries(CodecErrorTexts());
        // These entries have a type of their own, so they are added one by one.
        for (const net_internal::DispatchErrorText& entry : net_internal::DispatchErrorTexts()) {
            map.AddEntry(entry.code, entry.text, true);
        }
        RegisterClass<ZMessage>();
        RegisterClass<ZMessageEmpty>();
        RegisterClass<ZMessageAcknowledgement>();
        RegisterClass<ZMessageString>();
        RegisterClass<ZMessageUnsignedShort>();
        RegisterClass<ZMessageByte>();
        RegisterClass<ZMessageNBytes>();
        RegisterClass<ZMessageUnsignedLong>();
        RegisterConnectionLayer();
        return true;
    }();
    (void)registered;
}
