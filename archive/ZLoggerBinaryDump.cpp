/*
 * Writes a snapshot of the trace logger as a plain XML archive whose names alone are enciphered.
 * The dump stores the clock references first, then the merged ring's position, the six name
 * tables, the ring as Base64 and finally the live write position. Every write goes through one
 * status, and a failure anywhere ends in the logger's own error code. The function that enciphers
 * the tables is also installed for the logger's use, together with the dump.
 */
#include "archive/ZLoggerBinaryDump.h"

#include <cstdint>
#include <map>
#include <string>

#include "archive/BlowfishCipher.h"
#include "archive/ZArchiveXML.h"
#include "archive/internal/Base64Lines.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZLogger.h"

namespace {

void ReplaceNames(std::map<int32_t, std::string>& table, bool encipher)
{
    // Fetched on every call, so a changed name key applies from the next table on. The map's
    // number keys stay readable.
    const BlowfishCipher cipher(ZLogger::GetNameKey());
    for (auto& entry : table) {
        if (encipher)
            cipher.Encrypt(entry.second, kBlowfishModeEcb);
        else
            cipher.Decrypt(entry.second, kBlowfishModeEcb);
    }
}

// Lowest byte first whatever the host's byte order: 0x0102 in 4 bytes gives 02 01 00 00.
void AppendLittleEndian(std::string& bytes, uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Base64Of(int64_t value)
{
    std::string bytes;
    AppendLittleEndian(bytes, static_cast<uint64_t>(value), 8);
    return archive_internal::EncodeBase64Lines(bytes);
}

// Runs under the logger's dump lock.
int WriteDump(const ZLogger& logger, const std::string& fileName, const std::string& applicationName,
              const std::string& buildText)
{
    // Masking equals a modulo only when the capacity is a power of two: with 4 slots, counter 5 &
    // 3 gives slot 1.
    const uint32_t mask = logger.GetCapacity() - 1;
    const auto fail = [] {
        // Added to the thread's errors without replacing them, so the archive's own report of the
        // cause remains.
        GetThreadErrorHandler()->SetError(ZLOGGER_WRITEBINARY, ZErrorMap::GetInstance().GetErrorText(ZLOGGER_WRITEBINARY));
        return ZLOGGER_WRITEBINARY;
    };

    ZArchiveXML archive(fileName, 0, false, {});
    if (archive.Open(false) != 0) return fail();

    // The first write that fails decides: a dump cut short never reports success.
    int status = 0;
    const auto write = [&status](int result) {
        if (status == 0) status = result;
    };
    write(archive.WriteObject("Application", applicationName));
    write(archive.WriteObject("Build", buildText));
    write(archive.WriteObject("V", std::string("2.1")));   // the version of this layout
    // Stored as a number, so 'W' appears in the document as 87.
    write(archive.WriteObject("C", int8_t{'W'}));
    write(archive.WriteObject("E", logger.IsEnabled()));
    write(archive.WriteObject("O", Base64Of(logger.GetCounterFrequency())));
    write(archive.WriteObject("A", static_cast<unsigned long>(static_cast<uint32_t>(logger.GetStartTime().time))));
    write(archive.WriteObject("M", logger.GetStartTime().millitm));
    write(archive.WriteObject("R", Base64Of(logger.GetReferenceCounterValue())));
    write(archive.WriteObject("S", static_cast<unsigned long>(logger.GetCapacity())));
    // The threads' rings merged into one, as they stand now; P0 is its newest slot.
    const ZLogger::RingImage image = logger.CopyRing();
    write(archive.WriteObject("P0", static_cast<long>(image.writeCounter & mask)));

    static constexpr LogNameTable kMapOrder[] = {LogNameTable::EventTypes, LogNameTable::Classes,
                                                 LogNameTable::States,     LogNameTable::TimingPoints,
                                                 LogNameTable::Objects,    LogNameTable::Threads};
    int mapNumber = 1;
    for (const LogNameTable table : kMapOrder) {
        // A copy, because the names are enciphered in place and the logger's table has to stay
        // readable.
        std::map<int32_t, std::string> names = logger.CopyNameTable(table);   // under the table's lock
        ReplaceNames(names, true);
        write(archive.WriteContainer("Map" + std::to_string(mapNumber++), names));
    }

    // The ring, slot 0 first, each slot in the record layout of the dump. Writers go on
    // logging meanwhile; P0 and P1 show how far they got.
    std::string ring;
    ring.reserve(image.records.size() * sizeof(ZLogRecord));
    // Written field by field, which keeps structure padding out of the file: 8 + 4 * 4 + 3 * 4 =
    // 36 bytes a slot.
    for (const ZLogRecord& record : image.records) {
        AppendLittleEndian(ring, static_cast<uint64_t>(record.time), 8);
        for (const int32_t word : {record.eventType, record.code, record.classNumber, record.point})
            AppendLittleEndian(ring, static_cast<uint32_t>(word), 4);
        for (const uint32_t word : {record.object, record.extra, record.threadId}) AppendLittleEndian(ring, word, 4);
    }
    write(archive.WriteObject("L", archive_internal::EncodeBase64Lines(ring)));
    write(archive.WriteObject("P1", static_cast<long>(logger.GetWriteCounter() & mask)));

    // The archive is closed only after every write succeeded.
    if (status == 0) status = archive.Close();
    return status == 0 ? 0 : fail();
}

}  // namespace

void RegisterLoggerBinaryDump()
{
    ZLogger::RegisterBinaryDump(&WriteDump, &ReplaceNames);
}
