/*
 * Declares what set-up creation can ask of a set-up builder as pure virtual operations, so that
 * the caller does not depend on what stands behind them. A caller obtains a port, issues its
 * operations, checks each int result for 0 and fetches the text last with GetXml. Some operations
 * name a probe by camera and serial, others by the serial alone. Reset and GetXml return no code,
 * so they give the caller nothing to compare with 0.
 */
#pragma once
// The set-up builder as set-up creation calls it: one operation per builder
// operation it uses, with the same arguments. XmlBuilderPort hands every call
// to a ZVornXmlBuilder; tests put a recorder in its place to see which
// operations a request leads to, with what, in which order.
//
//   std::unique_ptr<SetupBuilderPort> builder = MakeXmlBuilderPort(0);
//   if (builder->DefineZ740Systems(...) != 0) ...
//   std::string text = builder->GetXml();
//
// One builder per set-up; worker thread only. Results as the builder's: 0,
// or the code it put into the calling thread's error tree.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "math/FltMatrix.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "setup_builder/ZVornXmlBuilder.h"

// The names are enough here, since these types occur only behind references and pointers or as the
// element of a vector taken by reference. Code that builds such a vector or reads the settings has
// to include the full definitions.
class ZCameraTemperatureTestSettings;
class ZDynRefSettings;
class ZZ740CameraSettings;
class ZZ740CycleSettings;

using CameraNameList = std::vector<std::pair<std::string, std::string>>;

// An operation added here has to be overridden in XmlBuilderPort and in the test recorders as
// well, or they stay abstract and can no longer be created.
class SetupBuilderPort {
public:
    // Ports are deleted through a unique_ptr to this base; without a virtual destructor that would
    // be undefined behaviour for the derived port and the builder it holds.
    virtual ~SetupBuilderPort() = default;

    // The debug level has to be given again; the one passed to MakeXmlBuilderPort is not
    // remembered by the port.
    virtual void Reset(uint8_t debugLevel) = 0;
    // cameraSettings is read-only, while cycleSettings is not const, so an implementation may
    // change the caller's object. nodiscard takes effect on calls through this interface, which is
    // how callers reach a port, so the overrides need not repeat it.
    [[nodiscard]] virtual int DefineZ740Systems(const CameraNameList& cameras, const std::vector<std::string>& models,
                                                const std::vector<ZCameraTemperatureTestSettings>& temperatureTests,
                                                const std::vector<FltArray>& referenceTemperatures,
                                                ZZ740CycleSettings* cycleSettings,
                                                const ZZ740CameraSettings* cameraSettings, bool initialisationCaching,
                                                bool filtering, double passband_Hz, double stopband_Hz,
                                                double attenuation_dB, double monitoringRetention,
                                                double monitoringWarningLevel, double monitoringCutoffLevel,
                                                const std::string& targetPlatform, int32_t alarmRefreshPeriod,
                                                int32_t bufferSize) = 0;
    [[nodiscard]] virtual int DefineAerotip(const std::string& camera, const std::string& serial, int32_t tip,
                                            const VectorArray& markers, const VectorArray& orientationMarkers,
                                            const ZProbeSettings& probeSettings,
                                            const ZTemperatureSettings& temperatureSettings, bool imageModeToo) = 0;
    [[nodiscard]] virtual int TrackAerotip(const std::string& serial, const Vector& workpieceCentre) = 0;
    [[nodiscard]] virtual int ExclusiveScanningAerotip(const std::string& serial) = 0;
    [[nodiscard]] virtual int TriggerAerotip(const std::string& serial, uint32_t averaging, int32_t delay_s,
                                             const AerotipTriggerOptions& options) = 0;
    // The arguments of TriggerAerotip plus a second delay. By their suffixes one is in seconds and
    // the other in milliseconds, and both are int32_t: 1500 put in the wrong place would be taken
    // as 1500 seconds without a compiler message.
    [[nodiscard]] virtual int TriggerAerotipPreTouch(const std::string& serial, uint32_t averaging, int32_t delay_s,
                                                     const AerotipTriggerOptions& options,
                                                     int32_t preTouchDelay_ms) = 0;
    // Takes no markers and no image mode flag, in contrast to DefineAerotip: camera, serial, tip
    // and the two settings objects are enough for an inactive probe.
    [[nodiscard]] virtual int DefineInactiveAerotip(const std::string& camera, const std::string& serial, int32_t tip,
                                                    const ZProbeSettings& probeSettings,
                                                    const ZTemperatureSettings& temperatureSettings) = 0;
    [[nodiscard]] virtual int AerotipImageMode(const std::string& camera, const std::string& serial, int32_t tip,
                                               const ZProbeSettings& probeSettings,
                                               const ZTemperatureSettings& temperatureSettings, uint32_t averaging,
                                               bool leaveOutStatus40) = 0;
    [[nodiscard]] virtual int DefineVeliqProbe(const std::string& camera, const std::string& serial,
                                               const std::vector<int32_t>& ledNumbers, const VectorArray& markers,
                                               const VeliqProbeSettings& veliqSettings,
                                               const ZTemperatureSettings& temperatureSettings, bool allowOrange,
                                               const Vector& workpieceCentre, const VectorArray& normals,
                                               const FltMatrix& parameters) = 0;
    [[nodiscard]] virtual int StreamVeliqProbe(const std::string& serial, bool useInternalTriggers,
                                               int32_t statusLimit) = 0;
    [[nodiscard]] virtual int DefineInactiveVeliqProbe(const std::string& camera, const std::string& serial,
                                                       const VeliqProbeSettings& veliqSettings,
                                                       const ZTemperatureSettings& temperatureSettings) = 0;
    // averaging is signed here but uint32_t in the Aerotip operations; an override has to repeat
    // the exact type.
    [[nodiscard]] virtual int DefineUserProbe(const std::string& camera, const std::string& probeName,
                                              int32_t averaging, int32_t delay_s, const VectorArray& markers,
                                              const std::vector<int32_t>& ledNumbers, double maxResidualError,
                                              const Vector& workpieceCentre) = 0;
    [[nodiscard]] virtual int DefineAutoZolt(const std::string& camera, const std::string& serial,
                                             const VectorArray& markers, const std::vector<int>& exposureIndices,
                                             double minMappingModelDiameter, double maxMappingResidualTolerance,
                                             double maxMappingConditionTolerance) = 0;
    // All seven arguments are required, also when active is false; a caller without LEDs or a
    // model passes empty objects. active and walkAround are neighbouring bools, so a swap goes
    // unnoticed by the compiler.
    [[nodiscard]] virtual int DefineDynamicReference(const std::string& camera, bool active, bool walkAround,
                                                     const std::vector<int32_t>& ledNumbers,
                                                     const ZDynRefSettings& settings, int32_t averagedSamples,
                                                     const VectorArray& model) = 0;
    [[nodiscard]] virtual int DefineIdentityDynamicReference(const std::string& camera) = 0;
    // averaging comes last here, whereas DefineUserProbe takes it ahead of the markers.
    [[nodiscard]] virtual int DefineImageMode(const std::string& camera, const ZImageModeSettings& settings,
                                              const std::vector<int>& ledNumbers, const Vector& workpieceCentre,
                                              int averaging) = 0;
    [[nodiscard]] virtual int DefineJumpTransformation(const std::string& camera, const Frame& jump) = 0;
    [[nodiscard]] virtual int DefineTemperatureCompensation(const std::string& camera,
                                                            const ZTemperatureSettings& settings) = 0;
    // Completes and writes the whole document.
    virtual std::string GetXml() = 0;
};

// A port onto a new ZVornXmlBuilder of the debug level.
std::unique_ptr<SetupBuilderPort> MakeXmlBuilderPort(uint8_t debugLevel);
