/*
 * Passes calls from other threads to a loop object that runs on the service's own thread. Callers
 * leave scripted steps and the hold request in members guarded by m_mutex and then wake the loop.
 * The waiting methods sleep on m_changed until a condition over the shared members holds or the
 * deadline passes. Start opens the loop before it creates the thread, and Stop asks the loop to
 * end before it joins.
 */
#include "sim/ControllerService.h"

#include <algorithm>
#include <utility>

#include "sim/ControllerServiceMessages.h"
#include "sim/internal/ControllerServiceLoop.h"

namespace vornsim {

// The loop gets a reference to this object; m_loop is declared after the shared members, so they
// already exist by then.
ControllerService::ControllerService(ControllerServiceScenario scenario, ControllerServiceSettings settings)
    : m_loop(std::make_unique<ControllerServiceLoop>(*this, std::move(scenario), std::move(settings)))
{
    RegisterControllerServiceMessages();
}

// Destroying a std::thread that is still joinable would terminate the program.
ControllerService::~ControllerService() { Stop(); }

void ControllerService::SetLog(LogSink sink) { m_loop->SetLog(std::move(sink)); }

bool ControllerService::Start(std::string& error)
{
    // A joinable thread marks the service as running, so a second Start succeeds without opening
    // anything.
    if (m_thread.joinable()) return true;
    if (!m_loop->Open(error)) return false;
    // Copied before the thread starts, so the port getters need no lock.
    m_commandPort = m_loop->CommandPort();
    m_dataPort = m_loop->DataPort();
    m_discoveryPort = m_loop->DiscoveryPort();
    m_thread = std::thread([this] { m_loop->Run(); });
    return true;
}

void ControllerService::Stop()
{
    if (!m_thread.joinable()) return;
    m_loop->RequestStop();
    m_thread.join();
}

void ControllerService::Script(ControllerServiceFaultStep step)
{
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(step));
    }
    // The lock is released before the wake, so the woken thread need not wait for it. Before Start
    // the step simply stays queued.
    if (m_thread.joinable()) m_loop->Wake();
}

void ControllerService::PressProbeButton()
{
    ControllerServiceFaultStep press;
    press.fault = ControllerServiceFault::FeedbackMessage;
    press.onRequest = 0;
    press.feedbackChannel = kProbeButtonChannel;
    press.feedbackText.assign(1, '3');
    Script(std::move(press));
}

void ControllerService::ConnectProbes(std::vector<ControllerServiceProbe> probes)
{
    ControllerServiceFaultStep change;
    change.fault = ControllerServiceFault::ProbesConnected;
    change.onRequest = 0;
    change.probes = std::move(probes);
    Script(std::move(change));
}

// Asks for the hold, then waits until the loop's thread reports it. After a false return firstHeld
// is unchanged but the request still stands, so ReleaseCycles is needed to withdraw it.
bool ControllerService::HoldCycles(uint64_t& firstHeld, std::chrono::milliseconds deadline)
{
    {
        std::lock_guard lock(m_mutex);
        m_holdCycles = true;
    }
    if (m_thread.joinable()) m_loop->Wake();
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, deadline, [&] { return m_cyclesHeld; })) return false;
    firstHeld = m_firstHeldCycle;
    return true;
}

void ControllerService::ReleaseCycles()
{
    {
        std::lock_guard lock(m_mutex);
        m_holdCycles = false;
    }
    if (m_thread.joinable()) m_loop->Wake();
}

std::vector<ControllerServiceRequest> ControllerService::GetRequests() const
{
    std::lock_guard lock(m_mutex);
    return {m_requests.begin(), m_requests.end()};
}

// Counts from the service's creation, not from this call: with two requests of a class already in,
// a count of 3 waits for one more. A class not seen yet counts as 0.
bool ControllerService::WaitForRequest(uint16_t classId, size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] {
        if (classId == 0) return m_requestTotal >= count;
        const auto found = m_requestCounts.find(classId);
        return (found != m_requestCounts.end() ? found->second : 0) >= count;
    });
}

bool ControllerService::WaitForClients(size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_clientsAccepted >= count; });
}

bool ControllerService::WaitForNoClients(std::chrono::milliseconds deadline) const
{
    return WaitForConnectedClients(0, deadline);
}

bool ControllerService::WaitForConnectedClients(size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_clientsConnected == count; });
}

// The lists are compared element by element, so the order of the clients matters too.
bool ControllerService::WaitForReadersWithoutRoom(const std::vector<uint32_t>& clients,
                                                  std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_readersWithoutRoom == clients; });
}

int ControllerService::GetState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

}  // namespace vornsim
