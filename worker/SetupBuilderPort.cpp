/*
 * Implements the set-up builder interface on top of a ZVornXmlBuilder. Each call goes straight to
 * the builder operation of the same name and its result comes back unchanged; no argument is
 * checked or altered on the way. What the calls add up to lives in the one builder inside the
 * port, so their order is the caller's business. Reset works on that same builder, and GetXml
 * returns its text at the end. Other code gets the class only through MakeXmlBuilderPort.
 */
#include "worker/SetupBuilderPort.h"

namespace {

// Thanks to override, a signature changed in the interface alone fails to compile here instead of
// quietly leaving a second overload behind.
class XmlBuilderPort final : public SetupBuilderPort {
public:
    explicit XmlBuilderPort(uint8_t debugLevel) : m_builder(debugLevel) {}

    // Keeps the port and its builder object, so callers holding the pointer can go on using it
    // after a reset.
    void Reset(uint8_t debugLevel) override { m_builder.Reset(debugLevel); }
    int DefineZ740Systems(const CameraNameList& cameras, const std::vector<std::string>& models,
                          const std::vector<ZCameraTemperatureTestSettings>& temperatureTests,
                          const std::vector<FltArray>& referenceTemperatures, ZZ740CycleSettings* cycleSettings,
                          const ZZ740CameraSettings* cameraSettings, bool initialisationCaching, bool filtering,
                          double passband_Hz, double stopband_Hz, double attenuation_dB, double monitoringRetention,
                          double monitoringWarningLevel, double monitoringCutoffLevel,
                          const std::string& targetPlatform, int32_t alarmRefreshPeriod, int32_t bufferSize) override
    {
        // Six doubles follow one another, so the compiler would not notice two of them swapped:
        // passband, stopband and attenuation come first, then retention, warning level and cutoff
        // level. The two settings pointers are passed on as they come, null included.
        return m_builder.DefineZ740Systems(cameras, models, temperatureTests, referenceTemperatures, cycleSettings,
                                           cameraSettings, initialisationCaching, filtering, passband_Hz,
                                           stopband_Hz, attenuation_dB, monitoringRetention, monitoringWarningLevel,
                                           monitoringCutoffLevel, targetPlatform, alarmRefreshPeriod, bufferSize);
    }
    int DefineAerotip(const std::string& camera, const std::string& serial, int32_t tip, const VectorArray& markers,
                      const VectorArray& orientationMarkers, const ZProbeSettings& probeSettings,
                      const ZTemperatureSettings& temperatureSettings, bool imageModeToo) override
    {
        return m_builder.DefineAerotip(camera, serial, tip, markers, orientationMarkers, probeSettings,
                                       temperatureSettings, imageModeToo);
    }
    int TrackAerotip(const std::string& serial, const Vector& workpieceCentre) override
    {
        // Only the serial names the probe here, without camera or tip; the port keeps no table of
        // its own from which to add them.
        return m_builder.TrackAerotip(serial, workpieceCentre);
    }
    int ExclusiveScanningAerotip(const std::string& serial) override
    {
        return m_builder.ExclusiveScanningAerotip(serial);
    }
    int TriggerAerotip(const std::string& serial, uint32_t averaging, int32_t delay_s,
                       const AerotipTriggerOptions& options) override
    {
        return m_builder.TriggerAerotip(serial, averaging, delay_s, options);
    }
    int TriggerAerotipPreTouch(const std::string& serial, uint32_t averaging, int32_t delay_s,
                               const AerotipTriggerOptions& options, int32_t preTouchDelay_ms) override
    {
        // delay_s and preTouchDelay_ms are both plain int32_t with different units in their names,
        // and no conversion takes place: 2 and 500 arrive as 2 and 500.
        return m_builder.TriggerAerotipPreTouch(serial, averaging, delay_s, options, preTouchDelay_ms);
    }
    int DefineInactiveAerotip(const std::string& camera, const std::string& serial, int32_t tip,
                              const ZProbeSettings& probeSettings,
                              const ZTemperatureSettings& temperatureSettings) override
    {
        return m_builder.DefineInactiveAerotip(camera, serial, tip, probeSettings, temperatureSettings);
    }
    int AerotipImageMode(const std::string& camera, const std::string& serial, int32_t tip,
                         const ZProbeSettings& probeSettings, const ZTemperatureSettings& temperatureSettings,
                         uint32_t averaging, bool leaveOutStatus40) override
    {
        // averaging and leaveOutStatus40 are neighbours that convert into each other implicitly,
        // so a swap would compile: an averaging of 5 would arrive as true, and the flag as an
        // averaging of 0 or 1.
        return m_builder.AerotipImageMode(camera, serial, tip, probeSettings, temperatureSettings, averaging,
                                          leaveOutStatus40);
    }
    int DefineVeliqProbe(const std::string& camera, const std::string& serial, const std::vector<int32_t>& ledNumbers,
                         const VectorArray& markers, const VeliqProbeSettings& veliqSettings,
                         const ZTemperatureSettings& temperatureSettings, bool allowOrange,
                         const Vector& workpieceCentre, const VectorArray& normals,
                         const FltMatrix& parameters) override
    {
        return m_builder.DefineVeliqProbe(camera, serial, ledNumbers, markers, veliqSettings, temperatureSettings,
                                          allowOrange, workpieceCentre, normals, parameters);
    }
    int StreamVeliqProbe(const std::string& serial, bool useInternalTriggers, int32_t statusLimit) override
    {
        return m_builder.StreamVeliqProbe(serial, useInternalTriggers, statusLimit);
    }
    int DefineInactiveVeliqProbe(const std::string& camera, const std::string& serial,
                                 const VeliqProbeSettings& veliqSettings,
                                 const ZTemperatureSettings& temperatureSettings) override
    {
        return m_builder.DefineInactiveVeliqProbe(camera, serial, veliqSettings, temperatureSettings);
    }
    int DefineUserProbe(const std::string& camera, const std::string& probeName, int32_t averaging, int32_t delay_s,
                        const VectorArray& markers, const std::vector<int32_t>& ledNumbers, double maxResidualError,
                        const Vector& workpieceCentre) override
    {
        // averaging and delay_s are neighbours of the same type, and averaging comes first: 10, 0
        // asks for an averaging of 10 and a delay of 0.
        return m_builder.DefineUserProbe(camera, probeName, averaging, delay_s, markers, ledNumbers, maxResidualError,
                                         workpieceCentre);
    }
    int DefineAutoZolt(const std::string& camera, const std::string& serial, const VectorArray& markers,
                       const std::vector<int>& exposureIndices, double minMappingModelDiameter,
                       double maxMappingResidualTolerance, double maxMappingConditionTolerance) override
    {
        return m_builder.DefineAutoZolt(camera, serial, markers, exposureIndices, minMappingModelDiameter,
                                        maxMappingResidualTolerance, maxMappingConditionTolerance);
    }
    int DefineDynamicReference(const std::string& camera, bool active, bool walkAround,
                               const std::vector<int32_t>& ledNumbers, const ZDynRefSettings& settings,
                               int32_t averagedSamples, const VectorArray& model) override
    {
        // The builder takes these three by pointer, the port by reference, so no null is passed
        // from here; an empty list or model arrives as a pointer to an empty object. The pointers
        // are good only as long as the caller's objects live.
        return m_builder.DefineDynamicReference(camera, active, walkAround, &ledNumbers, &settings, averagedSamples,
                                                &model);
    }
    int DefineIdentityDynamicReference(const std::string& camera) override
    {
        return m_builder.DefineIdentityDynamicReference(camera);
    }
    int DefineImageMode(const std::string& camera, const ZImageModeSettings& settings,
                        const std::vector<int>& ledNumbers, const Vector& workpieceCentre, int averaging) override
    {
        return m_builder.DefineImageMode(camera, settings, ledNumbers, workpieceCentre, averaging);
    }
    int DefineJumpTransformation(const std::string& camera, const Frame& jump) override
    {
        return m_builder.DefineJumpTransformation(camera, jump);
    }
    int DefineTemperatureCompensation(const std::string& camera, const ZTemperatureSettings& settings) override
    {
        return m_builder.DefineTemperatureCompensation(camera, settings);
    }
    // The text is returned by value, so the caller's copy stays valid after a later Reset and
    // after the port is gone.
    std::string GetXml() override { return m_builder.GetXml(); }

private:
    // Held by value: one port has one builder, and both are destroyed together. Two ports
    // therefore share nothing through this member.
    ZVornXmlBuilder m_builder;
};

}  // namespace

std::unique_ptr<SetupBuilderPort> MakeXmlBuilderPort(uint8_t debugLevel)
{
    // The caller owns the port. Its concrete type is lost in the conversion to the interface
    // pointer, so nothing beyond the interface can be called on it.
    return std::make_unique<XmlBuilderPort>(debugLevel);
}
