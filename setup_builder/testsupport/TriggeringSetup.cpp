#include "setup_builder/testsupport/TriggeringSetup.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

}  // namespace

TriggeringSetup::TriggeringSetup(uint32_t cyclePeriod, bool cameras)
    : cameraSystem({"C1"}, {5, 3, 0, 0, 0}, cyclePeriod)
{
    if (cameras) {
        EXPECT_EQ(cameraSystem.Define(builder), 0);
    }
}

void TriggeringSetup::DefineProbe(const ZProbeSettings& settings, const std::string& serial)
{
    access.AddAerotipProbe(serial, settings, "C1");
    access.SetTrackedAerotipSerial(serial);
}

std::string TriggeringSetup::Records() const
{
    std::string text = "tracked=" + access.TrackedAerotipSerial() + " triggered=" + access.TriggeredAerotipSerial() +
                        " exclusive=" + (access.ExclusiveScanningDefined() ? "1" : "0") +
                        " cycle=" + std::to_string(access.CyclePeriod()) + " probes=";
    for (const auto& [serial, settings] : access.AerotipProbes()) text += serial + ",";
    return text;
}

std::string AddedLines(const std::string& before, const std::string& after)
{
    // Every list of the document grows at its end, so matching each line of
    // `before` at the earliest place keeps the inserted runs whole.
    const std::vector<std::string> old = Lines(before);
    const std::vector<std::string> now = Lines(after);
    std::string added;
    bool inRun = false;
    size_t i = 0;
    for (const std::string& line : now) {
        if (i < old.size() && line == old[i]) {
            ++i;
            inRun = false;
            continue;
        }
        if (!inRun && !added.empty()) added += "...\n";
        inRun = true;
        added += line;
    }
    return i == old.size() ? added : "not an extension";
}
