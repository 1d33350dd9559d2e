#include "command/VornCommandProcessor.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "command/CommandErrors.h"
#include "command/CommandRegistration.h"
#include "command/testsupport/CommandFakes.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"

namespace {

using Entries = std::vector<std::string>;

// The real boundary, with a hook that runs as the processor fetches the
// hardware description from it.
class HookedWorkerBoundary : public VornWorkerCommandBoundary {
public:
    void GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) override
    {
        if (m_onGetHardware) m_onGetHardware();
        VornWorkerCommandBoundary::GetHardwareConfiguration(out);
    }
    std::function<void()> m_onGetHardware;
};

// Index 0 the default source "gui" (settings value 10), 1 a monitor that
// never accepts control, 2 a remote peer that does (settings value 20).
class ProcessorTest : public testing::Test {
protected:
    // A source of the test: name, journal, settings value.
    using MakeSource = std::unique_ptr<RecordingSource> (*)(std::string, Journal&, int);
    static std::unique_ptr<RecordingSource> MakeRecordingSource(std::string name, Journal& journal, int value)
    {
        return std::make_unique<RecordingSource>(std::move(name), journal, value);
    }

    explicit ProcessorTest(MakeSource make = &MakeRecordingSource)
    {
        RegisterCommandLibrary();
        auto gui = make("gui", journal, 10);
        auto monitor = make("monitor", journal, 0);
        auto remote = make("remote", journal, 20);
        m_gui = gui.get();
        m_monitor = monitor.get();
        m_remote = remote.get();
        m_monitor->m_refuseControl = true;
        std::vector<std::unique_ptr<VornCommandSource>> others;
        others.push_back(std::move(monitor));
        others.push_back(std::move(remote));
        processor = std::make_unique<VornCommandProcessor>(std::move(gui), std::move(others), worker, nullptr,
                                                           TestSettingsOperations(), clock.Clock());
    }

    // Forgets what construction queued and reported.
    void Settle()
    {
        TakeCommands(worker);
        journal.Take();
        VornSettings marker;  // what no source hands over
        marker.SetTriggerAveraging(-1);
        worker.SetSettings(marker);
    }
    int ErrorCode() const { return GetThreadErrorHandler()->GetErrorCode(); }

    Journal journal;
    HookedWorkerBoundary worker;
    ManualClock clock;
    std::unique_ptr<VornCommandProcessor> processor;
    RecordingSource* m_gui = nullptr;
    RecordingSource* m_monitor = nullptr;
    RecordingSource* m_remote = nullptr;
};

TEST_F(ProcessorTest, DefaultSourceHoldsControlFromTheStart)
{
    EXPECT_EQ(TakeCommands(worker), "2/0");
    EXPECT_EQ(HandedOverTriggerAveraging(worker), 10);
    EXPECT_EQ(journal.Take(), (Entries{"gui:Grant", "gui:Settings", "monitor:Settings", "remote:Settings"}));
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_EQ(m_remote->GetSourceIndex(), 2);
}

TEST_F(ProcessorTest, ControlMovesOnlyBetweenTheDefaultSourceAndOneOther)
{
    Settle();
    EXPECT_EQ(m_gui->RequestControl(), 0);  // already in control: nothing happens
    EXPECT_TRUE(journal.entries.empty());

    ASSERT_EQ(m_remote->RequestControl(), 0);
    EXPECT_EQ(processor->GetSourceInControl(), 2);
    EXPECT_EQ(TakeCommands(worker), "2/0");
    EXPECT_EQ(HandedOverTriggerAveraging(worker), 20);
    EXPECT_EQ(journal.Take(),
              (Entries{"gui:Revoke", "remote:Grant", "gui:Settings", "monitor:Settings", "remote:Settings"}));

    // Held by a non-default source: everyone else is refused, the default too.
    EXPECT_EQ(m_gui->RequestControl(), VORNCOMMANDPROCESSOR_REQUESTCONTROL_TAKEN);
    EXPECT_EQ(m_monitor->RequestControl(), VORNCOMMANDPROCESSOR_REQUESTCONTROL_TAKEN);
    EXPECT_EQ(m_monitor->RenounceControl(), VORNCOMMANDPROCESSOR_RENOUNCECONTROL_NOTOWNER);
    EXPECT_TRUE(journal.entries.empty());

    ASSERT_EQ(m_remote->RenounceControl(), 0);
    EXPECT_EQ(processor->GetSourceInControl(), 0);
    EXPECT_EQ(journal.Take(),
              (Entries{"remote:Revoke", "gui:Grant", "gui:Settings", "monitor:Settings", "remote:Settings"}));
    EXPECT_EQ(processor->RequestControl(7), VORNCOMMANDPROCESSOR_REQUESTCONTROL_ILLEGALSOURCE);
    EXPECT_EQ(processor->RequestControl(-1), VORNCOMMANDPROCESSOR_REQUESTCONTROL_ILLEGALSOURCE);
}

TEST_F(ProcessorTest, DefaultSourceRenouncingIsGrantedControlAgain)
{
    Settle();
    ASSERT_EQ(m_gui->RenounceControl(), 0);
    EXPECT_EQ(processor->GetSourceInControl(), 0);
    EXPECT_EQ(TakeCommands(worker), "2/0");
    EXPECT_EQ(journal.Take(),
              (Entries{"gui:Revoke", "gui:Grant", "gui:Settings", "monitor:Settings", "remote:Settings"}));
}

TEST_F(ProcessorTest, RefusedGrantGivesControlBackToTheDefaultSource)
{
    Settle();
    EXPECT_EQ(m_monitor->RequestControl(), VORNCOMMANDPROCESSOR_REQUESTCONTROL);
    EXPECT_EQ(processor->GetSourceInControl(), 0);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(VORNCOMMANDPROCESSOR_GRANTCONTROL));
    EXPECT_EQ(journal.Matching("gui:Grant").size(), 1u);
    EXPECT_EQ(TakeCommands(worker), "2/0");
}

TEST_F(ProcessorTest, ControlCannotMoveWhileSettingsAreLockedOrAnErrorIsHandled)
{
    Settle();
    ASSERT_EQ(m_gui->AcquireCurrentSettings(), 0);
    EXPECT_EQ(m_remote->RequestControl(), VORNCOMMANDPROCESSOR_REQUESTCONTROL_UPDATING);
    EXPECT_EQ(m_gui->RenounceControl(), VORNCOMMANDPROCESSOR_RENOUNCECONTROL_UPDATING);
    ASSERT_EQ(m_gui->ReleaseCurrentSettings(false, 0), 0);
    ASSERT_EQ(processor->ChangeState(ERROR), 0);
    EXPECT_EQ(m_remote->RequestControl(), VORNCOMMANDPROCESSOR_REQUESTCONTROL_HANDLINGERROR);
    EXPECT_EQ(m_gui->RenounceControl(), VORNCOMMANDPROCESSOR_RENOUNCECONTROL_HANDLINGERROR);
    EXPECT_EQ(processor->GetSourceInControl(), 0);
}

// The monitors queue commands without ever holding control; control only
// decides whose settings the worker uses and who hears of errors.
TEST_F(ProcessorTest, AnySourceQueuesWorkerCommandsWithoutControl)
{
    Settle();
    EXPECT_EQ(m_monitor->QueueStart(5), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1");
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 1u);
}

TEST_F(ProcessorTest, ResultsGoToTheSourceThatQueuedTheCommand)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(11), 0);
    ASSERT_EQ(m_gui->QueueTrigger(12), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1 9/2");
    ASSERT_EQ(m_remote->RequestControl(), 0);
    ASSERT_EQ(m_remote->QueueTrigger(0), 0);  // request number 0 still hears its result
    EXPECT_EQ(TakeCommands(worker), "2/0 9/3");
    journal.Take();

    PushResult(worker, 1, "");
    PushResult(worker, 2, "");
    PushResult(worker, 3, "");
    processor->Go();
    EXPECT_EQ(journal.Take(), (Entries{"gui:Result(11,)", "gui:Result(12,)", "remote:Result(0,)"}));
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 0u);
}

TEST_F(ProcessorTest, StartWhileActiveAndStopWhileInactiveQueueNothing)
{
    Settle();
    EXPECT_EQ(m_gui->QueueStop(4), 0);
    ASSERT_EQ(m_gui->QueueStart(5), 0);
    EXPECT_EQ(m_gui->QueueStart(6), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1");
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 1u);
    EXPECT_EQ(processor->GetTargetWorkerState(), kWorkerReportedMeasuring);
}

TEST_F(ProcessorTest, FailedCommandReachesControllerAndRequester)
{
    Settle();
    ASSERT_EQ(m_remote->RequestControl(), 0);
    ASSERT_EQ(m_remote->QueueStart(21), 0);
    Settle();
    PushResult(worker, 1, "160301\xA7" "failed");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(journal.Matching("remote:"),
              (Entries{"remote:State(6)", "remote:Error(160301)", "remote:State(6)", "remote:Result(21,160301)"}));
    // ACTIVE -> ERROR stops the measurement; nobody waits for that answer.
    EXPECT_EQ(TakeCommands(worker), "1/0");
}

TEST_F(ProcessorTest, WorkerErrorsOfItsOwnReachOnlyTheController)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    PushResult(worker, 0, "500\xA7" "lost camera");
    processor->Go();
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(500)"});
    EXPECT_TRUE(journal.Matching("gui:Result").empty());
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 1u);
}

TEST_F(ProcessorTest, LeavingErrorDropsTheWorkersOwnErrorsAndKeepsAnswers)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    ASSERT_EQ(processor->ChangeState(ERROR), 0);
    PushResult(worker, 0, "500\xA7" "a");
    PushResult(worker, 1, "");
    PushResult(worker, 0, "501\xA7" "b");
    processor->Go();  // held back while the error is handled
    EXPECT_EQ(worker.GetResultQueue().GetCount(), 3u);
    journal.Take();

    ASSERT_EQ(m_gui->QueueResume(8), 0);
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_EQ(processor->GetTargetWorkerState(), kWorkerReportedIdle);
    EXPECT_EQ(worker.GetResultQueue().GetCount(), 1u);
    processor->Go();
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(7,)"});
    EXPECT_TRUE(journal.Matching("gui:Error").empty());
}

// The controller goes away while the worker measures: the worker reports the
// lost link, and entering ERROR stops the measurement with a STOP of the
// processor's own, which the worker (in its error state by then) refuses at
// once - here while the controller is still told of the first error, as the
// worker thread does beside a busy processor. The user hears of the lost link
// only; once the error is resumed the refusal is old news and the next START
// goes out.
TEST_F(ProcessorTest, TheRefusedStopOfEnteringErrorIsNoSecondError)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1");
    PushResult(worker, 1, "");
    PushResult(worker, 0, "97509\xA7" "Connection closed by peer.");
    m_gui->m_onError = [this] {
        m_gui->m_onError = nullptr;
        EXPECT_EQ(TakeCommands(worker), "1/0");
        PushResult(worker, 0, "96963\xA7" "The stop command cannot be executed.");
    };
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    processor->Go();
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(97509)"});
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(7,)"});

    journal.Take();
    ASSERT_EQ(m_gui->QueueResume(8), 0);
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    ASSERT_EQ(m_gui->QueueStart(9), 0);
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVE);
    EXPECT_EQ(TakeCommands(worker), "8/2 0/3");
    EXPECT_TRUE(journal.Matching("gui:Error").empty());
}

// The same refusal and the rest of the lost link, reported only after the
// user resumed (the worker was slower than the user's click): they come
// before the worker's answer to the RESUME and belong to the error resumed.
// What the worker reports after that answer is a new error again.
TEST_F(ProcessorTest, WhatTheWorkerReportsBeforeItTookTheResumeIsNoNewError)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    PushResult(worker, 1, "");
    PushResult(worker, 0, "97509\xA7" "Connection closed by peer.");
    processor->Go();
    ASSERT_EQ(processor->GetCurrentStateId(), ERROR);
    ASSERT_EQ(m_gui->QueueResume(8), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1 1/0 8/2");
    journal.Take();
    PushResult(worker, 0, "96963\xA7" "The stop command cannot be executed.");
    PushResult(worker, 0, "97509\xA7" "Connection closed by peer.");
    processor->Go();
    PushResult(worker, 2, "");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_TRUE(journal.Matching("gui:Error").empty());
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(8,)"});

    PushResult(worker, 0, "500\xA7" "lost camera");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(500)"});
}

// A START queued while the worker was still idle, taken in the pass that
// found the link lost: its failure is answered after the lost link's error,
// which the user has resumed by then. The START's source hears it failed;
// no second error follows. A failure after the RESUME's answer is new.
TEST_F(ProcessorTest, AFailedCommandTakenBeforeTheResumeAnswersItsSourceOnly)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    PushResult(worker, 0, "2111\xA7" "Connection closed by peer.\xA7" "97201\xA7" "VornWorkerStateIdle::Go() Error.");
    processor->Go();
    ASSERT_EQ(processor->GetCurrentStateId(), ERROR);
    ASSERT_EQ(m_gui->QueueResume(8), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1 1/0 8/2");
    journal.Take();
    PushResult(worker, 1, "97208\xA7" "The connection with Pylo has been lost.");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_TRUE(journal.Matching("gui:Error").empty());
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(7,97208)"});

    PushResult(worker, 2, "");
    processor->Go();
    ASSERT_EQ(m_gui->QueueStart(9), 0);
    PushResult(worker, 3, "96942\xA7" "The dynamic reference is not initialised.");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(96942)"});
}

// The GUI queued a START and a TRIGGER; the START failed and the user saw
// its box, and the TRIGGER's failure waited meanwhile (the processor reads no
// results in ERROR). Once resumed, that failure is no new error only when it
// is the error resumed: the same root code, the lost link again after a lost
// link, or the worker refusing in its error state. Any other shows its box.
struct ResumedFailureCase {
    const char* name;
    std::string first;   // the START's failure, shown
    std::string later;   // the TRIGGER's, answered after the RESUME was queued
    bool ownBox;
    friend void PrintTo(const ResumedFailureCase& c, std::ostream* os) { *os << c.name; }
};
class FailureTakenBeforeTheResumeTest : public ProcessorTest,
                                        public testing::WithParamInterface<ResumedFailureCase> {};

TEST_P(FailureTakenBeforeTheResumeTest, ShowsItsOwnBoxUnlessItIsTheErrorResumed)
{
    const ResumedFailureCase& c = GetParam();
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    ASSERT_EQ(m_gui->QueueTrigger(8), 0);
    PushResult(worker, 1, c.first);
    PushResult(worker, 2, c.later);
    processor->Go();
    ASSERT_EQ(processor->GetCurrentStateId(), ERROR);
    ASSERT_EQ(journal.Matching("gui:Error").size(), 1u);
    ASSERT_EQ(m_gui->QueueResume(9), 0);
    EXPECT_EQ(TakeCommands(worker), "0/1 9/2 1/0 8/3");
    journal.Take();
    processor->Go();
    const std::string code = c.later.substr(0, c.later.find('\xA7'));
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(8," + code + ")"});
    if (c.ownBox) {
        EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(" + code + ")"});
        EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    } else {
        EXPECT_TRUE(journal.Matching("gui:Error").empty());
        EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTakenBeforeTheResumeTest,
    testing::Values(
        ResumedFailureCase{"UnrelatedFailure", "96942\xA7" "The dynamic reference is not initialised.",
                           "96961\xA7" "No user-defined probe model has been loaded.", true},
        ResumedFailureCase{"SameRootCode", "96942\xA7" "The dynamic reference is not initialised.",
                           "96942\xA7" "The dynamic reference is not initialised.", false},
        ResumedFailureCase{"LinkLostAgain",
                           "4024\xA7" "Connection reset by peer.\xA7" "97509\xA7" "VornWorkerStateMeasuringNormal::Go() Error.",
                           "97408\xA7" "The connection with Pylo has been lost.", false},
        ResumedFailureCase{"LinkLostAfterAnotherError", "96942\xA7" "The dynamic reference is not initialised.",
                           "97408\xA7" "The connection with Pylo has been lost.", true},
        ResumedFailureCase{"RefusedInTheErrorState", "96942\xA7" "The dynamic reference is not initialised.",
                           "96962\xA7" "The system cannot start when in error state.", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The link to the controller lost while measuring, as the worker reports it
// (root first): a controller that hangs (no reply to the link's check) and
// one that was killed (its socket reset). The user pressed Stop or Trigger
// just before the box; that command's failure is the same lost link and is
// answered only after the user resumed, within the RESUME's time limit or
// after it (a worker held up by the hung controller). So is the worker's
// refusal of the STOP that entering ERROR queued. One fault, one box: the
// command's source hears its failure, the processor stays out of ERROR, and
// once the RESUME is answered a new fault shows its box again.
// The hung controller's tree and the Trigger's after it are the worker's own,
// texts included: the link's check times out (17003, a code without a text
// of its own), and the Trigger finds the link's client no longer connected.
const std::string kHungControllerTree =
    "17003\xA7" "Undocumented error code\xA7"
    "134406\xA7" "ZPyloConnectionClient::VerifyConnection() Error  \n\t (ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION)\xA7"
    "170108\xA7" "ZWorkerState::Go() Error. \n\t (ZWORKERSTATE_GO)\xA7"
    "170500\xA7" "ZWorkerStateRunning::MoveOn() Error. \n\t (ZWORKERSTATERUNNING_MOVEON)\xA7"
    "97509\xA7" "VornWorkerStateMeasuringNormal::Go() Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_GO)\xA7"
    "170002\xA7" "ZWorker::Go() Error. \n\t (ZWORKER_GO)";
const std::string kTriggerNotConnectedTree =
    "134422\xA7" "ZPyloConnectionClient::*() Error  \n\t Not connected to a Pylo server. "
    "(ZPYLOCONNECTIONCLIENT_NOTCONNECTED)\xA7"
    "134933\xA7" "ZPyloConnection::EmitMessage() Error  \n\t (ZPYLOCONNECTION_EMITMESSAGE)\xA7"
    "135225\xA7" "ZSynchronousPyloConnection::EmitMessage() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_EMITMESSAGE)";
const std::string kKilledControllerTree =
    "4024\xA7" "Connection reset by peer.\xA7" "97509\xA7" "VornWorkerStateMeasuringNormal::Go() Error.\xA7"
    "170002\xA7" "ZWorker::Go() Error.";
const std::string kCommandLostLinkTree =
    "170509\xA7" "The connection with Pylo has been lost.\xA7" "97509\xA7" "VornWorkerStateMeasuringNormal::Go() Error.";
const std::string kTriggerResetTree = "4024\xA7" "Connection reset by peer.";
const std::string kStopRefusedTree = "96963\xA7" "The stop command cannot be executed.";

struct LostLinkCase {
    const char* name;
    const std::string* shown;   // the lost link the user saw
    bool stopPressed;           // else Trigger, while measuring
    const std::string* commandFailure;
    bool afterTimeLimit;
    friend void PrintTo(const LostLinkCase& c, std::ostream* os) { *os << c.name; }
};
class LostLinkOneBoxTest : public ProcessorTest, public testing::WithParamInterface<LostLinkCase> {};

TEST_P(LostLinkOneBoxTest, TheCommandPressedBeforeTheBoxFailsWithoutASecondBox)
{
    const LostLinkCase& c = GetParam();
    Settle();
    ASSERT_EQ(m_gui->QueueStart(7), 0);
    PushResult(worker, 1, "");
    processor->Go();
    ASSERT_EQ(c.stopPressed ? m_gui->QueueStop(8) : m_gui->QueueTrigger(8), 0);
    PushResult(worker, 0, *c.shown);
    processor->Go();
    ASSERT_EQ(processor->GetCurrentStateId(), ERROR);
    ASSERT_EQ(journal.Matching("gui:Error").size(), 1u);
    ASSERT_EQ(m_gui->QueueResume(9), 0);
    TakeCommands(worker);
    processor->Go();
    if (c.afterTimeLimit) {
        clock.Advance(std::chrono::milliseconds(VornCommandProcessor::kResumeAnswerLimitMs));
        processor->Go();
    }
    journal.Take();
    if (!c.stopPressed) PushResult(worker, 0, kStopRefusedTree);   // the STOP of entering ERROR
    PushResult(worker, 2, *c.commandFailure);
    processor->Go();
    const std::string code = c.commandFailure->substr(0, c.commandFailure->find('\xA7'));
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(8," + code + ")"});
    EXPECT_TRUE(journal.Matching("gui:Error").empty());
    EXPECT_NE(processor->GetCurrentStateId(), ERROR);

    PushResult(worker, 3, "");   // the RESUME's answer
    PushResult(worker, 0, "96942\xA7" "The dynamic reference is not initialised.");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(96942)"});
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, LostLinkOneBoxTest,
    testing::Values(LostLinkCase{"HungStop", &kHungControllerTree, true, &kCommandLostLinkTree, false},
                    LostLinkCase{"HungStopLate", &kHungControllerTree, true, &kCommandLostLinkTree, true},
                    LostLinkCase{"HungTrigger", &kHungControllerTree, false, &kTriggerNotConnectedTree, false},
                    LostLinkCase{"HungTriggerLate", &kHungControllerTree, false, &kTriggerNotConnectedTree, true},
                    LostLinkCase{"KilledStop", &kKilledControllerTree, true, &kCommandLostLinkTree, false},
                    LostLinkCase{"KilledStopLate", &kKilledControllerTree, true, &kCommandLostLinkTree, true},
                    LostLinkCase{"KilledTrigger", &kKilledControllerTree, false, &kTriggerResetTree, false},
                    LostLinkCase{"KilledTriggerLate", &kKilledControllerTree, false, &kTriggerResetTree, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A remote client in control sends Trigger while the controller hangs, before
// the box. The worker, held up by the link's check, answers it right after
// the hung controller's tree, in the same pass: refused as not connected. The
// processor enters ERROR on the tree and takes that answer only after the
// RESUME, as part of the error resumed: one box, and one RESUME ends it.
TEST_F(ProcessorTest, TriggerBeforeAHungControllersBoxOpensNoSecondBox)
{
    ASSERT_EQ(m_remote->RequestControl(), 0);
    Settle();
    ASSERT_EQ(m_remote->QueueStart(7), 0);
    ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedMeasuring));
    PushResult(worker, 1, "");
    processor->Go();
    ASSERT_EQ(m_remote->QueueTrigger(8), 0);
    PushResult(worker, 0, kHungControllerTree);
    PushResult(worker, 2, kTriggerNotConnectedTree);
    processor->Go();
    ASSERT_EQ(processor->GetCurrentStateId(), ERROR);
    ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedError));
    PushResult(worker, 0, kStopRefusedTree);   // the STOP of entering ERROR
    processor->Go();
    clock.Advance(std::chrono::seconds(1));
    ASSERT_EQ(m_remote->QueueResume(9), 0);
    TakeCommands(worker);
    processor->Go();
    EXPECT_EQ(journal.Matching("remote:Error"), Entries{"remote:Error(17003)"});
    EXPECT_EQ(journal.Matching("remote:Result"), (Entries{"remote:Result(7,)", "remote:Result(8,134422)"}));
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);

    journal.Take();
    ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedNotConnected));
    PushResult(worker, 3, "");   // the RESUME's answer
    processor->Go();
    EXPECT_EQ(journal.Matching("remote:Result"), Entries{"remote:Result(9,)"});
    EXPECT_TRUE(journal.Matching("remote:Error").empty());
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 0u);
}

// The RESUME's own answer never comes (lost on the way). The wait for it ends
// when the worker, having reported its error state, reports the state the
// RESUME led it to, or else on the processor's time limit: later errors show
// their boxes, and the worker is known idle again.
class LostResumeAnswerTest : public ProcessorTest, public testing::WithParamInterface<bool> {};

TEST_P(LostResumeAnswerTest, EndsTheWaitOnTheNextStateOrInTime)
{
    const bool workerInError = GetParam();
    Settle();
    ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedIdle));
    if (workerInError) {
        ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedError));
    }
    PushResult(worker, 0, "500\xA7" "lost camera");
    processor->Go();
    ASSERT_EQ(processor->GetCurrentStateId(), ERROR);
    ASSERT_EQ(m_gui->QueueResume(8), 0);
    processor->Go();
    EXPECT_FALSE(processor->IsWorkerKnownIdle());
    if (workerInError) {
        ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedIdle));
    } else {
        clock.Advance(std::chrono::milliseconds(VornCommandProcessor::kResumeAnswerLimitMs));
    }
    processor->Go();
    EXPECT_TRUE(processor->IsWorkerKnownIdle());
    journal.Take();
    PushResult(worker, 0, "501\xA7" "lost camera again");
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(501)"});
}

INSTANTIATE_TEST_SUITE_P(Workers, LostResumeAnswerTest, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "InItsErrorState" : "WithoutAnErrorState");
});

// The worker answers in order. An answer lost on the way (its list was full)
// must not shift every later answer onto the wrong request.
TEST_F(ProcessorTest, LostAnswerDoesNotShiftLaterAnswers)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(31), 0);
    ASSERT_EQ(m_gui->QueueTrigger(32), 0);
    ASSERT_EQ(m_gui->QueueTrigger(33), 0);
    PushResult(worker, 2, "");  // the answer to command 1 never came
    PushResult(worker, 3, "");
    processor->Go();
    EXPECT_EQ(journal.Matching("gui:Result"), (Entries{"gui:Result(32,)", "gui:Result(33,)"}));
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 0u);
}

TEST_F(ProcessorTest, PendingRequestsAreBoundedAndDropTheOldest)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(1), 0);
    for (uint32_t i = 0; i < VornCommandProcessor::kPendingRequestCapacity; ++i) {
        ASSERT_EQ(m_gui->QueueTrigger(100 + i), 0);
    }
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), VornCommandProcessor::kPendingRequestCapacity);
    EXPECT_EQ(processor->GetDroppedPendingRequests(), 1u);
    PushResult(worker, 2, "");
    processor->Go();
    EXPECT_EQ(journal.Matching("gui:Result"), Entries{"gui:Result(100,)"});
}

TEST_F(ProcessorTest, SettingsLockHandsTheEditedCopyToTheWorker)
{
    Settle();
    ASSERT_EQ(m_monitor->AcquireCurrentSettings(), 0);  // any source may lock the settings
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVEUPDATING);
    ASSERT_NE(m_monitor->AcquiredSettings(), nullptr);
    EXPECT_EQ(m_monitor->AcquiredSettings()->GetTriggerAveraging(), 10);
    m_monitor->AcquiredSettings()->SetTriggerAveraging(11);

    EXPECT_EQ(m_monitor->AcquireCurrentSettings(), VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS_ALREADYUSER);
    EXPECT_EQ(m_remote->AcquireCurrentSettings(), VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(VORNCOMMANDPROCESSOR_ACQUIRESETTINGS_ILLEGALSTATE));
    EXPECT_EQ(m_remote->ReleaseCurrentSettings(true, 0), VORNCOMMANDSOURCE_RELEASECURRENTSETTINGS_NOTUSER);
    EXPECT_EQ(processor->ReleaseCurrentSettings(2, true, 0), VORNCOMMANDPROCESSOR_RELEASESETTINGS_NOTUSER);
    EXPECT_EQ(m_gui->m_settings.GetTriggerAveraging(), 10);  // nothing reaches the worker before the release
    journal.Take();

    ASSERT_EQ(m_monitor->ReleaseCurrentSettings(true, 41), 0);
    EXPECT_EQ(m_gui->m_settings.GetTriggerAveraging(), 11);
    EXPECT_EQ(HandedOverTriggerAveraging(worker), 11);
    EXPECT_EQ(TakeCommands(worker), "2/1");
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_EQ(processor->GetSettingsLockHolder(), -1);
    EXPECT_EQ(m_monitor->AcquiredSettings(), nullptr);
    EXPECT_EQ(journal.Matching("monitor:"), (Entries{"monitor:State(1)", "monitor:Settings"}));
    PushResult(worker, 1, "");
    processor->Go();
    EXPECT_EQ(journal.Matching("monitor:Result"), Entries{"monitor:Result(41,)"});
}

TEST_F(ProcessorTest, UnchangedReleaseQueuesNothingAndActiveResumes)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(1), 0);
    Settle();
    ASSERT_EQ(m_gui->AcquireCurrentSettings(), 0);
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVEUPDATING);
    ASSERT_EQ(m_gui->ReleaseCurrentSettings(false, 9), 0);
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVE);
    EXPECT_EQ(TakeCommands(worker), "");
    EXPECT_TRUE(journal.Matching("gui:Settings").empty());
}

TEST_F(ProcessorTest, SettingsCannotBeLockedWhileAnErrorIsHandled)
{
    Settle();
    ASSERT_EQ(processor->ChangeState(ERROR), 0);
    EXPECT_EQ(m_gui->AcquireCurrentSettings(), VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS);
    ZErrorHandler* errors = GetThreadErrorHandler();
    EXPECT_EQ(errors->GetErrorCode(), VORNCOMMANDPROCESSOR_ACQUIRESETTINGS_ILLEGALSTATE);
    EXPECT_EQ(m_gui->AcquiredSettings(), nullptr);
}

TEST_F(ProcessorTest, CalibrationWhileMeasuringStopsAndRestartsByItself)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(1), 0);
    Settle();
    ASSERT_EQ(m_gui->QueueCalibrateCamera(2), 0);
    EXPECT_EQ(TakeCommands(worker), "1/0 3/2");
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVEINTERRUPTED);
    for (int reported : {3, 1, 4}) EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(reported));
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVEINTERRUPTED);
    EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(1));
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVE);
    EXPECT_EQ(TakeCommands(worker), "0/0");
    EXPECT_EQ(processor->GetTargetWorkerState(), VornCommandProcessor::kNoTarget);
}

TEST_F(ProcessorTest, EndingAnInterruptionByHandQueuesNoStart)
{
    Settle();
    ASSERT_EQ(m_gui->QueueStart(1), 0);
    ASSERT_EQ(m_gui->QueueCalibrateLeds(2), 0);
    Settle();
    ASSERT_EQ(m_gui->QueueEndInterrupt(3), 0);
    EXPECT_EQ(processor->GetCurrentStateId(), ACTIVE);
    EXPECT_EQ(TakeCommands(worker), "2/3");
    EXPECT_EQ(processor->GetTargetWorkerState(), kWorkerReportedMeasuring);
    EXPECT_EQ(m_gui->QueueEndInterrupt(4), VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT_ILLEGALSTATE);
}

TEST_F(ProcessorTest, CalibrationFromIdleEndsIdleWithoutCommand)
{
    Settle();
    EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(6));  // the worker already reports the calibration state
    processor->Go();
    ASSERT_EQ(m_gui->QueueCalibrateAerotip(1), 0);
    EXPECT_EQ(TakeCommands(worker), "7/1");
    // A change from the target into the target does not count as reaching it,
    // so leaving it then does not end the interruption.
    for (int reported : {6, 1}) EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(reported));
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVEINTERRUPTED);
    for (int reported : {6, 1}) EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(reported));
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_EQ(processor->GetTargetWorkerState(), VornCommandProcessor::kNoTarget);
    EXPECT_EQ(TakeCommands(worker), "");
}

TEST_F(ProcessorTest, WorkerEventsWaitWhileSettingsAreLocked)
{
    Settle();
    ASSERT_EQ(m_gui->AcquireCurrentSettings(), 0);
    EXPECT_TRUE(worker.GetButtonEventQueue().PushBack(17));
    VornWorkerDataBlock block;
    block.channelGroup = 3;
    block.values.push_back(std::make_unique<ZValue1D>());
    block.values.push_back(std::make_unique<ZValue3D>());
    EXPECT_TRUE(worker.GetChannelDataQueue().PushBack(std::move(block)));
    processor->Go();
    EXPECT_TRUE(journal.Matching("gui:Button").empty());
    EXPECT_EQ(worker.GetChannelDataQueue().GetCount(), 1u);

    ASSERT_EQ(m_gui->ReleaseCurrentSettings(false, 0), 0);
    journal.Take();
    processor->Go();
    EXPECT_EQ(journal.Take(), (Entries{"gui:Button(17)", "monitor:Button(17)", "remote:Button(17)", "gui:Cycle(3,2)",
                                       "monitor:Cycle(3,2)", "remote:Cycle(3,2)"}));
    EXPECT_EQ(worker.GetChannelDataQueue().GetCount(), 0u);
}

// A source that keeps, of every cycle it is handed, the group and the time
// stamp of each value (the cycle's number here), instead of a journal entry.
class StampingSource : public RecordingSource {
public:
    using RecordingSource::RecordingSource;
    int OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values) override
    {
        for (const auto& value : values) stamps.emplace_back(channelGroup, value->GetTimestamp());
        return 0;
    }
    std::vector<std::pair<int, int32_t>> stamps;
};

// A measuring client's source in control; a monitor holds the settings lock
// (the user is asked something) for the seconds of the parameter while the
// worker measures 100 cycles a second, three blocks a cycle (the pose in
// groups 0, 1 and 3), and the processor runs its pass every 2 ms. Once the
// lock is given back, the client's source gets every cycle, once, in order.
class SettingsLockHoldTest : public ProcessorTest, public testing::WithParamInterface<int> {
protected:
    SettingsLockHoldTest()
        : ProcessorTest([](std::string name, Journal& journal, int value) -> std::unique_ptr<RecordingSource> {
              return std::make_unique<StampingSource>(std::move(name), journal, value);
          })
    {
    }
    static const std::vector<std::pair<int, int32_t>>& Stamps(RecordingSource* source)
    {
        return static_cast<StampingSource*>(source)->stamps;
    }

    // One cycle of the worker's: its three blocks, then the five passes of
    // the processor in the cycle's 10 ms.
    void MeasureCycle(int32_t cycle)
    {
        for (const int group : {0, 1, 3}) {
            VornWorkerDataBlock block;
            block.channelGroup = group;
            auto pose = std::make_unique<ZValue6D>();
            pose->SetTimestamp(cycle);
            block.values.push_back(std::move(pose));
            static_cast<void>(worker.GetChannelDataQueue().PushBack(std::move(block)));
        }
        for (int pass = 0; pass < 5; ++pass) {
            clock.Advance(std::chrono::milliseconds(2));
            processor->Go();
        }
    }

};

TEST_P(SettingsLockHoldTest, EveryCycleMeasuredWhileTheSettingsAreLockedReachesTheClientAfterwards)
{
    constexpr int32_t kCyclesPerSecond = 100;
    const int32_t held = GetParam() * kCyclesPerSecond;
    ASSERT_EQ(m_remote->RequestControl(), 0);
    ASSERT_EQ(m_remote->QueueStart(1), 0);
    ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedMeasuring));
    int32_t cycle = 0;
    for (; cycle < kCyclesPerSecond; ++cycle) MeasureCycle(cycle);
    ASSERT_EQ(Stamps(m_remote).size(), 3u * kCyclesPerSecond);

    ASSERT_EQ(m_monitor->AcquireCurrentSettings(), 0);
    ASSERT_EQ(processor->GetCurrentStateId(), ACTIVEUPDATING);
    for (; cycle < kCyclesPerSecond + held; ++cycle) MeasureCycle(cycle);
    EXPECT_EQ(Stamps(m_remote).size(), 3u * kCyclesPerSecond);   // nothing while the lock is held

    ASSERT_EQ(m_monitor->ReleaseCurrentSettings(false, 0), 0);
    for (const int32_t end = cycle + kCyclesPerSecond; cycle < end; ++cycle) MeasureCycle(cycle);
    EXPECT_EQ(worker.GetChannelDataQueue().GetOverflowCount(), 0u);
    EXPECT_EQ(worker.GetChannelDataQueue().GetCount(), 0u);
    EXPECT_EQ(worker.GetChannelDataQueue().GetBytes(), 0u);
    const std::vector<std::pair<int, int32_t>>& got = Stamps(m_remote);
    ASSERT_EQ(got.size(), 3u * static_cast<size_t>(cycle));
    for (int32_t c = 0; c < cycle; ++c) {
        for (int b = 0; b < 3; ++b) {
            const std::pair<int, int32_t> expected{b == 2 ? 3 : b, c};
            ASSERT_EQ(got[static_cast<size_t>(3 * c + b)], expected) << "cycle " << c << ", block " << b;
        }
    }
    EXPECT_EQ(Stamps(m_monitor), got);   // every source heard the same
}

INSTANTIATE_TEST_SUITE_P(HeldSeconds, SettingsLockHoldTest, testing::Values(15, 60, 300),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

TEST_F(ProcessorTest, HardwareChangesAndAlarmsReachEverySource)
{
    Settle();
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SetConnectedCameras({{"C1", "C1"}, {"C2", "C2"}}, changes);
    worker.SetHardwareConfiguration(hardware);
    worker.SetHardwareAlarm(ZCoreDeviceHardwareAlarmEvent(42));
    processor->Go();
    EXPECT_EQ(journal.Take(), (Entries{"gui:Hardware(2)", "monitor:Hardware(2)", "remote:Hardware(2)",
                                       "gui:Alarm(42)", "monitor:Alarm(42)", "remote:Alarm(42)"}));
    processor->Go();
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(ProcessorTest, FailingSourceSendsTheProcessorIntoErrorAndTellsTheController)
{
    Settle();
    m_monitor->m_failHandleEvents = true;
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(journal.Matching("gui:Error"), Entries{"gui:Error(158100)"});
    EXPECT_TRUE(journal.Matching("monitor:Error").empty());
}

// A source that fails whenever it hears of an error: every failure would be
// an error of its own, and the processor once recursed until its stack ran out.
TEST_F(ProcessorTest, SourceFailingOnEveryErrorDoesNotMakeTheProcessorRecurse)
{
    Settle();
    m_monitor->m_failStateChangeTo = ERROR;
    m_remote->m_failHandleEvents = true;
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    // The remote's failure, then the monitor's failure on hearing of it; the
    // monitor's failure on hearing of its own is only logged.
    EXPECT_EQ(journal.Matching("monitor:State"), (Entries{"monitor:State(6)", "monitor:State(6)"}));
    EXPECT_EQ(journal.Matching("gui:Error").size(), 2u);
    // The next error is handled in full again.
    journal.Take();
    processor->Go();
    EXPECT_EQ(journal.Matching("gui:Error").size(), 2u);
}

// A source may copy the hardware description from another thread while the
// processor fetches a new one from the boundary, which takes its own lock:
// the processor's section must not be held across that call.
TEST_F(ProcessorTest, HardwareFetchFromTheBoundaryHoldsNoProcessorLock)
{
    Settle();
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SetConnectedCameras({{"C1", "C1"}}, changes);
    worker.SetHardwareConfiguration(hardware);
    bool copiedMeanwhile = false;
    std::future<void> copy;  // outlives the pass: a blocked copy ends once the pass let go
    worker.m_onGetHardware = [&] {
        copy = std::async(std::launch::async, [&] {
            VornWorkerHardwareConfiguration out;
            processor->GetHardwareConfiguration(out);
        });
        copiedMeanwhile = copy.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    };
    processor->Go();
    EXPECT_TRUE(copiedMeanwhile);
    EXPECT_EQ(journal.Matching("gui:Hardware"), Entries{"gui:Hardware(1)"});
}

// A failing source ends the pass's event handling; what is left waits in
// the boundary until a source leaves ERROR.
TEST_F(ProcessorTest, FailedButtonEventLeavesTheRestOfThePassQueued)
{
    Settle();
    m_monitor->m_failButtonEvents = true;
    EXPECT_TRUE(worker.GetButtonEventQueue().PushBack(1));
    EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(kWorkerReportedIdle));
    processor->Go();
    EXPECT_EQ(processor->GetCurrentStateId(), ERROR);
    EXPECT_EQ(worker.GetStateChangeQueue().GetCount(), 1u);
    // The source's own error, then the whole pass's: 158100 <- 158127 <- 158101.
    const Entries errors = journal.Matching("gui:Error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "gui:Error(158100)");
    ZErrorHandler* tree = GetThreadErrorHandler();
    EXPECT_EQ(tree->GetErrorCode(), 158100);
    EXPECT_TRUE(tree->ContainsErrorCode(VORNCOMMANDPROCESSOR_ONINCOMINGBUTTONEVENT));
    EXPECT_TRUE(tree->ContainsErrorCode(VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS));
}

TEST_F(ProcessorTest, QueueOperationsRefusedInTheWrongStateChangeNothing)
{
    Settle();
    EXPECT_EQ(m_gui->QueueTrigger(1), VORNCOMMANDPROCESSOR_QUEUETRIGGER_NOTACTIVE);
    EXPECT_EQ(m_gui->QueueImageModeTrigger(1), VORNCOMMANDPROCESSOR_QUEUEIMAGEMODETRIGGER_NOTACTIVE);
    ASSERT_EQ(m_gui->AcquireCurrentSettings(), 0);
    EXPECT_EQ(m_gui->QueueStart(1), VORNCOMMANDPROCESSOR_QUEUESTART_ILLEGALSTATE);
    EXPECT_EQ(m_gui->QueueCalibrateJump(1), VORNCOMMANDPROCESSOR_QUEUECALIBRATEJUMP_ILLEGALSTATE);
    EXPECT_EQ(m_gui->QueueCalibrateCameraOxd(1), VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERAOXD_ILLEGALSTATE);
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVEUPDATING);
    EXPECT_EQ(TakeCommands(worker), "");
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), 0u);
}

// A worker that takes no commands fills the command list; the next command
// is refused, and the source that asked hears of it instead of waiting for
// an answer that cannot come. What was queued before stays queued.
struct RefusedCommandCase {
    const char* name;
    std::function<void(VornCommandProcessor&)> before;  // reaches the state the request needs
    std::function<int(VornCommandProcessor&)> request;  // source 2, request number 5
    int cascaded;                                       // the request's own code on top
    int stateAfter;
};
void PrintTo(const RefusedCommandCase& c, std::ostream* os) { *os << c.name; }

class RefusedCommandTest : public ProcessorTest, public testing::WithParamInterface<RefusedCommandCase> {};

TEST_P(RefusedCommandTest, FullCommandListRefusesAndTheSenderHears)
{
    Settle();
    GetParam().before(*processor);
    const size_t pending = processor->GetNumberOfPendingRequests();
    TakeCommands(worker);
    size_t queued = 0;
    while (worker.GetCommandQueue().PushBack({0, kWorkerCommandRefresh})) ++queued;
    journal.Take();
    GetThreadErrorHandler()->SetRootError(1, "before the request");

    EXPECT_EQ(GetParam().request(*processor), GetParam().cascaded);
    ZErrorHandler* tree = GetThreadErrorHandler();
    EXPECT_EQ(tree->GetErrorCode(), VORNCOMMANDPROCESSOR_LIST_FULL);
    EXPECT_TRUE(tree->ContainsErrorCode(GetParam().cascaded));
    EXPECT_EQ(processor->GetCurrentStateId(), GetParam().stateAfter);
    EXPECT_EQ(processor->GetNumberOfPendingRequests(), pending);  // no answer will come
    EXPECT_EQ(processor->GetSettingsLockHolder(), -1);
    EXPECT_EQ(worker.GetCommandQueue().GetCount(), queued);
    EXPECT_EQ(worker.GetCommandQueue().GetOverflowCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedCommandTest,
    testing::Values(
        RefusedCommandCase{"Start", [](auto&) {}, [](auto& p) { return p.QueueStart(2, 5); },
                           VORNCOMMANDPROCESSOR_QUEUESTART, ACTIVE},
        RefusedCommandCase{"Trigger", [](auto& p) { ASSERT_EQ(p.QueueStart(2, 4), 0); },
                           [](auto& p) { return p.QueueTrigger(2, 5); }, VORNCOMMANDPROCESSOR_LIST_FULL, ACTIVE},
        // The STOP that a calibration needs while measuring is refused: the
        // processor stays where it was.
        RefusedCommandCase{"CalibrationWhileMeasuring", [](auto& p) { ASSERT_EQ(p.QueueStart(2, 4), 0); },
                           [](auto& p) { return p.QueueCalibrateCamera(2, 5); },
                           VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERA, ACTIVE},
        // The settings are handed over and the lock is free all the same.
        RefusedCommandCase{"SettingsRelease", [](auto& p) { ASSERT_EQ(p.AcquireCurrentSettings(2, nullptr), 0); },
                           [](auto& p) { return p.ReleaseCurrentSettings(2, true, 5); },
                           VORNCOMMANDPROCESSOR_RELEASESETTINGS, INACTIVE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VornCommandSource, RequestNumbersSkipZeroWhenTheyWrap)
{
    Journal journal;
    RecordingSource source("s", journal);
    uint16_t last = 0;
    for (int i = 0; i < 65535; ++i) last = source.NextRequestId();
    EXPECT_EQ(last, 65535);
    EXPECT_EQ(source.NextRequestId(), 1);
}

}  // namespace
