/*
 * Turns the text of a feedback message into an indication in the GUI document, and passes a
 * calibration's failure on to the command side. The first function only returns an error code for
 * its caller to record, while the second records the error itself.
 */
#include "worker/internal/CalibrationFeedback.h"

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

namespace {

constexpr uint32_t kFeedbackMessageChannel = 0;
constexpr uint32_t kFeedbackGuiChannel = 1;
constexpr int kFeedbackLastMessage = 45;
constexpr int kFeedbackLastGuiFeedback = 6;

}  // namespace

int ShowFeedbackMessage(VornGuiDocument& document, uint32_t channel, const std::string& message,
                        const FeedbackErrorCodes& codes)
{
    const int32_t value = LeadingDecimal(message);
    if (channel == kFeedbackMessageChannel) {
        // Both ends of the range are valid: 45 is shown, while 46 or -1 gives badMessage and
        // leaves the document untouched.
        if (value < 0 || value > kFeedbackLastMessage) return codes.badMessage;
        document.ShowMessageIndication(value);
        return 0;
    }
    if (channel == kFeedbackGuiChannel) {
        if (value < 0 || value > kFeedbackLastGuiFeedback) return codes.badGuiFeedback;
        document.FlashGuiFeedback(value);
        return 0;
    }
    return codes.unexpected;
}

void ReportCalibrationEnd(VornWorker& worker, int code, const void* reporter)
{
    // Must come before the push: the queued text is encoded from the thread's error handler, which
    // has to hold the error by then.
    SetRootErrorFromMap(code, reporter);
    // A full result queue drops its oldest entry; nothing to do about it here.
    BestEffort(worker.GetBoundary().GetResultQueue().PushBack({0, GetThreadErrorHandler()->EncodeToString()}));
    LogDismissedError(code, reporter);
}
