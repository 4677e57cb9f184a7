#pragma once
// The page cipher: every page of a keyed database file is one XXTEA block of 256
// little-endian words under the MD5 digest of the key bytes. It is bound to SQLite
// as a VFS that wraps the system's default one and is made the default itself, so
// every connection passes through it; a file without a key passes through
// untouched and stays an ordinary SQLite file.
//
// Invariants:
//  1. A keyed main database file holds only whole enciphered pages of 1024 bytes;
//     page 1 is enciphered whole, header included, and the page number plays no
//     part, so equal pages under one key give equal cipher text.
//  2. Page images in a keyed database's rollback journal are enciphered under the
//     database's key; journal headers, page numbers and checksums stay as SQLite
//     writes them. A hot journal therefore rolls back to a file wholly under its
//     key, and is never played back under a key that does not decipher it.
//  3. A keyed file keeps the page size 1024: a pragma asking for another is refused.
//     Memory-mapped reads and WAL are absent from the build and from this VFS.
//  4. Keys live in the open file objects only as digests and are wiped when the
//     file closes. The key bytes themselves are never kept.
//  5. Temporary files and statement journals are not enciphered: KDatabase keeps
//     them in memory, so no plain page reaches the disk.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace PageCodec {

inline constexpr int kPageSize = 1024;
inline constexpr const char* kVfsName = "kinloom-cipher";

// Registers the cipher VFS as SQLite's default (again after a shutdown made the
// system's VFS the default). SQLITE_OK or SQLite's error.
int Register();

// Puts a key on an open database of the connection ("main" or an alias): the file
// is read and written under it from now on; a null key or a length of 0 or less
// makes the file plain. Call it before the first read of the file. SQLITE_OK, or
// SQLITE_ERROR when that database does not go through the cipher VFS.
int SetKey(sqlite3* db, const char* schema, const void* key, int length);

// True when that database of the connection is read and written under a key.
bool HasKey(sqlite3* db, const char* schema);

// The same with the cipher key itself (DeriveKey), null for none: for reopening a
// file under the key it was open under without keeping the key bytes.
int SetKeyDigest(sqlite3* db, const char* schema, const std::uint32_t* digest);
bool GetKeyDigest(sqlite3* db, const char* schema, std::uint32_t out[4]);
int ExpectKeyDigest(const char* path, const std::uint32_t* digest);

// A key for a file that is about to be opened (the file of an ATTACH): the next
// open of that path as a main database takes it. ExpectKeyOf takes a copy of the
// key of a database already open on the connection (none when it has none).
// ForgetExpectedKey drops a key that no open has taken. Paths are UTF-8.
int ExpectKey(const char* path, const void* key, int length);
int ExpectKeyOf(sqlite3* db, const char* schema, const char* path);
void ForgetExpectedKey(const char* path);

// The cipher key of some key bytes: their MD5 digest as four little-endian words.
// False when there is no key (null or length 0 or less).
bool DeriveKey(const void* key, int length, std::uint32_t out[4]);

}  // namespace PageCodec
