#include "reference_verification/DovanLinkIntake.h"

#include <chrono>
#include <system_error>

#include "core/Status.h"
#include "reference/ZOstrelCommunication.h"

DovanLinkIntake::DovanLinkIntake(DovanLinkSink& sink, std::string baseName)
    : m_sink(sink), m_baseName(std::move(baseName))
{
}

DovanLinkIntake::~DovanLinkIntake()
{
    Stop();
}

bool DovanLinkIntake::Start()
{
    if (m_thread.joinable()) return false;
    m_running = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void DovanLinkIntake::Stop()
{
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
}

void DovanLinkIntake::Run()
{
    DovanCommunication link(m_baseName);
    // Dovan never writes the channel's backup; Vorn keeps the record.
    if (!link.Open(true, false)) {
        m_running = false;
        m_sink.OnLinkFailed();
        return;
    }
    while (m_running) {
        if (m_sendReferenceConfirm && link.Send(SharedMemoryCode::DovanConfirm) == 0) m_sendReferenceConfirm = false;
        int code = SharedMemoryCode::None;
        // Waits up to the channel's receive time (250 ms), so a stop is seen soon.
        if (link.Receive(code) != 0) continue;
        switch (code) {
        case SharedMemoryCode::NewData: {
            const double temperatures[3] = {link.GetTemperature(0), link.GetTemperature(1), link.GetTemperature(2)};
            m_sink.OnSample(temperatures, link.GetReferencePoint(), link.GetPoints());
            break;
        }
        case SharedMemoryCode::Delete: m_sink.OnDeletePoint(); break;
        case SharedMemoryCode::Confirm: m_sink.OnPeerConfirm(); break;
        case SharedMemoryCode::Abort:
            // The abort stays signalled until Vorn withdraws it: take it once
            // and end, as the program does.
            m_sink.OnPeerAbort();
            m_running = false;
            break;
        default: break;   // life ticks and codes Dovan does not take
        }
    }
    // Vorn may already be gone; it is told if it still listens.
    BestEffort(link.Send(SharedMemoryCode::Complete));
    link.Close();
}
