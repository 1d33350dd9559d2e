/*
 * Supplies the parts of ZArchive that do not depend on a format: the process-wide default key,
 * enciphering and deciphering with an archive's own key, and the fallback bodies of operations
 * that a derived archive may leave out. An archive settles its key once, in the constructor, and
 * the cipher functions use that copy from then on. The fallbacks either succeed without doing
 * anything or go through Unsupported, which records the error and returns its code.
 */
#include "archive/ZArchive.h"

#include <array>
#include <mutex>

#include "archive/BlowfishCipher.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"

namespace {

// The built-in default key, kept out of the binary's plain strings: byte i is the key's
// byte XOR (0xA5 + 7 i). Every program must use the same 85 bytes, or it cannot read what
// the others wrote with the default key.
constexpr std::array<unsigned char, 85> kScrambledDefaultKey = {
    0xf3, 0xc3, 0xc1, 0xd4, 0xee, 0x92, 0xf8, 0xe2, 0xed, 0xc4, 0x98, 0x97,
    0x8d, 0x74, 0x6e, 0x60, 0x72, 0x6f, 0x03, 0x4b, 0x43, 0x5b, 0x57, 0x2f,
    0x3b, 0x31, 0x61, 0x42, 0x06, 0x1e, 0x12, 0x5e, 0xee, 0xe9, 0xea, 0xba,
    0xc7, 0xc7, 0xdd, 0x96, 0xd8, 0xb2, 0xae, 0xa0, 0xa0, 0xc0, 0x97, 0x9c,
    0x9a, 0x9b, 0x71, 0x6b, 0x7c, 0x38, 0x6c, 0x49, 0x0d, 0x51, 0x5a, 0x21,
    0x21, 0x70, 0x25, 0x3b, 0x04, 0x08, 0x00, 0x5a, 0xf6, 0xe0, 0xee, 0xe2,
    0xbd, 0xcb, 0xdf, 0xda, 0xdc, 0xb2, 0xb4, 0xee, 0xa2, 0xae, 0x8c, 0x9e,
    0x94,
};

std::string BuiltInDefaultKey()
{
    std::string key(kScrambledDefaultKey.size(), '\0');
    for (size_t i = 0; i < key.size(); ++i) {
        // The mask is cut to eight bits. It passes 255 from i = 13 on, where 165 + 91 = 256
        // becomes 0, so the cast is part of the scheme and a table made without it would not
        // match.
        key[i] = static_cast<char>(kScrambledDefaultKey[i] ^ static_cast<unsigned char>(0xA5 + 7 * i));
    }
    return key;
}

// The mutex guards key, which threads may set and read at the same time while they build archives.
struct DefaultKeySetting {
    std::mutex mutex;
    std::string key = BuiltInDefaultKey();
};

DefaultKeySetting& DefaultKeyStore()
{
    static DefaultKeySetting setting;  // built on first use, whatever the static order
    return setting;
}

}  // namespace

ZArchive::ZArchive(bool encipher, std::string key)
    : m_encipher(encipher), m_key(std::move(key))
{
    // The default is copied here, so a later SetDefaultKey affects archives built afterwards and
    // not this one.
    if (m_key.empty()) m_key = DefaultKey();
}

ZArchive::~ZArchive() = default;

void ZArchive::SetDefaultKey(std::string key)
{
    DefaultKeySetting& setting = DefaultKeyStore();
    std::lock_guard lock(setting.mutex);
    setting.key = key.empty() ? BuiltInDefaultKey() : std::move(key);
}

std::string ZArchive::DefaultKey()
{
    DefaultKeySetting& setting = DefaultKeyStore();
    std::lock_guard lock(setting.mutex);
    // The copy is made before the lock is released; returning a reference would let a caller read
    // the text while another thread replaces it.
    return setting.key;
}

int ZArchive::Unsupported() { return SetRootErrorFromMap(Z740_NOT_IMPLEMENTED); }

// Opening, closing and selecting streams are optional steps: the base keeps no stream pointer, and
// an archive that works on streams has to override the selection itself.
int ZArchive::Open() { return 0; }
int ZArchive::Close() { return 0; }
void ZArchive::SelectInputStream(std::istream*) {}
void ZArchive::SelectOutputStream(std::ostream*) {}
void ZArchive::Reserved(void*) {}
std::string ZArchive::GetContents() { return {}; }

// BOOL is the one scalar type with a fallback; an archive that does not override the pair refuses
// it and leaves the caller's value unchanged.
int ZArchive::WriteObject(std::string, bool) { return Unsupported(); }
int ZArchive::ReadObject(std::string, bool*) { return Unsupported(); }

// The parameters are unnamed and untouched, so the caller's array and size stay as they were, as
// for a failed read.
int ZArchive::ReadArray(std::string, std::unique_ptr<std::string[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<double[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<float[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<unsigned long[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<long[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<uint32_t[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<int32_t[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<uint16_t[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<int16_t[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<uint8_t[]>&, int&) { return Unsupported(); }
int ZArchive::ReadArray(std::string, std::unique_ptr<int8_t[]>&, int&) { return Unsupported(); }

int ZArchive::ReservedRead(void*, void*) { return Unsupported(); }
int ZArchive::ReadPolymorfObject(std::unique_ptr<ZAnyObject>&, int) { return Unsupported(); }

bool ZArchive::EncipherContents(std::string& text) const
{
    // Neither function looks at m_encipher; whoever calls them decides by Encipher(). Both must
    // name the same mode, or texts enciphered here could not be read back.
    return BlowfishCipher(m_key).Encrypt(text, kBlowfishModeEcb);
}

bool ZArchive::DecipherContents(std::string& text) const
{
    return BlowfishCipher(m_key).Decrypt(text, kBlowfishModeEcb);
}

// The address of value selects the ReadObject overload for its type. A failure shows only in the
// thread's error handler, and a chain of >> goes on to the next value regardless.
ZArchive& operator>>(ZArchive& archive, int8_t& value)
{
    (void)archive.ReadObject("", &value);
    return archive;
}

ZArchive& operator>>(ZArchive& archive, int32_t& value)
{
    (void)archive.ReadObject("", &value);
    return archive;
}

ZArchive& operator>>(ZArchive& archive, double& value)
{
    (void)archive.ReadObject("", &value);
    return archive;
}

ZArchive& operator>>(ZArchive& archive, std::string& value)
{
    (void)archive.ReadObject("", &value);
    return archive;
}
