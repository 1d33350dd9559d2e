#pragma once
// A builder with one camera and one defined, tracked Aerotip for the tests of
// triggering and exclusive scanning, and the text those operations add.
//
//   TriggeringSetup setup;                         // camera "C1", cycle 10000 us
//   setup.DefineProbe(settings);                   // probe "AT-7", tracked
//   const std::string before = setup.Document();
//   setup.builder.TriggerAerotip("AT-7", ...);
//   AddedLines(before, setup.Document());          // the new lines, runs apart

#include <cstdint>
#include <string>

#include "settings/ZProbeSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"

inline constexpr char kTestAerotip[] = "AT-7";

struct TriggeringSetup {
    // With cameras = false no camera is defined and the cycle period stays 0;
    // the debug level selects the variables the document copies for debugging.
    explicit TriggeringSetup(uint32_t cyclePeriod = 10000, bool cameras = true, uint8_t debugLevel = 0);

    // The probe defined on "C1" with these scanning settings and tracked as
    // the worker does; without cameras only entered in the registry.
    void DefineProbe(const ZProbeSettings& settings = ZProbeSettings(), const std::string& serial = kTestAerotip);

    std::string Document() { return access.Document(); }
    // The records the operations read or write, as one text to compare.
    std::string Records() const;

    ZVornXmlBuilder builder;
    ZVornXmlBuilderTestAccess access{builder};
    TestCameraSystem cameraSystem;
};

// The lines of `after` that are not in `before`, where `after` is `before`
// with lines inserted: each run of inserted lines, runs separated by a line
// "...". "not an extension" when some line of `before` is missing.
std::string AddedLines(const std::string& before, const std::string& after);

// The text of a file in setup_builder/testdata, "" when it cannot be read.
std::string TriggeringGolden(const std::string& name);
