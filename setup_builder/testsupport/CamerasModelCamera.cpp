/*
 * Builds a one-camera TestCameraSystem, overwrites the defaults in which the example differs, and
 * calls DefineZ740Systems itself, because TestCameraSystem::Define passes fixed arguments with
 * both flags off and the numbers at zero.
 */
#include "setup_builder/testsupport/CamerasModelCamera.h"

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/CameraSystem.h"

int DefineModelCamera(ZVornXmlBuilder& builder, const std::string& serial, std::array<uint16_t, 5> pulses)
{
    TestCameraSystem system({serial}, pulses, 20000);
    // The ampersand here and the less-than sign in the parameters below are reserved in XML, so
    // these two texts also exercise escaping.
    system.cameras[0].second = "Left & right";
    system.compensationParameters[0] = "k1=0.25 k2<0";
    system.temperatureArrays[0](0, 0) = 20.5;
    system.temperatureArrays[0](1, 0) = 21.0;
    system.temperatureArrays[0](2, 0) = 22.0;
    // One camera needs no timing board; the model's example has none.
    system.cycleSettings.SetControllerInterfaceSettings(nullptr);
    system.cameraSettings.SetTemperatureCompensation(1);
    // Gives 5, that is bits 0 and 2 set.
    system.cameraSettings.SetDigitalIO(1 + 4);
    return builder.DefineZ740Systems(system.cameras, system.compensationParameters, system.temperatureTests,
                                     system.temperatureArrays, &system.cycleSettings, &system.cameraSettings, true,
                                     true, 100, 150.5, 40, 0.25, 1e-7, 1234567, "2.7", 400, 500);
}
