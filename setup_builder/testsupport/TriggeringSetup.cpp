/*
 * Prepares a builder for the triggering tests and helps to compare the results. The constructor
 * creates the builder and, if asked, defines camera C1; DefineProbe then adds an Aerotip and makes
 * it the tracked one, by the builder's own operations when a camera is defined and by writing the
 * records directly when none is. Records, AddedLines and TriggeringGolden supply the texts that a
 * test compares.
 */
#include "setup_builder/testsupport/TriggeringSetup.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "setup_builder/testsupport/AerotipProbe.h"

namespace {

// Each line keeps its line feed, so the pieces joined give the text back. A last line without a
// line feed is kept as it is, and an empty text gives no lines.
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

TriggeringSetup::TriggeringSetup(uint32_t cyclePeriod, bool cameras, uint8_t debugLevel)
    : builder(debugLevel), cameraSystem({"C1"}, kAerotipPulses, cyclePeriod)
{
    if (cameras) {
        // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(cameraSystem.Define(builder), 0);
    }
}

void TriggeringSetup::DefineProbe(const ZProbeSettings& settings, const std::string& serial)
{
    if (access.DefinedCameras().empty()) {
        // DefineAerotip needs the camera: the registry alone will do for the
        // checks that come before the cycle period.
        access.AddAerotipProbe(serial, settings, "C1");
        access.SetTrackedAerotipSerial(serial);
        return;
    }
    TestAerotip probe(serial, "C1");
    // Only these four scan settings are taken over from the caller; the rest of the probe keeps
    // what TestAerotip sets.
    probe.probeSettings.SetScanButtonMode(settings.GetScanButtonMode());
    probe.probeSettings.SetScanTriggerMode(settings.GetScanTriggerMode());
    probe.probeSettings.SetScanTimeStep_ms(settings.GetScanTimeStep_ms());
    probe.probeSettings.SetScanPositionStep_mm(settings.GetScanPositionStep_mm());
    EXPECT_EQ(probe.Define(builder), 0);
    EXPECT_EQ(builder.TrackAerotip(serial, Vector(0.0, 0.0, 0.0, 1.0)), 0);
}

// Lists the probes by serial only, so a change to the settings of a registered probe does not
// show.
std::string TriggeringSetup::Records() const
{
    std::string text = "tracked=" + access.TrackedAerotipSerial() + " triggered=" + access.TriggeredAerotipSerial() +
                        " exclusive=" + (access.ExclusiveScanningDefined() ? "1" : "0") +
                        " cycle=" + std::to_string(access.CyclePeriod()) + " probes=";
    for (const auto& [serial, settings] : access.AerotipProbes()) text += serial + ",";
    return text;
}

// Returns the lines of `after` that `before` lacks, with "..." between separate runs. With lines
// a, b before and a, x, b, y after, a and b match, and the result is x, "...", y. Equal texts give
// an empty result.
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
        // Once all old lines are matched, the index check fails and the remaining lines count as
        // added.
        if (i < old.size() && line == old[i]) {
            ++i;
            inRun = false;
            continue;
        }
        if (!inRun && !added.empty()) added += "...\n";
        inRun = true;
        added += line;
    }
    // An old line left unmatched means that something was removed, changed or moved, and the fixed
    // text then fails the comparison with the expected lines.
    return i == old.size() ? added : "not an extension";
}

std::string TriggeringGolden(const std::string& name)
{
    // Binary mode keeps the line feeds as stored, so the comparison is byte for byte on each
    // platform. A file that cannot be opened gives an empty text.
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
