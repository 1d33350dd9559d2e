// The trace logger's binary dump and the encipherment of its names. They live here because
// they write an XML settings archive and use its cipher, and core does not link the archive
// library.

#include "core/ZLogger.h"

#include <cstdint>
#include <map>
#include <string>

#include "archive/BlowfishCipher.h"
#include "archive/ZArchiveXML.h"
#include "archive/internal/Base64Lines.h"
#include "core/ZCriticalSection.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"

namespace {

// The built-in name key: 85 bytes, none of them zero. Every reader of binary dumps must use
// the same key, so a program that changes it tells its readers.
constexpr char kBuiltInNameKey[] = "Vorn trace logger - the names of binary dumps are enciphered with this key, 85 bytes.";
static_assert(sizeof kBuiltInNameKey == 86, "the name key has 85 bytes");

struct NameKeySetting {
    ZCriticalSection section;
    std::string key = kBuiltInNameKey;
};

NameKeySetting& NameKeyStore()
{
    static NameKeySetting setting;  // built on first use, whatever the static order
    return setting;
}

void ReplaceNames(std::map<int32_t, std::string>& table, bool encipher)
{
    const BlowfishCipher cipher(ZLogger::GetNameKey());
    for (auto& entry : table) {
        if (encipher)
            cipher.Encrypt(entry.second, kBlowfishModeEcb);
        else
            cipher.Decrypt(entry.second, kBlowfishModeEcb);
    }
}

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

}  // namespace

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

void ZLogger::EncipherNames(std::map<int32_t, std::string>& table)
{
    ReplaceNames(table, true);
}

void ZLogger::DecipherNames(std::map<int32_t, std::string>& table)
{
    ReplaceNames(table, false);
}

uint32_t ZLogger::WriteBinary(const std::string& fileName, const std::string& applicationName,
                              const std::string& buildText)
{
    ZScopedLock lock(m_dumpSection);
    const uint32_t mask = m_capacity - 1;
    const auto fail = [] {
        GetThreadErrorHandler()->SetError(ZLOGGER_WRITEBINARY, ZErrorMap::GetInstance().GetErrorText(ZLOGGER_WRITEBINARY));
        return static_cast<uint32_t>(ZLOGGER_WRITEBINARY);
    };

    ZArchiveXML archive(fileName, 0, false, {});
    if (archive.Open(false) != 0) return fail();

    // The first write that fails decides; earlier versions stored whatever was written and
    // reported success.
    int status = 0;
    const auto write = [&status](int result) {
        if (status == 0) status = result;
    };
    write(archive.WriteObject("Application", applicationName));
    write(archive.WriteObject("Build", buildText));
    write(archive.WriteObject("V", std::string("2.1")));   // the version of this layout
    write(archive.WriteObject("C", int8_t{'W'}));
    write(archive.WriteObject("E", IsEnabled()));
    write(archive.WriteObject("O", Base64Of(m_counterFrequency)));
    write(archive.WriteObject("A", static_cast<unsigned long>(static_cast<uint32_t>(m_startTime.time))));
    write(archive.WriteObject("M", m_startTime.millitm));
    write(archive.WriteObject("R", Base64Of(m_referenceCounterValue)));
    write(archive.WriteObject("S", static_cast<unsigned long>(m_capacity)));
    write(archive.WriteObject("P0", static_cast<long>(GetWriteCounter() & mask)));

    static constexpr LogNameTable kMapOrder[] = {LogNameTable::EventTypes, LogNameTable::Classes,
                                                 LogNameTable::States,     LogNameTable::TimingPoints,
                                                 LogNameTable::Objects,    LogNameTable::Threads};
    int mapNumber = 1;
    for (const LogNameTable table : kMapOrder) {
        std::map<int32_t, std::string> names = CopyNameTable(table);   // under the table's lock
        EncipherNames(names);
        write(archive.WriteContainer("Map" + std::to_string(mapNumber++), names));
    }

    // The raw ring, slot 0 first, each slot in the record layout of the dump. Writers go on
    // logging meanwhile; P0 and P1 show how far they got.
    std::string ring;
    ring.reserve(static_cast<size_t>(m_capacity) * sizeof(ZLogRecord));
    for (uint32_t slot = 0; slot < m_capacity; ++slot) {
        const ZLogRecord record = GetRecord(slot);
        AppendLittleEndian(ring, static_cast<uint64_t>(record.time), 8);
        for (const int32_t word : {record.eventType, record.code, record.classNumber, record.point})
            AppendLittleEndian(ring, static_cast<uint32_t>(word), 4);
        for (const uint32_t word : {record.object, record.extra, record.threadId}) AppendLittleEndian(ring, word, 4);
    }
    write(archive.WriteObject("L", archive_internal::EncodeBase64Lines(ring)));
    write(archive.WriteObject("P1", static_cast<long>(GetWriteCounter() & mask)));

    if (status == 0) status = archive.Close();
    return status == 0 ? 0 : fail();
}
