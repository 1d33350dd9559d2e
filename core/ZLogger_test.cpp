#include "core/ZLogger.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZProcess.h"

namespace {

// Logging is switched on during start-up; a test that switches it off puts it
// back on whatever happens.
struct LoggingOff {
    LoggingOff() { ZLogger::DestroyInstance(); }
    ~LoggingOff() { ZLogger::CreateInstance(); }
};

std::string NameOf(const ZLogger& logger, LogNameTable table, int32_t key)
{
    std::string name;
    return logger.LookUpName(table, key, name) ? name : "<none>";
}

TEST(ZLogger, FirstRecordLandsInSlotZeroAndTheRingWraps)
{
    ZLogger logger(4);
    int object = 0, extra = 0;
    logger.Log(kLogConstruction, 0, 35, 120, &object, nullptr);
    ZLogRecord first = logger.GetRecord(0);
    EXPECT_EQ(first.eventType, kLogConstruction);
    EXPECT_EQ(first.classNumber, 35);
    EXPECT_EQ(first.point, 120);
    EXPECT_EQ(first.object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object)));
    EXPECT_EQ(first.extra, 0u);
    EXPECT_EQ(first.threadId, GetKernelThreadId());
    EXPECT_EQ(logger.GetRecord(1).eventType, 0);
    EXPECT_EQ(logger.GetRecord(1).time, 0);

    for (int i = 1; i <= 4; ++i) logger.Log(kLogTimingPoint, i, 35, i, &object, &extra);
    // The fifth record overwrote the first; the slot after it holds the oldest.
    EXPECT_EQ(logger.GetRecord(0).code, 4);
    EXPECT_EQ(logger.GetRecord(0).extra, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&extra)));
    EXPECT_EQ(logger.GetRecord(1).code, 1);
    EXPECT_EQ(logger.GetWriteCounter() % logger.GetCapacity(), 0u);
}

TEST(ZLogger, RoundsItsRingUpToAPowerOfTwo)
{
    EXPECT_EQ(ZLogger(5).GetCapacity(), 8u);
    EXPECT_EQ(ZLogger().GetCapacity(), 131072u);
}

TEST(ZLogger, ThreadsFillDistinctSlotsWithTheirOwnIds)
{
    constexpr int kThreads = 4, kPerThread = 256;
    ZLogger logger(kThreads * kPerThread);
    std::vector<std::thread> threads;
    std::vector<uint32_t> ids(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&logger, &ids, t] {
            ids[t] = GetKernelThreadId();
            for (int i = 0; i < kPerThread; ++i) logger.Log(kLogTimingPoint, t * 1000 + i, 35, 1, nullptr, nullptr);
        });
    for (std::thread& thread : threads) thread.join();

    std::set<int32_t> codes;
    for (uint32_t slot = 0; slot < logger.GetCapacity(); ++slot) {
        const ZLogRecord record = logger.GetRecord(slot);
        codes.insert(record.code);
        EXPECT_EQ(record.threadId, ids[record.code / 1000]) << "slot " << slot;
    }
    EXPECT_EQ(codes.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST(ZLogger, DoesNothingWhileSwitchedOff)
{
    ZLogger logger(4);
    {
        LoggingOff off;
        logger.Log(kLogConstruction, 1, 2, 3, nullptr, nullptr);
        logger.RegisterClassName(35, "ZThread");
        logger.RegisterThreadName("worker");
        EXPECT_FALSE(ZLogger::IsActive());
        EXPECT_NE(ZLogger::GetInstance(), nullptr);
    }
    EXPECT_EQ(logger.GetRecord(0).eventType, 0);
    EXPECT_EQ(logger.GetWriteCounter(), 0xFFFFFFFFu);
    EXPECT_EQ(NameOf(logger, LogNameTable::Classes, 35), "<none>");
    logger.Log(kLogConstruction, 1, 2, 3, nullptr, nullptr);
    EXPECT_EQ(logger.GetRecord(0).eventType, kLogConstruction);
}

TEST(ZLogger, KeepsTheFirstNameOfEachKey)
{
    ZLogger logger(4);
    logger.RegisterClassName(35, "ZThread");
    logger.RegisterClassName(35, "ZThread");
    logger.RegisterClassName(35, "Other");
    logger.RegisterStateName(7, 3, "Measuring");
    logger.RegisterTimingPointName(35, 11, "Create() - Creating thread failed");
    logger.RegisterTimingPointName(1535, 101, "point 101");
    logger.RegisterTimingPointName(1536, 1, "point 1 of the next class");
    logger.RegisterThreadName("first");
    logger.RegisterThreadName("second");
    int object = 0, never = 0;
    logger.RegisterObjectName(&object, "worker");
    logger.UnregisterObjectName(&never);

    EXPECT_EQ(logger.CopyNameTable(LogNameTable::Classes).size(), 1u);
    EXPECT_EQ(NameOf(logger, LogNameTable::Classes, 35), "ZThread");
    EXPECT_EQ(NameOf(logger, LogNameTable::States, 703), "Measuring");
    EXPECT_EQ(NameOf(logger, LogNameTable::TimingPoints, 3511), "Create() - Creating thread failed");
    EXPECT_EQ(NameOf(logger, LogNameTable::TimingPoints, 153601), "point 101");
    EXPECT_EQ(NameOf(logger, LogNameTable::Threads, static_cast<int32_t>(GetKernelThreadId())), "first");
    const int32_t objectKey = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(NameOf(logger, LogNameTable::Objects, objectKey), "worker");
    logger.UnregisterObjectName(&object);
    EXPECT_EQ(NameOf(logger, LogNameTable::Objects, objectKey), "<none>");
}

TEST(ZLogger, StartsWithTheElevenBuiltInEventTypes)
{
    ZLogger logger(4);
    logger.RegisterEventTypeDescription(108, "Command execution");
    logger.RegisterEventTypeDescription(-105, "Other");
    const std::map<int32_t, std::string> expected = {
        {-105, "Root_error"}, {-104, "Cascade_error"}, {-103, "Dismissed_error"}, {-25, "State_change"},
        {-23, "Notify"},      {-22, "Update"},         {-14, "Construction"},     {-13, "Destruction"},
        {-2, "Assertion"},    {-1, "Timing_point"},    {0, "Timing_point"},       {108, "Command execution"},
    };
    EXPECT_EQ(logger.CopyNameTable(LogNameTable::EventTypes), expected);
}

}  // namespace
