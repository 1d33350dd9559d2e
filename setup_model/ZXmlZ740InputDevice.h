#pragma once
// The camera network in a measurement set-up: one input device of the
// controller service's camera-network driver, with the network's acquisition
// settings and one description per camera. A description names the camera,
// carries its compensation parameters, the table the service uses to watch
// the camera's temperatures, and the camera's cycle and camera settings as the
// text of a settings archive, which the service reads back into its own
// objects.
//
//   ZXmlZ740InputDevice device("Z-Network driver", "2.7", 500, 400, false, false, 0, 0, 0, 0, 0, 0);
//   if (int status = device.AddCamera(serial, name, cycle, camera, ctt, lensTemperatures, parameters)) ...
//   root.GetInputDeviceGroup()->AddDevice(device);   // the group keeps a clone
//
// The device's settings text is rebuilt after every camera added. Everything
// a description writes is fixed when the camera is added: the settings are
// archived then, in memory, so writing never touches a file and never fails.
// One thread builds, writes and destroys a device.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDevice.h"

class ZCameraTemperatureTestSettings;
class ZZ740CameraSettings;
class ZZ740CycleSettings;

enum : int {
    ZXMLZ740INPUTDEVICE_ADDCAMERA_CAMERAEXCISTSALREADY = 1223600,
    ZXMLZ740INPUTDEVICE_ADDCAMERA_CYCLEPERIODTOOSHORT = 1223601,
    ZXMLZ740INPUTDEVICE_ADDCAMERA_SETTINGSARCHIVEFAILED = 1223602,
};

// One camera of the network as the service sets it up.
class ZXmlZ740Camera : public ZXmlBuilderObject {
public:
    // Makes the description from copies of what it needs; the arguments are
    // read only here. 0, or (camera left null):
    //   1223601 for a cycle period below 1000 us: the temperature table counts
    //           intervals in whole milliseconds of cycle and would divide by 0;
    //   1223602 above the archive's error when the settings cannot be archived.
    [[nodiscard]] static int Create(const std::string& identity, const std::string& name,
                                    const ZZ740CycleSettings& cycleSettings, const ZZ740CameraSettings& cameraSettings,
                                    const ZCameraTemperatureTestSettings& temperatureTestSettings,
                                    const std::array<double, 3>& referenceLensTemperatures,
                                    const std::string& compensationParameters,
                                    std::unique_ptr<ZXmlZ740Camera>& camera);

    std::string GetIdentity() const { return m_identity; }
    std::string GetName() const { return m_name; }

    // Ends with "</Camera>" without a line feed. The archive text inside keeps
    // the archive's CR LF line ends; the set-up root drops the CRs.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlZ740Camera>(*this); }

private:
    // Only Create makes a description: it checks what the texts are made from.
    struct CreateKey {
        explicit CreateKey() = default;
    };

public:
    ZXmlZ740Camera(CreateKey, std::string identity, std::string name, std::string compensationParameters,
                   std::string temperatureMonitoring, std::string settingsArchive);

private:

    std::string m_identity;
    std::string m_name;
    std::string m_compensationParameters;
    std::string m_temperatureMonitoring;
    // The cycle and camera settings as archive text, made once at creation.
    std::string m_settingsArchive;
};

class ZXmlZ740InputDevice : public ZXmlInputDevice {
public:
    // The device id, driver "Z-Network driver", no cameras. The filter values
    // are written only with filtering on.
    ZXmlZ740InputDevice(std::string id, std::string targetPlatform, uint32_t bufferSize, uint32_t alarmRefreshPeriod,
                        bool enableInitialisationCaching, bool filtering, double passband_Hz, double stopband_Hz,
                        double attenuation_dB, double monitoringRetention, double monitoringWarningLevel,
                        double monitoringCutoffLevel);
    ZXmlZ740InputDevice(const ZXmlZ740InputDevice& other);
    ~ZXmlZ740InputDevice() override;

    // 0; 1223600 when a camera with that identity, compared exactly, is held
    // already; or the codes of ZXmlZ740Camera::Create. Nothing changes on
    // failure.
    [[nodiscard]] int AddCamera(const std::string& identity, const std::string& name,
                                const ZZ740CycleSettings& cycleSettings, const ZZ740CameraSettings& cameraSettings,
                                const ZCameraTemperatureTestSettings& temperatureTestSettings,
                                const std::array<double, 3>& referenceLensTemperatures,
                                const std::string& compensationParameters);
    uint32_t GetNumberOfCameras() const { return static_cast<uint32_t>(m_cameras.size()); }
    // The camera at the index (owned by the device), or null.
    ZXmlZ740Camera* GetCamera(uint32_t index) const
    {
        return index < m_cameras.size() ? m_cameras[index].get() : nullptr;
    }

    // The driver settings: platform, buffer, alarm refresh, the switches, the
    // filter and then each camera after a line feed.
    virtual std::string MakeSettings() const;

    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlZ740InputDevice>(*this);
    }

private:
    uint32_t m_bufferSize;
    uint32_t m_alarmRefreshPeriod;
    std::string m_targetPlatform;
    std::vector<std::unique_ptr<ZXmlZ740Camera>> m_cameras;
    bool m_enableInitialisationCaching;
    bool m_filtering;
    double m_passband_Hz;
    double m_stopband_Hz;
    double m_attenuation_dB;
    double m_monitoringRetention;
    double m_monitoringWarningLevel;
    double m_monitoringCutoffLevel;
};
