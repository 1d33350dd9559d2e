#include "core/ZLogger.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "core/AtomicFileWriter.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZProcess.h"
#include "core/NoDestructor.h"
#include "core/internal/CoreErrorTexts.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

constinit ZLogger::ActiveSwitch ZLogger::s_active;

// One thread's records, written by that thread alone. The memory of a ring
// is committed when the ring is made, all of it at once: pages left to be
// taken as the records reach them would make the program's resident memory
// grow for as long as the rings fill, hours for a thread that logs a few
// records a second. A thread that ends hands its ring on to the next one, so
// the rings are as many as the threads that ever logged at the same time.
//
// A dump reads a ring while its thread writes on: the thread announces each
// record in `started` before it touches the slot and publishes it in
// `written` afterwards; every word is an atomic store that releases the
// announcement. A reader that copied slots and then reads `started` knows
// which of them may have been overwritten meanwhile (a seqlock, with the
// counts as the sequence).
struct alignas(64) ZLogger::ThreadRing {
    struct Slot {
        std::atomic<uint32_t> words[9];
    };
    static_assert(sizeof(Slot) == sizeof(ZLogRecord));

    explicit ThreadRing(uint32_t capacity) : capacity(capacity)
    {
        void* memory =
            mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        // Out of address space: this thread's records are dropped, nothing else fails.
        if (memory != MAP_FAILED) slots = static_cast<Slot*>(memory);
    }
    ~ThreadRing()
    {
        if (slots != nullptr) munmap(slots, Bytes());
    }
    ThreadRing(const ThreadRing&) = delete;
    ThreadRing& operator=(const ThreadRing&) = delete;

    size_t Bytes() const { return static_cast<size_t>(capacity) * sizeof(Slot); }

    std::atomic<uint64_t> started{0};   // records whose writing has begun
    std::atomic<uint64_t> written{0};   // records complete
    std::atomic<bool> inUse{true};      // a live thread writes here
    uint32_t capacity;
    Slot* slots = nullptr;
};

namespace {

// The last logger this thread wrote to and its ring there: Log's fast path.
struct RingCache {
    uint64_t loggerId = 0;
    ZLogger::ThreadRing* ring = nullptr;
};
thread_local constinit RingCache t_ringCache;

// The thread's shares of its rings, handed back when the thread ends so that
// a later thread may write on in them. A Log after that (from a destructor
// that runs late at thread exit) borrows a free ring for its record.
struct ThreadRingShares {
    std::vector<std::shared_ptr<ZLogger::ThreadRing>> rings;
    ~ThreadRingShares();
};
thread_local bool t_sharesGone = false;
thread_local ThreadRingShares t_shares;

ThreadRingShares::~ThreadRingShares()
{
    for (const auto& ring : rings) ring->inUse.store(false, std::memory_order_release);
    t_ringCache = {};
    t_sharesGone = true;
}

std::atomic<uint64_t> g_nextLoggerId{1};

uint32_t LowAddressBits(const void* address)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

// Logging starts with the program, before its main code runs.
[[maybe_unused]] const bool kLoggerCreated = (ZLogger::CreateInstance(), true);

// The text dump's line end, as the dumps' readers expect it.
constexpr char kDumpLineEnd[] = "\r\n";

// The key of a state or timing-point name. Numbers of 100 and more share
// their key with the next class's numbers; the first registration of a key
// wins, as the dumps' readers expect.
int32_t ClassKey(int classNumber, int number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(classNumber) * 100u + static_cast<uint32_t>(number));
}

bool IsUnused(const ZLogRecord& record)
{
    static constexpr ZLogRecord kUnused{};
    return std::memcmp(&record, &kUnused, sizeof record) == 0;
}

// Addresses as the dumps show them: eight hexadecimal digits.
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
[[nodiscard]] int RaiseDumpError(int code)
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

ZLogger::ZLogger(uint32_t capacity) : m_id(g_nextLoggerId.fetch_add(1, std::memory_order_relaxed))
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
}

ZLogger::~ZLogger() = default;

namespace {

void WriteToRing(ZLogger::ThreadRing& ring, const uint32_t (&words)[9])
{
    const uint64_t n = ring.started.load(std::memory_order_relaxed);   // only the writer changes it
    ring.started.store(n + 1, std::memory_order_relaxed);
    // Each word is released after the announcement: a reader that sees a word
    // of this record also sees it announced. (Plain stores on x86.)
    ZLogger::ThreadRing::Slot& slot = ring.slots[n & (ring.capacity - 1)];
    for (int i = 0; i < 9; ++i) slot.words[i].store(words[i], std::memory_order_release);
    ring.written.store(n + 1, std::memory_order_release);
}

}  // namespace

void ZLogger::Log(int eventType, int code, int classNumber, int point, const void* object, const void* extra)
{
    if (!IsActive()) return;
    ThreadRing* ring = t_ringCache.loggerId == m_id ? t_ringCache.ring : AttachCallingThread();
    ZLogRecord record;
    record.time = GetPerformanceCounter();
    record.eventType = eventType;
    record.code = code;
    record.classNumber = classNumber;
    record.point = point;
    record.object = LowAddressBits(object);
    record.extra = LowAddressBits(extra);
    record.threadId = GetKernelThreadId();
    uint32_t words[9];
    std::memcpy(words, &record, sizeof record);
    if (ring != nullptr) {
        if (ring->slots != nullptr) WriteToRing(*ring, words);
        return;
    }

    // The thread has handed its rings back and is ending (a destructor logs
    // late): borrow a free ring for this one record.
    ZScopedLock lock(m_ringsSection);
    std::shared_ptr<ThreadRing> borrowed;
    for (size_t i = 0; borrowed == nullptr && i < m_rings.size(); ++i) {
        bool free = false;
        if (m_rings[i]->inUse.compare_exchange_strong(free, true, std::memory_order_acquire)) borrowed = m_rings[i];
    }
    if (borrowed == nullptr) borrowed = m_rings.emplace_back(std::make_shared<ThreadRing>(m_capacity));
    if (borrowed->slots != nullptr) WriteToRing(*borrowed, words);
    borrowed->inUse.store(false, std::memory_order_release);
}

ZLogger::ThreadRing* ZLogger::AttachCallingThread()
{
    if (t_sharesGone) return nullptr;
    ZScopedLock lock(m_ringsSection);
    std::shared_ptr<ThreadRing> ring;
    // A ring of this logger that the thread holds already (it wrote to
    // another logger in between), else one that an ended thread gave back.
    for (const auto& held : t_shares.rings)
        if (std::find(m_rings.begin(), m_rings.end(), held) != m_rings.end()) ring = held;
    for (size_t i = 0; ring == nullptr && i < m_rings.size(); ++i) {
        bool free = false;
        if (m_rings[i]->inUse.compare_exchange_strong(free, true, std::memory_order_acquire)) ring = m_rings[i];
    }
    if (ring == nullptr) ring = m_rings.emplace_back(std::make_shared<ThreadRing>(m_capacity));
    // Rings of loggers that are gone are held by this thread alone.
    std::erase_if(t_shares.rings, [](const auto& held) { return held.use_count() == 1; });
    if (std::find(t_shares.rings.begin(), t_shares.rings.end(), ring) == t_shares.rings.end())
        t_shares.rings.push_back(ring);
    t_ringCache = {m_id, ring.get()};
    return ring.get();
}

ZLogger::RingImage ZLogger::CopyRing() const
{
    RingImage image;
    image.records.assign(m_capacity, ZLogRecord{});
    const uint64_t mask = m_capacity - 1;

    // Each ring's records are in time order, as its thread wrote them. Walk
    // all rings from their newest record back, always taking the newest of
    // the heads, until the image is full.
    struct Head {
        const ThreadRing* ring;
        uint64_t next;    // one past the record at the head
        uint64_t oldest;  // the oldest record the ring still holds
        ZLogRecord record;
    };
    const auto readRecord = [mask](const ThreadRing& ring, uint64_t index) {
        uint32_t words[9];
        const ThreadRing::Slot& slot = ring.slots[index & mask];
        for (int i = 0; i < 9; ++i) words[i] = slot.words[i].load(std::memory_order_acquire);
        ZLogRecord record;
        std::memcpy(&record, words, sizeof record);
        return record;
    };
    struct Taken {
        uint32_t slot;
        size_t head;
        uint64_t index;
    };
    std::vector<Head> heads;
    std::vector<Taken> taken;
    uint64_t total = 0;

    ZScopedLock lock(m_ringsSection);
    for (const auto& ring : m_rings) {
        const uint64_t written = ring->written.load(std::memory_order_acquire);
        total += written;
        if (ring->slots == nullptr || written == 0) continue;
        const uint64_t oldest = written > m_capacity ? written - m_capacity : 0;
        heads.push_back({ring.get(), written, oldest, readRecord(*ring, written - 1)});
    }
    image.writeCounter = static_cast<uint32_t>(total - 1);
    taken.reserve(std::min<uint64_t>(total, m_capacity));
    for (uint64_t sequence = total; sequence > 0 && taken.size() < m_capacity; --sequence) {
        size_t newest = heads.size();
        for (size_t h = 0; h < heads.size(); ++h) {
            if (heads[h].next == heads[h].oldest) continue;
            if (newest == heads.size() || heads[h].record.time > heads[newest].record.time) newest = h;
        }
        if (newest == heads.size()) break;
        Head& head = heads[newest];
        const uint32_t slot = static_cast<uint32_t>((sequence - 1) & mask);
        image.records[slot] = head.record;
        taken.push_back({slot, newest, head.next - 1});
        if (--head.next > head.oldest) head.record = readRecord(*head.ring, head.next - 1);
    }

    // What a thread overwrote while it was read is not whole: leave it out.
    // A word read from a newer record brings its announcement along.
    std::vector<uint64_t> firstWhole(heads.size());
    for (size_t h = 0; h < heads.size(); ++h) {
        const uint64_t started = heads[h].ring->started.load(std::memory_order_relaxed);
        firstWhole[h] = started > m_capacity ? started - m_capacity : 0;
    }
    for (const Taken& t : taken)
        if (t.index < firstWhole[t.head]) image.records[t.slot] = ZLogRecord{};
    return image;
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

uint32_t ZLogger::GetWriteCounter() const
{
    ZScopedLock lock(m_ringsSection);
    uint64_t total = 0;
    for (const auto& ring : m_rings) total += ring->written.load(std::memory_order_acquire);
    return static_cast<uint32_t>(total - 1);
}

size_t ZLogger::GetRingCount() const
{
    ZScopedLock lock(m_ringsSection);
    return m_rings.size();
}

size_t ZLogger::GetResidentRingBytes() const
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return 0;
    const size_t page = static_cast<size_t>(pageSize);
    size_t resident = 0;
    ZScopedLock lock(m_ringsSection);
    for (const auto& ring : m_rings) {
        if (ring->slots == nullptr) continue;
        std::vector<unsigned char> pages((ring->Bytes() + page - 1) / page);
        if (mincore(ring->slots, ring->Bytes(), pages.data()) != 0) continue;
        for (const unsigned char flags : pages)
            if ((flags & 1u) != 0) resident += page;
    }
    return resident;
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
    return FormatRecordOf(CopyRing(), slot, firstSlot);
}

std::string ZLogger::FormatRecordOf(const RingImage& image, uint32_t slot, uint32_t firstSlot)
{
    if (slot >= m_capacity) return "*OUT OF BOUNDS*";
    const ZLogRecord record = image.records[slot];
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
    const int64_t firstTime = firstSlot < m_capacity ? image.records[firstSlot].time : 0;
    FormatElapsedTime(elapsed, record.time, firstTime, m_counterFrequency);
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
    const RingImage image = CopyRing();
    const uint32_t mask = m_capacity - 1;
    // After the ring has wrapped, the slot after the newest holds the oldest.
    uint32_t first = (image.writeCounter + 1) & mask;
    if (IsUnused(image.records[first])) first = 0;

    stream << "%% Reference time: ";
    FormatElapsedTime(stream, m_referenceCounterValue, image.records[first].time, m_counterFrequency);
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
        const std::string text = FormatRecordOf(image, (first + k) & mask, first);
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
    // A dump is written whole or not at all; a failure is reported.
    if (WriteFileAtomically(fileName, text.str()) != 0) return RaiseDumpError(ZLOGGER_WRITEFORMATTED_CANNOTOPEN);
    return 0;
}

namespace {

// What the archive library installed for the binary dump, or null.
constinit std::atomic<ZLogger::BinaryDumpWriter> g_binaryDumpWriter{nullptr};
constinit std::atomic<ZLogger::NameCipher> g_nameCipher{nullptr};

// The built-in name key: 85 bytes, none of them zero. Every reader of binary
// dumps must use the same key, so a program that changes it tells its readers.
constexpr char kBuiltInNameKey[] = "Vorn trace logger - the names of binary dumps are enciphered with this key, 85 bytes.";
static_assert(sizeof kBuiltInNameKey == 86, "the name key has 85 bytes");

struct NameKeySetting {
    ZCriticalSection section;
    std::string key = kBuiltInNameKey;
};

NameKeySetting& NameKeyStore()
{
    // Built on first use, whatever the static order; never destroyed, as a
    // dump may still run while the program ends.
    static NoDestructor<NameKeySetting> setting;
    return *setting;
}

// The dump cannot run without the archive library: root error 1 (the archive
// part of the program is missing), then the dump's own error on top.
void RaiseMissingArchive()
{
    GetThreadErrorHandler()->SetRootError(Z740_NOT_IMPLEMENTED,
                                          ZErrorMap::GetInstance().GetErrorText(Z740_NOT_IMPLEMENTED));
}

void ReplaceNames(std::map<int32_t, std::string>& table, bool encipher)
{
    const ZLogger::NameCipher cipher = g_nameCipher.load(std::memory_order_acquire);
    if (cipher == nullptr) return RaiseMissingArchive();
    cipher(table, encipher);
}

}  // namespace

void ZLogger::RegisterBinaryDump(BinaryDumpWriter writer, NameCipher cipher)
{
    g_nameCipher.store(cipher, std::memory_order_release);
    g_binaryDumpWriter.store(writer, std::memory_order_release);
}

int ZLogger::WriteBinary(const std::string& fileName, const std::string& applicationName,
                         const std::string& buildText)
{
    ZScopedLock lock(m_dumpSection);
    const BinaryDumpWriter writer = g_binaryDumpWriter.load(std::memory_order_acquire);
    if (writer != nullptr) return writer(*this, fileName, applicationName, buildText);
    RaiseMissingArchive();
    GetThreadErrorHandler()->SetError(ZLOGGER_WRITEBINARY, ZErrorMap::GetInstance().GetErrorText(ZLOGGER_WRITEBINARY));
    return ZLOGGER_WRITEBINARY;
}

void ZLogger::EncipherNames(std::map<int32_t, std::string>& table)
{
    ReplaceNames(table, true);
}

void ZLogger::DecipherNames(std::map<int32_t, std::string>& table)
{
    ReplaceNames(table, false);
}

void ZLogger::SetNameKey(std::string key)
{
    NameKeySetting& setting = NameKeyStore();
    ZScopedLock lock(setting.section);
    setting.key = key.empty() ? std::string(kBuiltInNameKey) : std::move(key);
}

std::string ZLogger::GetNameKey()
{
    NameKeySetting& setting = NameKeyStore();
    ZScopedLock lock(setting.section);
    return setting.key;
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
