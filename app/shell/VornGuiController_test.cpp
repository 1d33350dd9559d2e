/*
 * Drives the GUI controller through a command processor and checks both ends: the command codes
 * left for the worker, and the settings, posted messages and error texts on the GUI's side. The
 * tests need no worker thread: a test queues a GUI code, calls the processor's Go for one pass,
 * takes the worker's commands and plays the worker by pushing a result for the last one. Commands
 * must therefore run before Answer, as it notes the id which the answer carries. Time comes from a
 * manual clock, so the warm-up can be stepped to the millisecond. Tables of cases feed the
 * parameterised tests.
 */
#include "app/shell/VornGuiController.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/VornGuiControllerBoundary.h"
#include "app/shell/testsupport/RecordingMessagePort.h"
#include "command/VornCommandProcessor.h"
#include "command/VornCommandProcessorState.h"
#include "command/testsupport/CommandFakes.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

namespace {

using namespace std::chrono_literals;

ZCameraSpecificSettings Camera(const std::string& serial, bool selected)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber(serial);
    camera.SetIsAvailable(true);
    camera.SetSelected(selected);
    return camera;
}

// Uses the selected camera's pointer straight away, so the settings must have a selected camera,
// as the fixture's do from the start with C1.
std::string SelectedSerial(VornSettings& settings)
{
    return settings.GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
}

// The GUI controller as the processor's default source, with the boundary,
// the worker's side of the processor and a clock of its own. The GUI's
// settings hold two cameras, C1 selected.
class GuiControllerTest : public testing::Test {
public:
    GuiControllerTest()
    {
        RegisterAppShellLibrary();
        VornSettings initial;
        initial.GetCameraSetup()->SetCameraSpecificSettings(Camera("C1", true));
        initial.GetCameraSetup()->SetCameraSpecificSettings(Camera("C2", false));
        // A value that none of the codes 12 to 14 sets. With 0 here, the settings check of
        // PartialReference0 would hold before its code had run.
        initial.GetDynamicReference()->SetActivePartialRef(-1);
        boundary.SetSettings(&initial);
    }

    // inControl false: another source is the default one, in control, and
    // hears of every error; the controller only of its own results.
    void Start(bool inControl = true)
    {
        VornGuiControllerOptions options;
        options.clock = clock.Clock();
        options.diagnosticsFolder = folder.Path();
        controller = new VornGuiController(boundary.GetInterfaceForGUIController(), options);
        // Ownership goes to the processor in either branch, as the default source or inside
        // others. The raw pointer stays behind for direct calls and is good as long as the
        // processor lives.
        std::unique_ptr<VornCommandSource> gui(controller);
        std::vector<std::unique_ptr<VornCommandSource>> others;
        if (!inControl) {
            others.push_back(std::move(gui));
            gui = std::make_unique<RecordingSource>("remote", journal);
        }
        processor = std::make_unique<VornCommandProcessor>(std::move(gui), std::move(others), worker, nullptr,
                                                           TestSettingsOperations());
        // Drops what the start-up queued and posted, so that a test sees just the effects of its
        // own steps.
        Commands();
        window.Take();
    }

    // The GUI thread queues a code; the processor's next pass handles it.
    void Gui(int code)
    {
        // On a refused code ASSERT_TRUE leaves this helper, not the test that called it, and the
        // pass is skipped.
        ASSERT_TRUE(boundary.GetGuiCommandQueue().PushBack(code));
        processor->Go();
    }
    // The worker commands queued since the last call, codes only ("2 0").
    std::string Commands()
    {
        std::string codes;
        VornWorkerCommandItem item;
        // Empties the queue and keeps the id of the last item. An empty queue leaves lastCommandId
        // as it was, so an Answer after it would go to the earlier command.
        while (worker.GetCommandQueue().PopFront(item)) {
            if (!codes.empty()) codes += ' ';
            codes += std::to_string(item.code);
            lastCommandId = item.commandId;
        }
        return codes;
    }
    // The worker answers the last command taken by Commands.
    void Answer(bool ok) { AnswerWith(ok ? std::string() : std::string("97001\xA7" "refused")); }
    // ... with the error tree given (empty: success).
    void AnswerWith(const std::string& tree)
    {
        // The result finds its command by the id. The pass right after it handles the result, so
        // its effects can be checked as soon as the helper returns.
        PushResult(worker, lastCommandId, tree);
        processor->Go();
    }
    // A copy from the processor, not from the boundary: an edit that the GUI made but did not hand
    // over does not show in it.
    VornSettings Current()
    {
        VornSettings settings;
        processor->GetCurrentSettings(settings);
        return settings;
    }
    int TriggerState() const { return controller->GetImageModeManualTriggerState(); }
    int QueuedGuiCode()
    {
        // Takes the code out of the queue as well; -1 stands for an empty queue.
        int code = -1;
        return boundary.GetGuiCommandQueue().PopFront(code) ? code : -1;
    }

    // Members are destroyed in reverse order: the processor, and the controller with it, goes
    // first, while the worker's side, the boundary, the clock and the folder still exist. The
    // window has to stand before the boundary, which is given its address.
    TempFolder folder;
    ManualClock clock;
    Journal journal;
    RecordingMessagePort window;
    VornGuiControllerBoundary boundary{&window};
    VornWorkerCommandBoundary worker;
    VornGuiController* controller = nullptr;  // owned by the processor
    std::unique_ptr<VornCommandProcessor> processor;
    uint32_t lastCommandId = 0;
};

// ---------------------------------------------------------------- the command codes

struct CodeCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of
    // letters, digits or underscores.
    const char* name;
    std::vector<int> before;  // codes handled first (their commands are taken)
    int code;
    std::string commands;     // worker commands the code queues
    std::function<bool(VornSettings&)> edited;  // the change in the current settings, if any
    std::function<void(VornGuiControllerBoundary&)> gui = {};  // what the GUI does before the code
};
// GoogleTest finds this through the argument's namespace and prints the case's name in a failure,
// not the bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class GuiCommandCodeTest : public GuiControllerTest, public testing::WithParamInterface<CodeCase> {};

TEST_P(GuiCommandCodeTest, TurnsTheCodeIntoItsRequestOrSettingsEdit)
{
    const CodeCase& c = GetParam();
    Start();
    for (int code : c.before) Gui(code);
    // Takes away the commands of the codes before. For Stop, code 0 has queued "0", and without
    // this line the comparison below would see "0 1" instead of "1".
    Commands();
    if (c.gui) c.gui(boundary);
    // Sets the thread's root error to 0 for the code under test, whatever the steps before it left
    // there.
    GetThreadErrorHandler()->SetRootError(0, "");
    Gui(c.code);
    processor->Go();  // a camera selection is made on the pass after its code
    EXPECT_EQ(Commands(), c.commands);
    // A code is used up whether or not it leads to a command: 22, which queues nothing and edits
    // nothing, must not stay in the queue either.
    EXPECT_EQ(boundary.GetGuiCommandQueue().GetCount(), 0u);
    if (c.edited) {
        VornSettings current = Current();
        EXPECT_TRUE(c.edited(current));
    }
}

// An empty function tests as false, so a case that carries it skips the look at the current
// settings.
const auto kNoEdit = std::function<bool(VornSettings&)>();

// The codes are written as numbers, not by their constants, so renumbering a constant does not
// alter what is tested here. The cases that edit the settings expect command 2, which carries the
// change to the worker. EndInterrupt, sent after code 6, expects the same command 1 as Stop.
INSTANTIATE_TEST_SUITE_P(
    Codes, GuiCommandCodeTest,
    testing::Values(
        CodeCase{"Start", {}, 0, "0", kNoEdit},
        CodeCase{"Stop", {0}, 1, "1", kNoEdit},
        CodeCase{"EndInterrupt", {6}, 2, "1", kNoEdit},
        CodeCase{"Resume", {}, 3, "8", kNoEdit},
        CodeCase{"CalibrateCamera", {}, 4, "3", kNoEdit},
        CodeCase{"CalibrateCameraOxd", {}, 5, "4", kNoEdit},
        CodeCase{"CalibrateLeds", {}, 6, "5", kNoEdit},
        CodeCase{"CalibrateJump", {}, 7, "6", kNoEdit},
        CodeCase{"CalibrateAerotip", {}, 8, "7", kNoEdit},
        CodeCase{"ToggleImageMode", {}, 9, "2", [](VornSettings& s) { return s.GetImageMode()->GetImageModeActive(); }},
        CodeCase{"TogglePretouch", {}, 10, "2", [](VornSettings& s) { return s.GetAerotip()->GetPreTouchPointMode(); }},
        CodeCase{"ToggleDynamicReference", {}, 11, "2",
                 [](VornSettings& s) { return s.GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive(); }},
        CodeCase{"PartialReference0", {}, 12, "2",
                 [](VornSettings& s) { return s.GetDynamicReference()->GetActivePartialRef() == 0; }},
        CodeCase{"PartialReference1", {}, 13, "2",
                 [](VornSettings& s) { return s.GetDynamicReference()->GetActivePartialRef() == 1; }},
        CodeCase{"PartialReference2", {}, 14, "2",
                 [](VornSettings& s) { return s.GetDynamicReference()->GetActivePartialRef() == 2; }},
        CodeCase{"ToggleWorkpiece", {}, 15, "2",
                 [](VornSettings& s) { return s.GetTemperatures()->GetWorkpieceCompensation(); }},
        CodeCase{"AcquireSettings", {}, 16, "", kNoEdit},
        CodeCase{"ReleaseChanged", {16}, 17, "2", [](VornSettings& s) { return s.GetTriggerAveraging() == 77; },
                 [](VornGuiControllerBoundary& b) {
                     // Both release cases make the same edit, 77 in the boundary's settings, while
                     // the sheet holds them. What differs is the code that follows: 17 takes the
                     // edit over and queues a 2, while 18 queues nothing and the current settings
                     // do not become 77.
                     VornSettings sheet;
                     b.GetSettings(&sheet);
                     sheet.SetTriggerAveraging(77);
                     b.SetSettings(&sheet);
                 }},
        CodeCase{"ReleaseUnchanged", {16}, 18, "", [](VornSettings& s) { return s.GetTriggerAveraging() != 77; },
                 [](VornGuiControllerBoundary& b) {
                     VornSettings sheet;
                     b.GetSettings(&sheet);
                     sheet.SetTriggerAveraging(77);
                     b.SetSettings(&sheet);
                 }},
        CodeCase{"ImageModeTrigger", {0}, 19, "10", kNoEdit},
        CodeCase{"DumpLogs", {}, 20, "", kNoEdit},
        CodeCase{"SelectCamera", {}, 21, "2", [](VornSettings& s) { return SelectedSerial(s) == "C2"; },
                 [](VornGuiControllerBoundary& b) { b.SetSelectedCamera("C2"); }},
        CodeCase{"UnknownCode", {}, 22, "", kNoEdit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiControllerTest, DumpsTheLogIntoTheDiagnosticsFolder)
{
    Start();
    Gui(GUICMD_DUMPLOGS);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder.Path()) / "vorn_logDump.log"));
}

TEST_F(GuiControllerTest, OpensTheSettingsSheetOnceWhileItHoldsTheSettings)
{
    Start();
    Gui(GUICMD_ACQUIRESETTINGS);
    // The second request comes while the first still holds the settings. It must post no further
    // open message, and the processor stays in INACTIVEUPDATING.
    Gui(GUICMD_ACQUIRESETTINGS);
    int sheets = 0;
    for (const VornGuiPostedMessage& posted : window.Take()) {
        if (posted.message != kVornGuiMessageOpenSettingsSheet) continue;
        ++sheets;
        EXPECT_EQ(posted.lParam, 1);  // the controller has control
    }
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVEUPDATING);
}

TEST_F(GuiControllerTest, DisablesTheToolbarWhileTheSettingsAreEdited)
{
    Start();
    Gui(GUICMD_ACQUIRESETTINGS);
    Gui(GUICMD_RELEASESETTINGS_UNCHANGED);
    std::vector<VornGuiPostedMessage> toolbar;
    for (const VornGuiPostedMessage& posted : window.Take()) {
        // Other messages are left out, so the comparison below pins the number and order of the
        // toolbar's own: 1025 ending in 0 at the acquire, then 1025 ending in 1 at the release.
        if (posted.message == kVornGuiMessageEnableToolbar) toolbar.push_back(posted);
    }
    EXPECT_EQ(toolbar, (std::vector<VornGuiPostedMessage>{{1025, 0, 0}, {1025, 0, 1}}));
}

// ---------------------------------------------------------------- the manual trigger

struct TriggerCase {
    const char* name;
    std::function<void(GuiControllerTest&)> drive;
    // Across the table, 1 is the state while an answer is awaited, 2 while the warm-up runs, 3
    // after a failure or a stop with image mode still to be switched off, and 0 once the trigger
    // is queued or image mode goes off.
    int state;                // the trigger state afterwards
    std::string commands;     // the worker commands of the last step
    bool inControl = true;
};
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class ManualTriggerTransitionTest : public GuiControllerTest, public testing::WithParamInterface<TriggerCase> {};

TEST_P(ManualTriggerTransitionTest, MovesAsTheAnswersAndTheClockSay)
{
    Start(GetParam().inControl);
    GetParam().drive(*this);
    EXPECT_EQ(TriggerState(), GetParam().state);
    // Whatever drive did not take itself is compared here, so a case must not call Commands after
    // its last step.
    EXPECT_EQ(Commands(), GetParam().commands);
}

// The image mode goes on with the manual trigger while a measurement runs;
// the REFRESH's answer is the one the trigger waits for.
void SwitchOnMeasuring(GuiControllerTest& t)
{
    t.Gui(GUICMD_START);
    t.Commands();
    t.Gui(GUICMD_TOGGLEIMAGEMODE);
    // The START stays unanswered. Taking the REFRESH, command 2, overwrites lastCommandId, so the
    // next Answer goes to it.
    t.Commands();
}
// ... and on to the warm-up.
void Pending(GuiControllerTest& t)
{
    SwitchOnMeasuring(t);
    t.Answer(true);
}
void Failed(GuiControllerTest& t)
{
    SwitchOnMeasuring(t);
    t.Answer(false);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, ManualTriggerTransitionTest,
    testing::Values(
        TriggerCase{"SwitchedOnWhileMeasuring", [](auto& t) { t.Gui(GUICMD_START); t.Commands();
                                                              t.Gui(GUICMD_TOGGLEIMAGEMODE); },
                    1, "2"},
        TriggerCase{"SwitchedOnIdleStartsAMeasurementFirst",
                    [](auto& t) { t.Gui(GUICMD_TOGGLEIMAGEMODE); t.Commands(); t.Answer(true); },
                    1, "0"},
        TriggerCase{"TheStartsAnswerBeginsTheWarmUp",
                    [](auto& t) {
                        // Switched on while idle, the trigger needs two rounds: the 2 is queued
                        // and answered, that answer queues the start, 0, and the start's answer
                        // moves the state from 1 to 2.
                        t.Gui(GUICMD_TOGGLEIMAGEMODE);
                        t.Commands();
                        t.Answer(true);
                        t.Commands();
                        t.Answer(true);
                    },
                    2, ""},
        // The user stops the measurement before the START's answer is in:
        // the answer starts no other, and image mode goes off.
        TriggerCase{"TheStartsAnswerAfterAStopStartsNothing",
                    [](auto& t) {
                        t.Gui(GUICMD_TOGGLEIMAGEMODE);
                        t.Commands();
                        t.Answer(true);
                        t.Commands();
                        // Kept aside, because taking the STOP's command below overwrites
                        // lastCommandId with the STOP's own id.
                        const uint32_t start = t.lastCommandId;
                        t.Gui(GUICMD_STOP);
                        t.Commands();
                        // Makes the late answer belong to the START. What it leaves in the queue
                        // is a single 2, which carries image mode off, and no second 0.
                        t.lastCommandId = start;
                        t.Answer(true);
                    },
                    0, "2"},
        TriggerCase{"AnswerWhileMeasuringBeginsTheWarmUp", Pending, 2, ""},
        TriggerCase{"WarmUpNotYetOver",
                    [](auto& t) { Pending(t); t.clock.Advance(1499ms); t.processor->Go(); }, 2, ""},
        TriggerCase{"WarmUpOverQueuesTheTriggerInTheSamePass",
                    [](auto& t) { Pending(t); t.clock.Advance(1500ms); t.processor->Go(); }, 0, "10"},
        TriggerCase{"FirstImageCycleSwitchesImageModeOff",
                    [](auto& t) {
                        Pending(t);
                        // The exact end of the warm-up. In the cases above, a pass at 1499 ms
                        // leaves state 2 and queues nothing, while one at 1500 ms queues the 10
                        // and moves to state 0.
                        t.clock.Advance(1500ms);
                        t.processor->Go();
                        // Takes the trigger's 10, so that the 2 expected at the end can come from
                        // the image cycle alone.
                        t.Commands();
                        BestEffort(t.controller->OnCycle(2, {}));  // another group: nothing
                        BestEffort(t.controller->OnCycle(1, {}));
                        // The cycle itself queues nothing that is checked here; this pass brings
                        // the switched-off image mode to the worker as a 2.
                        t.processor->Go();
                    },
                    0, "2"},
        // The processor goes to ERROR and stops the measurement; the error
        // itself goes to the source in control.
        TriggerCase{"FailedAnswerEndsTheTrigger", Failed, 3, "1", false},
        TriggerCase{"FailedAnswerSwitchesImageModeOffOnceResumed",
                    [](auto& t) {
                        // Goes through three steps: the failed answer leaves state 3, the resume's
                        // own pass has its commands taken away, and one pass more switches image
                        // mode off, which gives state 0 and a 2.
                        Failed(t);
                        t.Gui(GUICMD_RESUME);
                        t.Commands();
                        t.processor->Go();
                    },
                    0, "2", false},
        TriggerCase{"ErrorWhileWarmingUp",
                    [](auto& t) { Pending(t); BestEffort(t.controller->OnError("97001\xA7x")); }, 3, ""},
        TriggerCase{"MeasurementStoppedWhileWaiting",
                    [](auto& t) { SwitchOnMeasuring(t); t.Gui(GUICMD_STOP); }, 3, "1"},
        TriggerCase{"AbortWaitsWhileTheProcessorIsInError",
                    [](auto& t) {
                        // The expected 1 is the stop that the failure caused. Handling events in
                        // the ERROR state adds no 2 to it, and the trigger stays in state 3.
                        Failed(t);
                        BestEffort(t.controller->OnVornStateChange(ERROR));
                        BestEffort(t.controller->HandleEvents());
                    },
                    3, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiControllerTest, OtherTriggerTypesLeaveTheManualTriggerAlone)
{
    // Changed before Start, so the controller and the processor begin with trigger type 1. Image
    // mode still goes on, but the manual trigger's state does not move.
    VornSettings initial;
    boundary.GetSettings(&initial);
    initial.GetImageMode()->SetTriggerType(1);
    boundary.SetSettings(&initial);
    Start();
    Gui(GUICMD_TOGGLEIMAGEMODE);
    EXPECT_EQ(TriggerState(), IMAGEMODEMANUALTRIGGERSTATE_INACTIVE);
    EXPECT_TRUE(Current().GetImageMode()->GetImageModeActive());
}

// ---------------------------------------------------------------- errors

struct ErrorCase {
    const char* name;
    std::vector<int> codes;  // root first
    bool dismissed;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class GuiErrorTest : public GuiControllerTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(GuiErrorTest, ShowsTheErrorOrResumesWithoutTheUser)
{
    Start();
    ZErrorHandler tree;
    for (int code : GetParam().codes) tree.SetError(code, "text " + std::to_string(code));
    // Called directly, with no processor pass after it, so a RESUME that the controller queues is
    // still in the GUI's queue when the checks look for it.
    EXPECT_EQ(controller->OnError(tree.EncodeToString()), 0);
    PendingErrorMessageQueue& pending = *boundary.GetPendingErrorMessages();
    // Two codes do without the user: 97201 wherever it stands in the tree, and 134407 at the root
    // alone. So {134407, 97000} is dismissed, while {97001, 134407} is shown.
    if (GetParam().dismissed) {
        EXPECT_EQ(pending.GetCount(), 0);
        EXPECT_EQ(QueuedGuiCode(), GUICMD_RESUME);
    } else {
        // ASSERT and not EXPECT, because GetFront below needs an entry. An error that is shown
        // waits for the user, so no code may be queued.
        ASSERT_EQ(pending.GetCount(), 1);
        EXPECT_NE(pending.GetFront().find(std::to_string(GetParam().codes.front())), std::string::npos);
        EXPECT_EQ(QueuedGuiCode(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, GuiErrorTest,
                         testing::Values(ErrorCase{"NoControllerServiceAtTheRoot", {134407, 97000}, true},
                                         ErrorCase{"IdleStartErrorAnywhere", {97001, 97201, 97000}, true},
                                         ErrorCase{"IdleStartErrorAtTheRoot", {97201}, true},
                                         ErrorCase{"NoControllerServiceNotAtTheRoot", {97001, 134407}, false},
                                         ErrorCase{"AnyOtherError", {97001, 159002}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the dynamic reference switched on

struct DynRefSwitchCase {
    const char* name;
    bool measuring;                   // a measurement runs when the switch is made
    std::vector<std::string> answers; // the worker's answers to the change and to the start after it
    bool keptOn;                      // the selected camera's dynamic reference after the error is resumed
};
void PrintTo(const DynRefSwitchCase& c, std::ostream* os) { *os << c.name; }

class DynRefSwitchTest : public GuiControllerTest, public testing::WithParamInterface<DynRefSwitchCase> {};

// Of the failures tried below, this is the one that takes the switch back. The literal is split
// after the hex escape, which would otherwise run on through any hex digits that follow it.
const std::string kNoDynRefFile =
    "96925\xA7" "VornWorker::LoadDynRef() Error. The dynamic reference file default.dat could not be found";

// A start that fails for a reason other than the reference file: the switch stays on.
const std::string kSetUpTooLarge =
    "134427\xA7" "ZPyloConnectionClient::QueueGlobalActionInitialise() Error. The measurement's set-up is too large";

// A switch that the worker could not carry out is taken back once the user
// has resumed the error: the settings the program stores never keep it,
// and the camera's DynamicReferenceActive is false again after the error.
TEST_P(DynRefSwitchTest, KeepsTheSwitchOnlyWhenItTook)
{
    const DynRefSwitchCase& c = GetParam();
    Start();
    if (c.measuring) {
        Gui(GUICMD_START);
        Commands();
    }
    Gui(GUICMD_TOGGLEDYNAMICREFERENCE);
    // Commands shows that something is waiting to be answered and notes its id. An idle case goes
    // round twice, for the change and then for the start; a measuring case once, for the change.
    for (const std::string& answer : c.answers) {
        ASSERT_NE(Commands(), "");
        AnswerWith(answer);
    }
    // Holds after a failed answer too: the switch is taken back after the resume, not with the
    // error.
    EXPECT_TRUE(Current().GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber("C1")->GetDynamicReferenceActive());
    // Drops the messages posted so far, so that listRefreshed below tells of the taking back
    // alone.
    window.Take();
    if (processor->GetCurrentStateId() == ERROR) {
        // The user closes the error's box.
        Gui(GUICMD_RESUME);
        Commands();
    }
    // One pass beyond the resume's own, so that a change of settings due after the error is made
    // before they are read.
    processor->Go();
    VornSettings current = Current();
    EXPECT_EQ(current.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber("C1")->GetDynamicReferenceActive(),
              c.keptOn);
    // The boundary's settings are a copy apart from the processor's, so a switch taken back in one
    // could still be stored from the other. Both are checked.
    VornSettings stored;
    boundary.GetSettings(&stored);   // what the program saves
    EXPECT_EQ(stored.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber("C1")->GetDynamicReferenceActive(),
              c.keptOn);
    bool listRefreshed = false;
    for (const VornGuiPostedMessage& posted : window.Take()) {
        if (posted.message == kVornGuiMessageDynRefChanged) listRefreshed = true;
    }
    EXPECT_EQ(listRefreshed, !c.keptOn) << "the toolbar shows the switch off again";
}

// With kNoDynRefFile the switch is lost, whether the change or the start fails. The other two
// failures, 134407 and 134427, leave it on.
INSTANTIATE_TEST_SUITE_P(
    Answers, DynRefSwitchTest,
    testing::Values(DynRefSwitchCase{"StartAfterTheChangeFails", false, {"", kNoDynRefFile}, false},
                    DynRefSwitchCase{"ChangeWhileMeasuringFails", true, {kNoDynRefFile}, false},
                    DynRefSwitchCase{"StartAfterTheChangeWorks", false, {"", ""}, true},
                    DynRefSwitchCase{"ChangeWhileMeasuringWorks", true, {""}, true},
                    DynRefSwitchCase{"NoControllerServiceYet", false, {"", "134407\xA7" "no connection"}, true},
                    DynRefSwitchCase{"StartAfterTheChangeTooLarge", false, {"", kSetUpTooLarge}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
