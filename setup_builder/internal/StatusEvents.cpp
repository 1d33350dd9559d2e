/*
 * Turns a status test on a value into a condition event in the root's event mapping.
 * AddStatusMessage is the short form: it wraps its one message in a list and leaves the work to
 * AddStatusFeedback.
 */
#include "setup_builder/internal/StatusEvents.h"

#include <memory>

#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlInitialisation.h"

void AddStatusFeedback(ZXmlInitialisation& root, const std::string& source, StatusTest test, int32_t status,
                       const FeedbackList& feedback)
{
    const ZXmlStatusCondition statusWord(0);
    const ZXmlConstCondition level(status);
    std::unique_ptr<ZXmlConditionExpression> condition;
    // The comparison is strict: kAbove with 40 holds for a status of 41 but not for 40 itself. Any
    // other test value takes the equality branch.
    if (test == StatusTest::kAbove) {
        condition = std::make_unique<ZXmlGreaterCondition>(&statusWord, &level);
    } else {
        condition = std::make_unique<ZXmlEqualCondition>(&statusWord, &level);
    }
    auto event = std::make_unique<ZXmlConditionEvent>(source, condition.get());
    for (const auto& [message, channel] : feedback) {
        const ZXmlFeedbackAction action(message, channel);
        event->AddAction(&action);
    }
    // The event moves to the mapping last, since its actions can't be added through `event`
    // afterwards.
    root.GetEventMapping()->AddEvent(std::move(event));
}

void AddStatusMessage(ZXmlInitialisation& root, const std::string& source, StatusTest test, int32_t status,
                      const std::string& message)
{
    AddStatusFeedback(root, source, test, status, {{message, kMessageFeedback}});
}
