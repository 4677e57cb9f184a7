#pragma once
// The system's everyday random numbers: MT19937 and Marsaglia's order-4
// multiply-with-carry generator run side by side, their outputs combined. Seeded
// from the clock; not a cryptographic source (keys come from the system's).
#include <cstdint>

class KRandom {
public:
    KRandom();                                // seeded with time()
    explicit KRandom(std::uint32_t seconds);  // seeded as if time() gave this value

    std::uint32_t NextUInt32();
    double NextDouble();  // in [0, 1]
    std::uint32_t NextMwc();
    std::uint32_t NextMt();

    // The multiply-with-carry state x0, x1, x2, x3 and the carry.
    void SetMwcState(const std::uint32_t state[5]);
    void GetMwcState(std::uint32_t state[5]) const;

    // Combines one multiply-with-carry and one MT19937 output into [0, 1].
    static double Combine(std::uint32_t mwc, std::uint32_t mt);
    static std::uint32_t ScaleToUInt32(double x);

private:
    void Seed(std::uint32_t seconds);

    std::uint32_t m_mt[624];
    unsigned m_mtIndex;
    std::uint32_t m_mwc[5];
};
