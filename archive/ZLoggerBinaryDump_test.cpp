#include "core/ZLogger.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/BlowfishCipher.h"
#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorHandler.h"

namespace {

const bool kRegistered = (RegisterArchiveTestClasses(), true);

// Base64 decoding for the checks, skipping line ends; independent of the dump's encoder.
std::string DecodeBase64(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos) continue;
        bits = bits << 6 | static_cast<uint32_t>(value);
        bitCount += 6;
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
    ASSERT_TRUE(kRegistered);
    ZLogger logger(2);
    logger.RegisterClassName(35, "ZThread");
    logger.RegisterObjectName(reinterpret_cast<const void*>(uintptr_t{0x10}), "worker");
    logger.Log(kLogConstruction, 0, 35, 120, reinterpret_cast<const void*>(uintptr_t{0x10}), nullptr);
    const ZLogRecord record = logger.GetRecord(0);

    TempFolder folder;
    ASSERT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "Jan  6 2009 18:09:49"), 0u);
    std::string document = ReadWholeFile(folder / "k_dump.log");

    // The values that depend on the clock and the key, checked one by one and masked.
    EXPECT_EQ(TakeElementText(document, "A"), std::to_string(logger.GetStartTime().time));
    EXPECT_EQ(TakeElementText(document, "M"), std::to_string(logger.GetStartTime().millitm));
    EXPECT_EQ(DecodeBase64(TakeElementText(document, "R")),
              LittleEndian(static_cast<uint64_t>(logger.GetReferenceCounterValue()), 8));

    const std::string ring = TakeElementText(document, "L");
    EXPECT_EQ(ring.size(), 2 + 64 + 2 + 32u) << "72 bytes: a line end, a full line, a line end, the rest";
    EXPECT_EQ(ring.substr(0, 2), "\r\n");
    EXPECT_EQ(ring.substr(66, 2), "\r\n");
    std::string expectedRing = LittleEndian(static_cast<uint64_t>(record.time), 8);
    for (const uint32_t word : {uint32_t(kLogConstruction), 0u, 35u, 120u, 0x10u, 0u, record.threadId})
        expectedRing += LittleEndian(word, 4);
    expectedRing += std::string(36, '\0');
    EXPECT_EQ(DecodeBase64(ring), expectedRing);

    std::vector<std::string> names;
    const BlowfishCipher cipher(ZLogger::GetNameKey());
    for (size_t from = 0, index = 0; document.find("<data", from) != std::string::npos;) {
        const size_t start = document.find("<data", from);
        const std::string tag = document.substr(start + 1, document.find('>', start) - start - 1);
        std::string name = TakeElementText(document, tag, from);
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

TEST(ZLoggerBinaryDump, EmptyRingIsAllZeroFromTheLastSlot)
{
    ZLogger logger(2);
    TempFolder folder;
    ASSERT_EQ(logger.WriteBinary(folder / "k_dump.log", "Vorn", "b"), 0u);
    std::string document = ReadWholeFile(folder / "k_dump.log");
    EXPECT_EQ(TakeElementText(document, "P0"), "1") << "0xFFFFFFFF modulo 2";
    EXPECT_EQ(TakeElementText(document, "P1"), "1");
    EXPECT_EQ(TakeElementText(document, "L"), "\r\n" + std::string(64, 'A') + "\r\n" + std::string(32, 'A'));
}

TEST(ZLoggerBinaryDump, ReportsADumpItCouldNotStore)
{
    ZLogger logger(2);
    TempFolder folder;
    GetThreadErrorHandler()->SetRootError(0, "");
    EXPECT_EQ(logger.WriteBinary(folder / "missing/k_dump.log", "Vorn", "b"), uint32_t(ZLOGGER_WRITEBINARY));
    const ZErrorHandler* errors = GetThreadErrorHandler();
    EXPECT_EQ(errors->GetErrorCodeAt(errors->GetErrorCount() - 1), ZLOGGER_WRITEBINARY);
    EXPECT_GT(errors->GetErrorCount(), 1) << "on top of the archive's errors";
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    // A text the document cannot carry stops the dump instead of storing part of it.
    EXPECT_EQ(logger.WriteBinary(folder / "k_dump.log", std::string("Vo\0rn", 5), "b"), uint32_t(ZLOGGER_WRITEBINARY));
    EXPECT_EQ(ErrorCodes().substr(0, 5), "1150:") << ErrorCodes();
}

TEST(ZLoggerBinaryDump, EnciphersNamesInBlocksOfEightBytes)
{
    std::map<int32_t, std::string> table = {{1, ""}, {2, "a"}, {3, "ZThread"}, {4, "ZThread1"}, {5, "\xA7 name"}};
    const std::map<int32_t, std::string> original = table;
    ZLogger::EncipherNames(table);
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
    ZLogger::SetNameKey("");
    EXPECT_EQ(table[1].substr(0, 16), "51866FD5B85ECB8A");
    EXPECT_EQ(ZLogger::GetNameKey(),
              "Vorn trace logger - the names of binary dumps are enciphered with this key, 85 bytes.");
}

}  // namespace
