#include "link/ZWorker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZLogger.h"
#include "link/ZCoreEvent.h"
#include "link/ZWorkerState.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

constexpr int kWorkerClass = 1700;
constexpr int kGoPoint = 1;
constexpr int kEventPoint = 2;
constexpr int kChangeStatePoint = 3;
constexpr int kShutdownPoint = 4;
constexpr size_t kKeptDumps = 10;

void RegisterWorkerNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kWorkerClass, "ZWorker");
    logger->RegisterTimingPointName(kWorkerClass, kGoPoint, "Go()");
    logger->RegisterTimingPointName(kWorkerClass, kEventPoint, "OnEventNotification()");
    logger->RegisterTimingPointName(kWorkerClass, kChangeStatePoint, "ChangeState()");
    logger->RegisterTimingPointName(kWorkerClass, kShutdownPoint, "Shutdown()");
}

ZSynchronousPyloConnection::Options DefaultConnection()
{
    return {};
}

// The dumps are numbered k_dump01.log to k_dump99.log and then from 01
// again, so that a program that runs for years never runs out of names.
constexpr int kDumpNumbers = 99;

// The number of one of our own dump files: 1..99 for a dump of the series,
// 0 for another of ours ("k_dump.log", or "k_dump100.log" that earlier
// releases wrote once their numbers ran out), -1 for a name that is not ours.
// Other programs' logs beside ours are never ours to delete.
int DumpNumber(const std::string& name)
{
    const std::string stem = "k_dump";
    const std::string extension = ".log";
    if (name.size() < stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return -1;
    }
    const std::string digits = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    if (digits.size() != 2) return 0;
    const int number = (digits[0] - '0') * 10 + (digits[1] - '0');
    return number >= 1 && number <= kDumpNumbers ? number : 0;
}

struct DumpFiles {
    std::vector<std::string> others;   // ours, outside the series; name order
    std::vector<int> numbers;          // the series' numbers present, ascending
};

DumpFiles ListDumps(const std::string& folder)
{
    namespace fs = std::filesystem;
    DumpFiles dumps;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const int number = DumpNumber(name);
        if (number < 0 || !entry->is_regular_file(error)) continue;
        if (number == 0) dumps.others.push_back(name);
        else dumps.numbers.push_back(number);
    }
    std::sort(dumps.others.begin(), dumps.others.end());
    std::sort(dumps.numbers.begin(), dumps.numbers.end());
    return dumps;
}

// Where the newest dump stands in numbers (ascending, not empty). The series
// runs round from 99 to 01, so the newest is the number that the longest run
// of free numbers follows, and the oldest is the one after it. The order
// comes from the names alone: dumps written within one tick of the clock
// carry the same time.
size_t NewestDump(const std::vector<int>& numbers)
{
    size_t newest = 0;
    int longestGap = -1;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int next = numbers[(i + 1) % numbers.size()];
        const int gap = (next - numbers[i] - 1 + kDumpNumbers) % kDumpNumbers;
        if (gap > longestGap) {
            longestGap = gap;
            newest = i;
        }
    }
    return newest;
}

std::string DumpName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "k_dump%02d.log", number);
    return name;
}

// Keeps at most ten dumps: with ten or more, one goes (our stray names
// first, then the oldest of the series). Returns the name of the next dump.
std::string RotateDumps(const std::string& folder)
{
    namespace fs = std::filesystem;
    DumpFiles dumps = ListDumps(folder);
    std::error_code error;
    const size_t newest = dumps.numbers.empty() ? 0 : NewestDump(dumps.numbers);
    if (dumps.others.size() + dumps.numbers.size() >= kKeptDumps) {
        const std::string oldest = !dumps.others.empty()
                                       ? dumps.others.front()
                                       : DumpName(dumps.numbers[(newest + 1) % dumps.numbers.size()]);
        fs::remove(fs::path(folder) / oldest, error);
    }
    return DumpName(dumps.numbers.empty() ? 1 : dumps.numbers[newest] % kDumpNumbers + 1);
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
    RegisterWorkerNames();
    linkreport::LogConstruction(kWorkerClass, this);
    m_connection = std::make_unique<ZSynchronousPyloConnection>(applicationIdentifier, applicationDisplayName,
                                                                applicationVersion, 1, m_options.connection);
    // A new connection holds no handler yet, so it cannot refuse this one.
    BestEffort(m_connection->RegisterEventNotificationHandler(this));
    // The controller reports its state only to subscribers, and the walk to
    // Idle after connecting reads that state: the subscription is stored here
    // and sent with every connection. Not connected yet, nothing is sent now.
    BestEffort(m_connection->SubscribeToNotifications(true, 0));
}

ZWorker::~ZWorker()
{
    m_states.clear();
    BestEffort(m_connection->UnregisterEventNotificationHandler(this));   // on the way out
    m_connection.reset();
    linkreport::LogDestruction(kWorkerClass, this);
}

uint32_t ZWorker::AddState(std::unique_ptr<ZWorkerState> state)
{
    m_states.push_back(std::move(state));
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
    linkreport::LogTimingPoint(kWorkerClass, kChangeStatePoint, static_cast<int32_t>(newState), this);
    const auto entry = m_transitions.find(m_currentState);
    ZWorkerState* target = GetState(newState);
    ZWorkerState* current = GetState(m_currentState);
    if (entry == m_transitions.end() || entry->second.count(newState) == 0 || target == nullptr ||
        current == nullptr) {
        return SetRootErrorFromMap(ZWORKER_CHANGESTATE_ILLEGALSTATECHANGE, this);
    }
    if (target->AcceptTransitionFrom(current) != 0) return AddCascadedError(ZWORKER_CHANGESTATE, this);
    m_currentState = newState;
    linkreport::LogStateChange(kWorkerClass, static_cast<int>(newState), this);
    return 0;
}

void ZWorker::OnEventNotification(ZCoreEvent* event)
{
    // The connection has no use for the result: each hook records and logs
    // its own failures.
    BestEffort(DeliverEvent(event));
}

int ZWorker::DeliverEvent(ZCoreEvent* event)
{
    linkreport::LogTimingPoint(kWorkerClass, kEventPoint, 0, this);
    ZWorkerState* current = GetState(m_currentState);
    if (event == nullptr || current == nullptr) return 0;
    if (auto* change = dynamic_cast<ZCoreDeviceHardwareConfigurationChangeEvent*>(event)) {
        return OnHardwareConfigurationChange(change);
    }
    if (auto* alarm = dynamic_cast<ZCoreDeviceHardwareAlarmEvent*>(event)) {
        // The alarm's own reaction is the state's; the worker's hook only
        // takes note of it, and its result has no one to go to.
        BestEffort(OnHardwareAlarm(alarm));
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
    linkreport::LogTimingPoint(kWorkerClass, kShutdownPoint, 0, this);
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
    std::string fileName = folder;
    if (fileName.empty() || fileName.back() != '/') fileName += '/';
    fileName += RotateDumps(folder);
    // The name after the newest dump is free unless the oldest could not go.
    struct stat taken {};
    if (::lstat(fileName.c_str(), &taken) == 0) return SetRootErrorFromMap(ZWORKER_DUMPLOGS, this);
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
