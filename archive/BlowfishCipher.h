#pragma once
// The published Blowfish block cipher (64-bit blocks, 16 rounds, keys of up to 56 bytes)
// with ECB, CBC and whole-block CFB, and the upper-case hexadecimal text form in which the
// settings archive and the logger's dump store enciphered data.
//
//   BlowfishCipher cipher(key);                 // chaining block 0
//   std::string text = document;
//   cipher.Encrypt(text, kBlowfishModeEcb);     // text is now "3F0A..." (16n digits)
//   cipher.Decrypt(text, kBlowfishModeEcb);     // the document again
//
// The hexadecimal form is an obfuscation that stored files rely on, not protection.
// An object is used by one thread at a time; build one per thread (the key schedule is cheap).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The mode argument of Encrypt, Decrypt and DecryptBuffer; any value other than CBC and CFB
// means ECB. The archives and the logger use ECB.
inline constexpr int kBlowfishModeEcb = 0;
inline constexpr int kBlowfishModeCbc = 1;
inline constexpr int kBlowfishModeCfb = 2;

class BlowfishCipher {
public:
    // Two 32-bit words, the high (left) word first.
    using Block = std::array<uint32_t, 2>;

    // Runs the key schedule over the first 56 bytes of the key; later bytes have no effect.
    // An empty key leaves the standard initial tables unchanged. Every Encrypt and Decrypt
    // call starts its chain from `chain`.
    explicit BlowfishCipher(const std::string& key, Block chain = {0, 0});
    BlowfishCipher(const unsigned char* key, unsigned keyLength, Block chain = {0, 0});

    // Pads the text with 1 to 8 zero bytes to whole blocks, enciphers it and replaces it by
    // the upper-case hexadecimal digits of the result. False (text unchanged) for an empty text.
    bool Encrypt(std::string& text, int mode) const;

    // Turns hexadecimal digits made by Encrypt back into the text, which ends at its first
    // zero byte. A trailing odd digit is ignored. False (text unchanged) when fewer than 16
    // digits or not whole blocks. Characters other than 0-9 and A-F, or a wrong key, give
    // wrong bytes, not failure.
    bool Decrypt(std::string& text, int mode) const;

    void EncryptBlock(Block& block) const;
    void DecryptBlock(Block& block) const;

    // Decipher raw bytes (no hexadecimal text); false for a length of 0 or not a multiple of 8.
    bool DecryptBuffer(unsigned char* buffer, int length, int mode) const;
    bool DecryptBuffer(const unsigned char* input, unsigned char* output, int length, int mode) const;

private:
    void Schedule(const unsigned char* key, size_t keyLength);
    void EncipherBytes(unsigned char* data, size_t length, int mode) const;
    void DecipherBytes(const unsigned char* input, unsigned char* output, size_t length, int mode) const;
    uint32_t Round(uint32_t x) const;

    Block m_chain;
    std::array<uint32_t, 18> m_p;
    std::array<std::array<uint32_t, 256>, 4> m_s;
};
