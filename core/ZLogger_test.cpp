/*
 * Checks the trace logger from the outside: tests build loggers with tiny rings of their own, log
 * known values, then read them back through the merged ring image, the name tables or the text
 * dump. Small capacities make wrapping happen after a handful of records, so slots and counters
 * can be worked out by hand. Clock-dependent text is checked for its form, the rest for its exact
 * value. The on/off switch and the calling thread's error tree outlive a single logger, so tests
 * that change the switch restore it, and error checks depend on what the tree held before.
 */
#include "core/ZLogger.h"

#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZProcess.h"
#include "core/testsupport/LoggedRecords.h"
#include "core/testsupport/ScratchFolder.h"

namespace {

// Logging is switched on during start-up; a test that switches it off puts it
// back on whatever happens.
struct LoggingOff {
    // The switch is process-wide, so it also silences the separate logger a test has built for
    // itself.
    LoggingOff() { ZLogger::DestroyInstance(); }
    ~LoggingOff() { ZLogger::CreateInstance(); }
};

std::string NameOf(const ZLogger& logger, LogNameTable table, int32_t key)
{
    std::string name;
    // Folds "no name" into a printable string, so a missing key can be compared like a name and
    // shows up readably in a failure.
    return LoggedName(logger, table, key, name) ? name : "<none>";
}

TEST(ZLogger, FirstRecordLandsInSlotZeroAndTheRingWraps)
{
    // Four is already a power of two, so the capacity is not rounded and the fifth record is the
    // first to wrap.
    ZLogger logger(4);
    int object = 0, extra = 0;
    logger.Log(kLogConstruction, 0, 35, 120, &object, nullptr);
    ZLogRecord first = LoggedRecord(logger, 0);
    EXPECT_EQ(first.eventType, kLogConstruction);
    EXPECT_EQ(first.classNumber, 35);
    EXPECT_EQ(first.point, 120);
    // Records keep the low 32 bits of an address, so the expected value is cut down the same way;
    // comparing full 64-bit pointers would fail.
    EXPECT_EQ(first.object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object)));
    EXPECT_EQ(first.extra, 0u);
    EXPECT_EQ(first.threadId, GetKernelThreadId());
    // Type 0 is also a timing point, so the type by itself does not prove a slot unused; the zero
    // time on the next line completes the check.
    EXPECT_EQ(LoggedRecord(logger, 1).eventType, 0);
    EXPECT_EQ(LoggedRecord(logger, 1).time, 0);

    // Codes 1, 2 and 3 go to slots 1 to 3 and code 4 wraps into slot 0, over the construction
    // record.
    for (int i = 1; i <= 4; ++i) logger.Log(kLogTimingPoint, i, 35, i, &object, &extra);
    // The fifth record overwrote the first; the slot after it holds the oldest.
    EXPECT_EQ(LoggedRecord(logger, 0).code, 4);
    EXPECT_EQ(LoggedRecord(logger, 0).extra, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&extra)));
    EXPECT_EQ(LoggedRecord(logger, 1).code, 1);
    // The counter is the number of records minus one: five records give 4, and 4 modulo 4 is slot
    // 0, where the newest record sits.
    EXPECT_EQ(logger.GetWriteCounter() % logger.GetCapacity(), 0u);
}

TEST(ZLogger, RoundsItsRingUpToAPowerOfTwo)
{
    EXPECT_EQ(ZLogger(5).GetCapacity(), 8u);
    // No thread logs to this temporary, so asking for the default capacity does not commit a ring
    // of that size.
    EXPECT_EQ(ZLogger().GetCapacity(), 131072u);
}

// A ring's memory is taken whole when the ring is made, not page by page as
// its thread fills it; a thread that ends hands its ring to the next one, and
// only threads that log at the same time need rings of their own.
TEST(ZLogger, CommitsEachRingWhenMadeAndHandsOnTheRingsOfEndedThreads)
{
    ZLogger logger(0x4000);
    // 0x4000 is 16384 records of 36 bytes, so a fully committed ring takes 589824 bytes.
    const size_t ringBytes = logger.GetCapacity() * sizeof(ZLogRecord);
    const auto logOnce = [&] { logger.Log(kLogConstruction, 0, 35, 1, nullptr, nullptr); };

    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        // Joining at once means each thread has ended before the next starts, so its ring is free
        // to be taken over and the count must stay at 1 in all three rounds.
        std::thread(logOnce).join();
        EXPECT_EQ(ZLoggerTestAccess::RingCount(logger), 1u);
        // A single 36-byte record has been logged in the first round, so this bound can hold only
        // if the untouched rest of the ring is resident too.
        EXPECT_GE(ZLoggerTestAccess::ResidentRingBytes(logger), ringBytes);
    }

    // Two threads log while both are alive: a second ring, committed as well.
    std::atomic<int> logged{0};
    // Neither thread may return until both have logged. Without that wait the first could end
    // early and pass its ring to the second, and a second ring might never be made.
    const auto logAlongside = [&] {
        logOnce();
        ++logged;
        while (logged < 2) std::this_thread::yield();
    };
    std::thread first(logAlongside), second(logAlongside);
    first.join();
    second.join();
    // One thread takes over the ring left by the three earlier ones, the other has to get a new
    // one.
    EXPECT_EQ(ZLoggerTestAccess::RingCount(logger), 2u);
    EXPECT_GE(ZLoggerTestAccess::ResidentRingBytes(logger), 2 * ringBytes);
    // Three records from the rounds and two from this pair make five, so the counter is 4. Records
    // of ended threads still count after their ring changes hands.
    EXPECT_EQ(logger.GetWriteCounter(), 4u) << "five records in all";
}

TEST(ZLogger, ThreadsFillDistinctSlotsWithTheirOwnIds)
{
    constexpr int kThreads = 4, kPerThread = 256;
    // 4 x 256 = 1024 is a power of two, so the records exactly fill the merged ring. Even if
    // threads ran one after another and shared one handed-on ring, nothing would be overwritten.
    ZLogger logger(kThreads * kPerThread);
    std::vector<std::thread> threads;
    std::vector<uint32_t> ids(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&logger, &ids, t] {
            // Each thread writes its own element and the vector is never resized, so no lock is
            // needed; the joins below make the values visible to the checks.
            ids[t] = GetKernelThreadId();
            // The code carries the writer's index: the counter stays below 1000, so code 2017 is
            // record 17 of thread 2 and code / 1000 gives the thread back.
            for (int i = 0; i < kPerThread; ++i) logger.Log(kLogTimingPoint, t * 1000 + i, 35, 1, nullptr, nullptr);
        });
    for (std::thread& thread : threads) thread.join();

    std::set<int32_t> codes;
    for (uint32_t slot = 0; slot < logger.GetCapacity(); ++slot) {
        const ZLogRecord record = LoggedRecord(logger, slot);
        codes.insert(record.code);
        EXPECT_EQ(record.threadId, ids[record.code / 1000]) << "slot " << slot;
    }
    // The set drops duplicates, so 1024 different codes from 1024 slots prove that no record was
    // lost or stored twice.
    EXPECT_EQ(codes.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST(ZLogger, DoesNothingWhileSwitchedOff)
{
    ZLogger logger(4);
    {
        // The inner scope matters: its end switches logging back on before the checks below, which
        // then show that the calls were dropped and not held back for later.
        LoggingOff off;
        logger.Log(kLogConstruction, 1, 2, 3, nullptr, nullptr);
        logger.RegisterClassName(35, "ZThread");
        logger.RegisterThreadName("worker");
        EXPECT_FALSE(ZLogger::IsActive());
        EXPECT_NE(ZLogger::GetInstance(), nullptr);
    }
    EXPECT_EQ(LoggedRecord(logger, 0).eventType, 0);
    // The count minus one wraps to all ones for an empty logger, so this value means "nothing
    // logged yet" and not a slot.
    EXPECT_EQ(logger.GetWriteCounter(), 0xFFFFFFFFu);
    EXPECT_EQ(NameOf(logger, LogNameTable::Classes, 35), "<none>");
    // The same call now lands in slot 0, which shows that the logger still works after the switch
    // was off and that the dropped call used up no slot.
    logger.Log(kLogConstruction, 1, 2, 3, nullptr, nullptr);
    EXPECT_EQ(LoggedRecord(logger, 0).eventType, kLogConstruction);
}

TEST(ZLogger, KeepsTheFirstNameOfEachKey)
{
    ZLogger logger(4);
    logger.RegisterClassName(35, "ZThread");
    logger.RegisterClassName(35, "ZThread");
    // A different name for a known key is ignored, just like the repeated one above; the table
    // ends with one entry.
    logger.RegisterClassName(35, "Other");
    logger.RegisterStateName(7, 3, "Measuring");
    logger.RegisterTimingPointName(35, 11, "Create() - Creating thread failed");
    // 1535 x 100 + 101 and 1536 x 100 + 1 are both 153601. Point numbers of 100 or more run into
    // the next class's keys, and the name registered first wins.
    logger.RegisterTimingPointName(1535, 101, "point 101");
    logger.RegisterTimingPointName(1536, 1, "point 1 of the next class");
    logger.RegisterThreadName("first");
    // Both calls come from the same thread and so use the same kernel id as key; "first" stays.
    logger.RegisterThreadName("second");
    int object = 0, never = 0;
    logger.RegisterObjectName(&object, "worker");
    // Removing a name that was never given must leave the other entries alone, here "worker".
    logger.UnregisterObjectName(&never);

    EXPECT_EQ(logger.CopyNameTable(LogNameTable::Classes).size(), 1u);
    EXPECT_EQ(NameOf(logger, LogNameTable::Classes, 35), "ZThread");
    // 7 x 100 + 3 = 703 is the key for state 3 of class 7; in the same way 35 x 100 + 11 = 3511
    // below.
    EXPECT_EQ(NameOf(logger, LogNameTable::States, 703), "Measuring");
    EXPECT_EQ(NameOf(logger, LogNameTable::TimingPoints, 3511), "Create() - Creating thread failed");
    EXPECT_EQ(NameOf(logger, LogNameTable::TimingPoints, 153601), "point 101");
    EXPECT_EQ(NameOf(logger, LogNameTable::Threads, static_cast<int32_t>(GetKernelThreadId())), "first");
    // Table keys are signed 32-bit, so the address is reduced to its low half and may come out
    // negative.
    const int32_t objectKey = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(NameOf(logger, LogNameTable::Objects, objectKey), "worker");
    logger.UnregisterObjectName(&object);
    EXPECT_EQ(NameOf(logger, LogNameTable::Objects, objectKey), "<none>");
}

TEST(ZLogger, StartsWithTheElevenBuiltInEventTypes)
{
    ZLogger logger(4);
    logger.RegisterEventTypeDescription(108, "Command execution");
    // The built-in names are in place from construction, so this one comes too late and
    // "Root_error" stays.
    logger.RegisterEventTypeDescription(-105, "Other");
    // Twelve entries: the eleven built-in ones and the added 108. Types -1 and 0 share a name but
    // are separate keys.
    const std::map<int32_t, std::string> expected = {
        {-105, "Root_error"}, {-104, "Cascade_error"}, {-103, "Dismissed_error"}, {-25, "State_change"},
        {-23, "Notify"},      {-22, "Update"},         {-14, "Construction"},     {-13, "Destruction"},
        {-2, "Assertion"},    {-1, "Timing_point"},    {0, "Timing_point"},       {108, "Command execution"},
    };
    // Comparing whole maps also catches an unexpected extra entry, which single lookups would
    // miss.
    EXPECT_EQ(logger.CopyNameTable(LogNameTable::EventTypes), expected);
}

// ---- Text dump ----

// A made-up address: the logger keeps addresses as numbers and never follows them.
const void* Address(uintptr_t address)
{
    return reinterpret_cast<const void*>(address);
}

// Whether the text is an elapsed time as the dumps write it: seconds, a
// point and six digits. Its value depends on the clock.
bool IsElapsedTime(const std::string& text)
{
    const size_t point = text.find('.');
    // The size test fixes six digits after the point: in "12.345678" the point is at 2 and the
    // length is 9 = 2 + 7.
    if (point == std::string::npos || point == 0 || text.size() != point + 7) return false;
    const size_t digits = text[0] == '-' ? 1 : 0;
    // Rejects "-.123456", where the sign is followed directly by the point.
    if (point == digits) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// The two lines of a record; the second starts with the time since the first
// printed record, then the words of the record.
void ExpectRecord(const std::string& formatted, const std::string& firstLine, const std::string& words)
{
    const size_t lineEnd = formatted.find("\r\n");
    ASSERT_NE(lineEnd, std::string::npos) << formatted;
    EXPECT_EQ(formatted.substr(0, lineEnd), firstLine);
    const std::string second = formatted.substr(lineEnd + 2);
    // The time is written with a point, so the first comma ends it, as in "    0.000012, -14, 0,
    // ...".
    const size_t comma = second.find(',');
    ASSERT_NE(comma, std::string::npos) << second;
    EXPECT_EQ(second.substr(0, 4), "    ");
    EXPECT_TRUE(IsElapsedTime(second.substr(4, comma - 4))) << second;
    // Compared from the comma on, so the expected words begin with ", ".
    EXPECT_EQ(second.substr(comma), words);
}

TEST(ZLogger, FormatsEachKindOfRecordOnTwoLines)
{
    // The ten cases take slots 0 to 9. Nothing wraps, so slot 0 stays the reference for relative
    // times and slot 15 stays unused.
    ZLogger logger(16);
    logger.RegisterClassName(35, "ZThread");
    logger.RegisterStateName(35, 4, "Running");
    logger.RegisterTimingPointName(35, 11, "Create()");
    logger.RegisterObjectName(Address(0x1234ABCD), "worker");
    logger.RegisterThreadName("main");
    logger.RegisterEventTypeDescription(108, "Command execution");
    const std::string thread = std::to_string(GetKernelThreadId());
    // The thread id appears twice in a dump: unsigned in the readable line, and as a signed 32-bit
    // word in the second line. Object words are signed as well, so FFFFFFF0 is listed as -16.
    const std::string threadWord = std::to_string(static_cast<int32_t>(GetKernelThreadId()));
    const std::string tail = " in_thread " + thread + " (main)";

    const struct {
        const char* name;
        int type, code, classNumber, point;
        uintptr_t object, extra;
        std::string firstLine, words;
    } cases[] = {
        {"Construction", kLogConstruction, 0, 35, 120, 0x1234ABCD, 0,
         "% Construction in_class ZThread at_line 120 for_object 1234ABCD (worker)" + tail,
         ", -14, 0, 35, 120, 305441741, 0, " + threadWord},
        {"RootErrorOnOneLine", kLogRootError, 3503, 35, 77, 0x10, 0,
         "% Root_error ZThread::Create() Error  -- Cannot launch thread for unknown reasons. (ZTHREAD_CREATE_UNKNOWN)"
         " in_class ZThread at_line 77 for_object 00000010 (unknown)" + tail,
         ", -105, 3503, 35, 77, 16, 0, " + threadWord},
        {"UnregisteredErrorCode", kLogDismissedError, 987654, 9876, 1, 0, 0,
         "% Dismissed_error Undocumented error code in_class (unknown) at_line 1 for_object 00000000 (unknown)" + tail,
         ", -103, 987654, 9876, 1, 0, 0, " + threadWord},
        {"NamedState", kLogStateChange, 4, 35, 9, 0, 0,
         "% State_change to Running in_class ZThread at_line 9 for_object 00000000 (unknown)" + tail,
         ", -25, 4, 35, 9, 0, 0, " + threadWord},
        {"UnnamedState", kLogStateChange, 5, 35, 9, 0, 0,
         "% State_change to state 5 in_class ZThread at_line 9 for_object 00000000 (unknown)" + tail,
         ", -25, 5, 35, 9, 0, 0, " + threadWord},
        {"NamedTimingPoint", kLogTimingPoint, 0, 35, 11, 0xFFFFFFF0, 0x1234ABCD,
         "% Timing_point in_class ZThread at Create() for_object FFFFFFF0 (unknown) regarding 1234ABCD (worker)" +
             tail,
         ", 0, 0, 35, 11, -16, 305441741, " + threadWord},
        {"UnnamedTimingPoint", kLogTimingPoint, 2, 35, 12, 0, 0,
         "% Timing_point in_class ZThread at_point 12 for_object 00000000 (unknown)" + tail,
         ", 0, 2, 35, 12, 0, 0, " + threadWord},
        {"TimingPointWithCode", kLogTimingPointCode, 42, 35, 13, 0, 0,
         "% Timing_point '42' in_class ZThread at_line 13 for_object 00000000 (unknown)" + tail,
         ", -1, 42, 35, 13, 0, 0, " + threadWord},
        {"ApplicationType", 108, 3, 900, 5, 0, 0,
         "% Command execution in_class (unknown) at 5 for_object 00000000 (unknown)" + tail,
         ", 108, 3, 900, 5, 0, 0, " + threadWord},
        {"UnknownType", -7, 0, 35, 5, 0, 0,
         "% unknown event in_class ZThread at_line 5 for_object 00000000 (unknown)" + tail,
         ", -7, 0, 35, 5, 0, 0, " + threadWord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger.Log(c.type, c.code, c.classNumber, c.point, Address(c.object), Address(c.extra));
        // After each Log the counter names the newest record; the modulo turns it into its slot.
        const uint32_t slot = logger.GetWriteCounter() % logger.GetCapacity();
        ExpectRecord(logger.FormatRecord(slot, 0), c.firstLine, c.words);
    }
    // Slots run from 0 to 15, so 16 is the first one past the ring; the unused slot below gives an
    // empty string instead.
    EXPECT_EQ(logger.FormatRecord(16, 0), "*OUT OF BOUNDS*");
    EXPECT_EQ(logger.FormatRecord(15, 0), "");
}

// The codes of the Construction records in the order a text dump prints them.
std::vector<int> DumpedCodes(ZLogger& logger, std::string* header = nullptr)
{
    std::ostringstream dump;
    EXPECT_EQ(logger.WriteRecords(dump), 0);
    const std::string text = dump.str();
    if (header != nullptr) {
        // The space after the single percent sign keeps the "%%" line from matching. Adding 2
        // leaves the line end of "%%" in the header; without records the whole text is the header.
        const size_t firstRecord = text.find("\r\n% ");
        *header = firstRecord == std::string::npos ? text : text.substr(0, firstRecord + 2);
    }
    std::vector<int> codes;
    // The type word of a construction record with its separators; the code comes right after it,
    // and stoi stops at the following comma.
    const std::string words = ", -14, ";
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1))
        codes.push_back(std::stoi(text.substr(at + words.size())));
    return codes;
}

TEST(ZLogger, TextDumpStartsWithTheOldestRecord)
{
    ZLogger logger(4);
    std::string header;
    EXPECT_EQ(DumpedCodes(logger, &header), std::vector<int>{});
    // "%% Reference time: <elapsed> is approximately <ms>ms past Sun Dec 13 14:09:52 2026"
    const std::string start = "%% Reference time: ", middle = " is approximately ", end = "\r\n%%\r\n";
    ASSERT_TRUE(header.starts_with(start) && header.ends_with(end)) << header;
    const size_t middleAt = header.find(middle);
    ASSERT_NE(middleAt, std::string::npos) << header;
    EXPECT_TRUE(IsElapsedTime(header.substr(start.size(), middleAt - start.size()))) << header;
    const std::string past = header.substr(middleAt + middle.size());
    const size_t msAt = past.find("ms past ");
    ASSERT_NE(msAt, std::string::npos) << header;
    // 8 is the length of "ms past ". What follows must be ctime's 24 characters without its
    // newline, then the 6 characters of the ending.
    EXPECT_EQ(past.size() - msAt - 8, 24 + end.size()) << "ctime's fixed form: " << header;

    logger.Log(kLogConstruction, 1, 35, 1, nullptr, nullptr);
    logger.Log(kLogConstruction, 2, 35, 1, nullptr, nullptr);
    EXPECT_EQ(DumpedCodes(logger), (std::vector<int>{1, 2})) << "before the ring wraps, from slot 0";
    logger.Log(kLogConstruction, 3, 35, 1, nullptr, nullptr);
    logger.Log(kLogConstruction, 4, 35, 1, nullptr, nullptr);
    // The ring is exactly full with the counter at 3; nothing is overwritten yet, so slot 0 is
    // still the oldest.
    EXPECT_EQ(DumpedCodes(logger), (std::vector<int>{1, 2, 3, 4}));
    logger.Log(kLogConstruction, 5, 35, 1, nullptr, nullptr);
    // Code 5 replaced code 1 in slot 0. The counter is 4, so the oldest record is in slot (4 + 1)
    // modulo 4 = 1 and printing goes 1, 2, 3, 0.
    EXPECT_EQ(DumpedCodes(logger), (std::vector<int>{2, 3, 4, 5})) << "slot 0 comes last";
}

TEST(ZLogger, TextDumpReportsWhatItCouldNotStore)
{
    ZLogger logger(4);
    logger.Log(kLogConstruction, 1, 35, 1, nullptr, nullptr);
    ScratchFolder folder;

    EXPECT_EQ(logger.WriteFormatted("", "Vorn", "Jan  6 2009 18:09:49"), ZLOGGER_WRITEFORMATTED_EMPTYNAME);
    // The list holds this one code, and the next failure's list holds only 120011: each failure
    // starts a new tree and does not add to the last.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "120010");
    EXPECT_EQ(folder.ListNames(), "");

    // The folder "missing" does not exist and the dump must not create it; the empty listing
    // further down covers this too.
    EXPECT_EQ(logger.WriteFormatted(folder / "missing/dump.txt", "Vorn", "b"), ZLOGGER_WRITEFORMATTED_CANNOTOPEN);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "120011");

    {
        // The first two lines take 25 characters, so a limit of 40 is reached inside the
        // reference-time line, after writing has begun.
        FileSizeLimit limit(40);
        EXPECT_EQ(logger.WriteFormatted(folder / "full.txt", "Vorn", "b"), ZLOGGER_WRITEFORMATTED_CANNOTOPEN)
            << "a dump cut short by a full disk is no success";
    }
    // Neither a shortened dump nor a working file may be left behind by the failures above.
    EXPECT_EQ(folder.ListNames(), "");

    // Clears the 120011 left by the last failure; the "0" expected at the end then shows that a
    // successful dump reports nothing.
    GetThreadErrorHandler()->SetRootError(0, "");
    ASSERT_EQ(logger.WriteFormatted(folder / "dump.txt", "Vorn", "Jan  6 2009 18:09:49"), 0);
    const std::string text = ReadWholeFile(folder / "dump.txt");
    EXPECT_TRUE(text.starts_with("ApplicationVorn\r\nBuildJan  6 2009 18:09:49\r\n%% Reference time: ")) << text;
    EXPECT_NE(text.find("\r\n%%\r\n% Construction in_class (unknown) at_line 1 for_object 00000000 (unknown) in_thread "),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "0");
}

// Two threads that take turns: the dump shows their records as one ring
// written in that order would, whoever wrote each.
TEST(ZLogger, MergesTheThreadsRecordsByTimeIntoOneRing)
{
    ZLogger logger(8);
    std::atomic<int> turn{0};
    constexpr int kRecords = 11;
    const auto takeTurns = [&](int parity) {
        for (int code = parity; code < kRecords; code += 2) {
            while (turn != code) std::this_thread::yield();
            logger.Log(kLogConstruction, code, 35, 1, nullptr, nullptr);
            // Passing the turn after Log has returned fixes the order of the records across both
            // threads, which the merge must reproduce from the time stamps.
            turn = code + 1;
        }
    };
    std::thread even(takeTurns, 0), odd(takeTurns, 1);
    even.join();
    odd.join();

    // The threads wrote six and five records into rings of eight, so neither ring wrapped. Records
    // 0 to 2 are missing because the merged image holds just the newest eight.
    const ZLogger::RingImage image = logger.CopyRing();
    EXPECT_EQ(image.writeCounter, 10u) << "eleven records in all";
    // Records 3..10 remain; record n sits in slot n modulo 8.
    for (uint32_t slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        // Slots 0 to 2 were reused by records 8 to 10; slots 3 to 7 still hold records 3 to 7.
        const int expected = slot <= 2 ? static_cast<int>(slot) + 8 : static_cast<int>(slot);
        EXPECT_EQ(image.records[slot].code, expected);
    }
    EXPECT_EQ(DumpedCodes(logger), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
}

// A dump while threads log sees only whole records, each as it was written.
TEST(ZLogger, DumpsWhileThreadsLog)
{
    ZLogger logger(64);
    std::atomic<bool> stop{false};
    std::atomic<int> filled{0};
    const auto writer = [&](int thread) {
        for (int i = 1; !stop; ++i) {
            // The modulo keeps the two threads' codes in separate ranges, from 1000000 and from
            // 2000000. No code is 0, so a slot with type 0 and code 0 is certainly unused.
            const int code = thread * 1000000 + i % 1000000;
            // Point and address are computed from the code, so a record mixed from two writes
            // would contradict itself in the checks below.
            logger.Log(kLogTimingPoint, code, 35, code ^ 0x5A5A, Address(uintptr_t(code) * 3), nullptr);
            // True once per thread, when it has filled its 64 slots; the dumps start after both
            // have, so they run against rings being overwritten.
            if (i == 64) ++filled;
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    while (filled < 2) std::this_thread::yield();
    int dumps = 0, records = 0;
    for (; dumps < 200; ++dumps) {
        std::ostringstream text;
        ASSERT_EQ(logger.WriteRecords(text), 0);
        for (const ZLogRecord& record : logger.CopyRing().records) {
            if (record.eventType == 0 && record.code == 0) continue;   // not written yet
            ++records;
            ASSERT_EQ(record.point, record.code ^ 0x5A5A);
            ASSERT_EQ(record.object, static_cast<uint32_t>(record.code) * 3u);
            ASSERT_EQ(record.classNumber, 35);
        }
    }
    stop = true;
    first.join();
    second.join();
    // While both threads overwrite a small ring at full speed a copy may find
    // every slot rewritten under it and keep none; once they stop it keeps all.
    (void)records;
    int settled = 0;
    for (const ZLogRecord& record : logger.CopyRing().records) {
        if (record.eventType == 0 && record.code == 0) continue;
        ++settled;
        EXPECT_EQ(record.point, record.code ^ 0x5A5A);
    }
    // With the writers stopped nothing changes during the copy, so all 64 slots of the merged ring
    // must hold a record.
    EXPECT_EQ(settled, 64);
}

// A program that links core alone has no archive to write a binary dump or
// encipher names with: it is told so, and no file appears.
TEST(ZLogger, BinaryDumpWithoutTheArchiveLibraryIsAnError)
{
    ZLogger logger(4);
    logger.Log(kLogConstruction, 1, 35, 1, nullptr, nullptr);
    ScratchFolder folder;
    EXPECT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "b"), ZLOGGER_WRITEBINARY);
    // The root error comes first, then the code added on top of it.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1:120008");
    EXPECT_EQ(folder.ListNames(), "");

    std::map<int32_t, std::string> names = {{35, "ZThread"}};
    // Removes the errors of the failed dump, so the "1" below can only come from EncipherNames,
    // which returns nothing and reports through the error tree.
    GetThreadErrorHandler()->SetRootError(0, "");
    ZLogger::EncipherNames(names);
    // The name must survive unchanged: a table left as it was, together with the error, is how a
    // caller learns that no cipher is installed.
    EXPECT_EQ(names.at(35), "ZThread");
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1");
}

}  // namespace
