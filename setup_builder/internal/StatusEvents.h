#pragma once
// Events on the status word of a value: when the status of `source` equals a
// number (or lies above it), feedback goes out, most often a message number
// for the measurement worker on "Vorn Message Feedback".
//
//   AddStatusMessage(root, position, StatusTest::kEquals, 90, "17");
//   AddStatusFeedback(root, tip, StatusTest::kAbove, 40, {{"8", kMessages}, {"RED", triColour}});

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ZXmlInitialisation;

enum class StatusTest { kEquals, kAbove };

// The (message, channel) pairs of a feedback event, sent in this order.
using FeedbackList = std::vector<std::pair<std::string, std::string>>;

// A condition event on `source`: status `test` `status`, then every feedback.
void AddStatusFeedback(ZXmlInitialisation& root, const std::string& source, StatusTest test, int32_t status,
                       const FeedbackList& feedback);
// The same with the one message on "Vorn Message Feedback".
void AddStatusMessage(ZXmlInitialisation& root, const std::string& source, StatusTest test, int32_t status,
                      const std::string& message);
