/*
 * Thin adapters between the connection classes and core's reporting: they convert unsigned codes
 * to core's signed ones and back, and fill in the fixed arguments of the trace logger. The error
 * functions work on the calling thread's tree, the trace functions on the one logger instance. The
 * two WaitReadable functions stand apart and put a thread to sleep on a socket.
 */
#include "net/internal/ConnectionReport.h"

#include <poll.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZSocket.h"

namespace connreport {

uint32_t RaiseRoot(uint32_t code, const void* object, ErrorSite where)
{
    // The site is handed on explicitly, so that the record keeps the one the caller's call
    // supplied.
    return static_cast<uint32_t>(SetRootErrorFromMap(static_cast<int>(code), object, {}, where));
}

uint32_t RaiseCascade(uint32_t code, const void* object, ErrorSite where)
{
    return static_cast<uint32_t>(AddCascadedError(static_cast<int>(code), object, where));
}

void LogDismissed(uint32_t code, const void* object, ErrorSite where)
{
    LogDismissedError(static_cast<int>(code), object, where);
}

void LogTimingPoint(int classNumber, int point, int32_t code, const void* object)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, classNumber, point, object, nullptr);
}

void LogConstruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogConstruction, 0, classNumber, 0, object, nullptr);
}

void LogDestruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, classNumber, 0, object, nullptr);
}

void LogStateChange(int classNumber, int state, const void* object)
{
    // The state travels in the argument that carries the code for a timing point; the point
    // argument stays 0.
    ZLogger::GetInstance()->Log(kLogStateChange, state, classNumber, 0, object, nullptr);
}

void RegisterClassName(int classNumber, const char* name)
{
    ZLogger::GetInstance()->RegisterClassName(classNumber, name);
}

void RegisterStateName(int classNumber, int state, const char* name)
{
    ZLogger::GetInstance()->RegisterStateName(classNumber, state, name);
}

void RegisterTimingPointName(int classNumber, int point, const char* name)
{
    ZLogger::GetInstance()->RegisterTimingPointName(classNumber, point, name);
}

void RegisterObjectName(const void* object, const std::string& name)
{
    ZLogger::GetInstance()->RegisterObjectName(object, name);
}

void UnregisterObjectName(const void* object)
{
    ZLogger::GetInstance()->UnregisterObjectName(object);
}

std::string EncodeThreadErrorTree()
{
    return GetThreadErrorHandler()->EncodeToString();
}

uint32_t ThreadRootErrorCode()
{
    return static_cast<uint32_t>(GetThreadErrorHandler()->GetErrorCode());
}

bool WaitReadable(ZNetObject* connection, int timeoutMs)
{
    // The concrete type decides which wait is used. A null connection fails both casts and ends in
    // false, as does another kind of connection.
    if (auto* udp = dynamic_cast<ZNetObjectEthernetUDP*>(connection)) return udp->WaitReadable(timeoutMs);
    if (auto* tcp = dynamic_cast<ZNetObjectEthernetTCP*>(connection)) return tcp->WaitReadable(timeoutMs);
    return false;
}

bool WaitReadable(const ZSocket* socket, int timeoutMs)
{
    if (socket == nullptr || socket->IsClosed()) return false;
    pollfd p{socket->GetHandle(), POLLIN, 0};
    // True means that the wait worked, not that data is there: poll gives 1 when the socket is
    // ready and 0 after the timeout, and both count. A result of -1, for example after a signal,
    // gives false. A negative timeout waits without limit.
    return poll(&p, 1, timeoutMs) >= 0;
}

}  // namespace connreport
