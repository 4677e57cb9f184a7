/*
 * Draws pseudo-random numbers from two separate generators whose outputs are added as fractions,
 * modulo one. Seeding fills both states from one 32-bit value and discards the first outputs, so
 * equal seeds give equal sequences. A combined draw advances both generators one step, while
 * calling NextMwc or NextMt directly moves just one and changes later combined results.
 */
#include "framework/KRandom.h"

#include <cstring>
#include <ctime>

KRandom::KRandom() { Seed(std::uint32_t(std::time(nullptr))); }

KRandom::KRandom(std::uint32_t seconds) { Seed(seconds); }

void KRandom::Seed(std::uint32_t s) {
    std::uint32_t t = s;
    for (std::uint32_t& word : m_mwc) {
        t = t * 29943829u - 1u;
        word = t;
    }
    for (int i = 0; i < 19; ++i) NextMwc();

    m_mt[0] = s + 1u;
    for (unsigned i = 1; i < 624; ++i) {
        m_mt[i] = 1812433253u * (m_mt[i - 1] ^ (m_mt[i - 1] >> 30)) + i;
    }
    m_mtIndex = 624;
    for (int i = 0; i < 37; ++i) NextMt();
}

void KRandom::SetMwcState(const std::uint32_t state[5]) { std::memcpy(m_mwc, state, sizeof(m_mwc)); }

void KRandom::GetMwcState(std::uint32_t state[5]) const { std::memcpy(state, m_mwc, sizeof(m_mwc)); }

std::uint32_t KRandom::NextMwc() {
    // The factors total 2111119494, so the sum fits 64 bits even with full words and carry.
    std::uint64_t sum =
        2111111111ull * m_mwc[3] + 1492ull * m_mwc[2] + 1776ull * m_mwc[1] + 5115ull * m_mwc[0] + m_mwc[4];
    m_mwc[3] = m_mwc[2];
    m_mwc[2] = m_mwc[1];
    m_mwc[1] = m_mwc[0];
    m_mwc[4] = std::uint32_t(sum >> 32);
    m_mwc[0] = std::uint32_t(sum);
    return m_mwc[0];
}

std::uint32_t KRandom::NextMt() {
    constexpr std::uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu, kMatrix = 0x9908B0DFu;
    if (m_mtIndex >= 624) {
        for (unsigned k = 0; k < 624; ++k) {
            std::uint32_t y = (m_mt[k] & kUpper) | (m_mt[(k + 1) % 624] & kLower);
            // Renewed in place, so k must ascend: from k = 227 on, (k + 397) % 624 wraps to words
            // already renewed.
            m_mt[k] = m_mt[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        }
        m_mtIndex = 0;
    }
    std::uint32_t y = m_mt[m_mtIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double KRandom::Combine(std::uint32_t mwc, std::uint32_t mt) {
    // a: the double of exponent 0 whose fraction begins with mt, less one, that is
    // mt / 2^32 exactly.
    double a = double(mt) / 4294967296.0;
    double b = double(mwc) * (1.0 / 4294967296.0);
    double x = a + b;
    // Exactly 1.0 stays: two inputs of 0x80000000 give 0.5 + 0.5 = 1.0.
    if (x > 1.0) {
        x -= 1.0;
    }
    return x;
}

// The factor 2^32 - 1 keeps x = 1.0 in range, as 4294967295.
std::uint32_t KRandom::ScaleToUInt32(double x) { return std::uint32_t(x * 4294967295.0); }

double KRandom::NextDouble() {
    std::uint32_t m = NextMwc();
    std::uint32_t t = NextMt();
    return Combine(m, t);
}

std::uint32_t KRandom::NextUInt32() { return ScaleToUInt32(NextDouble()); }
