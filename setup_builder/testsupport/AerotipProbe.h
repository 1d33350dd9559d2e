#pragma once
// An Aerotip probe for the builder tests: what the measurement worker hands
// DefineAerotip, with numbers easy to find in a written set-up.
//
//   TestCameraSystem cameras({"C1"}, kAerotipPulses);   // 9 LEDs per camera
//   TestAerotip probe("P1", "C1");
//   ASSERT_EQ(probe.Define(builder), 0);

#include <array>
#include <cstdint>
#include <string>

#include "math/VectorArray.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"

class ZVornXmlBuilder;

// Strober pulses that give a camera the nine LEDs of one Aerotip.
inline constexpr std::array<uint16_t, 5> kAerotipPulses = {5, 4, 0, 0, 0};

struct TestAerotip {
    // LED model vector i is (i + 1, 10 (i + 1), 100 (i + 1), 1); orientation
    // vector j is (-(j + 1), 0, 0, 1). Settings at their defaults, except a
    // feedback angle of 60 degrees, button delay 700 ms, probe temperatures
    // 15 to 35 and every tolerance 0.
    TestAerotip(std::string serial, std::string camera);

    [[nodiscard]] int Define(ZVornXmlBuilder& builder, bool withoutStatus40Event = false);
    // The tolerances the golden documents of one tracked probe were written
    // with (testdata/aerotip-one-probe.xml and the completed set-up); every
    // other tolerance stays 0.
    void SetGoldenTolerances();

    std::string serial;
    std::string camera;
    int32_t tip = 4;
    VectorArray ledModel;
    VectorArray orientationModel;
    ZProbeSettings probeSettings;
    ZTemperatureSettings temperatureSettings;
};
