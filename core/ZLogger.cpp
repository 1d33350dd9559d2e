#include "core/ZLogger.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include <time.h>

#include "core/AtomicFileWriter.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZProcess.h"
#include "core/internal/CoreErrorTexts.h"
#include "core/internal/NoDestructor.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

constinit ZLogger::ActiveSwitch ZLogger::s_active;

namespace {

uint32_t LowAddressBits(const void* address)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

// Logging starts with the program, before its main code runs.
[[maybe_unused]] const bool kLoggerCreated = (ZLogger::CreateInstance(), true);

// The text dump's line end, as the dumps of earlier versions were written.
constexpr char kDumpLineEnd[] = "\r\n";

// The key of a state or timing-point name. Numbers of 100 and more share
// their key with the next class's numbers; the first registration of a key
// wins, as in the dumps of earlier versions.
int32_t ClassKey(int classNumber, int number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(classNumber) * 100u + static_cast<uint32_t>(number));
}

bool IsUnused(const ZLogRecord& record)
{
    static constexpr ZLogRecord kUnused{};
    return std::memcmp(&record, &kUnused, sizeof record) == 0;
}

// Addresses as the dumps of earlier versions showed them: eight hexadecimal digits.
std::string AddressText(uint32_t address)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", address);
    return text;
}

// An error text spans lines; in a record it stays on one.
std::string OnOneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\t') c = '-';
    return text;
}

// Records the root error in the calling thread's tree; the dumps log nothing
// about their own failures.
int RaiseDumpError(int code)
{
    GetThreadErrorHandler()->SetRootError(code, ZErrorMap::GetInstance().GetErrorText(code));
    return code;
}

}  // namespace

void ZLogger::CreateInstance()
{
    (void)GetInstance();
    s_active.on.store(true, std::memory_order_release);
}

ZLogger* ZLogger::GetInstance()
{
    static NoDestructor<ZLogger> logger;
    return logger.get();
}

void ZLogger::DestroyInstance()
{
    s_active.on.store(false, std::memory_order_release);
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
    ZLogRecord record;
    record.time = GetPerformanceCounter();
    record.eventType = eventType;
    record.code = code;
    record.classNumber = classNumber;
    record.point = point;
    record.object = LowAddressBits(object);
    record.extra = LowAddressBits(extra);
    record.threadId = GetKernelThreadId();
    // The slot is claimed only once the record is complete, and filled by one
    // copy instead of nine stores: neighbouring slots share cache lines with
    // other writers, and the copy then leaves the core while the caller goes
    // on, instead of holding up this thread's next claim of a slot.
    const uint32_t n = m_writeCounter.fetch_add(1, std::memory_order_relaxed) + 1;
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

void ZLogger::RegisterStateName(int classNumber, int stateNumber, const std::string& name)
{
    Register(LogNameTable::States, ClassKey(classNumber, stateNumber), name);
}

void ZLogger::RegisterTimingPointName(int classNumber, int pointNumber, const std::string& name)
{
    Register(LogNameTable::TimingPoints, ClassKey(classNumber, pointNumber), name);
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

std::string ZLogger::FormatRecord(uint32_t slot, uint32_t firstSlot)
{
    if (slot >= m_capacity) return "*OUT OF BOUNDS*";
    const ZLogRecord record = GetRecord(slot);
    if (IsUnused(record)) return {};

    const auto nameOr = [this](LogNameTable table, int32_t key, const char* missing) {
        std::string name;
        return LookUpName(table, key, name) ? name : std::string(missing);
    };
    const int32_t type = record.eventType;
    std::string line = "% " + nameOr(LogNameTable::EventTypes, type, "unknown event");
    if (type == kLogRootError || type == kLogCascadeError || type == kLogDismissedError)
        line += " " + OnOneLine(ZErrorMap::GetInstance().GetErrorText(record.code));
    if (type == kLogTimingPointCode) line += " '" + std::to_string(record.code) + "'";
    if (type == kLogStateChange) {
        std::string state;
        if (LookUpName(LogNameTable::States, ClassKey(record.classNumber, record.code), state))
            line += " to " + state;
        else
            line += " to state " + std::to_string(record.code);
    }
    line += " in_class " + nameOr(LogNameTable::Classes, record.classNumber, "(unknown)");
    if (type < 0) {
        line += " at_line " + std::to_string(record.point);
    } else if (type == kLogTimingPoint) {
        std::string point;
        if (LookUpName(LogNameTable::TimingPoints, ClassKey(record.classNumber, record.point), point))
            line += " at " + point;
        else
            line += " at_point " + std::to_string(record.point);
    } else {
        line += " at " + std::to_string(record.point);
    }
    line += " for_object " + AddressText(record.object) + " (" +
            nameOr(LogNameTable::Objects, static_cast<int32_t>(record.object), "unknown") + ")";
    if (record.extra != 0) {
        line += " regarding " + AddressText(record.extra) + " (" +
                nameOr(LogNameTable::Objects, static_cast<int32_t>(record.extra), "unknown") + ")";
    }
    if (record.threadId != 0) {
        line += " in_thread " + std::to_string(record.threadId) + " (" +
                nameOr(LogNameTable::Threads, static_cast<int32_t>(record.threadId), "unknown") + ")";
    }

    std::ostringstream elapsed;
    FormatElapsedTime(elapsed, record.time, GetRecord(firstSlot).time, m_counterFrequency);
    line += kDumpLineEnd;
    line += "    " + elapsed.str();
    const int32_t words[] = {type,
                             record.code,
                             record.classNumber,
                             record.point,
                             static_cast<int32_t>(record.object),
                             static_cast<int32_t>(record.extra),
                             static_cast<int32_t>(record.threadId)};
    for (const int32_t word : words) line += ", " + std::to_string(word);
    return line;
}

int ZLogger::WriteRecords(std::ostream& stream)
{
    ZScopedLock lock(m_dumpSection);
    const uint32_t mask = m_capacity - 1;
    // After the ring has wrapped, the slot after the newest holds the oldest.
    uint32_t first = (GetWriteCounter() + 1) & mask;
    if (IsUnused(GetRecord(first))) first = 0;

    stream << "%% Reference time: ";
    FormatElapsedTime(stream, m_referenceCounterValue, GetRecord(first).time, m_counterFrequency);
    const time_t start = m_startTime.time;
    char startText[64];
    if (ctime_r(&start, startText) != nullptr) {
        std::string text = startText;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        stream << " is approximately " << std::to_string(m_startTime.millitm) << "ms past " << text << kDumpLineEnd;
    } else {
        stream << " is wrong." << kDumpLineEnd;
    }
    stream << "%%" << kDumpLineEnd;

    for (uint32_t k = 0; k < m_capacity; ++k) {
        const std::string text = FormatRecord((first + k) & mask, first);
        if (!text.empty()) stream << text << kDumpLineEnd;
    }
    return 0;
}

int ZLogger::WriteFormatted(const std::string& fileName, const std::string& applicationName,
                            const std::string& buildText)
{
    ZScopedLock lock(m_dumpSection);
    if (fileName.empty()) return RaiseDumpError(ZLOGGER_WRITEFORMATTED_EMPTYNAME);
    std::ostringstream text;
    text << "Application" << applicationName << kDumpLineEnd << "Build" << buildText << kDumpLineEnd;
    (void)WriteRecords(text);
    // Earlier versions kept a half-written dump and reported success.
    if (WriteFileAtomically(fileName, text.str()) != 0) return RaiseDumpError(ZLOGGER_WRITEFORMATTED_CANNOTOPEN);
    return 0;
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
        {ZLOGGER_WRITEBINARY, false, "ZLogger::WriteBinary() Error  \n\t (ZLOGGER_WRITEBINARY)"},
        {ZLOGGER_WRITEFORMATTED_EMPTYNAME, true, "ZLogger::WriteFormatted() Error  \n\t Empty LogFile Name. (ZLOGGER_WRITEFORMATTED_EMPTYNAME)"},
        {ZLOGGER_WRITEFORMATTED_CANNOTOPEN, true, "ZLogger::WriteFormatted() Error  \n\t Cannot open LogFile. (ZLOGGER_WRITEFORMATTED_CANNOTOPEN)"},
    };
    return kTexts;
}
