/*
 * Writes an episode's start to the error log and its end, with the count, to the debug output.
 */
#include "core/DropEpisode.h"

#include <string>

#include "core/DebugOutput.h"
#include "core/ZErrorReport.h"

void ReportDropStart(int fullCode, const void* queue)
{
    LogDismissedError(fullCode, queue);
}

void ReportDropEnd(int fullCode, const char* what, size_t dropped)
{
    ReportDropEnd(fullCode, what, "the oldest first", dropped);
}

void ReportDropEnd(int fullCode, const char* what, const char* order, size_t dropped)
{
    // A queue may report after every read; 0 means no episode has ended.
    if (dropped == 0) return;
    DebugLine("Queue full (" + std::to_string(fullCode) + "): " + what + " dropped, " + order +
              ", before the reader caught up: " + std::to_string(dropped) + "\n");
}
