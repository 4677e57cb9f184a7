/*
 * Enciphers and deciphers word blocks in place with XXTEA, in word, byte and four-page vector
 * forms. The word forms do the rounds; the byte forms go through a word buffer and call them.
 * XxteaEncipherPages sends full groups of four through the vector rounds and a lone last page
 * through the byte form. The vector code repeats the scalar arithmetic, so the two must change
 * together or pages enciphered in groups no longer decipher.
 */
#include "framework/Xxtea.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "byte blocks are taken as little-endian words in place");

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;

// The block is a ring: y is the word after the one being changed, z the word before it. With e =
// 2, positions 0, 1, 2, 3 take key[2], key[3], key[0], key[1].
inline std::uint32_t Mix(std::uint32_t y, std::uint32_t z, std::uint32_t sum, std::size_t p, std::uint32_t e,
                         const std::uint32_t key[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

}  // namespace

void XxteaEncipher(std::uint32_t* v, std::size_t n, const std::uint32_t key[4]) {
    if (v == nullptr || n < 2) {
        return;
    }
    // A page of 256 words gets 6 + 0 = 6 rounds, a block of 2 words 6 + 26 = 32.
    unsigned rounds = unsigned(6 + 52 / n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    do {
        sum += kDelta;
        std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            std::uint32_t y = v[p + 1];
            // z takes the new value, so a change in one word carries into the next within the same
            // round.
            z = v[p] += Mix(y, z, sum, p, e, key);
        }
        // The last word's neighbour is v[0], which this round has already changed.
        std::uint32_t y = v[0];
        z = v[n - 1] += Mix(y, z, sum, p, e, key);
    } while (--rounds);
}

void XxteaDecipher(std::uint32_t* v, std::size_t n, const std::uint32_t key[4]) {
    if (v == nullptr || n < 2) {
        return;
    }
    unsigned rounds = unsigned(6 + 52 / n);
    // The sum of the last enciphering round, modulo 2^32 (0xB54CDA56 for 6 rounds); it then steps
    // back to kDelta.
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v[0];
    do {
        std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        // Going downwards, v[p - 1] is still the value enciphering used as z, and y is the
        // neighbour as enciphering saw it.
        for (; p > 0; --p) {
            std::uint32_t z = v[p - 1];
            y = v[p] -= Mix(y, z, sum, p, e, key);
        }
        std::uint32_t z = v[n - 1];
        y = v[0] -= Mix(y, z, sum, p, e, key);
        sum -= kDelta;
    } while (--rounds);
}

// The byte forms copy through an aligned word buffer: page buffers handed over by
// SQLite are aligned, but a caller's bytes need not be.
namespace {

void CryptBytes(std::uint8_t* bytes, std::size_t count, const std::uint32_t key[4], bool encipher) {
    std::uint32_t words[256];
    if (bytes == nullptr || count % 4 != 0 || count < 8 || count > sizeof(words)) {
        return;
    }
    std::memcpy(words, bytes, count);
    if (encipher) {
        XxteaEncipher(words, count / 4, key);
    } else {
        XxteaDecipher(words, count / 4, key);
    }
    std::memcpy(bytes, words, count);
    std::memset(words, 0, count);
}

}  // namespace

void XxteaEncipherBytes(std::uint8_t* bytes, std::size_t count, const std::uint32_t key[4]) {
    CryptBytes(bytes, count, key, true);
}

void XxteaDecipherBytes(std::uint8_t* bytes, std::size_t count, const std::uint32_t key[4]) {
    CryptBytes(bytes, count, key, false);
}

namespace {

// Four pages in the lanes of one vector (SSE2 on x86-64; elsewhere the
// compiler splits the lanes into plain words).
constexpr std::size_t kLanes = 4;
constexpr std::size_t kPageWords = 256;
typedef std::uint32_t Lanes __attribute__((vector_size(16)));

void EncipherLanes(std::uint8_t* const* pages, const std::uint32_t key[4]) {
    alignas(16) Lanes v[kPageWords];
    // Transposes the pages: v[i] holds word i of all four, so one vector operation advances four
    // blocks.
    for (std::size_t i = 0; i < kPageWords; ++i) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            std::uint32_t word;
            std::memcpy(&word, pages[lane] + 4 * i, 4);
            v[i][lane] = word;
        }
    }
    const std::size_t n = kPageWords;
    unsigned rounds = unsigned(6 + 52 / n);
    std::uint32_t sum = 0;
    Lanes z = v[n - 1];
    do {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        // e is fixed for a round, so the key order is worked out once: k[p & 3] equals the scalar
        // key[(p & 3) ^ e].
        const std::uint32_t k[4] = {key[0 ^ e], key[1 ^ e], key[2 ^ e], key[3 ^ e]};
        for (std::size_t p = 0; p < n; ++p) {
            const Lanes y = v[p + 1 < n ? p + 1 : 0];
            const Lanes mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[p & 3] ^ z));
            z = v[p] += mx;
        }
    } while (--rounds);
    for (std::size_t i = 0; i < kPageWords; ++i) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::uint32_t word = v[i][lane];
            std::memcpy(pages[lane] + 4 * i, &word, 4);
        }
    }
    std::memset(v, 0, sizeof(v));
}

}  // namespace

void XxteaEncipherPages(std::uint8_t* const* pages, std::size_t count, const std::uint32_t key[4]) {
    if (pages == nullptr) return;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) EncipherLanes(pages + i, key);
    if (count - i == 1) {
        XxteaEncipherBytes(pages[i], kPageWords * 4, key);
    } else if (count > i) {
        // Two or three left: the empty lanes take a page of scratch.
        alignas(16) std::uint8_t spare[kPageWords * 4] = {};
        // With 7 pages, i is 4 and the lanes are pages 4, 5, 6 and spare. With two left, two lanes
        // share spare, which does no harm as its result is dropped.
        std::uint8_t* lanes[kLanes];
        for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = i + lane < count ? pages[i + lane] : spare;
        EncipherLanes(lanes, key);
        std::memset(spare, 0, sizeof(spare));
    }
}
