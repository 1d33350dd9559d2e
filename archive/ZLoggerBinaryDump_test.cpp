/*
 * Checks the logger's binary dump by writing it to a temporary folder and taking the XML apart
 * again. Values that depend on the clock, the thread or the name key are lifted out, checked where
 * they can be, and replaced by "@", so that the rest compares as fixed text. Base64 and byte order
 * are handled by local helpers, which keeps the expected bytes independent of the code under test.
 * Further tests cover a wrapped ring, logging during a dump, an empty ring, failed dumps and the
 * encipherment of names.
 */
#include "archive/ZLoggerBinaryDump.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/BlowfishCipher.h"
#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/ZProcess.h"
#include "core/testsupport/LoggedRecords.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

// Base64 decoding for the checks, skipping line ends; independent of the dump's encoder.
std::string DecodeBase64(const std::string& text)
{
    // A character's position in this string is its six-bit value. Anything not found, such as a
    // line end or the '=' padding, is skipped.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos) continue;
        bits = bits << 6 | static_cast<uint32_t>(value);
        bitCount += 6;
        // A byte is taken as soon as eight bits are pending, and the remainder waits in the low
        // bits. "QUI=" has the values 16, 20 and 8, which give the bytes "AB" and leave two bits
        // that are dropped. Older bits shifted out of the top of the word no longer matter.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>(bits >> bitCount & 0xFF);
        }
    }
    return bytes;
}

std::string LittleEndian(uint64_t value, int byteCount)
{
    std::string bytes;
    for (int i = 0; i < byteCount; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// Replaces the text of the first element with the tag after `from` by "@" and returns it.
std::string TakeElementText(std::string& document, const std::string& tag, size_t& from)
{
    // The closing bracket belongs to the search text, so the tag A does not match Application.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const size_t start = document.find(open, from);
    const size_t end = start == std::string::npos ? start : document.find(close, start);
    if (end == std::string::npos) {
        ADD_FAILURE() << "no element " << tag;
        return {};
    }
    const size_t textStart = start + open.size();
    std::string text = document.substr(textStart, end - textStart);
    document.replace(textStart, end - textStart, "@");
    // Leaves the position at the mask. A loop over the elements thus moves forward, even though a
    // tag such as data0 occurs in several maps.
    from = textStart;
    return text;
}

std::string TakeElementText(std::string& document, const std::string& tag)
{
    size_t from = 0;
    return TakeElementText(document, tag, from);
}

TEST(ZLoggerBinaryDump, StoresCountersNamesAndRingInDumpOrder)
{
    // One record in a ring of two leaves the second slot unused, so the dump shows both a filled
    // and an empty slot.
    ZLogger logger(2);
    logger.RegisterClassName(35, "ZThread");
    logger.RegisterObjectName(reinterpret_cast<const void*>(uintptr_t{0x10}), "worker");
    logger.Log(kLogConstruction, 0, 35, 120, reinterpret_cast<const void*>(uintptr_t{0x10}), nullptr);
    const ZLogRecord record = LoggedRecord(logger, 0);

    TempFolder folder;
    ASSERT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "Jan  6 2009 18:09:49"), 0);
    std::string document = ReadWholeFile(folder / "k_dump.log");

    // The values that depend on the clock and the key, checked one by one and masked.
    EXPECT_EQ(TakeElementText(document, "A"), std::to_string(logger.GetStartTime().time));
    EXPECT_EQ(TakeElementText(document, "M"), std::to_string(logger.GetStartTime().millitm));
    EXPECT_EQ(DecodeBase64(TakeElementText(document, "R")),
              LittleEndian(static_cast<uint64_t>(logger.GetReferenceCounterValue()), 8));

    const std::string ring = TakeElementText(document, "L");
    // Two slots of 36 bytes make 72 bytes, which Base64 turns into 96 characters: a line of 64 and
    // a rest of 32.
    EXPECT_EQ(ring.size(), 2 + 64 + 2 + 32u) << "72 bytes: a line end, a full line, a line end, the rest";
    EXPECT_EQ(ring.substr(0, 2), "\r\n");
    EXPECT_EQ(ring.substr(66, 2), "\r\n");
    std::string expectedRing = LittleEndian(static_cast<uint64_t>(record.time), 8);
    for (const uint32_t word : {uint32_t(kLogConstruction), 0u, 35u, 120u, 0x10u, 0u, record.threadId})
        expectedRing += LittleEndian(word, 4);
    // The slot that was never written has to appear as 36 zero bytes.
    expectedRing += std::string(36, '\0');
    EXPECT_EQ(DecodeBase64(ring), expectedRing);

    std::vector<std::string> names;
    const BlowfishCipher cipher(ZLogger::GetNameKey());
    // Collects the names in document order over all the maps, so the list below also checks the
    // order of the maps: event types, then classes, then objects.
    for (size_t from = 0, index = 0; document.find("<data", from) != std::string::npos;) {
        const size_t start = document.find("<data", from);
        const std::string tag = document.substr(start + 1, document.find('>', start) - start - 1);
        std::string name = TakeElementText(document, tag, from);
        // The cipher works in blocks of eight bytes, written as 16 hexadecimal digits each.
        EXPECT_EQ(name.size() % 16, 0u) << tag;
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
        EXPECT_TRUE(cipher.Decrypt(name, kBlowfishModeEcb));
        names.push_back(name);
        ++index;
    }
    const std::vector<std::string> expectedNames = {
        "Root_error",   "Cascade_error", "Dismissed_error", "State_change", "Notify", "Update",
        "Construction", "Destruction",   "Assertion",       "Timing_point", "Timing_point",
        "ZThread",      "worker"};
    EXPECT_EQ(names, expectedNames);

    EXPECT_EQ(document, ReadWholeFile(VORN_TESTDATA_DIR "/LoggerDump.xml"));
}

// Six records from one thread in a ring of four: the fifth and sixth overwrite slots 0 and 1,
// so the ring holds records 5, 6, 3, 4 and the write counter stands at 5 (slot 1). The whole
// document is fixed except the clock's values, which are checked and then masked.
TEST(ZLoggerBinaryDump, WrappedRingOfOneThreadKeepsItsSlotsAndCounter)
{
    ZLogger logger(4);
    logger.RegisterClassName(35, "ZThread");
    // The number of the record goes into its code, point and object, so a slot's content tells
    // which record it holds. Record 5 has code 5, point 105 and object 0x50; the sixth alone
    // carries an extra pointer.
    for (uint32_t i = 1; i <= 6; ++i)
        logger.Log(i % 2 == 0 ? kLogTimingPoint : kLogConstruction, static_cast<int>(i), 35, static_cast<int>(100 + i),
                   reinterpret_cast<const void*>(uintptr_t{0x10} * i), i == 6 ? reinterpret_cast<const void*>(uintptr_t{0x99}) : nullptr);

    TempFolder folder;
    ASSERT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "b"), 0);
    std::string document = ReadWholeFile(folder / "k_dump.log");
    (void)TakeElementText(document, "A");
    (void)TakeElementText(document, "M");
    (void)TakeElementText(document, "R");
    size_t from = 0;
    // Masks the enciphered names, leaving the keys and the map structure for the comparison below.
    while (document.find("<data", from) != std::string::npos) {
        const size_t start = document.find("<data", from);
        (void)TakeElementText(document, document.substr(start + 1, document.find('>', start) - start - 1), from);
    }
    std::string ring = DecodeBase64(TakeElementText(document, "L"));
    ASSERT_EQ(ring.size(), 4 * 36u);

    // Oldest first from the slot after the newest: 2, 3, 0, 1. Times never go back.
    int64_t previous = 0;
    for (const size_t slot : {2u, 3u, 0u, 1u}) {
        int64_t time = 0;
        // Starts at the highest byte, since the time is stored lowest byte first.
        for (int b = 7; b >= 0; --b) time = time << 8 | static_cast<uint8_t>(ring[slot * 36 + b]);
        EXPECT_GT(time, 0) << slot;
        EXPECT_GE(time, previous) << slot;
        previous = time;
        // With the times zeroed, the rest of the ring can be compared as one string.
        ring.replace(slot * 36, 8, std::string(8, '\0'));
    }
    const uint32_t thread = GetKernelThreadId();
    std::string expectedRing;
    // Slot order, not age: records 5 and 6 have replaced 1 and 2 in the first two slots. Even
    // records are timing points, expected with event type 0.
    for (const uint32_t i : {5u, 6u, 3u, 4u}) {
        expectedRing += std::string(8, '\0');
        const uint32_t type = i % 2 == 0 ? 0u : static_cast<uint32_t>(kLogConstruction);
        for (const uint32_t word : {type, i, 35u, 100 + i, 0x10 * i, i == 6 ? 0x99u : 0u, thread})
            expectedRing += LittleEndian(word, 4);
    }
    EXPECT_EQ(ring, expectedRing);

    // Map1 is taken from the document itself, so this comparison does not check the event names;
    // the stored document of the first dump test does. P0 and P1 are both 5 & 3 = 1.
    const std::string map1 = document.substr(document.find("<Map1>"), document.find("<Map2>") - document.find("<Map1>"));
    EXPECT_EQ(document, "<ZArchiveXML version=\"2.0\">\r\n<Application>Vorn</Application>\r\n<Build>b</Build>\r\n"
                        "<V>2.1</V>\r\n<C>87</C>\r\n<E>true</E>\r\n<O>\r\nAMqaOwAAAAA=\r\n</O>\r\n<A>@</A>\r\n"
                        "<M>@</M>\r\n<R>@</R>\r\n<S>4</S>\r\n<P0>1</P0>\r\n" +
                            map1 +
                            "<Map2>\r\n<key0>35</key0>\r\n<data0>@</data0>\r\n</Map2>\r\n<Map3/>\r\n<Map4/>\r\n"
                            "<Map5/>\r\n<Map6/>\r\n<L>@</L>\r\n<P1>1</P1>\r\n</ZArchiveXML>\r\n");
}

// Threads go on logging while the ring is dumped: every record in the dump is whole.
TEST(ZLoggerBinaryDump, DumpsWhileThreadsLog)
{
    ZLogger logger(64);
    std::atomic<bool> stop{false};
    std::atomic<int> filled{0};
    const auto writer = [&](uint32_t thread) {
        for (uint32_t i = 1; !stop; ++i) {
            // The thread number fills the top byte and the count the lower 24 bits, so the code is
            // never 0. Point and object are computed from it, which makes a record mixed from two
            // writes show up. Thread 1 starts with code 0x01000001, point 0x01005A5B and object
            // 0x03000003.
            const uint32_t code = thread << 24 | (i & 0xFFFFFF);
            logger.Log(kLogTimingPoint, static_cast<int>(code), 35, static_cast<int>(code ^ 0x5A5A),
                       reinterpret_cast<const void*>(uintptr_t{code} * 3), nullptr);
            // The dumps wait until each thread has logged as many records as the ring has slots,
            // so that they run against wrapping writers.
            if (i == 64) ++filled;
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    while (filled < 2) std::this_thread::yield();
    TempFolder folder;
    for (int dump = 0; dump < 20; ++dump) {
        SCOPED_TRACE(dump);
        ASSERT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "b"), 0);
        std::string document = ReadWholeFile(folder / "k_dump.log");
        const std::string ring = DecodeBase64(TakeElementText(document, "L"));
        ASSERT_EQ(ring.size(), 64 * 36u);
        for (size_t slot = 0; slot < 64; ++slot) {
            // Reads one 32-bit word of the slot, lowest byte first. Behind the 8-byte time the
            // code is at offset 12, the point at 20 and the object at 24.
            const auto word = [&](size_t offset) {
                uint32_t value = 0;
                for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<uint8_t>(ring[slot * 36 + offset + b]);
                return value;
            };
            if (word(12) == 0) continue;   // left out: overwritten while it was read
            EXPECT_EQ(word(20), word(12) ^ 0x5A5A) << slot;
            EXPECT_EQ(word(24), word(12) * 3) << slot;
        }
    }
    // The writers use the logger and both counters by reference, so they have to end before these
    // locals do.
    stop = true;
    first.join();
    second.join();
}

// Before the first record the write counter stands at 0xFFFFFFFF, one step before slot 0, and
// masking it with 1 gives slot 1.
TEST(ZLoggerBinaryDump, EmptyRingIsAllZeroFromTheLastSlot)
{
    ZLogger logger(2);
    TempFolder folder;
    ASSERT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "b"), 0);
    std::string document = ReadWholeFile(folder / "k_dump.log");
    EXPECT_EQ(TakeElementText(document, "P0"), "1") << "0xFFFFFFFF modulo 2";
    EXPECT_EQ(TakeElementText(document, "P1"), "1");
    // Six zero bits encode as 'A', so the 72 zero bytes of two slots become 96 of them.
    EXPECT_EQ(TakeElementText(document, "L"), "\r\n" + std::string(64, 'A') + "\r\n" + std::string(32, 'A'));
}

TEST(ZLoggerBinaryDump, ReportsADumpItCouldNotStore)
{
    ZLogger logger(2);
    TempFolder folder;
    GetThreadErrorHandler()->SetRootError(0, "");
    EXPECT_EQ(logger.WriteBinary(folder / "missing/k_dump.log", "Vorn", "b"), ZLOGGER_WRITEBINARY);
    const ZErrorHandler* errors = GetThreadErrorHandler();
    // The dump's code is the last entry because it is added after the archive has reported why it
    // failed.
    EXPECT_EQ(errors->GetErrorCodeAt(errors->GetErrorCount() - 1), ZLOGGER_WRITEBINARY);
    EXPECT_GT(errors->GetErrorCount(), 1) << "on top of the archive's errors";
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    // A text the document cannot carry stops the dump instead of storing part of it.
    EXPECT_EQ(logger.WriteBinary(folder / "k_dump.log", std::string("Vo\0rn", 5), "b"), ZLOGGER_WRITEBINARY);
    EXPECT_EQ(ErrorCodeList().substr(0, 5), "1150:") << ErrorCodeList();
}

TEST(ZLoggerBinaryDump, EnciphersNamesInBlocksOfEightBytes)
{
    std::map<int32_t, std::string> table = {{1, ""}, {2, "a"}, {3, "ZThread"}, {4, "ZThread1"}, {5, "\xA7 name"}};
    const std::map<int32_t, std::string> original = table;
    ZLogger::EncipherNames(table);
    // Padding is added even when a name already fills its block: seven bytes become one block and
    // 16 digits, eight bytes become two blocks and 32 digits. An empty name stays empty.
    const std::map<int32_t, size_t> lengths = {{1, 0}, {2, 16}, {3, 16}, {4, 32}, {5, 16}};
    for (const auto& [key, length] : lengths) {
        SCOPED_TRACE(key);
        EXPECT_EQ(table[key].size(), length);
        EXPECT_EQ(table[key].find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
    ZLogger::DecipherNames(table);
    EXPECT_EQ(table, original);
}

TEST(ZLoggerBinaryDump, NameKeyIsASetting)
{
    // Schneier's published vector: key FFFFFFFFFFFFFFFF, block FFFFFFFFFFFFFFFF gives
    // 51866FD5B85ECB8A. An eight-byte name is followed by a block of padding.
    ZLogger::SetNameKey(std::string(8, '\xFF'));
    std::map<int32_t, std::string> table = {{1, std::string(8, '\xFF')}};
    ZLogger::EncipherNames(table);
    // The key belongs to the class and not to one logger, so the test key would otherwise stay in
    // force for later dumps.
    ZLogger::SetNameKey("");
    EXPECT_EQ(table[1].substr(0, 16), "51866FD5B85ECB8A");
    EXPECT_EQ(ZLogger::GetNameKey(),
              "Vorn trace logger - the names of binary dumps are enciphered with this key, 85 bytes.");
}

}  // namespace
