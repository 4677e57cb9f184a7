#pragma once
// The installation key store: one 128-byte database key, made at random once per
// installation, under which every genealogy database of the installation is
// enciphered. It lives in a file of the program folder as a key-protected block
// around a 384-byte record; bytes 128 to 255 are the key, two check values at
// fixed places (settings of the build) recognise a record of this build.
#include "framework/KStoredRecord.h"

#include <array>
#include <cstdint>
#include <memory>

using KeyRecord = std::array<std::uint8_t, 384>;
K_STORED_RECORD(KeyRecord, 384);

inline constexpr int kDatabaseKeyOffset = 128;
inline constexpr int kDatabaseKeyLength = 128;
static_assert(kDatabaseKeyOffset + kDatabaseKeyLength <= int(sizeof(KeyRecord)));

// The record of the file, or null when it is missing, damaged or foreign.
std::unique_ptr<KeyRecord> ReadKeyStore(const wchar_t* path);
// A new record with a key from the system's cryptographic random source, written
// to a new file; null when the file already exists (it is never overwritten), or
// when it cannot be written.
std::unique_ptr<KeyRecord> CreateKeyStore(const wchar_t* path);

// The start-up's step: the record of the file, or a new file when there is none
// that can be read, held for the whole run. False when the file can be neither
// read nor created.
bool LoadInstallationKey(const wchar_t* path);

// The record read at start, held for the whole run.
void SetInstallationKey(std::unique_ptr<KeyRecord> record);
const KeyRecord* InstallationKey();
// Wipes and frees it.
void FreeInstallationKey();

inline const std::uint8_t* DatabaseKeyBytes(const KeyRecord& record) { return record.data() + kDatabaseKeyOffset; }
