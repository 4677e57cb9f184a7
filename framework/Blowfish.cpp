/*
 * Enciphers and deciphers data in 8-byte blocks under a caller's key. BlowfishInit loads the
 * initial tables, checks them and mixes the key in; the context must come through this with 0
 * before BlowfishCryptBlock uses it. CryptHalves serves both directions, since only the order of
 * the key words differs. BlowfishCbc makes and wipes a context of its own in each call, so its
 * callers keep nothing between calls.
 */
#include "framework/Blowfish.h"

#include "framework/detail/BlowfishTables.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Sum of every initial table word modulo 2^32: a damaged table is refused
// rather than silently giving a cipher nobody else can read.
constexpr std::uint32_t kInitialTableSum = 1807680428u;

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

void StoreBigEndian(std::uint32_t v, std::uint8_t* p) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t F(const BlowfishContext& c, std::uint32_t x) {
    return ((c.s[0][x >> 24] + c.s[1][(x >> 16) & 0xFF]) ^ c.s[2][(x >> 8) & 0xFF]) + c.s[3][x & 0xFF];
}

void CryptHalves(const BlowfishContext& c, const std::uint32_t* p, std::uint32_t& left, std::uint32_t& right) {
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= p[i];
        r ^= F(c, l);
        std::uint32_t t = l;
        l = r;
        r = t;
    }
    // The loop's last pass swaps the halves once too often; this undoes it before the last two
    // words go in. Without it, a run with the reversed words would not restore the input.
    std::uint32_t t = l;
    l = r;
    r = t;
    r ^= p[16];
    l ^= p[17];
    left = l;
    right = r;
}

void LoadInitialTables(BlowfishContext& c) {
    std::memcpy(c.encipherP, kinloom::detail::kInitialP, sizeof(c.encipherP));
    std::memcpy(c.s[0], kinloom::detail::kInitialS0, sizeof(c.s[0]));
    std::memcpy(c.s[1], kinloom::detail::kInitialS1, sizeof(c.s[1]));
    std::memcpy(c.s[2], kinloom::detail::kInitialS2, sizeof(c.s[2]));
    std::memcpy(c.s[3], kinloom::detail::kInitialS3, sizeof(c.s[3]));
    for (int i = 0; i < 18; ++i) {
        c.decipherP[i] = c.encipherP[17 - i];
    }
}

bool TablesIntact(const BlowfishContext& c) {
    std::uint32_t sum = 0;
    for (std::uint32_t w : c.encipherP) sum += w;
    for (const auto& box : c.s)
        for (std::uint32_t w : box) sum += w;
    return sum == kInitialTableSum;
}

// Enciphers a zero block ten times and deciphers it ten times, with the tables still unkeyed.
// Zeros at the end show that the two word orders undo each other.
bool BlockRoutineRoundTrips(const BlowfishContext& c) {
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < 10; ++i) CryptHalves(c, c.encipherP, l, r);
    for (int i = 0; i < 10; ++i) CryptHalves(c, c.decipherP, l, r);
    return l == 0 && r == 0;
}

void SetError(BlowfishContext& c, const wchar_t* text) {
    std::wcsncpy(c.error, text, sizeof(c.error) / sizeof(c.error[0]) - 1);
    c.error[sizeof(c.error) / sizeof(c.error[0]) - 1] = 0;
}

}  // namespace

int BlowfishInit(const std::uint8_t* key, std::size_t keyLength, BlowfishContext& context) {
    context.error[0] = 0;
    LoadInitialTables(context);
    if (!TablesIntact(context)) {
        SetError(context, L"Bad initialization data");
        return -1;
    }
    if (!BlockRoutineRoundTrips(context)) {
        SetError(context, L"Error in crypt_block routine");
        return -1;
    }
    // No text is set here, so -1 with an empty error tells a missing key from a failed check.
    if (key == nullptr || keyLength == 0) {
        return -1;
    }
    // The 18 words take 4 bytes each, 72 in all, so later key bytes would never be reached.
    if (keyLength > 72) {
        keyLength = 72;
    }
    std::size_t k = 0;
    for (std::uint32_t& word : context.encipherP) {
        std::uint32_t data = 0;
        for (int b = 0; b < 4; ++b) {
            // A short key repeats: the three bytes ABC give the words ABCA, BCAB, CABC and so on.
            data = (data << 8) | key[k];
            k = (k + 1) % keyLength;
        }
        word ^= data;
    }
    std::uint32_t l = 0, r = 0;
    // Each pass enciphers the previous result with the words replaced so far, so the order of the
    // passes and of the two loops is part of the cipher. The reversed copy is filled alongside: i
    // = 0 sets decipherP 17 and 16.
    for (int i = 0; i < 18; i += 2) {
        CryptHalves(context, context.encipherP, l, r);
        context.encipherP[i] = l;
        context.encipherP[i + 1] = r;
        context.decipherP[17 - i] = l;
        context.decipherP[16 - i] = r;
    }
    for (auto& box : context.s) {
        for (int j = 0; j < 256; j += 2) {
            CryptHalves(context, context.encipherP, l, r);
            box[j] = l;
            box[j + 1] = r;
        }
    }
    return 0;
}

void BlowfishCryptBlock(const std::uint8_t input[8], std::uint8_t output[8], const BlowfishContext& context,
                        bool encipher) {
    // Both halves are read before anything is written, so input and output may be the same array,
    // as they are in BlowfishCbc.
    std::uint32_t l = LoadBigEndian(input);
    std::uint32_t r = LoadBigEndian(input + 4);
    CryptHalves(context, encipher ? context.encipherP : context.decipherP, l, r);
    StoreBigEndian(l, output);
    StoreBigEndian(r, output + 4);
}

void BlowfishCbc(std::uint8_t* data, std::size_t length, const std::uint8_t* key, std::size_t keyLength,
                 bool encipher) {
    if (data == nullptr || length < 8) {
        return;
    }
    // The context is large (about 4 KB): keep it off small stacks.
    auto context = new (std::nothrow) BlowfishContext;
    if (context == nullptr) {
        return;
    }
    if (BlowfishInit(key, keyLength, *context) == 0) {
        std::uint8_t previous[8] = {};
        for (std::size_t off = 0; off + 8 <= length; off += 8) {
            std::uint8_t* block = data + off;
            if (encipher) {
                for (int i = 0; i < 8; ++i) block[i] ^= previous[i];
                BlowfishCryptBlock(block, block, *context, true);
                std::memcpy(previous, block, 8);
            } else {
                std::uint8_t cipher[8];
                // The next block is xored with these cipher bytes, which deciphering in place is
                // about to overwrite.
                std::memcpy(cipher, block, 8);
                BlowfishCryptBlock(block, block, *context, false);
                for (int i = 0; i < 8; ++i) block[i] ^= previous[i];
                std::memcpy(previous, cipher, 8);
            }
        }
    }
    // Writes through a volatile pointer cannot be dropped as useless before the delete, so the key
    // words do not stay in freed memory.
    volatile std::uint8_t* wipe = reinterpret_cast<volatile std::uint8_t*>(context);
    for (std::size_t i = 0; i < sizeof(BlowfishContext); ++i) wipe[i] = 0;
    delete context;
}
