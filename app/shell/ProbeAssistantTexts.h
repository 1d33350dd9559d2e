#pragma once
// What the probe's buttons mean to the windows that listen to them: the
// answer a button press gives the new-tip question, and the heading and body
// the probe assistant shows in each of its modes. No window code.

#include <optional>
#include <string>

// The new-tip question's answer to a probe button press: 0 re-use (button 0,
// short or long), 1 recalibrate (a long press of buttons 1 to 4); nullopt
// leaves the question open (no press is number -1).
std::optional<int> GetNewTipAnswer(int button, bool longPress);

struct ProbeAssistantText {
    std::string heading;
    std::string body;   // lines "Short: ..." / "Long: ..." joined by line feeds
    bool operator==(const ProbeAssistantText&) const = default;
};

// Mode 1 new tip, 2 probe calibration, 3 scanning, anything else plain; in
// the plain mode the probe's scan button mode (1 or 2) changes the texts.
ProbeAssistantText GetProbeAssistantText(int mode, int scanButtonMode);
