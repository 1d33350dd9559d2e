// The set-up the service runs while the program is idle: it measures
// nothing and reports every button event of the connected probes as a number
// on "Vorn Button Feedback".

#include <cstdint>
#include <string>

#include "math/FltMatrix.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlProbeDevices.h"
#include "setup_model/ZXmlPyloDevices.h"

namespace {

// The Veliq probe's button events follow the Aerotip probe's 20.
constexpr int32_t kVeliqFirstEventNumber = 20;

// Adds the probe's description and, per button, its four events; each sends
// its number to the program.
void AddIdleProbe(ZXmlInitialisation& root, const std::string& serial, uint32_t tip, int32_t buttons,
                  int32_t firstNumber, const FltMatrix& temperatureMonitoring, uint32_t lifetickTimeout_ms)
{
    // The same serial for both probes has the second description refused
    // (the device records why); its events are added all the same.
    if (auto* feedback = dynamic_cast<ZXmlProbeFeedbackDevice*>(root.GetFeedbackDeviceGroup()->GetDevice(kProbeFeedback))) {
        static_cast<void>(feedback->AddProbe(serial, tip, 1, 1500, 500, 400, 5, temperatureMonitoring, 400,
                                             lifetickTimeout_ms));
    }
    for (int32_t button = 0; button < buttons; ++button) {
        AddButtonNumberEvents(root, serial, button, firstNumber + 4 * button);
    }
}

}  // namespace

std::string ZVornXmlBuilder::CreateIdleXml(std::string aerotipSerial, std::string veliqSerial) const
{
    ZXmlInitialisation root(m_productName, kVornXmlBuilderAgentIdentity, m_version, "", 0, kSetupNamespaceUri);
    root.GetFeedbackDeviceGroup()->AddDevice(ZXmlPyloFeedbackDevice("Vorn Feedback"));
    root.GetFeedbackDeviceGroup()->AddDevice(ZXmlProbeFeedbackDevice(kProbeFeedback));
    root.GetControlDeviceGroup()->AddDevice(ZXmlPyloControlDevice("Vorn Control"));
    root.GetControlDeviceGroup()->AddDevice(ZXmlProbeControlDevice(kProbeControl));
    AddStandardFeedbackChannels(root);

    // Temperature alarms below -5 and above 60 degrees on all four sensors.
    FltMatrix temperatureMonitoring(7, 4);
    for (int column = 0; column < 4; ++column) {
        const double rows[7] = {-5.0, 60.0, -5.0, 60.0, 0.0, 0.0, 0.0};
        for (int row = 0; row < 7; ++row) temperatureMonitoring(row, column) = rows[row];
    }
    // The lifetick time-out grows by 5 s with every camera of the network.
    const uint32_t lifetickTimeout_ms = 15000 + 5000 * static_cast<uint32_t>(m_definedCameras.size());

    if (!aerotipSerial.empty()) {
        AddIdleProbe(root, aerotipSerial, 0, 5, 0, temperatureMonitoring, lifetickTimeout_ms);
    }
    if (!veliqSerial.empty()) {
        AddIdleProbe(root, veliqSerial, 12, 2, kVeliqFirstEventNumber, temperatureMonitoring, lifetickTimeout_ms);
    }
    return root.WriteXml();
}
