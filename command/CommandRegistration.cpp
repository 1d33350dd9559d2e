/*
 * Puts the command library's error texts into the process-wide ZErrorMap, after registering the
 * three libraries it builds on: settings, link and application core. The texts sit in one constant
 * table; a helper hands it out as a span, and the one public function passes that span to the map.
 * That function does its work on the first call and nothing on later ones, so callers need not
 * agree on who registers. Until it has run, a code from the table has no text from here, and the
 * map answers a code without a text with "Undocumented error code".
 */
#include "command/CommandRegistration.h"

#include <span>

#include "app_data/AppCoreRegistration.h"
#include "core/ZErrorMap.h"
#include "link/LinkRegistration.h"
#include "settings/SettingsRegistration.h"

namespace {

// The texts as every stored version registered them, typing slips included
// ("QueueCalibrateStart", the image-mode trigger's QUEUERESUME name): user
// messages and remote clients key on them. 158138 never had a text.
std::span<const ErrorText> CommandErrorTexts()
{
    // Each row gives the code, a flag and the text. The hundreds of the code go with the reporting
    // class: 158106 is in the 1581 block of VornCommandProcessor, 158205 in the 1582 block of
    // VornCommandProcessorState; 158141, which names ZLockedList, is an exception. The flag
    // follows the text: rows with false name just the method and a constant, rows with true also
    // carry a sentence on the cause, as 158119 does next to 158118. The blocks are not in numeric
    // order, 1602 stands before 1601 and 1606 before 1603, so do not search the table as if it
    // were sorted.
    static constexpr ErrorText kTexts[] = {
        {158000, false, "VornCommandSource::AcquireCurrentSettings() Error. \n\t (VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS)"},
        {158001, true, "VornCommandSource::AcquireCurrentSettings() Error. \n\t This command source has already acquired the settings. (VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS_ALREADYUSER)"},
        {158002, false, "VornCommandSource::ReleaseCurrentSettings() Error. \n\t (VORNCOMMANDSOURCE_RELEASECURRENTSETTINGS)"},
        {158003, true, "VornCommandSource::ReleaseCurrentSettings() Error. \n\t This command source does not hold the settings. (VORNCOMMANDSOURCE_RELEASECURRENTSETTINGS_NOTUSER)"},
        {158100, false, "VornCommandProcessor::Go() Error. \n\t (VORNCOMMANDPROCESSOR_GO)"},
        {158101, false, "VornCommandProcessor::HandleWorkerEvents() Error. \n\t (VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS)"},
        {158102, false, "VornCommandProcessor::ChangeState() Error. \n\t (VORNCOMMANDPROCESSOR_CHANGESTATE)"},
        {158103, false, "VornCommandProcessor::RequestControl() Error. \n\t (VORNCOMMANDPROCESSOR_REQUESTCONTROL)"},
        {158104, true, "VornCommandProcessor::RequestControl() Error. \n\t Invalid command source id. \n\t (VORNCOMMANDPROCESSOR_REQUESTCONTROL_ILLEGALSOURCE)"},
        {158105, true, "VornCommandProcessor::RequestControl() Error. \n\t Nondefault command source has control. \n\t (VORNCOMMANDPROCESSOR_REQUESTCONTROL_TAKEN)"},
        {158106, true, "VornCommandProcessor::RequestControl() Error. \n\t Settings are locked. \n\t (VORNCOMMANDPROCESSOR_REQUESTCONTROL_UPDATING)"},
        {158107, true, "VornCommandProcessor::RequestControl() Error. \n\t Owner is busy handling error. \n\t (VORNCOMMANDPROCESSOR_REQUESTCONTROL_HANDLINGERROR)"},
        {158108, true, "VornCommandProcessor::RenounceControl() Error. \n\t Command source does not have control. \n\t (VORNCOMMANDPROCESSOR_RENOUNCECONTROL_NOTOWNER)"},
        {158109, true, "VornCommandProcessor::RenounceControl() Error. \n\t Settings are locked. \n\t (VORNCOMMANDPROCESSOR_RENOUNCECONTROL_UPDATING)"},
        {158110, true, "VornCommandProcessor::RenounceControl() Error. \n\t Owner is busy handling error. \n\t (VORNCOMMANDPROCESSOR_RENOUNCECONTROL_HANDLINGERROR)"},
        {158111, false, "VornCommandProcessor::QueueStart() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUESTART)"},
        {158112, false, "VornCommandProcessor::QueueStop() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUESTOP)"},
        {158113, true, "VornCommandProcessor::QueueTrigger() Error. \n\t Command processor is not active. \n\t (VORNCOMMANDPROCESSOR_QUEUETRIGGER_NOTACTIVE)"},
        {158114, false, "VornCommandProcessor::QueueCalibrateCamera() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERA)"},
        {158115, false, "VornCommandProcessor::QueueCalibrateLeds() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATELEDS)"},
        {158116, false, "VornCommandProcessor::QueueCalibrateJump() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATEJUMP)"},
        {158117, false, "VornCommandProcessor::QueueCalibrateAerotip() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATEAEROTIP)"},
        {158118, false, "VornCommandProcessor::QueueResume() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUERESUME)"},
        {158119, true, "VornCommandProcessor::QueueResume() Error. \n\t Command source does not have control. \n\t (VORNCOMMANDPROCESSOR_QUEUERESUME_NOTOWNER)"},
        {158120, false, "VornCommandProcessor::AcquireSettings() Error. \n\t (VORNCOMMANDPROCESSOR_ACQUIRESETTINGS)"},
        {158121, false, "VornCommandProcessor::ReleaseSettings() Error. \n\t (VORNCOMMANDPROCESSOR_RELEASESETTINGS)"},
        {158122, true, "VornCommandProcessor::ReleaseSettings() Error. \n\t Command source does not hold lock on settings. \n\t (VORNCOMMANDPROCESSOR_RELEASESETTINGS_NOTUSER)"},
        {158123, false, "VornCommandProcessor::OnIncomingStateChange() Error. \n\t (VORNCOMMANDPROCESSOR_ONINCOMINGSTATECHANGE)"},
        {158124, false, "VornCommandProcessor::OnIncomingCallback() Error. \n\t (VORNCOMMANDPROCESSOR_ONINCOMINGCALLBACK)"},
        {158125, false, "VornCommandProcessor::GrantControl() Error. \n\t (VORNCOMMANDPROCESSOR_GRANTCONTROL)"},
        {158126, true, "VornCommandProcessor::QueueImageModeTrigger() Error. \n\t Command processor is not active. \n\t (VORNCOMMANDPROCESSOR_QUEUERESUME_NOTOWNER)"},
        {158127, false, "VornCommandProcessor::OnIncomingButtonEvent() Error. \n\t (VORNCOMMANDPROCESSOR_ONINCOMINGBUTTONEVENT)"},
        {158128, true, "VornCommandProcessor::AcquireCurrentSettings() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_ACQUIRESETTINGS_ILLEGALSTATE)"},
        {158129, true, "VornCommandProcessor::QueueCalibrateStart() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUESTART_ILLEGALSTATE)"},
        {158130, true, "VornCommandProcessor::QueueCalibrateStop() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUESTOP_ILLEGALSTATE)"},
        {158131, true, "VornCommandProcessor::QueueCalibrateCamera() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERA_ILLEGALSTATE)"},
        {158132, true, "VornCommandProcessor::QueueCalibrateLeds() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATELEDS_ILLEGALSTATE)"},
        {158133, true, "VornCommandProcessor::QueueCalibrateJump() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATEJUMP_ILLEGALSTATE)"},
        {158134, true, "VornCommandProcessor::QueueCalibrateAerotip() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATEAEROTIP_ILLEGALSTATE)"},
        {158135, false, "VornCommandProcessor::QueueEndInterrupt() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT)"},
        {158136, true, "VornCommandProcessor::QueueEndInterrupt() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT_ILLEGALSTATE)"},
        {158137, true, "VornCommandProcessor::QueueCalibrateCameraOxd() Error. \n\t Cannot execute command: Command processor is in wrong state. \n\t (VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERAOXD_ILLEGALSTATE)"},
        {158139, true, "VornCommandProcessor::Queue() Error. \n\t Command source does not have control. \n\t (VORNCOMMANDPROCESSOR_QUEUE_NOTINCONTROL)"},
        {158140, true, "VornCommandProcessor::HandleWorkerEvents() Error. \n\t A list between the worker and the command side was full; its oldest entry was dropped. \n\t (VORNCOMMANDPROCESSOR_LIST_OVERFLOW)"},
        {158141, true, "ZLockedList::PushBack() Error. \n\t A list between the worker and the command side is full; the new entry was refused. \n\t (VORNCOMMANDPROCESSOR_LIST_FULL)"},
        {158200, false, "VornCommandProcessorState::RequestStateChange() Error. \n\t (CMMCOMMANDPROCESSORSTATE_REQUESTSTATECHANGE)"},
        {158201, true, "VornCommandProcessorState::TransitionTo(Active*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ACTIVE)"},
        {158202, true, "VornCommandProcessorState::TransitionTo(Inactive*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_INACTIVE)"},
        {158203, true, "VornCommandProcessorState::TransitionTo(ActiveUpdating*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ACTIVEUPDATING)"},
        {158204, true, "VornCommandProcessorState::TransitionTo(InactiveUpdating*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_INACTIVEUPDATING)"},
        {158205, true, "VornCommandProcessorState::TransitionTo(ActiveInterrupted*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ACTIVEINTERRUPTED)"},
        {158206, true, "VornCommandProcessorState::TransitionTo(InactiveInterrupted*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_INACTIVEINTERRUPTED)"},
        {158207, true, "VornCommandProcessorState::TransitionTo(Error*) Error. \n\t Illegal state transition. (VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ERROR)"},
        {158700, false, "VornCommandProcessorStateActiveInterrupted::OnWorkerStateChange() Error. \n\t (VORNCOMMANDPROCESSORSTATEACTIVEINTERRUPTED_ONWORKERSTATECHANGE)"},
        {158701, false, "VornCommandProcessorStateActiveInterrupted::OnWorkerTargetStateLeft() Error. \n\t (VORNCOMMANDPROCESSORSTATEACTIVEINTERRUPTED_ONWORKERTARGETSTATELEFT)"},
        {158800, false, "VornCommandProcessorStateInactiveInterrupted::OnWorkerStateChange() Error. \n\t (VORNCOMMANDPROCESSORSTATEINACTIVEINTERRUPTED_ONWORKERSTATECHANGE)"},
        {158801, false, "VornCommandProcessorStateInactiveInterrupted::OnWorkerTargetStateLeft() Error. \n\t (VORNCOMMANDPROCESSORSTATEINACTIVEINTERRUPTED_ONWORKERTARGETSTATELEFT)"},
        {160200, false, "VornProbeMonitor::HandleEvents() Error. \n\t (VORNPROBEMONITOR_HANDLEEVENTS)"},
        {160202, true, "VornProbeMonitor::HandleEvents() Error \n\t No probe model found to reuse.\n\t (VORNPROBEMONITOR_HANDLEEVENTS_REUSE_FAILED)"},
        {160204, false, "VornProbeMonitor::OnVornSettingsChange() Error. \n\t (VORNPROBEMONITOR_ONVORNSETTINGSCHANGE)"},
        {160205, false, "VornProbeMonitor::OnVornStateChange() Error. \n\t (VORNPROBEMONITOR_ONVORNSTATECHANGE)"},
        {160206, true, "VornProbeMonitor::OnHardwareConfigurationChange() Error \n\t The Aerotip ${PROBESERIALNUMBER} has an invalid tip number (${TIPNUMBER}).\n\t (VORNPROBEMONITOR_ONHARDWARECONFIGURATIONCHANGE_INVALID_PROBETIP)"},
        {160207, true, "VornProbeMonitor::FindStoredTipModel() Error \n\t The probe serial number ${name} is not a valid file name.\n\t (VORNPROBEMONITOR_INVALID_PROBE_FILE_NAME)"},
        {160100, false, "VornDynamicReferenceFileMonitor::HandleEvents() Error. \n\t (VORNDYNAMICREFERENCEFILEMONITOR_HANDLEEVENTS)"},
        {160101, true, "VornDynamicReferenceFileMonitor::UpdateDirectoryChangeWatcher() Error. \n\t Invalid command source id. (VORNDYNAMICREFERENCEFILEMONITOR_UPDATEDIRECTORYCHANGEWATCHER_FAILED)"},
        {160102, false, "VornDynamicReferenceFileMonitor::OnResult() Error. \n\t (VORNDYNAMICREFERENCEFILEMONITOR_ONRESULT)"},
        {160103, true, "VornDynamicReferenceFileMonitor::UpdateDirectoryChangeWatcher() Error. \n\t The dynamic reference file ${name} is not a valid file name.\n\t (VORNDYNAMICREFERENCEFILEMONITOR_INVALID_FILE_NAME)"},
        {160600, false, "VornAutoDovanMonitor::HandleEvents() Error. \n\t (VORNOXDMONITOR_HANDLEEVENTS)"},
        {160601, false, "VornAutoDovanMonitor::HandleReceivedGuiEvent() Error. \n\t (VORNOXDMONITOR_HANDLERECEIVEDGUIEVENT)"},
        {160602, true, "VornAutoDovanMonitor::HandleEvents() Error \n\t Selected camera is different from the active camera. \n\t No calibration can be done.\n\t (VORNOXDMONITOR_SELECTEDCAMERA_NOT_ACTIVE)"},
        {160603, true, "VornAutoDovanMonitor::OnVornStateChange() Error \n\t The camera serial number ${name} is not a valid file name.\n\t (VORNOXDMONITOR_INVALID_CAMERA_NAME)"},
        {160604, true, "VornAutoDovanMonitor::OnCycle() Error \n\t A reference-bar data block of an unexpected make was not forwarded.\n\t (VORNOXDMONITOR_BLOCK_DROPPED)"},
        {160300, false, "ZLegacyQuenloClient::HandleEvents() Error. \n\t (ZLEGACYQUENLOCLIENT_HANDLEEVENTS_ERROR_OPENING_CLIENT_SOCKET)"},
        {160301, false, "ZLegacyQuenloClient::HandleEvents() Error. \n\t (ZLEGACYQUENLOCLIENT_HANDLEEVENTS)"},
        {160302, false, "ZLegacyQuenloClient::HandleEvents() Error. \n\t (ZLEGACYQUENLOCLIENT_HANDLEEVENTS_WAITFORINCOMINGDATA)"},
        {160303, false, "ZLegacyQuenloClient::HandleEvents() Error. \n\t \n\t (ZLEGACYQUENLOCLIENT_HANDLEEVENTS_CONNECTION_CLOSED)"},
        {160304, true, "ZLegacyQuenloClient::HandleEvents() Error. \n\t Text without a complete command grew too long and was dropped.\n\t (ZLEGACYQUENLOCLIENT_COMMAND_TOO_LONG)"},
    };
    // The span is a pointer and a length and owns nothing. It stays valid after the return because
    // the array is static; a plain local array would be gone before the caller read it. The texts
    // are string literals, which also live until the program ends, so the map can use the rows
    // whether or not it copies them. The length, 77 rows, comes from the initialiser and needs no
    // upkeep here. The registration test, however, reads its codes from ErrorTexts.txt and expects
    // 77 lines, so a new row is checked once that file and that count include it.
    return kTexts;
}

}  // namespace

// The whole work is the initialiser of a local static, which makes repeated calls cheap and
// harmless. CommandThreadTest relies on this: its constructor calls the function for each test,
// and when several tests run in one process the first fixture registers and the later ones find it
// done. There is no result to check; a failure can reach the caller just as an exception. Call it
// before the first lookup of an error text, since nothing here registers on demand.
void RegisterCommandLibrary()
{
    // The language runs this initialiser at the first call and makes threads that arrive meanwhile
    // wait until it has finished, so no caller returns while the map is half filled. If the lambda
    // throws, the static counts as not initialised and the next call runs the whole lambda again,
    // including libraries that were already registered. The functions called inside must not call
    // RegisterCommandLibrary themselves: entering the initialiser of a static again while it runs
    // is undefined behaviour.
    static const bool registered = [] {
        // These three calls spare a program separate calls for the linked libraries. If the
        // command library comes to link another one that needs registration, add it here, or
        // programs that rely on this single call will run without it.
        RegisterSettingsLibrary();
        RegisterLinkLibrary();
        RegisterAppCoreLibrary();
        // The rows go in as they stand. Placeholders such as ${PROBESERIALNUMBER} and ${TIPNUMBER}
        // in 160206 are not filled in here, and the names in the braces are part of the text, so
        // renaming one changes what the map returns. The same holds for blanks around line breaks,
        // which differ between rows: 158104 has one before its last line break, 160202 has none.
        // The registration test compares all of this byte for byte.
        ZErrorMap::GetInstance().AddEntries(CommandErrorTexts());
        // The value says nothing about success; it just gives the static something to hold.
        // Nothing reads it, and the cast to void below keeps compilers from warning about an
        // unused variable.
        return true;
    }();
    (void)registered;
}
