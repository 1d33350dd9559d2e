/*
 * Creates the set-up document with the pieces it starts with, and offers small lookups on cameras
 * and probe button codes. The constructor stores the program's name and version first, because
 * Reset writes both into each new root. Reset then has DefineStandardDevices fill that root and
 * clear part of the per-document state, while the camera list lives on across documents.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include "core/ZLogger.h"
#include "core/ZVersionInfo.h"
#include "setup_builder/ProbeFeedbackTexts.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlProbeDevices.h"
#include "setup_model/ZXmlPyloDevices.h"

ZVornXmlBuilder::ZVornXmlBuilder(uint8_t debugLevel)
{
    ZLogger::GetInstance()->RegisterClassName(kVornXmlBuilderClassId, "ZVornXmlBuilder");
    TakeAgentVersion(ZVersionInfo());
    Reset(debugLevel);
}

void ZVornXmlBuilder::TakeAgentVersion(const ZVersionInfo& version)
{
    // Without a version all four numbers read 0: the set-up then says "0.0.0.0".
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    version.GetFileVersion(major, minor, build, revision);
    m_version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + "." +
                std::to_string(revision);
    m_productName = version.GetProductName();
}

// Defaulted here rather than in the header, where ZXmlInitialisation is only forward-declared: the
// unique_ptr member needs the complete type to delete it.
ZVornXmlBuilder::~ZVornXmlBuilder() = default;

void ZVornXmlBuilder::Reset(uint8_t debugLevel)
{
    // The old document is destroyed before the new one is built, so the two never exist side by
    // side.
    m_pInitialisation.reset();
    m_pInitialisation = std::make_unique<ZXmlInitialisation>(m_productName, kVornXmlBuilderAgentIdentity, m_version,
                                                             "", debugLevel, kSetupNamespaceUri);
    DefineStandardDevices();
}

void ZVornXmlBuilder::DefineStandardDevices()
{
    ZXmlInitialisation& root = *m_pInitialisation;
    root.GetFeedbackDeviceGroup()->AddDevice(ZXmlPyloFeedbackDevice("Vorn Feedback"));
    root.GetFeedbackDeviceGroup()->AddDevice(ZXmlProbeFeedbackDevice(kProbeFeedback));
    root.GetOutputDeviceGroup()->AddDevice(ZXmlPyloOutputDevice(kPyloOutput, 5, 1000, 0));
    root.GetControlDeviceGroup()->AddDevice(ZXmlPyloControlDevice("Vorn Control"));

    for (const char* label :
         {"Vorn Trigger Out", "Vorn Tracking Out", "Vorn Image Out", "Vorn Aerotip Scanning Out", "Vorn Oxd Tracking Out"}) {
        const ZXmlOutputChannelGroup group(label);
        root.AddOutputChannelGroup(0, &group);
    }

    AddStandardFeedbackChannels(root);

    m_cyclePeriod = 0;
    m_trackedAerotipSerial.clear();
    m_triggeredAerotipSerial.clear();
    m_exclusiveScanningDefined = false;
}

void ZVornXmlBuilder::AddStandardFeedbackChannels(ZXmlInitialisation& root)
{
    ZXmlFeedbackChannelGroup feedback("Vorn Feedback");
    int32_t number = 0;
    for (const char* channel :
         {kMessageFeedback, "Vorn Gui Feedback", kButtonFeedback, kCommandFeedback}) {
        // The channels are numbered in list order, from 0 for kMessageFeedback to 3 for
        // kCommandFeedback; reordering the list renumbers them.
        feedback.AddChannel("Vorn Feedback", number++, channel);
    }
    root.GetEventMapping()->AddFeedbackChannelGroup(&feedback);
}

uint32_t ZVornXmlBuilder::GetCameraIndex(std::string cameraSerial) const
{
    for (size_t i = 0; i < m_definedCameras.size(); ++i) {
        if (m_definedCameras[i] == cameraSerial) return static_cast<uint32_t>(i);
    }
    // One past the last valid index means "not found"; IsCameraDefined relies on this, so callers
    // must compare before indexing.
    return static_cast<uint32_t>(m_definedCameras.size());
}

std::string ZVornXmlBuilder::GetProbeButtonEventMessage(std::string probeName, int code)
{
    std::string text;
    // The cast turns a negative code into a huge unsigned value, so this one comparison rejects
    // both ends of the range.
    if (static_cast<unsigned>(code) <= 27) {
        // Codes from 20 up restart at button 0: code 25 becomes event 5, button 1 and word 1,
        // while code 19 stays as it is and gives button 4, word 3.
        const int event = code >= 20 ? code - 20 : code;
        FormatProbeButtonEvent(probeName, event / 4, kButtonEventWords[event % 4], text);
    }
    return text;
}

std::string ZVornXmlBuilder::ParameterItem(const std::string& name, const std::string& value)
{
    return ErrorParameter(name, value);
}
