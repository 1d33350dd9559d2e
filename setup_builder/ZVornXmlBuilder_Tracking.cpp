// Tracking of an Aerotip probe: its verified tip, corrected for the camera's
// jump and the workpiece temperature, becomes "Tracked Aerotip %s Tip", which
// triggering and scanning sample, and is streamed to the program.

#include "core/Status.h"
#include "setup_builder/PositionCorrections.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlPyloDevices.h"

namespace {

// One index serves twice: as the engine's output channel group and as the channel group on the
// Pylo device. The device must therefore own at least two groups, 0 and 1.
constexpr uint32_t kTrackingGroup = 1;

}  // namespace

// Every refusal returns before m_trackedAerotipSerial is set and before a transform is added, so a
// caller can correct the cause and call again.
int ZVornXmlBuilder::TrackAerotip(std::string serial, const Vector& workpieceCentre)
{
    if (m_aerotipProbes.find(serial) == m_aerotipProbes.end()) {
        return Fail(ZVORNXMLBUILDER_TRACKAEROTIP_PROBENOTDEFINED, ParameterItem("&serial", serial));
    }
    if (!m_trackedAerotipSerial.empty()) return Fail(ZVORNXMLBUILDER_TRACKAEROTIP_ACTIVEPROBEALREADYDEFINED);
    // CheckAerotipTriggering holds the same rule from the other side. Tracking and triggering may
    // be set up in either order, but only for one and the same probe.
    if (!m_triggeredAerotipSerial.empty() && m_triggeredAerotipSerial != serial) {
        return Fail(ZVORNXMLBUILDER_TRACKAEROTIP_CANNOTTRACKPROBEDIFFERENTFROMTRIGGERPORBE);
    }
    ZXmlInitialisation& root = *m_pInitialisation;
    ZXmlOutputDevice* device = nullptr;
    root.GetOutputDeviceGroup()->GetDevice(kPyloOutput, device);
    // The cast gives null both for a device that was not found and for one of another kind, so the
    // one test below covers both.
    auto* output = dynamic_cast<ZXmlPyloOutputDevice*>(device);
    ZXmlOutputChannelGroup* trackingOut = root.GetOutputChannelGroup(kEngine, kTrackingGroup);
    if (output == nullptr || output->GetNumberOfChannelGroups() <= kTrackingGroup || trackingOut == nullptr) {
        return Fail(ZVORNXMLBUILDER_TRACKAEROTIP_NOTRACKINGOUTPUT);
    }

    m_trackedAerotipSerial = serial;
    const char* const s = serial.c_str();
    // Both probe operations record the camera with the probe.
    const auto camera = m_aerotipProbeCameras.find(serial);
    const std::string cameraSerial = camera != m_aerotipProbeCameras.end() ? camera->second : std::string();
    const char* const c = cameraSerial.c_str();

    const std::string tipPosition = BuilderId("Aerotip %s Tip Position", s);
    const std::string postJump = BuilderId("Post Jump Aerotip %s Tip Position", s);
    const std::string tracked = BuilderId("Tracked Aerotip %s Tip", s);
    const std::string outputTip = BuilderId("Output Tracked Aerotip %s Tip", s);
    // The chain is linked by id texts alone: tip position, post-jump position, tracked tip. The
    // scale factor id must stay the text that DefineTemperatureCompensation builds for the same
    // camera, and the tracked id the one that the triggering operations read.
    AddJumpTransform(&root, tipPosition, BuilderId("Camera %s Jump Transformation", c), postJump, kEngine);
    AddWorkpieceTemperatureCompensation(&root, postJump, "time-in", BuilderId("Camera %s Workpiece Scale Factor", c),
                                        tracked, workpieceCentre, kEngine);

    ZXmlCopy6D copy(XFK_OPERATION, outputTip);
    const ZXmlOperand trackedOperand(tracked);
    copy.SetOperand(&trackedOperand);
    BestEffort(root.AddOperation(kEngine, &copy));

    // The same status on the averaged trigger pose sends the same message "10" in
    // AddAerotipTriggerEvents, so the program reads one code for both.
    AddStatusFeedback(root, tracked, StatusTest::kEquals, 90,
                      {{"RED", serial + " TriColor Led Feedback"}, {"10", kMessageFeedback}});

    // The device and both groups exist (checked above).
    AddPyloOutputChannel(kTrackingGroup, "Aerotip Tracking Output", outputTip, k6D);
    return 0;
}
