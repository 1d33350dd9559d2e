/*
 * Holds the error texts of the FIFO template and the logging and error reporting that its
 * instances share, so the template itself needs neither the logger nor the error map.
 */
#include "archive/ZFifo.h"

#include "archive/internal/ValueErrorTexts.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"

namespace {

constexpr int kFifoModule = 12700;

constexpr ErrorText kFifoTexts[] = {
    {kErrFifoOverflow, true, "ZFifo::PushBack() \n\t Error: Buffer overflow (ZFIFO_PUSHBACK_OVERFLOW)"},
    {kErrFifoNullItem, true,
     "ZFifo::PushBack() \n\t Error: Illegal argument: Null-pointer (ZFIFO_PUSHBACK_ILLEGALARGUMENT_NULL)"},
    {kErrFifoEmpty, true, "ZFifo::PopFront() \n\t Error: Empty Fifo (ZFIFO_POPFRONT_EMPTY)"},
};

}  // namespace

std::span<const ErrorText> FifoErrorTexts() { return kFifoTexts; }

void LogFifoConstruction(const void* fifo, bool constructed)
{
    ZLogger* logger = ZLogger::GetInstance();
    // The log record carries only the module number, so the name is registered before the first
    // record that uses it.
    if (constructed) logger->RegisterClassName(kFifoModule, "ZFifo");
    logger->Log(constructed ? kLogConstruction : kLogDestruction, 0, kFifoModule, __LINE__, fifo, nullptr);
}

int ReportFifoError(int code, const void* fifo) { return SetRootErrorFromMap(code, fifo); }
