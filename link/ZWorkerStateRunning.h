#pragma once
// The generic state of a worker whose controller measures: it sends the
// measurement set-up, takes the run's handle, arms and starts the inputs, keeps
// checking that the controller stays where it should and, when it is left,
// stops, disarms and disables the controller again. A derived state supplies
// the set-up (CreateXml), keeps the result document and writes Go, which calls
// MoveOn to take one step of the walk or StayPut to stay where it is.

#include <cstdint>
#include <memory>
#include <string>

#include "link/ZWorkerState.h"

enum : int {
    ZWORKERSTATERUNNING_MOVEON = 170500,
    ZWORKERSTATERUNNING_STAYPUT = 170501,
    ZWORKERSTATERUNNING_SHUTDOWN = 170502,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_IDLE = 170503,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_INITIALISED = 170504,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_READY = 170505,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_ARMED = 170506,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_RUNNING = 170507,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_ERROR = 170508,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_UNKNOWN = 170509,
    ZWORKERSTATERUNNING_MOVEON_NOHANDLE = 170510,
    ZWORKERSTATERUNNING_TRANSITIONTO_IDLE = 170514,
    ZWORKERSTATERUNNING_TRANSITIONTO_RUNNINGPART1 = 170515,
    ZWORKERSTATERUNNING_EMITMESSAGE_NOHANDLE = 170516,
    ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE = 170517,
};

class ZMeasurementHandle;
struct PyloCompressedText;

class ZWorkerStateRunning : public ZWorkerState {
public:
    // Levels: 2 Ready, 3 Armed, 4 Measuring.
    ZWorkerStateRunning(ZWorker* owner, uint32_t shutdownCycleLength, uint32_t targetLevel);
    ~ZWorkerStateRunning() override;

    bool IsInTargetSubState() override { return GetSubState() == SUBSTATE_MEASURING; }
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunningPart1* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunning* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateIdle* next) override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] virtual int MoveOn();
    [[nodiscard]] virtual int StayPut();
    virtual void SaveResultDocument(std::string document) = 0;
    [[nodiscard]] virtual int CreateXml(std::string& xml) = 0;
    // The set-up as it goes out, compressed: CreateXml's text compressed at
    // the best compression, unless the state has it made already. 0 or
    // CreateXml's code; a compression that failed stays in setup's status,
    // and the request then refuses to go out with that code.
    [[nodiscard]] virtual int CreateCompressedSetup(PyloCompressedText& setup);

    [[nodiscard]] int EmitMessage(const std::string& message);

protected:
    ZMeasurementHandle* Handle() { return m_handle.get(); }

private:
    [[nodiscard]] int SetUp();
    [[nodiscard]] int Step(int (ZMeasurementHandle::*action)(), uint32_t level, uint32_t target);
    [[nodiscard]] int StopStep();
    [[nodiscard]] int DisarmStep();
    [[nodiscard]] int DisableStep();

    std::unique_ptr<ZMeasurementHandle> m_handle;
    uint32_t m_shutdownCycleLength;
    uint32_t m_targetLevel;
};
