/*
 * Works out the enabled toolbar commands afresh on each call and hands the result to the GUI
 * document. The configuration keys give the starting set, and the later steps only clear bits, so
 * a command switched off by its key cannot come back. Without a usable camera one broad clear
 * takes the place of the probe checks. The worker state narrows the set last, after either branch.
 */
#include "worker/VornToolbarEnableCalculator.h"

#include <initializer_list>

#include "settings/VornSettings.h"
#include "worker/VornGuiDocument.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

namespace {

// The worker's state numbers that change the set.
enum ToolbarWorkerState : int {
    // The first and last values of a range are both inclusive. Idle, state 1, has no entry because
    // it clears nothing by itself.
    kToolbarStateNotConnected = 0,
    kToolbarStateError = 2,
    kToolbarStateMeasuringFirst = 3,    // normal, scanning, blocked
    kToolbarStateMeasuringLast = 5,
    kToolbarStateCalibrationFirst = 6,  // camera check (both), Aerotip, jump, dynamic-reference LEDs
    kToolbarStateCalibrationLast = 10,
};

// The selected probe type of the user-defined probe.
constexpr int32_t kToolbarUserDefinedProbeType = 1;

// Clearing a bit that is already clear does nothing, so the rules below may overlap and name the
// same command more than once.
void ClearToolbarCommands(VornToolbarEnableSet& set, std::initializer_list<VornToolbarCommand> commands)
{
    for (const VornToolbarCommand command : commands) set.reset(static_cast<size_t>(command));
}

// Start measuring and everything below image mode: what needs a working camera system.
void ClearToolbarMeasuringCommands(VornToolbarEnableSet& set)
{
    // This relies on the commands from start to image mode having consecutive numbers, 0 to 8. A
    // command inserted between them would be cleared here as well.
    for (int bit = kToolbarCommandStart; bit <= kToolbarCommandImageMode; ++bit) set.reset(static_cast<size_t>(bit));
}

// What the configuration enables: a key of 1 enables its command, 0 and 2 do not.
VornToolbarEnableSet ToolbarSetFromConfiguration(const CToolbarConfig& toolbar)
{
    const std::pair<VornToolbarCommand, int32_t> keys[] = {
        {kToolbarCommandStart, toolbar.GetEnableStart()},
        {kToolbarCommandOstrel, toolbar.GetEnableOstrel()},
        {kToolbarCommandDovan, toolbar.GetEnableDovan()},
        {kToolbarCommandInitMarkers, toolbar.GetEnableInitMarkers()},
        {kToolbarCommandJump, toolbar.GetEnableJump()},
        {kToolbarCommandPreTouch, toolbar.GetEnablePreTouch()},
        {kToolbarCommandDynRef, toolbar.GetEnableDynRef()},
        {kToolbarCommandWorkPiece, toolbar.GetEnableWorkPiece()},
        {kToolbarCommandImageMode, toolbar.GetEnableImageMode()},
        {kToolbarCommandSettings, toolbar.GetEnableSettings()},
        {kToolbarCommandAssistant, toolbar.GetEnableAssistant()},
        {kToolbarCommandExit, toolbar.GetEnableExit()},
    };
    VornToolbarEnableSet set;
    for (const auto& [command, value] : keys) set.set(static_cast<size_t>(command), value == 1);
    // This bit has no key of its own. No later step clears it, so it stays set whenever the
    // toolbar is on, even with every key at 0.
    set.set(kToolbarCommandAlwaysSet);
    return set;
}

// Narrows the set by the connected probes and the settings, with at least
// one camera configured and connected.
void NarrowToolbarByProbes(VornToolbarEnableSet& set, const VornWorkerHardwareConfigurationInterface& hardware,
                           VornSettings& settings, int workerState)
{
    const bool measuring = workerState >= kToolbarStateMeasuringFirst && workerState <= kToolbarStateMeasuringLast;
    const bool automaticBar = settings.GetAutoDovanBar()->GetAutoZoltSelected();
    const ZProbeSelection& selection = *settings.GetProbeSelection();
    const bool userDefinedProbe = selection.GetSelectedProbeType() == kToolbarUserDefinedProbeType;
    const bool hasAerotipModel = selection.GetProbeModel(ZProbeSelection::kAerotip) != nullptr;
    const ZImageModeSettings& imageMode = *settings.GetImageMode();
    const bool imageModeActive = imageMode.GetImageModeActive();
    const bool aerotipConnected = hardware.GetNumberOfConnectedAerotipProbes() != 0;

    // The assistant depends on the model type selected in the settings, whichever probe is active
    // in the hardware.
    if (selection.GetProbeModelType() != ZProbeSelection::kAerotip) ClearToolbarCommands(set, {kToolbarCommandAssistant});
    // Nothing to measure with, unless the probe needs no controller or the measuring goes on.
    if (!aerotipConnected && hardware.GetNumberOfConnectedVeliqProbes() == 0 && !userDefinedProbe && !measuring &&
        !imageModeActive) {
        // An idle worker with no probe loses start; in state 3, 4 or 5 it keeps it, so the command
        // stays available during a running measurement.
        ClearToolbarCommands(set, {kToolbarCommandStart});
    }
    if (!aerotipConnected) {
        ClearToolbarCommands(set, {kToolbarCommandOstrel, kToolbarCommandJump, kToolbarCommandPreTouch,
                                   kToolbarCommandAssistant});
        // The automatic reference bar checks the cameras without a probe.
        if (!automaticBar) ClearToolbarCommands(set, {kToolbarCommandDovan});
    } else if (hardware.IsActiveProbeAerotip()) {
        using Requirement = VornWorkerHardwareConfigurationInterface::TipRequirement;
        // The tip matters only while the Aerotip is the active probe. With one connected but a
        // Veliq active, these checks are skipped and the tip-dependent commands stay as they were.
        if (!hardware.CheckActiveProbeTip(Requirement::kTipRequirementCalibratable)) {
            ClearToolbarCommands(set, {kToolbarCommandOstrel});
        }
        // A tip can pass the calibration check and fail this one: tip 9 keeps
        // kToolbarCommandOstrel but loses jump and pre-touch. A missing model has the same effect
        // as a tip that cannot measure.
        if (!hardware.CheckActiveProbeTip(Requirement::kTipRequirementMeasurable) || !hasAerotipModel) {
            ClearToolbarCommands(set, {kToolbarCommandJump, kToolbarCommandPreTouch});
            if (!automaticBar) ClearToolbarCommands(set, {kToolbarCommandDovan});
            if (!measuring && !imageModeActive && !userDefinedProbe) ClearToolbarCommands(set, {kToolbarCommandStart});
        }
    }
    // Tested apart from the chain above, because a Veliq can be active whether or not an Aerotip
    // is connected.
    if (hardware.IsActiveProbeVeliq()) ClearToolbarCommands(set, {kToolbarCommandAssistant, kToolbarCommandWorkPiece});
    // The worker keeps the read-only flag of the selected camera's
    // dynamic-reference file in the dynamic-reference settings.
    const bool dynRefReadOnly = settings.GetDynamicReference()->GetConfigurationReadOnly();
    // Either condition is enough: a read-only configuration blocks the marker initialisation even
    // while the selected camera's dynamic reference is on.
    if (!settings.GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive() || dynRefReadOnly) {
        ClearToolbarCommands(set, {kToolbarCommandInitMarkers});
    }
    // Image mode needs an Aerotip with a model only when probing is allowed in it; otherwise it
    // stays enabled without a probe.
    if (imageMode.GetAllowProbeInImagemode() && (!aerotipConnected || !hasAerotipModel)) {
        ClearToolbarCommands(set, {kToolbarCommandImageMode});
    }
}

void NarrowToolbarByWorkerState(VornToolbarEnableSet& set, int workerState)
{
    // Settings, assistant and exit survive here if their keys enabled them, so the user can still
    // reach the settings while disconnected or in error.
    if (workerState == kToolbarStateNotConnected || workerState == kToolbarStateError) {
        ClearToolbarMeasuringCommands(set);
    } else if (workerState >= kToolbarStateCalibrationFirst && workerState <= kToolbarStateCalibrationLast) {
        ClearToolbarMeasuringCommands(set);
        // Calibration also locks the settings. With every key at 1, state 8 leaves only bits 10,
        // 11 and 12.
        ClearToolbarCommands(set, {kToolbarCommandSettings});
    }
}

}  // namespace

void VornToolbarEnableCalculator::Update(const VornWorkerHardwareConfigurationInterface& hardware,
                                         VornSettings& settings, VornGuiDocument& document, int workerState)
{
    const CToolbarConfig& toolbar = *settings.GetToolbarConfiguration();
    VornToolbarEnableSet set;
    // With the toolbar off the set stays empty but is still stored below, replacing the one from
    // the previous cycle.
    if (toolbar.GetEnableToolbar()) {
        set = ToolbarSetFromConfiguration(toolbar);
        // A camera must be both available in the settings and connected in the hardware; lacking
        // either gives the same result. In state 8 this branch leaves bits 9, 11 and 12, and the
        // state step then removes 9.
        if (settings.GetCameraSetup()->GetNumberOfAvailableCameras() == 0 ||
            hardware.GetNumberOfConnectedCameras() == 0) {
            ClearToolbarMeasuringCommands(set);
            ClearToolbarCommands(set, {kToolbarCommandAssistant});
        } else {
            NarrowToolbarByProbes(set, hardware, settings, workerState);
        }
        NarrowToolbarByWorkerState(set, workerState);
    }
    document.SetToolbarEnableSet(set);
}
