/*
 * Two look-ups without shared state: one turns a probe button press into an answer for the new-tip
 * question, the other turns a mode into a heading and body. The scan button mode is read only when
 * the switch matched none of modes 1 to 3.
 */
#include "app/shell/ProbeAssistantTexts.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr const char* kShort = "Short";
constexpr const char* kLong = "Long";
constexpr const char* kTakePoint = "To take a point";

// The line feed goes in before each pair except the first, so one pair gives a single line without
// a trailing break.
std::string Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::string body;
    for (const auto& [press, function] : pairs) {
        if (!body.empty()) body += "\n";
        body += std::string(press) + ": " + function;
    }
    return body;
}

}  // namespace

std::optional<int> GetNewTipAnswer(int button, bool longPress)
{
    // Decided before the long-press test, because button 0 answers for either press length.
    if (button == 0) return 0;
    if (button >= 1 && button <= 4 && longPress) return 1;
    return std::nullopt;
}

ProbeAssistantText GetProbeAssistantText(int mode, int scanButtonMode)
{
    switch (mode) {
    case 1:
        return {"Re-use Tip", Pairs({{kLong, "Recalibrate"}})};
    case 2:
        return {"Next or Confirm Function", Pairs({{kShort, kTakePoint}, {kLong, "Delete last Point"}})};
    case 3:
        return {"Confirm Measurement", Pairs({{kShort, kTakePoint}, {kLong, "Delete last Position"}})};
    default:
        break;
    }
    if (scanButtonMode == 2) {
        return {"To confirm or end", Pairs({{kShort, kTakePoint}, {kLong, "Start Scanning"}})};
    }
    if (scanButtonMode == 1) return {"Start/Stop Scanning", Pairs({{kShort, kTakePoint}})};
    return {"No function", Pairs({{kShort, kTakePoint}})};
}
