#pragma once
// What the builder tests read of a builder besides its written document.

#include <string>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_model/ZXmlInitialisation.h"

class ZVornXmlBuilderTestAccess {
public:
    explicit ZVornXmlBuilderTestAccess(ZVornXmlBuilder& builder) : m_builder(builder) {}

    ZXmlInitialisation& Root() { return *m_builder.m_pInitialisation; }
    // The document as it stands, without the completion of GetXml.
    std::string Document() { return Root().WriteXml(); }

    const std::string& ProductName() const { return m_builder.m_productName; }
    const std::string& Version() const { return m_builder.m_version; }
    const std::vector<std::string>& DefinedCameras() const { return m_builder.m_definedCameras; }
    const auto& AerotipProbes() const { return m_builder.m_aerotipProbes; }
    const auto& AerotipProbeCameras() const { return m_builder.m_aerotipProbeCameras; }
    const auto& VeliqProbes() const { return m_builder.m_veliqProbes; }
    const auto& VeliqProbeCameras() const { return m_builder.m_veliqProbeCameras; }
    uint32_t NumberOfLeds() const { return m_builder.m_numberOfLeds; }
    uint32_t CyclePeriod() const { return m_builder.m_cyclePeriod; }
    const std::string& TrackedAerotipSerial() const { return m_builder.m_trackedAerotipSerial; }
    const std::string& TriggeredAerotipSerial() const { return m_builder.m_triggeredAerotipSerial; }
    bool ExclusiveScanningDefined() const { return m_builder.m_exclusiveScanningDefined; }
    const auto& DynamicReferenceCameras() const { return m_builder.m_dynamicReferenceCameras; }
    const auto& DynamicReferenceModels() const { return m_builder.m_dynamicReferenceModels; }
    const auto& PerivoReferenceCameras() const { return m_builder.m_perivoReferenceCameras; }
    const auto& JumpTransformationCameras() const { return m_builder.m_jumpTransformationCameras; }
    const auto& TemperatureCompensationCameras() const { return m_builder.m_temperatureCompensationCameras; }
    const auto& TurbuLedCameras() const { return m_builder.m_turbuLedCameras; }

    // For tests that need a state no public operation makes directly.
    void SetTrackedAerotipSerial(const std::string& serial) { m_builder.m_trackedAerotipSerial = serial; }
    void SetTriggeredAerotipSerial(const std::string& serial) { m_builder.m_triggeredAerotipSerial = serial; }
    void SetExclusiveScanningDefined(bool defined) { m_builder.m_exclusiveScanningDefined = defined; }
    // An Aerotip in the registry without its pieces in the document.
    void AddAerotipProbe(const std::string& serial, const ZProbeSettings& settings, const std::string& camera)
    {
        m_builder.m_aerotipProbes[serial] = settings;
        m_builder.m_aerotipProbeCameras[serial] = camera;
    }
    // Records what a camera system, an Aerotip or a Veliq definition records,
    // without adding their pieces, for tests of the operations that follow.
    void RecordCameras(const std::vector<std::string>& serials, uint32_t numberOfLeds)
    {
        m_builder.m_definedCameras.insert(m_builder.m_definedCameras.end(), serials.begin(), serials.end());
        m_builder.m_numberOfLeds = numberOfLeds;
    }
    void RecordAerotipProbe(const std::string& serial, const std::string& cameraSerial)
    {
        m_builder.m_aerotipProbes.insert_or_assign(serial, ZProbeSettings());
        m_builder.m_aerotipProbeCameras.insert_or_assign(serial, cameraSerial);
    }
    void RecordVeliqProbe(const std::string& serial, const std::string& cameraSerial)
    {
        m_builder.m_veliqProbes.insert_or_assign(serial, VeliqProbeSettings());
        m_builder.m_veliqProbeCameras.insert_or_assign(serial, cameraSerial);
    }
    // The records a dynamic reference leaves, for tests of what reads them.
    void AddDynamicReferenceCamera(const std::string& serial) { m_builder.m_dynamicReferenceCameras.insert(serial); }
    void SetDynamicReferenceModel(const std::string& serial, const VectorArray& model, std::vector<int32_t> leds)
    {
        m_builder.m_dynamicReferenceModels[serial] = {model, std::move(leds)};
    }
    void SetPerivoReference(const std::string& serial, bool perivo) { m_builder.m_perivoReferenceCameras[serial] = perivo; }
    void DefineTemperatureResidual(const std::string& serial, const std::string& temperature)
    {
        m_builder.DefineTemperatureResidual(serial, temperature, "Calibration", "Coefficient", "One");
    }

private:
    ZVornXmlBuilder& m_builder;
};
