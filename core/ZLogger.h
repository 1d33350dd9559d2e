#pragma once
// The process-wide trace logger: every class reports construction and
// destruction, errors, state changes and timing points as fixed 36-byte
// records. A report is one counter read and a few stores into a ring of the
// calling thread's own: no lock, no allocation, no formatting, and no memory
// that another thread writes. Six name tables turn the numbers in the records
// into names when the ring is dumped. A dump merges the threads' rings by time
// stamp into the one ring of 36-byte slots that the dump formats describe.
//
//   ZLogger::GetInstance()->Log(kLogTimingPoint, 0, kClassNumber, 3, this, nullptr);
//
// The logger is built on first use and never freed, so GetInstance() is never
// null and no call can touch a freed logger. Logging is on from CreateInstance
// (run during start-up) until DestroyInstance: while it is off, Log and the
// registrations return at once and do nothing; the dumps still show what the
// rings hold. Any thread, any time; a dump may run while threads log.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ZCriticalSection.h"
#include "core/ZTiming.h"

// The built-in event types of a record.
enum ZLogEventType : int32_t {
    kLogRootError = -105,        // "Root_error": an error that starts a new tree; code = error code
    kLogCascadeError = -104,     // "Cascade_error": an error added on top of the tree
    kLogDismissedError = -103,   // "Dismissed_error": an error noticed and dropped
    kLogStateChange = -25,       // "State_change": code = the new state's number
    kLogNotify = -23,            // "Notify"
    kLogUpdate = -22,            // "Update"
    kLogConstruction = -14,      // "Construction": code 0
    kLogDestruction = -13,       // "Destruction": code 0
    kLogAssertion = -2,          // "Assertion"
    kLogTimingPointCode = -1,    // "Timing_point" whose code a text dump shows in quotes
    kLogTimingPoint = 0,         // "Timing_point": point = timing-point number
};

#pragma pack(push, 4)
// One slot of the ring; also the record layout of the binary dump, so it is
// fixed: nine little-endian 32-bit words. All zero = an unused slot.
struct ZLogRecord {
    int64_t time;          // counter value when written
    int32_t eventType;
    int32_t code;          // error code, new state, or 0 / a value
    int32_t classNumber;   // also the module number of the class's error codes
    int32_t point;         // timing-point number (type 0), else the source line
    uint32_t object;       // the reporting object's address, low 32 bits
    uint32_t extra;        // another object's address (low 32 bits), or 0
    uint32_t threadId;     // the kernel's id of the writing thread
};
#pragma pack(pop)
static_assert(sizeof(ZLogRecord) == 36, "dumps rely on 36-byte records");

// Error codes of the dumps.
constexpr int32_t ZLOGGER_WRITEBINARY = 120008;
constexpr int32_t ZLOGGER_WRITEFORMATTED_EMPTYNAME = 120010;
constexpr int32_t ZLOGGER_WRITEFORMATTED_CANNOTOPEN = 120011;

// The six name tables, in the order the dumps use.
enum class LogNameTable { EventTypes, Threads, Classes, States, TimingPoints, Objects };

class ZLogger {
public:
    // 131072 records (4.5 MiB) per thread that logs, committed when its ring
    // is made, so that the memory does not grow as the ring fills. A thread
    // that ends hands its ring on to the next thread that logs.
    static constexpr uint32_t kDefaultCapacity = 0x20000;
    struct ThreadRing;   // one thread's records, private to ZLogger.cpp

    // Switches logging on (the first call also builds the logger).
    static void CreateInstance();
    // The process-wide logger; never null, even while logging is off.
    static ZLogger* GetInstance();
    // Switches logging off for every thread at once. Nothing is freed, so a
    // thread that is inside an operation finishes it safely.
    static void DestroyInstance();
    // Whether logging is on.
    static bool IsActive() { return s_active.on.load(std::memory_order_acquire); }

    // A logger of its own rings, whose capacity must be a power of two (it is
    // rounded up otherwise) so that the slots stay continuous when the counter
    // wraps. Tests use small rings; it logs only while the process-wide one is on.
    explicit ZLogger(uint32_t capacity = kDefaultCapacity);
    ~ZLogger();
    ZLogger(const ZLogger&) = delete;
    ZLogger& operator=(const ZLogger&) = delete;

    // Writes one record into the calling thread's ring; after capacity
    // records of the thread its oldest is overwritten. A thread's first call
    // to a logger sets up its ring (the only call that allocates or locks).
    void Log(int eventType, int code, int classNumber, int point, const void* object, const void* extra);

    // Each adds (key, name) unless the key has a name already: the first name
    // stays. Keys: the event type; the calling thread's kernel id; the class
    // number; class x 100 + state; class x 100 + point; the object's address.
    void RegisterEventTypeDescription(int eventType, const std::string& description);
    void RegisterThreadName(const std::string& name);
    void RegisterClassName(int classNumber, const std::string& name);
    void RegisterStateName(int classNumber, int stateNumber, const std::string& name);
    void RegisterTimingPointName(int classNumber, int pointNumber, const std::string& name);
    void RegisterObjectName(const void* object, const std::string& name);
    // Removes the object's name, when it has one.
    void UnregisterObjectName(const void* object);

    // The rings of all threads merged by time stamp into one ring of the
    // logger's capacity, as a single ring written in that order would hold
    // them: the write counter is the number of records ever logged minus one
    // (0xFFFFFFFF before the first), the newest record sits in slot
    // writeCounter modulo capacity, and slots never written are all zero.
    // Records are whole: one that a thread overwrote while it was copied is
    // left out (its slot stays zero).
    struct RingImage {
        uint32_t writeCounter = 0xFFFFFFFFu;
        std::vector<ZLogRecord> records;
    };
    RingImage CopyRing() const;

    // What the binary dump writes besides the ring: the capacity, the write
    // counter of a fresh CopyRing, the counter's data and the name tables.
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetWriteCounter() const;
    int64_t GetCounterFrequency() const { return m_counterFrequency; }
    int64_t GetReferenceCounterValue() const { return m_referenceCounterValue; }
    TimeStamp GetStartTime() const { return m_startTime; }
    bool IsEnabled() const { return m_enabled; }
    std::map<int32_t, std::string> CopyNameTable(LogNameTable table) const;

    // ---- Dumps ----
    //
    // A dump copies what the ring and the tables hold at that moment; logging
    // goes on meanwhile, so records written during a dump may appear beside
    // older ones. Dumps run under the dump lock, one at a time, and work
    // whether logging is on or off. Failures go to the calling thread's error
    // tree without a log record of their own.

    // The binary dump ("k_dump.log", "vorn_logDump.log", the dated error
    // logs): an XML settings archive document holding the counter data, the
    // six name tables with enciphered names and the ring in Base64. 0, or
    // 120008 on top of the archive's errors when the file could not be
    // written. The document is written by the archive library, which a program
    // that dumps registers (RegisterArchiveLibrary): without it, 120008 on top
    // of the root error 1 and no file is touched.
    [[nodiscard]] int WriteBinary(const std::string& fileName, const std::string& applicationName,
                                  const std::string& buildText);
    // Replace every name of a table by its Blowfish (ECB) encipherment under
    // the name key, as upper-case hexadecimal digits, and back. Empty names
    // stay empty. The cipher comes with the archive library: without it the
    // table stays as it is and the calling thread's error tree gets root error 1.
    static void EncipherNames(std::map<int32_t, std::string>& table);
    static void DecipherNames(std::map<int32_t, std::string>& table);
    // The key of the names in binary dumps: a setting whose built-in default
    // every reader of the dumps shares; an empty key restores the default.
    // Never logged or shown. A site whose dump readers use a key of their own
    // sets it here; the programs of this tree keep the default.
    static void SetNameKey(std::string key);
    static std::string GetNameKey();

    // What the archive library installs for the binary dump: the writer of
    // the document (called under the dump lock) and the name cipher. Later
    // registrations replace earlier ones; any thread.
    using BinaryDumpWriter = int (*)(const ZLogger& logger, const std::string& fileName,
                                     const std::string& applicationName, const std::string& buildText);
    using NameCipher = void (*)(std::map<int32_t, std::string>& table, bool encipher);
    static void RegisterBinaryDump(BinaryDumpWriter writer, NameCipher cipher);

    // The readable dump: "Application" and "Build" lines, then WriteRecords,
    // lines ended by CR LF; the file is replaced only by a complete dump.
    // 0; 120010 for an empty file name (no file touched); 120011 when the file
    // could not be written.
    [[nodiscard]] int WriteFormatted(const std::string& fileName, const std::string& applicationName,
                                     const std::string& buildText);
    // The reference-time line, "%%" and two lines per used slot from the
    // oldest on, each ended by CR LF. Returns 0.
    [[nodiscard]] int WriteRecords(std::ostream& stream);
    // The two lines of the record in the slot of a fresh CopyRing (joined by
    // CR LF, no final line end), times relative to the record in firstSlot;
    // empty for an unused slot, "*OUT OF BOUNDS*" for a slot past the ring.
    std::string FormatRecord(uint32_t slot, uint32_t firstSlot);

private:
    friend class ZLoggerTestAccess;   // core/testsupport: the rings' count and resident bytes

    struct NameTable {
        std::map<int32_t, std::string> names;
        mutable ZCriticalSection section;
    };

    void Register(LogNameTable table, int32_t key, const std::string& name);
    // false when the key has no name.
    bool LookUpName(LogNameTable table, int32_t key, std::string& name) const;
    // The rings the threads have had so far, and the bytes of them that are
    // resident in memory.
    size_t GetRingCount() const;
    size_t GetResidentRingBytes() const;
    ThreadRing* AttachCallingThread();
    std::string FormatRecordOf(const RingImage& image, uint32_t slot, uint32_t firstSlot);

    // Every Log reads the switch and the logger's identity and size; the
    // fields Log only reads sit on cache lines of their own, so that each core
    // keeps its own copy of them, and the locks the registrations and dumps
    // take are kept off them.
    static constexpr size_t kCacheLine = 64;
    struct alignas(kCacheLine) ActiveSwitch {
        std::atomic<bool> on{false};
    };
    static ActiveSwitch s_active;

    uint64_t m_id = 0;   // tells loggers apart in the threads' caches, even at a reused address
    uint32_t m_capacity = 0;
    bool m_enabled = true;
    int64_t m_counterFrequency = 0;
    TimeStamp m_startTime;
    int64_t m_referenceCounterValue = 0;
    alignas(kCacheLine) NameTable m_tables[6];
    ZCriticalSection m_dumpSection;
    // Taken by a thread's first Log (to add its ring) and by CopyRing, not by
    // Log otherwise; after the dump lock when both are held.
    mutable ZCriticalSection m_ringsSection;
    // Each ring is shared by the logger (which reads it) and the thread that
    // writes it (which hands it back for another thread when it ends); the
    // later of the two frees it.
    std::vector<std::shared_ptr<ThreadRing>> m_rings;
};
