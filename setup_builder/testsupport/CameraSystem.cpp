/*
 * Fills one consistent set of camera-system inputs in the constructor and passes it to the builder
 * in Define. The members stay public in between, so a test can change any of them before the call.
 */
#include "setup_builder/testsupport/CameraSystem.h"

#include <memory>

#include "settings/ZTimingBoardSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"

TestCameraSystem::TestCameraSystem(std::vector<std::string> serials, std::array<uint16_t, 5> pulses,
                                   uint32_t cyclePeriod)
{
    // Each pass adds one entry to all four lists, so the same index means the same camera in each
    // of them.
    for (const std::string& serial : serials) {
        cameras.emplace_back(serial, "Camera " + serial);
        compensationParameters.emplace_back();
        temperatureTests.emplace_back();
        FltArray temperatures(3);
        for (int i = 0; i < 3; ++i) temperatures(i, 0) = 20.0;
        temperatureArrays.push_back(temperatures);
    }
    // Pulses {5, 3, 0, 0, 0} put 5 on port 0, 3 on port 1 and 0 on the other three.
    for (size_t port = 0; port < pulses.size(); ++port) cycleSettings.SetPulsesToSendToStroberPort(port, pulses[port]);
    cycleSettings.SetCyclePeriod(cyclePeriod);
    cycleSettings.SetControllerInterfaceSettings(std::make_unique<ZTimingBoardSettings>());
}

int TestCameraSystem::Define(ZVornXmlBuilder& builder)
{
    return builder.DefineZ740Systems(cameras, compensationParameters, temperatureTests, temperatureArrays,
                                     &cycleSettings, &cameraSettings, false, false, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                     "2.7", 400, 500);
}
