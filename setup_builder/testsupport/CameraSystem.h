#pragma once
// A camera system for the builder tests: what the measurement worker hands
// DefineZ740Systems, with small defaults, so a test names only what it varies.
//
//   TestCameraSystem cameras({"C1", "C2"});          // pulses 5,3,0,0,0: 8 LEDs each
//   ASSERT_EQ(cameras.Define(builder), 0);           // cycle period 10000 us

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "math/FltMatrix.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"

class ZVornXmlBuilder;

struct TestCameraSystem {
    explicit TestCameraSystem(std::vector<std::string> serials, std::array<uint16_t, 5> pulses = {5, 3, 0, 0, 0},
                              uint32_t cyclePeriod = 10000);

    // DefineZ740Systems with these values, the worker's buffer size 500,
    // alarm refresh 400, platform "2.7" and filtering off.
    [[nodiscard]] int Define(ZVornXmlBuilder& builder);

    std::vector<std::pair<std::string, std::string>> cameras;   // serial, "Camera <serial>"
    std::vector<std::string> compensationParameters;             // "" per camera
    std::vector<ZCameraTemperatureTestSettings> temperatureTests;
    std::vector<FltArray> temperatureArrays;                     // 3 entries of 20.0 per camera
    ZZ740CycleSettings cycleSettings;                            // with timing-board settings
    ZZ740CameraSettings cameraSettings;
};
