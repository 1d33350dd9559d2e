// The Aerotip probes that are connected but not measured, and the probe
// devices, descriptions, channels and events every probe operation shares.

#include "setup_builder/ZVornXmlBuilder.h"

#include "core/Status.h"
#include "math/FltMatrix.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlProbeDevices.h"

namespace {

// The probe drivers check the probe's temperature against these limits; every
// column of the matrix holds the same limits.
FltMatrix TemperatureMonitoring(const ZTemperatureSettings& temperatureSettings)
{
    const double minimum = temperatureSettings.GetMinProbeTemperature();
    const double maximum = temperatureSettings.GetMaxProbeTemperature();
    FltMatrix parameters(7, 4);
    for (int column = 0; column < 4; ++column) {
        const double values[7] = {minimum, maximum, minimum, maximum, 0.0, 0.0, 0.0};
        for (int row = 0; row < 7; ++row) parameters(row, column) = values[row];
    }
    return parameters;
}

}  // namespace

void ZVornXmlBuilder::AddProbeControlDeviceOnce()
{
    ZXmlControlDeviceGroup* controls = m_pInitialisation->GetControlDeviceGroup();
    if (controls->GetDevice(kProbeControl) == nullptr) controls->AddDevice(ZXmlProbeControlDevice(kProbeControl));
}

int ZVornXmlBuilder::RefuseNegativeButtonDelay(const ZProbeSettings& probeSettings, ErrorSite where) const
{
    // The probe driver takes the delay unsigned: a negative one would hold
    // every press for some seven weeks.
    if (probeSettings.GetScanningButtonDelay_ms() >= 0) return 0;
    return Fail(ZVORNXMLBUILDER_DEFINEAEROTIP_NEGATIVEBUTTONDELAY,
                ParameterItem("$scanningButtonDelay", std::to_string(probeSettings.GetScanningButtonDelay_ms())),
                where);
}

bool ZVornXmlBuilder::DescribeAerotipOnce(const std::string& probeSerial, int32_t tip,
                                          const ZProbeSettings& probeSettings,
                                          const ZTemperatureSettings& temperatureSettings)
{
    if (IsProbeDescribed(probeSerial)) return true;
    AddProbeDescription(probeSerial, tip, probeSettings.GetProbeVolume(), probeSettings.GetScanningButtonDelay_ms(),
                        temperatureSettings);
    return false;
}

void ZVornXmlBuilder::AddProbeDescription(const std::string& probeSerial, int32_t tip, int32_t probeVolume,
                                          int32_t buttonDelay_ms, const ZTemperatureSettings& temperatureSettings)
{
    // Every document starts with "Probe Feedback" (DefineStandardDevices).
    auto* feedback = dynamic_cast<ZXmlProbeFeedbackDevice*>(
        m_pInitialisation->GetFeedbackDeviceGroup()->GetDevice(kProbeFeedback));
    if (feedback == nullptr) return;
    // The drivers take the volume the other way round: 0 is the loudest.
    const auto beeperVolume = static_cast<uint32_t>(2 - ClampProbeVolume(probeVolume));
    // The lifetick is given longer the more cameras the service serves.
    const auto cameras = static_cast<uint32_t>(m_definedCameras.size());
    // Not described yet, so the description is taken.
    BestEffort(feedback->AddProbe(probeSerial, static_cast<uint32_t>(tip), beeperVolume,
                             static_cast<uint32_t>(buttonDelay_ms), 500, 400, 5,
                             TemperatureMonitoring(temperatureSettings), 400, (cameras + 3) * 5000));
}

void ZVornXmlBuilder::AddProbeFeedbackChannels(const std::string& probeSerial, uint32_t probeNumber)
{
    const auto first = static_cast<int32_t>(3 * probeNumber);
    ZXmlFeedbackChannelGroup group(probeSerial + " Probe Feedback Group");
    group.AddChannel(kProbeFeedback, first, probeSerial + " TriColor Led Feedback");
    group.AddChannel(kProbeFeedback, first + 1, probeSerial + " Led Feedback");
    group.AddChannel(kProbeFeedback, first + 2, probeSerial + " Beeper Feedback");
    m_pInitialisation->GetEventMapping()->AddFeedbackChannelGroup(&group);
}

void ZVornXmlBuilder::AddProbeButtonEvents(const std::string& probeSerial, int button, int firstCode)
{
    AddButtonNumberEvents(*m_pInitialisation, probeSerial, button, firstCode);
}

void ZVornXmlBuilder::AddProbeActivationEvents(const std::string& probeSerial)
{
    ZXmlEventMapping* mapping = m_pInitialisation->GetEventMapping();
    const std::string triColour = probeSerial + " TriColor Led Feedback";
    ZXmlTransitionEvent measuring("Armed", "Measuring");
    AddFeedback(measuring, "ACTIVATE", triColour);
    mapping->AddEvent(&measuring);
    ZXmlTransitionEvent armed("Measuring", "Armed");
    AddFeedback(armed, "DEACTIVATE", triColour);
    mapping->AddEvent(&armed);
}

int ZVornXmlBuilder::DefineInactiveAerotip(std::string cameraSerial, std::string probeSerial, int32_t tip,
                                           const ZProbeSettings& probeSettings,
                                           const ZTemperatureSettings& temperatureSettings)
{
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEINACTIVEAEROTIP_CAMERANOTDEFINED,
                    ParameterItem("&cameraSerial", cameraSerial));
    }
    if (int refused = RefuseNegativeButtonDelay(probeSettings)) return refused;

    AddProbeControlDeviceOnce();
    DescribeAerotipOnce(probeSerial, tip, probeSettings, temperatureSettings);

    // A second call for the same serial counts the probe among those before
    // it; the worker calls once per probe.
    const auto probeNumber = static_cast<uint32_t>(m_aerotipProbes.size());
    m_aerotipProbes[probeSerial] = probeSettings;
    m_aerotipProbeCameras[probeSerial] = cameraSerial;

    AddProbeFeedbackChannels(probeSerial, probeNumber);
    ZXmlEventMapping* mapping = m_pInitialisation->GetEventMapping();

    const ZXmlTransitionEvent ready("Initialised", "Ready");
    mapping->AddEvent(&ready);
    ZXmlTransitionEvent measuring("Armed", "Measuring");
    AddFeedback(measuring, "DEACTIVATE", probeSerial + " TriColor Led Feedback");
    mapping->AddEvent(&measuring);

    // The numbers are those of the measured probe: the worker tells the
    // probes apart by the message of the event, not by the number.
    for (int button = 0; button <= 4; ++button) AddProbeButtonEvents(probeSerial, button, 4 * button);
    return 0;
}
