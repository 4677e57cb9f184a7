#pragma once
// XXTEA, the corrected block TEA: one block of n >= 2 little-endian 32-bit words
// under a 128-bit key given as four words. 6 + 52/n rounds.
#include <cstddef>
#include <cstdint>

void XxteaEncipher(std::uint32_t* words, std::size_t count, const std::uint32_t key[4]);
void XxteaDecipher(std::uint32_t* words, std::size_t count, const std::uint32_t key[4]);

// A block held as bytes: count a multiple of 4 from 8 to 1024 (one page), words
// little-endian. Other counts leave the bytes unchanged.
void XxteaEncipherBytes(std::uint8_t* bytes, std::size_t count, const std::uint32_t key[4]);
void XxteaDecipherBytes(std::uint8_t* bytes, std::size_t count, const std::uint32_t key[4]);

// Pages (blocks of 1024 bytes, 256 words) enciphered side by side, each as
// XxteaEncipherBytes would: the rounds of one block depend on one another
// word by word, those of different blocks not at all, so several blocks go
// through the rounds together. The pages need be aligned to 4 bytes only.
void XxteaEncipherPages(std::uint8_t* const* pages, std::size_t count, const std::uint32_t key[4]);
