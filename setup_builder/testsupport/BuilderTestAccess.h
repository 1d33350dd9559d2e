#pragma once
// What the builder tests read of a builder besides its written document.

#include <string>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_model/ZXmlInitialisation.h"

// The builder's state is protected: a class derived from the builder may
// name it, and a pointer to such a member applies to any builder. BuilderMembers
// names each one for the access below, so that the library header needs no
// friend for its tests. Never instantiated.
struct BuilderMembers : ZVornXmlBuilder {
    using ZVornXmlBuilder::DefineTemperatureResidual;
    using ZVornXmlBuilder::m_aerotipProbeCameras;
    using ZVornXmlBuilder::m_aerotipProbes;
    using ZVornXmlBuilder::m_cyclePeriod;
    using ZVornXmlBuilder::m_definedCameras;
    using ZVornXmlBuilder::m_dynamicReferenceCameras;
    using ZVornXmlBuilder::m_dynamicReferenceModels;
    using ZVornXmlBuilder::m_exclusiveScanningDefined;
    using ZVornXmlBuilder::m_jumpTransformationCameras;
    using ZVornXmlBuilder::m_numberOfLeds;
    using ZVornXmlBuilder::m_perivoReferenceCameras;
    using ZVornXmlBuilder::m_pInitialisation;
    using ZVornXmlBuilder::m_productName;
    using ZVornXmlBuilder::m_temperatureCompensationCameras;
    using ZVornXmlBuilder::m_trackedAerotipSerial;
    using ZVornXmlBuilder::m_triggeredAerotipSerial;
    using ZVornXmlBuilder::m_turbuLedCameras;
    using ZVornXmlBuilder::m_veliqProbeCameras;
    using ZVornXmlBuilder::m_veliqProbes;
    using ZVornXmlBuilder::m_version;
};

class ZVornXmlBuilderTestAccess {
public:
    explicit ZVornXmlBuilderTestAccess(ZVornXmlBuilder& builder) : m_builder(builder) {}

    ZXmlInitialisation& Root() { return *(m_builder.*&BuilderMembers::m_pInitialisation); }
    // The document as it stands, without the completion of GetXml.
    std::string Document() { return Root().WriteXml(); }

    const std::string& ProductName() const { return (m_builder.*&BuilderMembers::m_productName); }
    const std::string& Version() const { return (m_builder.*&BuilderMembers::m_version); }
    const std::vector<std::string>& DefinedCameras() const { return (m_builder.*&BuilderMembers::m_definedCameras); }
    const auto& AerotipProbes() const { return (m_builder.*&BuilderMembers::m_aerotipProbes); }
    const auto& AerotipProbeCameras() const { return (m_builder.*&BuilderMembers::m_aerotipProbeCameras); }
    const auto& VeliqProbes() const { return (m_builder.*&BuilderMembers::m_veliqProbes); }
    const auto& VeliqProbeCameras() const { return (m_builder.*&BuilderMembers::m_veliqProbeCameras); }
    uint32_t NumberOfLeds() const { return (m_builder.*&BuilderMembers::m_numberOfLeds); }
    uint32_t CyclePeriod() const { return (m_builder.*&BuilderMembers::m_cyclePeriod); }
    const std::string& TrackedAerotipSerial() const { return (m_builder.*&BuilderMembers::m_trackedAerotipSerial); }
    const std::string& TriggeredAerotipSerial() const { return (m_builder.*&BuilderMembers::m_triggeredAerotipSerial); }
    bool ExclusiveScanningDefined() const { return (m_builder.*&BuilderMembers::m_exclusiveScanningDefined); }
    const auto& DynamicReferenceCameras() const { return (m_builder.*&BuilderMembers::m_dynamicReferenceCameras); }
    const auto& DynamicReferenceModels() const { return (m_builder.*&BuilderMembers::m_dynamicReferenceModels); }
    const auto& PerivoReferenceCameras() const { return (m_builder.*&BuilderMembers::m_perivoReferenceCameras); }
    const auto& JumpTransformationCameras() const { return (m_builder.*&BuilderMembers::m_jumpTransformationCameras); }
    const auto& TemperatureCompensationCameras() const
    {
        return (m_builder.*&BuilderMembers::m_temperatureCompensationCameras);
    }
    const auto& TurbuLedCameras() const { return (m_builder.*&BuilderMembers::m_turbuLedCameras); }

    // For tests that need a state no public operation makes directly.
    void SetTrackedAerotipSerial(const std::string& serial)
    {
        (m_builder.*&BuilderMembers::m_trackedAerotipSerial) = serial;
    }
    void SetTriggeredAerotipSerial(const std::string& serial)
    {
        (m_builder.*&BuilderMembers::m_triggeredAerotipSerial) = serial;
    }
    void SetExclusiveScanningDefined(bool defined)
    {
        (m_builder.*&BuilderMembers::m_exclusiveScanningDefined) = defined;
    }
    // An Aerotip in the registry without its pieces in the document.
    void AddAerotipProbe(const std::string& serial, const ZProbeSettings& settings, const std::string& camera)
    {
        (m_builder.*&BuilderMembers::m_aerotipProbes)[serial] = settings;
        (m_builder.*&BuilderMembers::m_aerotipProbeCameras)[serial] = camera;
    }
    // Records what a camera system, an Aerotip or a Veliq definition records,
    // without adding their pieces, for tests of the operations that follow.
    void RecordCameras(const std::vector<std::string>& serials, uint32_t numberOfLeds)
    {
        (m_builder.*&BuilderMembers::m_definedCameras)
            .insert((m_builder.*&BuilderMembers::m_definedCameras).end(), serials.begin(), serials.end());
        (m_builder.*&BuilderMembers::m_numberOfLeds) = numberOfLeds;
    }
    void RecordAerotipProbe(const std::string& serial, const std::string& cameraSerial)
    {
        (m_builder.*&BuilderMembers::m_aerotipProbes).insert_or_assign(serial, ZProbeSettings());
        (m_builder.*&BuilderMembers::m_aerotipProbeCameras).insert_or_assign(serial, cameraSerial);
    }
    void RecordVeliqProbe(const std::string& serial, const std::string& cameraSerial)
    {
        (m_builder.*&BuilderMembers::m_veliqProbes).insert_or_assign(serial, VeliqProbeSettings());
        (m_builder.*&BuilderMembers::m_veliqProbeCameras).insert_or_assign(serial, cameraSerial);
    }
    // The records a dynamic reference leaves, for tests of what reads them.
    void AddDynamicReferenceCamera(const std::string& serial)
    {
        (m_builder.*&BuilderMembers::m_dynamicReferenceCameras).insert(serial);
    }
    void SetDynamicReferenceModel(const std::string& serial, const VectorArray& model, std::vector<int32_t> leds)
    {
        (m_builder.*&BuilderMembers::m_dynamicReferenceModels)[serial] = {model, std::move(leds)};
    }
    void SetPerivoReference(const std::string& serial, bool perivo)
    {
        (m_builder.*&BuilderMembers::m_perivoReferenceCameras)[serial] = perivo;
    }
    void DefineTemperatureResidual(const std::string& serial, const std::string& temperature)
    {
        (m_builder.*&BuilderMembers::DefineTemperatureResidual)(serial, temperature, "Calibration", "Coefficient",
                                                                "One");
    }

private:
    ZVornXmlBuilder& m_builder;
};
