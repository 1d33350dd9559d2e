#include "link/ZWorker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZLogger.h"
#include "link/ZCoreEvent.h"
#include "link/ZWorkerState.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

constexpr int kClassNumber = 1700;
constexpr int kGoPoint = 1;
constexpr int kEventPoint = 2;
constexpr int kChangeStatePoint = 3;
constexpr int kShutdownPoint = 4;
constexpr const char* kDumpName = "k_dump.log";
constexpr size_t kKeptDumps = 10;

void RegisterNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kClassNumber, "ZWorker");
    logger->RegisterTimingPointName(kClassNumber, kGoPoint, "Go()");
    logger->RegisterTimingPointName(kClassNumber, kEventPoint, "OnEventNotification()");
    logger->RegisterTimingPointName(kClassNumber, kChangeStatePoint, "ChangeState()");
    logger->RegisterTimingPointName(kClassNumber, kShutdownPoint, "Shutdown()");
}

ZSynchronousPyloConnection::Options DefaultConnection()
{
    return {};
}

// Our own dump files in the folder: "k_dump.log" and its numbered variants
// "k_dumpNN.log". Other programs' logs beside ours are never ours to delete.
bool IsOwnDump(const std::string& name)
{
    const std::string stem = "k_dump";
    const std::string extension = ".log";
    if (name.size() < stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    const std::string number = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    return number.size() <= 2 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps at most ten dumps: with ten or more, the oldest one goes.
void RotateDumps(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    struct Dump {
        fs::file_time_type written;
        std::string name;
    };
    std::vector<Dump> dumps;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!entry->is_regular_file(error) || !IsOwnDump(name)) continue;
        dumps.push_back({entry->last_write_time(error), name});
    }
    if (dumps.size() < kKeptDumps) return;
    const auto oldest = std::min_element(dumps.begin(), dumps.end(), [](const Dump& a, const Dump& b) {
        return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    fs::remove(fs::path(folder) / oldest->name, error);
}

}  // namespace

ZWorker::ZWorker(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                 const std::string& applicationVersion)
    : ZWorker(applicationIdentifier, applicationDisplayName, applicationVersion, Options{DefaultConnection(), {}, "./"})
{
}

ZWorker::ZWorker(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                 const std::string& applicationVersion, Options options)
    : m_options(std::move(options))
{
    RegisterNames();
    linkreport::LogConstruction(kClassNumber, this);
    m_connection = std::make_unique<ZSynchronousPyloConnection>(applicationIdentifier, applicationDisplayName,
                                                                applicationVersion, 1, m_options.connection);
    m_connection->RegisterEventNotificationHandler(this);
    // The controller reports its state only to subscribers, and the walk to
    // Idle after connecting reads that state: the subscription is stored here
    // and sent with every connection.
    m_connection->SubscribeToNotifications(true, 0);
}

ZWorker::~ZWorker()
{
    m_states.clear();
    m_connection->UnregisterEventNotificationHandler(this);
    m_connection.reset();
    linkreport::LogDestruction(kClassNumber, this);
}

uint32_t ZWorker::AddState(ZWorkerState* state)
{
    m_states.emplace_back(state);
    return static_cast<uint32_t>(m_states.size() - 1);
}

ZWorkerState* ZWorker::GetState(uint32_t number) const
{
    return number < m_states.size() ? m_states[number].get() : nullptr;
}

int ZWorker::Go()
{
    if (HandleQueuedStateChanges() != 0) return AddCascadedError(ZWORKER_GO, this);
    ZWorkerState* current = GetState(m_currentState);
    if (current != nullptr && current->Go() != 0) return AddCascadedError(ZWORKER_GO, this);
    return 0;
}

int ZWorker::ChangeState(uint32_t newState)
{
    linkreport::LogTimingPoint(kClassNumber, kChangeStatePoint, static_cast<int32_t>(newState), this);
    const auto entry = m_transitions.find(m_currentState);
    ZWorkerState* target = GetState(newState);
    ZWorkerState* current = GetState(m_currentState);
    if (entry == m_transitions.end() || entry->second.count(newState) == 0 || target == nullptr ||
        current == nullptr) {
        return SetRootErrorFromMap(ZWORKER_CHANGESTATE_ILLEGALSTATECHANGE, this);
    }
    if (target->AcceptTransitionFrom(current) != 0) return AddCascadedError(ZWORKER_CHANGESTATE, this);
    m_currentState = newState;
    linkreport::LogStateChange(kClassNumber, static_cast<int>(newState), this);
    return 0;
}

void ZWorker::OnEventNotification(ZCoreEvent* event)
{
    (void)DeliverEvent(event);
}

int ZWorker::DeliverEvent(ZCoreEvent* event)
{
    linkreport::LogTimingPoint(kClassNumber, kEventPoint, 0, this);
    ZWorkerState* current = GetState(m_currentState);
    if (event == nullptr || current == nullptr) return 0;
    if (auto* change = dynamic_cast<ZCoreDeviceHardwareConfigurationChangeEvent*>(event)) {
        return OnHardwareConfigurationChange(change);
    }
    if (auto* alarm = dynamic_cast<ZCoreDeviceHardwareAlarmEvent*>(event)) {
        OnHardwareAlarm(alarm);
        return current->HandleHardwareAlarmEvent(alarm);
    }
    if (auto* fault = dynamic_cast<ZCoreComponentFaultEvent*>(event)) return current->OnComponentFaultEvent(fault);
    if (auto* fault = dynamic_cast<ZCoreCoreFaultEvent*>(event)) return current->OnCoreFaultEvent(fault);
    if (auto* fault = dynamic_cast<ZCoreDeviceFaultEvent*>(event)) return current->OnDeviceFaultEvent(fault);
    if (auto* fault = dynamic_cast<ZCoreFatalFaultEvent*>(event)) return current->OnFatalFaultEvent(fault);
    if (auto* fault = dynamic_cast<ZCoreIgnoredFaultEvent*>(event)) return current->OnIgnoredFaultEvent(fault);
    if (auto* fault = dynamic_cast<ZCoreInterfaceFaultEvent*>(event)) return current->OnInterfaceFaultEvent(fault);
    if (auto* overload = dynamic_cast<ZCoreActionOverloadEvent*>(event)) {
        return current->OnActionOverloadEvent(overload);
    }
    return 0;
}

int ZWorker::Shutdown()
{
    linkreport::LogTimingPoint(kClassNumber, kShutdownPoint, 0, this);
    return ChangeState(2);
}

int ZWorker::WaitForTargetState()
{
    for (;;) {
        ZWorkerState* current = GetState(m_currentState);
        if (current == nullptr || current->IsInTargetSubState()) return 0;
        if (current->Go() != 0) return AddCascadedError(ZWORKER_WAITFORTARGETSTATE, this);
    }
}

int ZWorker::DumpLogs()
{
    const std::string folder = MakeAbsolutePath(m_options.programFolder.empty() ? "./" : m_options.programFolder);
    RotateDumps(folder);
    std::string fileName = folder;
    if (fileName.empty() || fileName.back() != '/') fileName += '/';
    fileName += kDumpName;
    ZFileHandler files;
    if (!files.MakeNumberedFileName(fileName, 2, 1)) return SetRootErrorFromMap(ZWORKER_DUMPLOGS, this);
    if (ZLogger::GetInstance()->WriteBinary(fileName, "Vorn", __DATE__ " " __TIME__) != 0) {
        return AddCascadedError(ZWORKER_DUMPLOGS, this);
    }
    fileName.resize(fileName.size() - 4);
    if (m_pyloAddress.empty()) return 0;   // no controller known yet: only our own log
    ZSynchronousPyloConnection::Options options = m_options.connection;
    ZSynchronousPyloConnection dump(0, "Z-Worker LogDump", "", 4, options);
    if (dump.ConnectToPylo(m_pyloAddress, "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255") != 0) {
        return AddCascadedError(ZWORKER_DUMPLOGS, this);
    }
    if (dump.DumpCoreLogs(fileName) != 0) return AddCascadedError(ZWORKER_DUMPLOGS, this);
    return 0;
}

std::span<const ErrorText> WorkerErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {170000, false, "ZWorker::ChangeState() Error. \n\t (ZWORKER_CHANGESTATE)"},
        {170001, false, "ZWorker::DumpLogs() Error. \n\t (ZWORKER_DUMPLOGS)"},
        {170002, false, "ZWorker::Go() Error. \n\t (ZWORKER_GO)"},
        {170003, true, "ZWorker::ChangeState() Error: \n\t Illegal state transition (ZWORKER_CHANGESTATE_ILLEGALSTATECHANGE)"},
        {170004, false, "ZWorker::WaitForTargetState() Error. \n\t (ZWORKER_WAITFORTARGETSTATE)"},
    };
    return kTexts;
}
