/*
 * Checks the block cipher against fixed key, plain and cipher triples, then the CBC call for its
 * handling of length, key and chaining. The block tests set up a BlowfishContext from a key with
 * BlowfishInit and pass it to BlowfishCryptBlock, whose last argument picks enciphering or
 * deciphering. BlowfishCbc takes the key bytes directly and works in place on the buffer.
 */
#include "framework/Blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, so "4EF9" gives 0x4E and 0xF9. The loop looks at both characters of a
// pair before reading it, so an odd last digit is dropped.
std::vector<std::uint8_t> Hex(const char* text) {
    std::vector<std::uint8_t> out;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2) {
        out.push_back(std::uint8_t(std::stoul(std::string(text + i, 2), nullptr, 16)));
    }
    return out;
}

struct BlowfishVector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

class BlowfishPublishedVectors : public ::testing::TestWithParam<BlowfishVector> {};

TEST_P(BlowfishPublishedVectors, EnciphersAndDeciphersTheBlock) {
    const BlowfishVector& v = GetParam();
    auto key = Hex(v.key);
    auto plain = Hex(v.plain);
    auto expected = Hex(v.cipher);
    auto context = std::make_unique<BlowfishContext>();
    ASSERT_EQ(BlowfishInit(key.data(), key.size(), *context), 0);
    std::uint8_t out[8];
    BlowfishCryptBlock(plain.data(), out, *context, true);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), expected);
    std::uint8_t back[8];
    // Deciphers the computed block, not the table's, so this checks that the two directions undo
    // each other.
    BlowfishCryptBlock(out, back, *context, false);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 8), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlowfishPublishedVectors,
    ::testing::Values(BlowfishVector{"zeroKeyZeroBlock", "0000000000000000", "0000000000000000", "4EF997456198DD78"},
                      BlowfishVector{"onesKeyOnesBlock", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      BlowfishVector{"highBitKey", "3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                      BlowfishVector{"repeatedKey", "1111111111111111", "1111111111111111", "2466DD878B963C9D"},
                      BlowfishVector{"countingKey", "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                      // "TESTKEY" (seven bytes) enciphering the halves 1 and 2.
                      BlowfishVector{"sevenByteKey", "544553544B4559", "0000000100000002", "DF333FD230A71BB4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlowfishInit, RefusesAnEmptyKeyAndReportsNoTableFault) {
    auto context = std::make_unique<BlowfishContext>();
    const std::uint8_t key[1] = {1};
    EXPECT_EQ(BlowfishInit(key, 0, *context), -1);
    EXPECT_STREQ(context->error, L"");
    EXPECT_EQ(BlowfishInit(key, 1, *context), 0);
    // The decipher subkeys are the encipher subkeys in reverse: entry 0 equals entry 17, and entry
    // 17 equals entry 0.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(context->decipherP[i], context->encipherP[17 - i]);
}

struct CbcCase {
    const char* name;
    size_t length;
    size_t changedPrefix;  // bytes that must differ in general (whole blocks)
};

class BlowfishCbcLengths : public ::testing::TestWithParam<CbcCase> {};

TEST_P(BlowfishCbcLengths, CiphersWholeBlocksOnlyAndRoundTrips) {
    const CbcCase& c = GetParam();
    std::vector<std::uint8_t> data(c.length);
    // Gives 3, 10, 17 and so on, so neighbouring blocks hold different plain bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 7 + 3);
    const std::vector<std::uint8_t> original = data;
    // The array holds nine bytes with its terminator; the calls pass 8 so that the terminator
    // stays out of the key.
    const std::uint8_t key[] = "key text";
    BlowfishCbc(data.data(), data.size(), key, 8, true);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + c.changedPrefix, data.end()),
              std::vector<std::uint8_t>(original.begin() + c.changedPrefix, original.end()))
        << "bytes behind the last whole block stay plain";
    for (size_t block = 0; block < c.changedPrefix; block += 8) {
        EXPECT_NE(std::memcmp(data.data() + block, original.data() + block, 8), 0) << block;
    }
    std::vector<std::uint8_t> wrong = data;
    // Differs from the right key in its last letter only. At seven bytes no block is ciphered, so
    // even a wrong key returns the original and the check below must be skipped.
    const std::uint8_t otherKey[] = "key texu";
    BlowfishCbc(wrong.data(), wrong.size(), otherKey, 8, false);
    if (c.changedPrefix > 0) {
        EXPECT_NE(wrong, original);
    }
    BlowfishCbc(data.data(), data.size(), key, 8, false);
    EXPECT_EQ(data, original);
}

INSTANTIATE_TEST_SUITE_P(Table, BlowfishCbcLengths,
                         ::testing::Values(CbcCase{"sevenBytes", 7, 0}, CbcCase{"oneBlock", 8, 8},
                                           CbcCase{"seventeenBytes", 17, 16}, CbcCase{"fourBlocks", 32, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlowfishCbc, ChainsBlocksSoEqualPlainBlocksDiffer) {
    std::uint8_t data[16] = {};
    const std::uint8_t key[] = {0x42};
    BlowfishCbc(data, sizeof(data), key, 1, true);
    // Both plain blocks are zero and would encipher alike under ECB, so a difference shows the
    // first cipher block entering the second.
    EXPECT_NE(std::memcmp(data, data + 8, 8), 0);
    // The first block is plain ECB under a zero vector.
    auto context = std::make_unique<BlowfishContext>();
    ASSERT_EQ(BlowfishInit(key, 1, *context), 0);
    std::uint8_t zero[8] = {}, first[8];
    BlowfishCryptBlock(zero, first, *context, true);
    EXPECT_EQ(std::memcmp(first, data, 8), 0);
}

}  // namespace
