/*
 * Pins the arithmetic of KRandom: a multiply-with-carry step, a Mersenne Twister stream and the
 * sum that folds two 32-bit values into one double. Setting and reading the five-word carry state
 * lets a single step be compared with a sum worked out by hand. For the twister, std::mt19937
 * serves as the reference.
 */
#include "framework/KRandom.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(KRandom, SameSecondGivesTheSameSequenceAndAnotherSecondAnother) {
    KRandom a(1234567), b(1234567), c(1234568);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        std::uint32_t x = a.NextUInt32();
        EXPECT_EQ(x, b.NextUInt32());
        differs = differs || x != c.NextUInt32();
    }
    EXPECT_TRUE(differs);
}

TEST(KRandom, MultiplyWithCarryStepOnOnes) {
    KRandom r(0);
    const std::uint32_t ones[5] = {1, 1, 1, 1, 0};
    r.SetMwcState(ones);
    // With each word 1 and carry 0 the step is just the sum of the four multipliers, 2111119494,
    // which fits 32 bits and leaves carry 0.
    const std::uint32_t sum = 2111111111u + 1492u + 1776u + 5115u;
    EXPECT_EQ(r.NextMwc(), sum);
    std::uint32_t state[5];
    r.GetMwcState(state);
    EXPECT_EQ(state[0], sum);
    EXPECT_EQ(state[1], 1u);
    EXPECT_EQ(state[2], 1u);
    EXPECT_EQ(state[3], 1u);
    EXPECT_EQ(state[4], 0u);
}

TEST(KRandom, MultiplyWithCarryCarriesTheHighWord) {
    KRandom r(0);
    const std::uint32_t state[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 7};
    r.SetMwcState(state);
    // The ull suffix keeps the sum in 64 bits. It is 2111119494 * (2^32 - 1) + 7, so the low word
    // is 2183847809 and the new carry 2111119493.
    const std::uint64_t sum = (2111111111ull + 1492 + 1776 + 5115) * 0xFFFFFFFFull + 7;
    EXPECT_EQ(r.NextMwc(), std::uint32_t(sum));
    std::uint32_t after[5];
    r.GetMwcState(after);
    EXPECT_EQ(after[4], std::uint32_t(sum >> 32));
}

TEST(KRandom, TwisterIsMt19937SeededWithSecondsPlusOneAfter37Draws) {
    const std::uint32_t seconds = 987654321u;
    KRandom r(seconds);
    std::mt19937 reference(seconds + 1u);
    // The loop then compares draws 38 to 1537, passing the ends of the 624-word state at 624 and
    // 1248.
    reference.discard(37);
    for (int i = 0; i < 1500; ++i) {  // crosses two regenerations of the state
        ASSERT_EQ(r.NextMt(), reference()) << i;
    }
}

TEST(KRandom, CombinationStaysWithinZeroAndOne) {
    EXPECT_DOUBLE_EQ(KRandom::Combine(0, 0), 0.0);
    // 2^31 / 2^32 twice: exactly one, which stays one.
    EXPECT_EQ(KRandom::Combine(0x80000000u, 0x80000000u), 1.0);
    EXPECT_EQ(KRandom::ScaleToUInt32(1.0), 4294967295u);
    // Above one wraps below it.
    double x = KRandom::Combine(0xC0000000u, 0xC0000000u);
    // 0xC0000000 is 0.75 of 2^32, so the sum is 1.5 and one is taken off.
    EXPECT_DOUBLE_EQ(x, 0.5);
    KRandom r(42);
    for (int i = 0; i < 10000; ++i) {
        double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LE(d, 1.0);
    }
}

}  // namespace
