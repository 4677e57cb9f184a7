#pragma once
// The MD5 message digest with the reference interface: init, update, final. The
// digest is the four state words, each little-endian.
#include <cstddef>
#include <cstdint>

struct MD5Context {
    std::uint32_t state[4];
    std::uint32_t count[2];  // bits processed, low word first
    std::uint8_t buffer[64];
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const std::uint8_t* input, std::size_t length);
// Writes the digest and then overwrites the whole context with zeros.
void MD5Final(std::uint8_t digest[16], MD5Context& context);
