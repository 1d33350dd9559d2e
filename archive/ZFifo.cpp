#include "archive/ZFifo.h"

#include "archive/internal/ValueErrorTexts.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"

namespace {

constexpr int kModule = 12700;

constexpr ErrorText kTexts[] = {
    {kErrFifoOverflow, true, "ZFifo::PushBack() \n\t Error: Buffer overflow (ZFIFO_PUSHBACK_OVERFLOW)"},
    {kErrFifoNullItem, true,
     "ZFifo::PushBack() \n\t Error: Illegal argument: Null-pointer (ZFIFO_PUSHBACK_ILLEGALARGUMENT_NULL)"},
    {kErrFifoEmpty, true, "ZFifo::PopFront() \n\t Error: Empty Fifo (ZFIFO_POPFRONT_EMPTY)"},
};

}  // namespace

std::span<const ErrorText> FifoErrorTexts() { return kTexts; }

void LogFifoConstruction(const void* fifo, bool constructed)
{
    ZLogger* logger = ZLogger::GetInstance();
    if (constructed) logger->RegisterClassName(kModule, "ZFifo");
    logger->Log(constructed ? kLogConstruction : kLogDestruction, 0, kModule, __LINE__, fifo, nullptr);
}

int ReportFifoError(int code, const void* fifo) { return SetRootErrorFromMap(code, fifo); }
