/*
 * Derives four key words from the MD5 of the key bytes and runs XXTEA with them over 1024-byte
 * pages, in both directions. KeyWords serves both DecipherFile, which walks a whole file, and
 * EncipherPage, which rewrites one page in place. Each page is a block of its own under the same
 * words, with nothing carried from page to page.
 */
#pragma once
// A second reading of the page format written from the published algorithms
// alone, to check the project's cipher from outside: MD5 from the system's
// cryptography provider, XXTEA in the published form. Tests only.
#include "framework/KWin32.h"

#include <bcrypt.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace independent {

inline bool Md5(const void* bytes, size_t length, std::uint8_t digest[16]) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The chain stops at the first nonzero status. If the hash could not be created, its handle is
    // still null and is not destroyed below.
    bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
              BCryptHashData(hash, (PUCHAR)bytes, ULONG(length), 0) == 0 && BCryptFinishHash(hash, digest, 16, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

// Deciphers one block of n words in place (the published "btea" with a negative n).
inline void XxteaDecode(std::uint32_t* v, int n, const std::uint32_t k[4]) {
    const std::uint32_t delta = 0x9e3779b9;
    // A 256-word page gives 6 + 52 / 256 = 6 rounds; n must not be zero. The sum starts where the
    // encoder's ends, because the rounds are undone last to first.
    std::uint32_t rounds = 6 + 52 / n;
    std::uint32_t sum = rounds * delta;
    std::uint32_t y = v[0], z;
    while (rounds-- > 0) {
        std::uint32_t e = (sum >> 2) & 3;
        int p;
        for (p = n - 1; p > 0; p--) {
            z = v[p - 1];
            y = v[p] -= (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        }
        z = v[n - 1];
        // p has reached 0, so the key index is e alone, and the left neighbour wraps round to the
        // last word.
        y = v[0] -= (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        sum -= delta;
    }
}

inline void XxteaEncode(std::uint32_t* v, int n, const std::uint32_t k[4]) {
    const std::uint32_t delta = 0x9e3779b9;
    std::uint32_t rounds = 6 + 52 / n, sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += delta;
        std::uint32_t e = (sum >> 2) & 3;
        int p;
        for (p = 0; p < n - 1; p++) {
            y = v[p + 1];
            z = v[p] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        }
        y = v[0];
        // p is n - 1 here; the right neighbour is the first word, already changed in this round.
        z = v[n - 1] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
    }
}

inline bool KeyWords(const std::string& keyBytes, std::uint32_t k[4]) {
    std::uint8_t d[16];
    if (!Md5(keyBytes.data(), keyBytes.size(), d)) return false;
    // The digest is read as little-endian words: bytes 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 4; ++i)
        k[i] = d[4 * i] | (d[4 * i + 1] << 8) | (d[4 * i + 2] << 16) | (std::uint32_t(d[4 * i + 3]) << 24);
    return true;
}

// The whole file deciphered page by page (1024 bytes, 256 words each).
inline bool DecipherFile(const std::string& cipher, const std::string& keyBytes, std::string& plain) {
    std::uint32_t k[4];
    // Checked before plain is touched: 1500 bytes are refused, while an empty file passes and
    // gives empty text.
    if (cipher.size() % 1024 != 0 || !KeyWords(keyBytes, k)) return false;
    plain.resize(cipher.size());
    for (size_t off = 0; off < cipher.size(); off += 1024) {
        std::uint32_t words[256];
        std::memcpy(words, cipher.data() + off, 1024);
        XxteaDecode(words, 256, k);
        std::memcpy(plain.data() + off, words, 1024);
    }
    return true;
}

// The page must hold at least 1024 bytes; any beyond them stay as they are.
inline void EncipherPage(std::string& page, const std::string& keyBytes) {
    std::uint32_t k[4];
    KeyWords(keyBytes, k);
    std::uint32_t words[256];
    std::memcpy(words, page.data(), 1024);
    XxteaEncode(words, 256, k);
    std::memcpy(page.data(), words, 1024);
}

}  // namespace independent
