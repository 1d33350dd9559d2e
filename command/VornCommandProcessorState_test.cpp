/*
 * Drives ChangeState through all 49 pairs of current and new state and compares each outcome with
 * one cell of a table. Each pair gets a processor of its own, which walks a short road of legal
 * changes to the starting state, is cleared of what that road left behind, and then makes the
 * single change under test. Status, state, worker commands and source notices are checked
 * together.
 */
#include "command/VornCommandProcessorState.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/CommandErrors.h"
#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/testsupport/CommandFakes.h"
#include "core/ZErrorHandler.h"

namespace {

// Indexed by state id, as are the table and the roads, so the order must follow the enum.
constexpr const char* kNames[] = {"ACTIVE",           "INACTIVE",           "ACTIVEUPDATING",
                                  "INACTIVEUPDATING", "ACTIVEINTERRUPTED", "INACTIVEINTERRUPTED",
                                  "ERROR"};

// One cell: 0 and the worker commands the change queues ("code/id"), or the
// illegal-transition error the current state raises.
struct Cell {
    int error;
    const char* commands;
};
constexpr Cell Ok(const char* commands = "") { return {0, commands}; }
constexpr Cell No(int error) { return {error, ""}; }

// Row: the current state; column: the new one. ACTIVEINTERRUPTED holds the
// target 4 (a camera calibration), so going back to ACTIVE restarts measuring.
const Cell kTable[7][7] = {
    /* ACTIVE */ {Ok(), Ok(), Ok(), No(158204), Ok("1/0"), No(158206), Ok("1/0")},
    /* INACTIVE */ {Ok(), Ok(), No(158203), Ok(), No(158205), Ok(), Ok()},
    /* ACTIVEUPDATING */ {Ok(), No(158202), No(158203), No(158204), No(158205), No(158206), Ok("1/0")},
    /* INACTIVEUPDATING */ {No(158201), Ok(), No(158203), No(158204), No(158205), No(158206), Ok()},
    /* ACTIVEINTERRUPTED */ {Ok("0/0"), No(158202), No(158203), No(158204), No(158205), No(158206), Ok()},
    /* INACTIVEINTERRUPTED */ {No(158201), Ok(), No(158203), No(158204), No(158205), No(158206), Ok()},
    /* ERROR */ {No(158201), Ok(), No(158203), No(158204), No(158205), Ok(), Ok()},
};

// A legal road from INACTIVE (the state at construction) to each state.
const std::vector<int> kRoads[7] = {
    {ACTIVE}, {}, {ACTIVE, ACTIVEUPDATING}, {INACTIVEUPDATING}, {ACTIVE, ACTIVEINTERRUPTED}, {INACTIVEINTERRUPTED},
    {ERROR},
};

TEST(VornCommandProcessorState, TransitionTableForEveryPairOfStates)
{
    RegisterCommandLibrary();
    for (int from = 0; from < kNumberOfProcessorStates; ++from) {
        for (int to = 0; to < kNumberOfProcessorStates; ++to) {
            SCOPED_TRACE(std::string(kNames[from]) + " -> " + kNames[to]);
            // Declared before the processor, which uses both journal and worker and so must be
            // destroyed first.
            Journal journal;
            VornWorkerCommandBoundary worker;
            VornCommandProcessor processor(std::make_unique<RecordingSource>("gui", journal), {}, worker, nullptr,
                                           TestSettingsOperations());
            for (int step : kRoads[from]) ASSERT_EQ(processor.ChangeState(step), 0);
            // The state queues the START for ACTIVE only while a target is set; with kNoTarget the
            // expected "0/0" would not appear.
            if (from == ACTIVEINTERRUPTED) processor.SetTargetWorkerState(kWorkerReportedCalibrateCamera);
            ASSERT_EQ(processor.GetCurrentStateId(), from);
            // Drops what construction and the road queued, such as the STOP on the way to
            // ACTIVEINTERRUPTED, so that only the tested change is compared.
            TakeCommands(worker);
            journal.Take();

            const Cell& cell = kTable[from][to];
            const int status = processor.ChangeState(to);
            if (cell.error == 0) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(processor.GetCurrentStateId(), to);
                EXPECT_EQ(TakeCommands(worker), cell.commands);
                // Exactly one notice is expected, even when the state stays the same, as from
                // ACTIVE to ACTIVE.
                EXPECT_EQ(journal.Take(), std::vector<std::string>{"gui:State(" + std::to_string(to) + ")"});
            } else {
                // The state raises the root error and ChangeState puts its own code on top:
                // INACTIVEUPDATING to ACTIVE gives 158201 at the root and the ChangeState code at
                // index 1, two entries in all.
                EXPECT_EQ(status, VORNCOMMANDPROCESSOR_CHANGESTATE);
                ZErrorHandler* errors = GetThreadErrorHandler();
                EXPECT_EQ(errors->GetErrorCode(), cell.error);
                EXPECT_EQ(errors->GetErrorCount(), 2);
                EXPECT_EQ(errors->GetErrorCodeAt(1), VORNCOMMANDPROCESSOR_CHANGESTATE);
                EXPECT_EQ(processor.GetCurrentStateId(), from);
                EXPECT_EQ(TakeCommands(worker), "");
                EXPECT_TRUE(journal.entries.empty());
            }
            // The target is cleared once the START is queued.
            if (from == ACTIVEINTERRUPTED && to == ACTIVE) {
                EXPECT_EQ(processor.GetTargetWorkerState(), VornCommandProcessor::kNoTarget);
            }
        }
    }
}

}  // namespace
