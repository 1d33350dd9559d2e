#include "core/ZLogger.h"

#include <bit>
#include <cstring>

#include "core/ZErrorMap.h"
#include "core/ZProcess.h"
#include "core/internal/CoreErrorTexts.h"
#include "core/internal/NoDestructor.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

std::atomic<bool> ZLogger::s_active{false};

namespace {

uint32_t LowAddressBits(const void* address)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

// Logging starts with the program, before its main code runs.
[[maybe_unused]] const bool kLoggerCreated = (ZLogger::CreateInstance(), true);

}  // namespace

void ZLogger::CreateInstance()
{
    (void)GetInstance();
    s_active.store(true, std::memory_order_release);
}

ZLogger* ZLogger::GetInstance()
{
    static NoDestructor<ZLogger> logger;
    return logger.get();
}

void ZLogger::DestroyInstance()
{
    s_active.store(false, std::memory_order_release);
}

ZLogger::ZLogger(uint32_t capacity)
{
    static constexpr struct {
        int32_t type;
        const char* description;
    } kBuiltInTypes[] = {
        {kLogRootError, "Root_error"},     {kLogCascadeError, "Cascade_error"},
        {kLogDismissedError, "Dismissed_error"}, {kLogConstruction, "Construction"},
        {kLogDestruction, "Destruction"},  {kLogStateChange, "State_change"},
        {kLogNotify, "Notify"},            {kLogUpdate, "Update"},
        {kLogTimingPointCode, "Timing_point"}, {kLogTimingPoint, "Timing_point"},
        {kLogAssertion, "Assertion"},
    };
    for (const auto& builtIn : kBuiltInTypes)
        m_tables[static_cast<int>(LogNameTable::EventTypes)].names.emplace(builtIn.type, builtIn.description);

    m_counterFrequency = GetPerformanceFrequency();
    m_referenceCounterValue = GetPerformanceCounter();
    m_startTime = TakeTimeStamp();
    m_capacity = std::bit_ceil(capacity == 0 ? 1u : capacity);
    m_records = std::make_unique<ZLogRecord[]>(m_capacity);   // zero-filled: all slots unused
}

void ZLogger::Log(int eventType, int code, int classNumber, int point, const void* object, const void* extra)
{
    if (!IsActive()) return;
    const uint32_t n = m_writeCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    ZLogRecord record;
    record.time = GetPerformanceCounter();
    record.eventType = eventType;
    record.code = code;
    record.classNumber = classNumber;
    record.point = point;
    record.object = LowAddressBits(object);
    record.extra = LowAddressBits(extra);
    record.threadId = GetKernelThreadId();
    // One copy instead of nine stores: neighbouring slots share cache lines
    // with other writers, and a short write keeps the line for less time.
    std::memcpy(&m_records[n & (m_capacity - 1)], &record, sizeof record);
}

void ZLogger::Register(LogNameTable table, int32_t key, const std::string& name)
{
    if (!IsActive()) return;
    NameTable& target = m_tables[static_cast<int>(table)];
    ZScopedLock lock(target.section);
    target.names.try_emplace(key, name);
}

void ZLogger::RegisterEventTypeDescription(int eventType, const std::string& description)
{
    Register(LogNameTable::EventTypes, eventType, description);
}

void ZLogger::RegisterThreadName(const std::string& name)
{
    Register(LogNameTable::Threads, static_cast<int32_t>(GetKernelThreadId()), name);
}

void ZLogger::RegisterClassName(int classNumber, const std::string& name)
{
    Register(LogNameTable::Classes, classNumber, name);
}

// Numbers of 100 and more share their key with the next class's numbers; the
// first registration of a key wins, as in the dumps of earlier versions.
void ZLogger::RegisterStateName(int classNumber, int stateNumber, const std::string& name)
{
    Register(LogNameTable::States, static_cast<int32_t>(classNumber * 100u + stateNumber), name);
}

void ZLogger::RegisterTimingPointName(int classNumber, int pointNumber, const std::string& name)
{
    Register(LogNameTable::TimingPoints, static_cast<int32_t>(classNumber * 100u + pointNumber), name);
}

void ZLogger::RegisterObjectName(const void* object, const std::string& name)
{
    Register(LogNameTable::Objects, static_cast<int32_t>(LowAddressBits(object)), name);
}

void ZLogger::UnregisterObjectName(const void* object)
{
    if (!IsActive()) return;
    NameTable& target = m_tables[static_cast<int>(LogNameTable::Objects)];
    ZScopedLock lock(target.section);
    target.names.erase(static_cast<int32_t>(LowAddressBits(object)));
}

ZLogRecord ZLogger::GetRecord(uint32_t slot) const
{
    ZLogRecord record{};
    if (slot < m_capacity) std::memcpy(&record, &m_records[slot], sizeof record);
    return record;
}

std::map<int32_t, std::string> ZLogger::CopyNameTable(LogNameTable table) const
{
    const NameTable& source = m_tables[static_cast<int>(table)];
    ZScopedLock lock(source.section);
    return source.names;
}

bool ZLogger::LookUpName(LogNameTable table, int32_t key, std::string& name) const
{
    const NameTable& source = m_tables[static_cast<int>(table)];
    ZScopedLock lock(source.section);
    const auto found = source.names.find(key);
    if (found == source.names.end()) return false;
    name = found->second;
    return true;
}

std::span<const ErrorText> LoggerErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {120000, true,
         "ZLogger::RegisterEventTypeDescription() Error  \n\t Event type identifier is already registered. "
         "(ZLOGGER_REGISTEREVENTTYPEDESCRIPTION)"},
        {120001, true,
         "ZLogger::RegisterClassName() Error  \n\t Class identifier is already registered. (ZLOGGER_REGISTERCLASSNAME)"},
        {120002, true,
         "ZLogger::RegisterStateName() Error  \n\t State identifier is already registered. (ZLOGGER_REGISTERSTATENAME)"},
        {120003, true,
         "ZLogger::RegisterTimingPointName() Error  \n\t Timing point identifier is already registered. "
         "(ZLOGGER_REGISTERTIMINGPOINTNAME)"},
        {120004, true,
         "ZLogger::RegisterObjectName() Error  \n\t Object identifier is already registered. "
         "(ZLOGGER_REGISTEROBJECTNAME)"},
        {120008, false, "ZLogger::WriteBinary() Error  \n\t (ZLOGGER_WRITEBINARY)"},
        {120010, true, "ZLogger::WriteFormatted() Error  \n\t Empty LogFile Name. (ZLOGGER_WRITEFORMATTED_EMPTYNAME)"},
        {120011, true, "ZLogger::WriteFormatted() Error  \n\t Cannot open LogFile. (ZLOGGER_WRITEFORMATTED_CANNOTOPEN)"},
    };
    return kTexts;
}
