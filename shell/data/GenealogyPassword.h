#pragma once
// The stored form of a genealogy's password (config.口令) and its check.
//
// Invariants of the stored form, which is part of the genealogy file format:
// 1. NULL or '' means the genealogy has no password.
// 2. A password record is exactly
//        "$pbkdf2-sha256$" <iterations, decimal> "$" <salt, 32 hex digits> "$" <digest, 64 hex digits>
//    (lower-case hex), where digest = PBKDF2-HMAC-SHA256(UTF-16LE bytes of the
//    password, salt, iterations, 32 bytes) and the salt comes from the
//    system's cryptographic random source. A record is 114 characters or
//    more, longer than any password the system lets a user set (20), so it
//    cannot be mistaken for one.
// 3. Any other value is a plain password written by an older version; it is
//    accepted when equal to the typed text and should be replaced by a record
//    as soon as it has been verified once.
// 4. Every comparison of secrets takes time that depends on their lengths
//    only, never on where they differ.
#include <cstddef>
#include <cstdint>
#include <string>

namespace GenealogyPassword {

enum class StoredKind { None, Record, Plain };

// Work factor of new records: a few tens of milliseconds per derivation.
constexpr std::uint32_t kIterations = 40000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kDigestBytes = 32;
// Records naming more iterations than this are not trusted (a damaged or
// hostile file must not stall the program).
constexpr std::uint32_t kMaxIterations = 10000000;

StoredKind Classify(const wchar_t* stored);

// A new record for the password with a fresh random salt. False (and the
// record left empty) when the system's random source or BCrypt fails.
[[nodiscard]] bool MakeRecord(const wchar_t* password, std::wstring& record);

// The record for a given salt and work factor (the deterministic half of
// MakeRecord). False when BCrypt fails.
[[nodiscard]] bool MakeRecordWithSalt(const wchar_t* password, const std::uint8_t (&salt)[kSaltBytes],
                                      std::uint32_t iterations, std::wstring& record);

// True when the typed text is the password the stored value describes: an
// empty stored value matches only an empty text; a record matches when its
// digest of the text is equal; a plain value matches when equal.
[[nodiscard]] bool Verify(const wchar_t* typed, const wchar_t* stored);

// PBKDF2-HMAC-SHA256 through the system's BCrypt. False on failure.
[[nodiscard]] bool DerivePbkdf2Sha256(const void* secret, std::size_t secretBytes, const void* salt,
                                      std::size_t saltBytes, std::uint32_t iterations, void* out, std::size_t outBytes);

// Equality of two byte blocks in time that depends on their lengths only.
bool ConstantTimeEqual(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes);

}  // namespace GenealogyPassword
