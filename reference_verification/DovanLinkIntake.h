#pragma once
// Dovan's side of the companion channel to Vorn: a thread that creates the
// channel, takes Vorn's samples and codes and hands them to the dialog, and
// tells Vorn when the user moves on (reference confirm) and, as it ends,
// that Dovan is complete.
//
//   DovanLinkIntake intake(sink);          // sink: where samples and codes go
//   if (!intake.Start()) ...;              // the thread could not start
//   intake.RequestReferenceConfirm();      // Next or Back
//   intake.Stop();                         // sends complete, closes, joins
//
// The sink is called on the link thread; it must not wait for the thread
// that calls Stop (the dialog queues what it receives instead). Start, Stop
// and the destructor from one thread; RequestReferenceConfirm from any.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "math/Vector.h"
#include "math/VectorArray.h"
#include "reference/ZSharedMemoryCommunication.h"

class DovanLinkSink {
public:
    virtual ~DovanLinkSink() = default;
    // One sample of a bar end (code 0).
    virtual void OnSample(const double temperatures[3], const Vector& point, const VectorArray& leds) = 0;
    virtual void OnDeletePoint() = 0;    // code 1
    virtual void OnPeerConfirm() = 0;    // code 2
    virtual void OnPeerAbort() = 0;      // code 5; the thread then ends
    // The channel could not be created; the thread has ended.
    virtual void OnLinkFailed() = 0;
};

class DovanLinkIntake {
public:
    // The sink outlives the intake. baseName names the channel's shared
    // objects (tests use their own).
    explicit DovanLinkIntake(DovanLinkSink& sink,
                             std::string baseName = ZSharedMemoryCommunication::kDefaultBaseName);
    ~DovanLinkIntake();   // Stop
    DovanLinkIntake(const DovanLinkIntake&) = delete;
    DovanLinkIntake& operator=(const DovanLinkIntake&) = delete;

    // Starts the thread; false when it is already running or cannot start.
    [[nodiscard]] bool Start();
    // Ends the thread and waits for it: it sends complete to Vorn (waiting
    // at most the channel's acknowledgement time), closes the channel and
    // returns. Nothing when it does not run.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // Vorn is told (code 4) on the thread's next pass; repeated until Vorn
    // acknowledges.
    void RequestReferenceConfirm() { m_sendReferenceConfirm = true; }

private:
    void Run();

    DovanLinkSink& m_sink;
    std::string m_baseName;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_sendReferenceConfirm{false};
    std::thread m_thread;
};
