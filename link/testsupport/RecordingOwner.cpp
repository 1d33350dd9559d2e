/*
 * Stores what each callback delivers in public vectors that a test inspects afterwards, and
 * returns 0 or a refusal as the test has set. The vectors are not locked, so reading them during
 * callbacks from another thread needs outside ordering.
 */
#include "link/testsupport/RecordingOwner.h"

#include <sstream>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "link/ZCoreEvent.h"

namespace linktest {

namespace {
constexpr int kRefused = 1;   // the handler's own root error
}  // namespace

int RecordingOwner::Refuse()
{
    GetThreadErrorHandler()->SetRootError(kRefused, "refused by the test's owner");
    return kRefused;
}

int RecordingOwner::OnCoreStateChange(uint16_t state)
{
    states.push_back(state);
    // Runs after the state is stored, so the hook already sees it in states.
    if (onStateChange) onStateChange();
    return 0;
}

int RecordingOwner::OnEventNotification(ZCoreEvent& event)
{
    eventClasses.push_back(event.GetClassID());
    return refuseEvents ? Refuse() : 0;
}

int RecordingOwner::OnResult(uint16_t requestId, int resultCode)
{
    // The error codes are copied before Refuse can set its own root error.
    results.push_back({requestId, resultCode, "", GetThreadErrorHandler()->GetErrorCodeList()});
    return refuseResults ? Refuse() : 0;
}

int RecordingOwner::OnResultDocument(uint16_t requestId, int resultCode, const std::string& document)
{
    results.push_back({requestId, resultCode, document, GetThreadErrorHandler()->GetErrorCodeList()});
    return refuseResults ? Refuse() : 0;
}

int RecordingOwner::OnCycle(uint16_t, uint32_t, std::span<const std::unique_ptr<ZValue>> values)
{
    // The count of stored samples is the number of the next one. A refused sample is not stored,
    // so with 2 set, the third sample is refused and the one after it is compared with 2 again.
    if (static_cast<int>(cycles.size()) == refuseCycleNumber) return Refuse();
    std::vector<double> scalars;
    // A null value becomes -1.0, which keeps later scalars at their positions.
    for (const std::unique_ptr<ZValue>& value : values) scalars.push_back(value ? value->GetScalar() : -1.0);
    std::ostringstream arrival;
    arrival << "cycle";
    if (!scalars.empty()) arrival << ' ' << scalars[0];
    arrivals.push_back(arrival.str());
    cycles.push_back(scalars);
    return 0;
}

int RecordingOwner::OnFeedbackMessage(uint16_t, uint32_t channel, const std::string& text)
{
    feedback.push_back(std::to_string(channel) + ":" + text);
    arrivals.push_back("feedback " + text);
    if (onFeedback) onFeedback();
    return 0;
}

int RecordingOwner::OnGrantMeasurementHandle(uint16_t handle)
{
    granted.push_back(handle);
    return 0;
}

int RecordingOwner::OnRevokeMeasurementHandle(uint16_t handle)
{
    revoked.push_back(handle);
    return 0;
}

}  // namespace linktest
