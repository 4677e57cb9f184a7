#include "framework/Xxtea.h"

#include "framework/tests/IndependentCipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const std::uint32_t kKey[4] = {0x98500190u, 0xb04fd23cu, 0x7d3f96d6u, 0x727fe128u};

// Pages that differ from one another in every word, laid out from a given
// byte offset of one buffer (4: aligned to words but not to vectors).
struct Pages {
    Pages(std::size_t count, std::size_t offset) : bytes(offset + count * 1024 + 16) {
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t((i * 131 + count * 7) ^ (i >> 8));
        for (std::size_t p = 0; p < count; ++p) pointers.push_back(bytes.data() + offset + p * 1024);
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t*> pointers;
};

// Enciphering pages side by side gives each page's own cipher text, for every
// count around the four lanes and from an offset that is no vector boundary;
// the bytes around the pages stay as they were.
TEST(Xxtea, PagesEncipheredTogetherEqualEachPageEncipheredAlone) {
    for (std::size_t offset : {std::size_t(0), std::size_t(4), std::size_t(12)}) {
        for (std::size_t count = 0; count <= 9; ++count) {
            Pages together(count, offset);
            Pages alone(count, offset);
            XxteaEncipherPages(together.pointers.data(), count, kKey);
            for (std::size_t p = 0; p < count; ++p) {
                std::uint32_t words[256];
                std::memcpy(words, alone.pointers[p], 1024);
                independent::XxteaEncode(words, 256, kKey);
                XxteaEncipherBytes(alone.pointers[p], 1024, kKey);
                EXPECT_EQ(std::memcmp(alone.pointers[p], words, 1024), 0) << "count " << count << " page " << p;
            }
            EXPECT_EQ(together.bytes, alone.bytes) << "offset " << offset << ", count " << count;
            if (count > 0) {
                XxteaDecipherBytes(together.pointers[count - 1], 1024, kKey);
                EXPECT_EQ(std::memcmp(together.pointers[count - 1], Pages(count, offset).pointers[count - 1], 1024), 0)
                    << "count " << count;
            }
        }
    }
}

}  // namespace
