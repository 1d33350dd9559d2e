/*
 * Records an error in the calling thread's tree first, then logs it, and hands the code back so
 * that the caller can return it. The quiet variants stop after the tree; a dismissed error goes
 * only to the log.
 */
#include "core/ZErrorReport.h"

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZLogger.h"

namespace {
void LogError(int eventType, int code, const void* object, const ErrorSite& where)
{
    // Code 1001 gives class number 10.
    ZLogger::GetInstance()->Log(eventType, code, code / 100, static_cast<int>(where.line), object, nullptr);
}
}  // namespace

namespace error_report_detail {

int SetRootError(int code, const void* object, const std::string& parameters, const ErrorSite& where)
{
    // Empty parameters take a path of their own, because GetErrorTextWithParameters would append a
    // bare "()" to the text.
    if (parameters.empty()) {
        GetThreadErrorHandler()->SetRootErrorWithMapText(code);
    } else {
        GetThreadErrorHandler()->SetRootError(code, ZErrorMap::GetInstance().GetErrorTextWithParameters(code, parameters));
    }
    LogError(kLogRootError, code, object, where);
    return code;
}

int AddCascaded(int code, const void* object, const ErrorSite& where)
{
    GetThreadErrorHandler()->SetErrorWithMapText(code);
    LogError(kLogCascadeError, code, object, where);
    return code;
}

void LogDismissed(int code, const void* object, const ErrorSite& where)
{
    LogError(kLogDismissedError, code, object, where);
}

}  // namespace error_report_detail

int SetRootErrorQuietly(int code)
{
    GetThreadErrorHandler()->SetRootErrorWithMapText(code);
    return code;
}

int AddCascadedErrorQuietly(int code)
{
    GetThreadErrorHandler()->SetErrorWithMapText(code);
    return code;
}
