/*
 * Checks the cipher against published vectors first and its own text form afterwards. The block
 * tests feed binary keys and words built by FromHex and ToBlock straight to the block methods; the
 * later ones go through Encrypt, Decrypt and DecryptBuffer and look at padding, refused lengths,
 * stray digits, zero bytes and overlong keys. Each test builds its own ciphers, so the tests share
 * only constants and can run in any order.
 */
#include "archive/BlowfishCipher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Takes two digits a byte and drops a single last one. Unlike the cipher's own reader it accepts
// lower-case digits, and std::stoi throws on a pair such as "zz".
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Expects 16 digits: the first 8 make the left word, the next 8 the right one, and std::stoul
// throws if the second half is empty. It is stoul because a word such as FEDCBA98 does not fit a
// 32-bit int.
BlowfishCipher::Block ToBlock(const std::string& hex)
{
    return {static_cast<uint32_t>(std::stoul(hex.substr(0, 8), nullptr, 16)),
            static_cast<uint32_t>(std::stoul(hex.substr(8, 8), nullptr, 16))};
}

// Holds one vector as hexadecimal text, 16 digits a field. The key becomes bytes through FromHex,
// while plain and cipher become word pairs through ToBlock.
struct BlockVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's published ECB test vectors for Blowfish (8-byte keys).
const BlockVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
};

// Enciphers and deciphers the same block in turn, so the second check starts from the result of
// the first and shows that DecryptBlock undoes EncryptBlock.
TEST(BlowfishCipher, MatchesPublishedBlockVectors)
{
    for (const BlockVector& v : kEcbVectors) {
        SCOPED_TRACE(v.key);
        const std::vector<unsigned char> key = FromHex(v.key);
        const BlowfishCipher cipher(key.data(), static_cast<unsigned>(key.size()));
        BlowfishCipher::Block block = ToBlock(v.plain);
        cipher.EncryptBlock(block);
        EXPECT_EQ(block, ToBlock(v.cipher));
        cipher.DecryptBlock(block);
        EXPECT_EQ(block, ToBlock(v.plain));
    }
}

TEST(BlowfishCipher, MatchesPublishedVariableKeyLengthVectors)
{
    // The set_key vectors: plaintext FEDCBA9876543210 under the first n bytes of one key.
    const std::vector<unsigned char> key = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* expected[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
                              "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
                              "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
                              "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
                              "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
                              "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
    // Entry n - 1 belongs to the first n key bytes, and both lists hold 24. Lengths that are no
    // multiple of 4 make the key wrap round inside a word of the schedule.
    for (unsigned n = 1; n <= key.size(); ++n) {
        SCOPED_TRACE(n);
        const BlowfishCipher cipher(key.data(), n);
        BlowfishCipher::Block block = ToBlock("FEDCBA9876543210");
        cipher.EncryptBlock(block);
        EXPECT_EQ(block, ToBlock(expected[n - 1]));
    }
}

// The published chaining vectors: key 0123456789ABCDEFF0E1D2C3B4A59687, IV FEDCBA9876543210,
// data "7654321 Now is the time for " followed by zero bytes.
const char kChainKey[] = "0123456789ABCDEFF0E1D2C3B4A59687";
const char kChainText[] = "7654321 Now is the time for ";

TEST(BlowfishCipher, MatchesPublishedChainingVectors)
{
    const std::vector<unsigned char> key = FromHex(kChainKey);
    const BlowfishCipher cipher(key.data(), static_cast<unsigned>(key.size()), ToBlock("FEDCBA9876543210"));

    std::string cbc = kChainText;  // 28 bytes pad with four zero bytes to the vector's 32
    ASSERT_TRUE(cipher.Encrypt(cbc, kBlowfishModeCbc));
    EXPECT_EQ(cbc, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");

    // The vector is byte-wise CFB64 over 29 bytes; whole-block CFB agrees on those bytes.
    std::string cfb = kChainText;
    ASSERT_TRUE(cipher.Encrypt(cfb, kBlowfishModeCfb));
    // 29 bytes are 58 digits: the 28 text bytes and one zero. The remaining 6 digits come from
    // three further padding bytes, which the vector does not cover.
    EXPECT_EQ(cfb.substr(0, 58), "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");

    // Every call starts its chain afresh from the constructor's block.
    std::string again = kChainText;
    ASSERT_TRUE(cipher.Encrypt(again, kBlowfishModeCbc));
    EXPECT_EQ(again, cbc);
}

TEST(BlowfishCipher, RoundTripsTextInEveryMode)
{
    const BlowfishCipher cipher(std::string("archive key"), BlowfishCipher::Block{0x01234567, 0x89ABCDEF});
    const std::string texts[] = {"a", "1234567", "12345678", "0123456789abcdef", "<ZArchiveXML version=\"2.0\"/>\r\n",
                                 std::string(1000, '\xA7')};
    // Mode 7 is none of the named modes and must fall into the ECB branch.
    for (int mode : {kBlowfishModeEcb, kBlowfishModeCbc, kBlowfishModeCfb, 7}) {
        for (const std::string& original : texts) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " length " << original.size());
            std::string text = original;
            ASSERT_TRUE(cipher.Encrypt(text, mode));
            EXPECT_EQ(text.size(), 2 * (original.size() + 8 - original.size() % 8));
            EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            ASSERT_TRUE(cipher.Decrypt(text, mode));
            EXPECT_EQ(text, original);
        }
    }
}

TEST(BlowfishCipher, PadsToWholeBlocksAlwaysAddingOne)
{
    const BlowfishCipher cipher(std::string("k"));
    // Lengths on both sides of a block boundary: 7 still fits one block with its zero byte, while
    // 8 and 16 open a new block for padding alone.
    const struct { size_t length; size_t digits; } cases[] = {{1, 16}, {7, 16}, {8, 32}, {15, 32}, {16, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        ASSERT_TRUE(cipher.Encrypt(text, kBlowfishModeEcb));
        EXPECT_EQ(text.size(), c.digits);
    }
}

TEST(BlowfishCipher, RefusesEmptyAndShortTextsUnchanged)
{
    const BlowfishCipher cipher(std::string("k"));
    std::string empty;
    EXPECT_FALSE(cipher.Encrypt(empty, kBlowfishModeEcb));
    EXPECT_EQ(empty, "");
    // 15 digits make 7 bytes and 24 make 12, neither a multiple of 8; 0 digits or 1 digit make no
    // byte at all.
    for (const std::string& bad : {std::string(15, 'A'), std::string(), std::string(24, 'A'), std::string(1, 'A')}) {
        SCOPED_TRACE(bad.size());
        std::string text = bad;
        EXPECT_FALSE(cipher.Decrypt(text, kBlowfishModeEcb));
        EXPECT_EQ(text, bad);
    }
}

TEST(BlowfishCipher, DecryptIgnoresTrailingOddDigit)
{
    const BlowfishCipher cipher(std::string("k"));
    std::string text = "abc";
    ASSERT_TRUE(cipher.Encrypt(text, kBlowfishModeEcb));
    // 17 digits halve to 8 bytes, so the length check still passes and the last digit is not read.
    text += "7";
    ASSERT_TRUE(cipher.Decrypt(text, kBlowfishModeEcb));
    EXPECT_EQ(text, "abc");
}

TEST(BlowfishCipher, CutsTextAtFirstZeroByte)
{
    const BlowfishCipher cipher(std::string("k"));
    // The length is given because a literal alone would end at its inner zero byte.
    std::string text("ab\0cd", 5);
    ASSERT_TRUE(cipher.Encrypt(text, kBlowfishModeEcb));
    ASSERT_TRUE(cipher.Decrypt(text, kBlowfishModeEcb));
    EXPECT_EQ(text, "ab");
}

TEST(BlowfishCipher, IgnoresKeyBytesBeyondFiftySix)
{
    const std::string base(56, 'K');
    const BlowfishCipher a(base + "tail one");
    const BlowfishCipher b(base + "another tail");
    std::string ta = "same text", tb = "same text";
    ASSERT_TRUE(a.Encrypt(ta, kBlowfishModeEcb));
    ASSERT_TRUE(b.Encrypt(tb, kBlowfishModeEcb));
    EXPECT_EQ(ta, tb);
}

TEST(BlowfishCipher, TakesOnlyUpperCaseHexDigits)
{
    // A pair that starts with a lower-case letter is the byte 0; a digit followed by a
    // lower-case letter is the digit's value.
    const BlowfishCipher cipher(std::string("k"));
    std::string sloppy = "ab5a000000000000";
    std::string canonical = "0005000000000000";
    ASSERT_TRUE(cipher.Decrypt(sloppy, kBlowfishModeEcb));
    ASSERT_TRUE(cipher.Decrypt(canonical, kBlowfishModeEcb));
    // Both strings become the bytes 00 05 and six zeros before deciphering, so they must end as
    // the same text.
    EXPECT_EQ(sloppy, canonical);
}

TEST(BlowfishCipher, DecryptBufferNeedsWholeBlocks)
{
    const std::vector<unsigned char> key = FromHex("FEDCBA9876543210");
    const BlowfishCipher cipher(key.data(), 8);
    // One ECB vector twice over; without a chain equal blocks give equal results, so the expected
    // plaintext repeats too.
    std::vector<unsigned char> data = FromHex("0ACEAB0FC6A0A28D0ACEAB0FC6A0A28D");
    std::vector<unsigned char> out(data.size());
    EXPECT_FALSE(cipher.DecryptBuffer(data.data(), 0, kBlowfishModeEcb));
    EXPECT_FALSE(cipher.DecryptBuffer(data.data(), 12, kBlowfishModeEcb));
    ASSERT_TRUE(cipher.DecryptBuffer(data.data(), out.data(), 16, kBlowfishModeEcb));
    EXPECT_EQ(out, FromHex("0123456789ABCDEF0123456789ABCDEF"));
    ASSERT_TRUE(cipher.DecryptBuffer(data.data(), 16, kBlowfishModeEcb));
    EXPECT_EQ(data, out);
}

}  // namespace
