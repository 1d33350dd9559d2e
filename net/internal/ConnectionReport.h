#pragma once
// Error and trace reporting shared by the connection classes of this folder:
// the error tree of the calling thread and the process-wide trace logger,
// with the class number under which each record is written.

#include <cstdint>
#include <string>

#include "core/ZErrorReport.h"

class ZNetObject;
class ZSocket;

namespace connreport {

// The error helpers of core/ZErrorReport.h for the unsigned codes that these
// classes return: a new tree, or one more cascaded entry; both log the error
// under the code's module number and return the code.
uint32_t RaiseRoot(uint32_t code, const void* object, ErrorSite where = ErrorSite::Current());
uint32_t RaiseCascade(uint32_t code, const void* object,
                      ErrorSite where = ErrorSite::Current());
void LogDismissed(uint32_t code, const void* object, ErrorSite where = ErrorSite::Current());

void LogTimingPoint(int classNumber, int point, int32_t code, const void* object);
void LogConstruction(int classNumber, const void* object);
void LogDestruction(int classNumber, const void* object);
void LogStateChange(int classNumber, int state, const void* object);

void RegisterClassName(int classNumber, const char* name);
void RegisterStateName(int classNumber, int state, const char* name);
void RegisterTimingPointName(int classNumber, int point, const char* name);
void RegisterObjectName(const void* object, const std::string& name);
void UnregisterObjectName(const void* object);

// The calling thread's error tree in its wire form.
std::string EncodeThreadErrorTree();
// The root code of the calling thread's error tree.
uint32_t ThreadRootErrorCode();

// Sleeps until the connection's socket has something to read or the time
// has passed. False when the connection cannot be waited on that way (the
// caller then falls back to a short sleep).
bool WaitReadable(ZNetObject* connection, int timeoutMs);
// The same on one socket; false when there is none or it is closed.
bool WaitReadable(const ZSocket* socket, int timeoutMs);

}  // namespace connreport
