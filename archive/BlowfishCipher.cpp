/*
 * Enciphers and deciphers text and raw bytes with Blowfish. The constructors turn the key into the
 * round keys m_p and the substitution boxes m_s; after that the methods only read them. Encrypt
 * pads, runs EncipherBytes over the blocks and writes hexadecimal digits, and Decrypt goes back
 * the same way through DecipherBytes, which DecryptBuffer shares. Both byte loops load a block,
 * chain it as the mode asks and store it, stepping over whole blocks only, so their callers pad or
 * check the length first.
 */
#include "archive/BlowfishCipher.h"

#include <algorithm>
#include <array>
#include <vector>

#include "archive/internal/BlowfishTables.h"

namespace {

constexpr size_t kMaxKeyBytes = 56;
constexpr size_t kBlockBytes = 8;

BlowfishCipher::Block LoadBlock(const unsigned char* bytes)
{
    // Each byte is widened before the shift: as a plain int, a first byte of 0x80 or more shifted
    // by 24 would reach the sign bit. The high byte comes first whatever the byte order of the
    // machine.
    auto word = [](const unsigned char* b) {
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    };
    return {word(bytes), word(bytes + 4)};
}

void StoreBlock(const BlowfishCipher::Block& block, unsigned char* bytes)
{
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 4; ++i) bytes[4 * w + i] = static_cast<unsigned char>(block[w] >> (24 - 8 * i));
    }
}

// Older files were written with upper-case digits only; a lower-case letter is no digit and
// stops the byte where it stands, as those readers did.
// A table rather than comparisons: the digits of enciphered text fall at random on either
// side of '9', which a branch would mispredict at every other character.
constexpr std::array<int8_t, 256> kHexDigits = [] {
    std::array<int8_t, 256> digits{};
    digits.fill(-1);
    for (int c = '0'; c <= '9'; ++c) digits[size_t(c)] = int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) digits[size_t(c)] = int8_t(c - 'A' + 10);
    return digits;
}();

// A plain char may be negative; the cast keeps the index within 0 to 255.
int HexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

}  // namespace

BlowfishCipher::BlowfishCipher(const std::string& key, Block chain)
    : m_chain(chain)
{
    Schedule(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

BlowfishCipher::BlowfishCipher(const unsigned char* key, unsigned keyLength, Block chain)
    : m_chain(chain)
{
    Schedule(key, key == nullptr ? 0 : keyLength);
}

void BlowfishCipher::Schedule(const unsigned char* key, size_t keyLength)
{
    m_p = archive_internal::kBlowfishInitialP;
    m_s = archive_internal::kBlowfishInitialS;
    const size_t used = std::min(keyLength, kMaxKeyBytes);
    if (used > 0) {
        size_t k = 0;
        // The key bytes repeat without a break across the words: a three-byte key a, b, c gives
        // abca, bcab, cabc and so on. Restarting the index for each word would give other tables.
        for (uint32_t& p : m_p) {
            uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                word = (word << 8) | key[k];
                k = (k + 1) % used;
            }
            p ^= word;
        }
    }
    // One block runs on through all tables, and each encryption already uses the entries replaced
    // before it. The order, m_p first and then the boxes, is therefore part of the result; it
    // takes 9 + 4 * 128 = 521 encryptions.
    Block block = {0, 0};
    for (size_t i = 0; i < m_p.size(); i += 2) {
        EncryptBlock(block);
        m_p[i] = block[0];
        m_p[i + 1] = block[1];
    }
    for (auto& box : m_s) {
        for (size_t i = 0; i < box.size(); i += 2) {
            EncryptBlock(block);
            box[i] = block[0];
            box[i + 1] = block[1];
        }
    }
}

uint32_t BlowfishCipher::Round(uint32_t x) const
{
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void BlowfishCipher::EncryptBlock(Block& block) const
{
    uint32_t left = block[0];
    uint32_t right = block[1];
    for (int i = 0; i < 16; i += 2) {
        left ^= m_p[i];
        right ^= Round(left);
        right ^= m_p[i + 1];
        left ^= Round(right);
    }
    // The loop does two rounds a pass and changes the roles of the halves instead of swapping
    // them, so the words leave crossed here.
    block[0] = right ^ m_p[17];
    block[1] = left ^ m_p[16];
}

void BlowfishCipher::DecryptBlock(Block& block) const
{
    uint32_t left = block[0];
    uint32_t right = block[1];
    // The same network with the round keys taken from 17 down to 0, which undoes EncryptBlock.
    for (int i = 17; i > 1; i -= 2) {
        left ^= m_p[i];
        right ^= Round(left);
        right ^= m_p[i - 1];
        left ^= Round(right);
    }
    block[0] = right ^ m_p[0];
    block[1] = left ^ m_p[1];
}

void BlowfishCipher::EncipherBytes(unsigned char* data, size_t length, int mode) const
{
    Block chain = m_chain;
    for (size_t offset = 0; offset + kBlockBytes <= length; offset += kBlockBytes) {
        Block block = LoadBlock(data + offset);
        if (mode == kBlowfishModeCbc) {
            block[0] ^= chain[0];
            block[1] ^= chain[1];
            EncryptBlock(block);
            chain = block;
        } else if (mode == kBlowfishModeCfb) {
            EncryptBlock(chain);
            block[0] ^= chain[0];
            block[1] ^= chain[1];
            chain = block;
        } else {
            EncryptBlock(block);
        }
        StoreBlock(block, data + offset);
    }
}

void BlowfishCipher::DecipherBytes(const unsigned char* input, unsigned char* output, size_t length,
                                   int mode) const
{
    Block chain = m_chain;
    for (size_t offset = 0; offset + kBlockBytes <= length; offset += kBlockBytes) {
        // The ciphertext is kept before the output is stored, because input and output may be the
        // same buffer and the next block chains on it.
        const Block cipher = LoadBlock(input + offset);
        Block block = cipher;
        if (mode == kBlowfishModeCbc) {
            DecryptBlock(block);
            block[0] ^= chain[0];
            block[1] ^= chain[1];
            chain = cipher;
        } else if (mode == kBlowfishModeCfb) {
            // CFB enciphers the chain in both directions; the XOR alone turns the text back.
            EncryptBlock(chain);
            block[0] ^= chain[0];
            block[1] ^= chain[1];
            chain = cipher;
        } else {
            DecryptBlock(block);
        }
        StoreBlock(block, output + offset);
    }
}

bool BlowfishCipher::Encrypt(std::string& text, int mode) const
{
    if (text.empty()) return false;
    // A text of 5 bytes gives 5 + 8 - 5 = 8, one of 8 bytes gives 8 + 8 - 0 = 16. Decrypt finds
    // the end of the text by the added zero, so a full last block needs padding too.
    const size_t padded = text.size() + kBlockBytes - text.size() % kBlockBytes;
    std::vector<unsigned char> bytes(padded, 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    EncipherBytes(bytes.data(), bytes.size(), mode);

    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex(2 * padded, '\0');
    for (size_t i = 0; i < padded; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    text.swap(hex);
    return true;
}

bool BlowfishCipher::Decrypt(std::string& text, int mode) const
{
    const size_t length = text.size() / 2;
    if (length == 0 || length % kBlockBytes != 0) return false;
    std::vector<unsigned char> bytes(length, 0);
    for (size_t i = 0; i < length; ++i) {
        const int high = HexDigit(text[2 * i]);
        if (high < 0) continue;  // the byte stays 0
        const int low = HexDigit(text[2 * i + 1]);
        bytes[i] = static_cast<unsigned char>(low < 0 ? high : (high << 4) | low);
    }
    DecipherBytes(bytes.data(), bytes.data(), length, mode);
    // With a wrong key there may be no zero byte; the text then takes all bytes.
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    text.assign(bytes.begin(), end);
    return true;
}

bool BlowfishCipher::DecryptBuffer(unsigned char* buffer, int length, int mode) const
{
    return DecryptBuffer(buffer, buffer, length, mode);
}

bool BlowfishCipher::DecryptBuffer(const unsigned char* input, unsigned char* output, int length, int mode) const
{
    if (length <= 0 || length % static_cast<int>(kBlockBytes) != 0 || input == nullptr || output == nullptr) {
        return false;
    }
    DecipherBytes(input, output, static_cast<size_t>(length), mode);
    return true;
}
