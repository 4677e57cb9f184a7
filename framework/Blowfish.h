#pragma once
// The Blowfish block cipher (64-bit blocks, 16 rounds, keys of 1 to 72 bytes) and
// the CBC wrapper the key-protected block uses. Blocks are read and written as two
// big-endian 32-bit halves, left half first.
#include <cstddef>
#include <cstdint>

struct BlowfishContext {
    std::uint32_t encipherP[18];
    std::uint32_t decipherP[18];  // encipherP in reverse order
    std::uint32_t s[4][256];
    wchar_t error[32];  // why BlowfishInit failed, empty otherwise
};

// Checks the built-in tables, then keys the context. 0 on success; -1 when the
// tables fail their check (the reason is in context.error) or the key is empty.
int BlowfishInit(const std::uint8_t* key, std::size_t keyLength, BlowfishContext& context);

void BlowfishCryptBlock(const std::uint8_t input[8], std::uint8_t output[8], const BlowfishContext& context,
                        bool encipher);

// CBC with an all-zero initialisation vector, in place, over the whole 8-byte
// blocks of the data; the last length % 8 bytes stay as they are. A key that
// cannot be used leaves the data untouched.
void BlowfishCbc(std::uint8_t* data, std::size_t length, const std::uint8_t* key, std::size_t keyLength, bool encipher);
