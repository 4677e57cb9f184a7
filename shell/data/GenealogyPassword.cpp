/*
 * Turns a password into a text record and checks typed passwords against what is stored. The
 * record is the marker, the iteration count, the salt and the digest, parted by "$", with the
 * bytes in lower-case hex. MakeRecord draws a salt and MakeRecordWithSalt writes the text; Verify
 * asks Classify what kind of text is stored, and for a record derives the digest again with the
 * stored salt and count. Both directions go through DigestOf, so they hash the same bytes.
 */
#include "shell/data/GenealogyPassword.h"

#include "framework/KWin32.h"

#include <bcrypt.h>

#include <cstring>
#include <cwchar>

namespace GenealogyPassword {
namespace {

constexpr wchar_t kMarker[] = L"$pbkdf2-sha256$";
// One less than the array, so that the terminating null is not part of the prefix compared.
constexpr std::size_t kMarkerLength = sizeof(kMarker) / sizeof(wchar_t) - 1;

// Wipes a secret buffer in a way the compiler may not drop.
void Wipe(void* p, std::size_t n) { SecureZeroMemory(p, n); }

struct ParsedRecord {
    std::uint32_t iterations = 0;
    std::uint8_t salt[kSaltBytes] = {};
    std::uint8_t digest[kDigestBytes] = {};
};

// Upper-case digits are refused, which leaves one spelling for a given byte, the one AppendHex
// writes.
int HexValue(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    return -1;
}

// Reads exactly `bytes` bytes of lower-case hex at p; false on any other text.
bool ReadHex(const wchar_t* p, std::uint8_t* out, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        int hi = HexValue(p[2 * i]);
        // The second digit is not looked at when the first is bad, so a text that ends early is
        // not read past its terminator.
        int lo = hi < 0 ? -1 : HexValue(p[2 * i + 1]);
        if (lo < 0) return false;
        // "a7" gives 10 and 7, and 10 << 4 | 7 is 167.
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

// Accepts just the form MakeRecordWithSalt writes. On false, out may already be partly filled and
// must not be used.
bool ParseRecord(const wchar_t* stored, ParsedRecord& out) {
    if (!stored || std::wcsncmp(stored, kMarker, kMarkerLength) != 0) return false;
    const wchar_t* p = stored + kMarkerLength;
    std::uint64_t iterations = 0;
    const wchar_t* digits = p;
    while (*p >= L'0' && *p <= L'9') {
        iterations = iterations * 10 + static_cast<std::uint64_t>(*p - L'0');
        // Tested inside the loop, so a long run of digits stops at the limit before the number can
        // overflow.
        if (iterations > kMaxIterations) return false;
        ++p;
    }
    // A missing count, a leading zero as in "0100", or a character other than "$" after the digits
    // is refused.
    if (p == digits || *digits == L'0' || iterations == 0 || *p != L'$') return false;
    ++p;
    // The exact remaining length is settled first; the fixed offsets used for the salt, the
    // separator and the digest depend on it, and trailing text is refused.
    if (std::wcslen(p) != 2 * kSaltBytes + 1 + 2 * kDigestBytes) return false;
    if (!ReadHex(p, out.salt, kSaltBytes) || p[2 * kSaltBytes] != L'$') return false;
    if (!ReadHex(p + 2 * kSaltBytes + 1, out.digest, kDigestBytes)) return false;
    out.iterations = static_cast<std::uint32_t>(iterations);
    return true;
}

void AppendHex(std::wstring& text, const std::uint8_t* bytes, std::size_t n) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
}

bool DigestOf(const wchar_t* password, const std::uint8_t* salt, std::uint32_t iterations,
              std::uint8_t (&digest)[kDigestBytes]) {
    const wchar_t* text = password ? password : L"";
    // Hashes the UTF-16 bytes without the terminator: "ab" goes in as 4 bytes. A null password
    // counts as an empty one.
    return DerivePbkdf2Sha256(text, std::wcslen(text) * sizeof(wchar_t), salt, kSaltBytes, iterations, digest,
                              kDigestBytes);
}

}  // namespace

bool DerivePbkdf2Sha256(const void* secret, std::size_t secretBytes, const void* salt, std::size_t saltBytes,
                        std::uint32_t iterations, void* out, std::size_t outBytes) {
    // A count of zero or an empty output is refused before a provider is opened.
    if (iterations == 0 || !out || outBytes == 0) return false;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    // BCrypt wants non-const pointers and rejects a null secret even when empty.
    std::uint8_t none = 0;
    NTSTATUS status = BCryptDeriveKeyPBKDF2(
        algorithm, secretBytes ? static_cast<PUCHAR>(const_cast<void*>(secret)) : &none,
        static_cast<ULONG>(secretBytes), saltBytes ? static_cast<PUCHAR>(const_cast<void*>(salt)) : &none,
        static_cast<ULONG>(saltBytes), iterations, static_cast<PUCHAR>(out), static_cast<ULONG>(outBytes), 0);
    // The provider is closed before the status is looked at, so a failed derivation does not leak
    // the handle.
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return BCRYPT_SUCCESS(status);
}

bool ConstantTimeEqual(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    const auto* pa = static_cast<const volatile std::uint8_t*>(a);
    const auto* pb = static_cast<const volatile std::uint8_t*>(b);
    // The loop runs over the longer length and does not stop at a difference, so its duration does
    // not tell where the inputs part. Lengths of 4 and 6 start diff at 1, and since bits are only
    // ever added, the result is false even if the extra bytes are zero.
    std::size_t n = aBytes > bBytes ? aBytes : bBytes;
    unsigned diff = aBytes == bBytes ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t x = i < aBytes ? pa[i] : 0;
        std::uint8_t y = i < bBytes ? pb[i] : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

StoredKind Classify(const wchar_t* stored) {
    if (!stored || !*stored) return StoredKind::None;
    ParsedRecord record;
    // Non-empty text that does not parse in full counts as plain, even when it begins with the
    // marker.
    return ParseRecord(stored, record) ? StoredKind::Record : StoredKind::Plain;
}

bool MakeRecordWithSalt(const wchar_t* password, const std::uint8_t (&salt)[kSaltBytes], std::uint32_t iterations,
                        std::wstring& record) {
    record.clear();
    // The same limits as in ParseRecord, so a record made here can be read back. On failure the
    // record is left empty.
    if (iterations == 0 || iterations > kMaxIterations) return false;
    std::uint8_t digest[kDigestBytes];
    if (!DigestOf(password, salt, iterations, digest)) return false;
    record = kMarker;
    record += std::to_wstring(iterations);
    record += L'$';
    AppendHex(record, salt, kSaltBytes);
    record += L'$';
    AppendHex(record, digest, kDigestBytes);
    Wipe(digest, sizeof digest);
    return true;
}

bool MakeRecord(const wchar_t* password, std::wstring& record) {
    record.clear();
    std::uint8_t salt[kSaltBytes];
    // A fresh random salt makes two records of the same password differ; without one no record is
    // made.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt, sizeof salt, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    return MakeRecordWithSalt(password, salt, kIterations, record);
}

bool Verify(const wchar_t* typed, const wchar_t* stored) {
    const wchar_t* text = typed ? typed : L"";
    switch (Classify(stored)) {
    case StoredKind::None:
        // With nothing stored, an empty or null entry matches and other text does not.
        return *text == 0;
    case StoredKind::Plain:
        return ConstantTimeEqual(text, std::wcslen(text) * sizeof(wchar_t), stored,
                                 std::wcslen(stored) * sizeof(wchar_t));
    case StoredKind::Record: {
        ParsedRecord record;
        // Parsed again because Classify reports the kind but not the values it read.
        if (!ParseRecord(stored, record)) return false;
        std::uint8_t digest[kDigestBytes];
        bool ok = DigestOf(text, record.salt, record.iterations, digest) &&
                  ConstantTimeEqual(digest, kDigestBytes, record.digest, kDigestBytes);
        Wipe(digest, sizeof digest);
        return ok;
    }
    }
    return false;
}

}  // namespace GenealogyPassword
