#pragma once
// Three states that split a measurement into phases that different worker
// states can own: part 1 starts a run (set-up, handle, arm, start) and leaves
// the controller measuring when it is left; part 2 takes a new handle on a run
// already going at a required level and carries it on; part 3 stops the run
// and brings the controller back to Idle.
//
// The shutdown cycle of parts 1 and 2 advances only where the derived state's
// Go advances the substates from 100 on: a worker that uses them passes a cycle
// length of 1 or supplies that step.

#include <cstdint>
#include <memory>
#include <string>

#include "link/ZWorkerState.h"

enum : int {
    ZWORKERSTATERUNNINGPART1_MOVEON = 170600,
    ZWORKERSTATERUNNINGPART1_STAYPUT = 170601,
    ZWORKERSTATERUNNINGPART1_SHUTDOWN = 170602,
    ZWORKERSTATERUNNINGPART1_TRANSITIONTO_IDLE = 170603,
    ZWORKERSTATERUNNINGPART1_TRANSITIONTO_RUNNINGPART2 = 170604,
    ZWORKERSTATERUNNINGPART1_MOVEON_BADPYLOSTATE = 170615,
    ZWORKERSTATERUNNINGPART2_GO = 170700,
    ZWORKERSTATERUNNINGPART2_SHUTDOWN = 170701,
    ZWORKERSTATERUNNINGPART2_TRANSITIONTO_NOTCONNECTED = 170703,
    ZWORKERSTATERUNNINGPART2_TRANSITIONTO_RUNNINGPART3 = 170704,
    ZWORKERSTATERUNNINGPART2_GO_BADPYLOSTATE = 170714,
    ZWORKERSTATERUNNINGPART3_MOVEON = 170800,
    ZWORKERSTATERUNNINGPART3_STAYPUT = 170801,
    ZWORKERSTATERUNNINGPART3_SHUTDOWN = 170802,
    ZWORKERSTATERUNNINGPART3_TRANSITIONTO_IDLE = 170803,
    ZWORKERSTATERUNNINGPART3_TRANSITIONTO_RUNNING = 170804,
    ZWORKERSTATERUNNINGPART3_MOVEON_NOHANDLE = 170812,
    ZWORKERSTATERUNNINGPART3_MOVEON_BADPYLOSTATE = 170815,
};

class ZMeasurementHandle;

class ZWorkerStateRunningPart1 : public ZWorkerState {
public:
    ZWorkerStateRunningPart1(ZWorker* owner, uint32_t shutdownCycleLength, uint32_t targetLevel);
    ~ZWorkerStateRunningPart1() override;

    bool IsInTargetSubState() override { return GetSubState() == SUBSTATE_MEASURING; }
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunningPart2* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateIdle* next) override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] virtual int MoveOn();
    [[nodiscard]] virtual int StayPut();
    virtual void SaveResultDocument(std::string document) = 0;
    [[nodiscard]] virtual int CreateXml(std::string& xml) = 0;

protected:
    ZMeasurementHandle* Handle() { return m_handle.get(); }

private:
    [[nodiscard]] int SetUp();

    std::unique_ptr<ZMeasurementHandle> m_handle;
    uint32_t m_shutdownCycleLength;
    uint32_t m_targetLevel;
};

class ZWorkerStateRunningPart2 : public ZWorkerState {
public:
    ZWorkerStateRunningPart2(ZWorker* owner, uint32_t shutdownCycleLength, uint32_t requiredLevel);
    ~ZWorkerStateRunningPart2() override;

    [[nodiscard]] int Go() override;
    bool IsInTargetSubState() override { return GetSubState() == 1; }
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunningPart3* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateNotConnected* next) override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;

protected:
    ZMeasurementHandle* Handle() { return m_handle.get(); }

private:
    std::unique_ptr<ZMeasurementHandle> m_handle;
    uint32_t m_shutdownCycleLength;
    uint32_t m_requiredLevel;
};

class ZWorkerStateRunningPart3 : public ZWorkerState {
public:
    ZWorkerStateRunningPart3(ZWorker* owner, uint32_t finalSubState, uint32_t requiredLevel);
    ~ZWorkerStateRunningPart3() override;

    bool IsInTargetSubState() override { return GetSubState() == m_finalSubState; }
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunning* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateIdle* next) override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] virtual int MoveOn();
    [[nodiscard]] virtual int StayPut();

protected:
    ZMeasurementHandle* Handle() { return m_handle.get(); }

private:
    [[nodiscard]] int Step();

    std::unique_ptr<ZMeasurementHandle> m_handle;
    uint32_t m_finalSubState;
    uint32_t m_requiredLevel;
};
