/*
 * Checks the MD5 functions against known digests, then for input given in pieces, and last for
 * what is left in the context. A digest takes MD5Init, one or more MD5Update calls and MD5Final in
 * that order, with the context carrying the state between them.
 */
#include "framework/MD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Digest(const std::string& message) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    std::uint8_t digest[16];
    MD5Final(digest, context);
    char hex[33];
    // Each call writes two digits and a terminator, which the next call overwrites; the last one
    // lands in hex[32].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

struct Md5Vector {
    const char* name;
    std::string message;
    const char* digest;
};

class MD5PublishedVectors : public ::testing::TestWithParam<Md5Vector> {};

TEST_P(MD5PublishedVectors, GivesTheDigest) { EXPECT_EQ(Digest(GetParam().message), GetParam().digest); }

// Besides the empty message, two lengths matter: 62 characters fit one 64-byte block but not with
// their padding (62 + 1 + 8 = 71), and 80 fill a block before the end.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321Suite, MD5PublishedVectors,
    ::testing::Values(Md5Vector{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Vector{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Vector{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Vector{"messageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Vector{"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Md5Vector{"alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Md5Vector{"eightyDigits",
                                "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                                "57edf4a22be3c955ac49da2e2107b67a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MD5Update, PiecesAcrossBlockBoundariesGiveTheWholeDigest) {
    std::string message;
    // 300 bytes are four blocks and 44 bytes over.
    for (int i = 0; i < 300; ++i) message += char('A' + i % 26);
    const std::string whole = Digest(message);
    // The splits lie around the block size: after 63 bytes the second piece has to complete the
    // block with one byte, after 64 nothing is waiting, and after 65 one byte is carried over.
    for (size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
        MD5Context context;
        MD5Init(context);
        auto bytes = reinterpret_cast<const std::uint8_t*>(message.data());
        MD5Update(context, bytes, split);
        MD5Update(context, bytes + split, message.size() - split);
        std::uint8_t digest[16];
        MD5Final(digest, context);
        char hex[33];
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), whole) << split;
    }
}

TEST(MD5Final, LeavesTheContextZeroed) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const std::uint8_t*>("secret"), 6);
    std::uint8_t digest[16];
    MD5Final(digest, context);
    MD5Context zero;
    // memset also clears padding between members, which memcmp compares too. The context had held
    // the message and the hash state, and MD5Final must leave neither.
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof(zero)), 0);
}

}  // namespace
