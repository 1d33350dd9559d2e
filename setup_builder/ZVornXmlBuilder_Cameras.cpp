// The camera system: the camera-network input device with every camera and
// the input channels "time-in" and "Led %d in".

#include <array>
#include <set>
#include <string>

#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlZ740InputDevice.h"

namespace {

constexpr char kCameraNetwork[] = "Z-Network driver";

// A camera after the first runs on the master's clock: no measure-mode bit 4
// and the timing board of a follower.
void MakeFollower(ZZ740CycleSettings& cycle, ZTimingBoardSettings& board)
{
    const uint8_t mode = cycle.GetMeasureMode();
    if ((mode & 4) != 0) cycle.SetMeasureMode(static_cast<uint8_t>(mode - 4));
    board.SetMasterMode(0);
    board.SetTriggerMode(0);
    board.SetUseSyncCycleClockIn(0);
    board.SetInvertCycleClockIn(0);
    board.SetUseExternalSampleIn(1);
    board.SetUseSyncExternalSampleIn(0);
    board.SetUseSyncExternalSampleEnableIn(0);
    board.SetInvertExternalSampleIn(0);
    board.SetUseExternalSampleEnableIn(0);
    board.SetInvertExternalSampleEnableIn(0);
    board.SetInvertTriggerOut(0);
    board.SetInvertSampleEnableOut(0);
}

}  // namespace

int ZVornXmlBuilder::DefineZ740Systems(const std::vector<std::pair<std::string, std::string>>& cameras,
                                       const std::vector<std::string>& compensationParameters,
                                       const std::vector<ZCameraTemperatureTestSettings>& temperatureTestSettings,
                                       const std::vector<FltArray>& temperatureArrays,
                                       ZZ740CycleSettings* cycleSettings, const ZZ740CameraSettings* cameraSettings,
                                       bool initialisationCaching, bool filtering, double passband_Hz,
                                       double stopband_Hz, double attenuation_dB, double monitoringRetention,
                                       double monitoringWarningLevel, double monitoringCutoffLevel,
                                       const std::string& targetPlatform, int32_t alarmRefreshPeriod,
                                       int32_t bufferSize)
{
    // Everything is checked, and the device built on the side, before the
    // document, the records or the caller's cycle settings change: a repeated
    // serial or a follower camera without a timing board leaves no half-built
    // device and reports no success.
    const size_t count = cameras.size();
    if (compensationParameters.size() != count || temperatureTestSettings.size() != count ||
        temperatureArrays.size() != count || cycleSettings == nullptr || cameraSettings == nullptr) {
        return Fail(ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS);
    }
    std::set<std::string> serials;
    for (size_t i = 0; i < count; ++i) {
        if (!serials.insert(cameras[i].first).second || temperatureArrays[i].GetRows() * temperatureArrays[i].GetColumns() < 3) {
            return Fail(ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS);
        }
    }
    if (count > 1 && dynamic_cast<ZTimingBoardSettings*>(cycleSettings->GetControllerInterfaceSettings()) == nullptr) {
        return Fail(ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS);
    }
    // The device keeps both as unsigned numbers: a negative one would reach
    // the service as a period or a size of some four thousand million.
    if (alarmRefreshPeriod < 0 || bufferSize < 0) {
        return Fail(ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_NEGATIVEDEVICESETTING,
                    ParameterItem("&alarmRefreshPeriod", std::to_string(alarmRefreshPeriod)) + "," +
                        ParameterItem("&bufferSize", std::to_string(bufferSize)));
    }
    if (m_pInitialisation->GetInputDeviceGroup()->GetDevice(kCameraNetwork) != nullptr) {
        return Fail(ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_ALREADYDEFINED);
    }

    ZXmlZ740InputDevice device(kCameraNetwork, targetPlatform, static_cast<uint32_t>(bufferSize),
                               static_cast<uint32_t>(alarmRefreshPeriod), initialisationCaching, filtering,
                               passband_Hz, stopband_Hz, attenuation_dB, monitoringRetention, monitoringWarningLevel,
                               monitoringCutoffLevel);
    device.SetCritical(true);
    device.SetMaster(true);

    // The first camera carries the caller's cycle settings, every later one
    // the follower state, which the caller's object keeps afterwards.
    ZZ740CycleSettings follower(*cycleSettings);
    if (count > 1) MakeFollower(follower, *dynamic_cast<ZTimingBoardSettings*>(follower.GetControllerInterfaceSettings()));
    for (size_t i = 0; i < count; ++i) {
        const FltArray& t = temperatureArrays[i];
        const std::array<double, 3> lensTemperatures = {t.GetElements()[0], t.GetElements()[1], t.GetElements()[2]};
        if (device.AddCamera(cameras[i].first, cameras[i].second, i == 0 ? *cycleSettings : follower, *cameraSettings,
                             temperatureTestSettings[i], lensTemperatures, compensationParameters[i]) != 0) {
            return Cascade(ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS);
        }
    }

    uint32_t leds = 0;
    for (size_t port = 0; port < ZZ740CycleSettings::kStroberPorts; ++port) leds += cycleSettings->GetPulsesToSendToStroberPort(port);

    ZXmlInputChannelGroup channels("");
    channels.AddChannel(kCameraNetwork, 0, "time-in");
    int32_t number = 1;
    for (size_t camera = 0; camera < count; ++camera) {
        for (uint32_t led = 0; led < leds; ++led, ++number) channels.AddChannel(kCameraNetwork, number, BuilderId("Led %d in", number));
    }

    m_pInitialisation->GetInputDeviceGroup()->AddDevice(device);
    m_pInitialisation->AddInputChannelGroup(0, &channels);
    for (const auto& camera : cameras) m_definedCameras.push_back(camera.first);
    m_numberOfLeds = leds;
    m_cyclePeriod = cycleSettings->GetCyclePeriod();
    if (count > 1) *cycleSettings = follower;
    return 0;
}
