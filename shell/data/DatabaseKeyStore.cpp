/*
 * Keeps the installation's database key on disk and in memory. LoadInstallationKey reads the key
 * file or, failing that, creates one, and hands the record to SetInstallationKey; from there
 * InstallationKey lends it out until FreeInstallationKey wipes it. Reading and creating mirror
 * each other: the same key text protects the block, and the two check values stored on creation
 * are compared on reading.
 */
#include "shell/data/DatabaseKeyStore.h"

#include "framework/DatabaseSettings.h"
#include "framework/KArchive.h"
#include "framework/KBuffer.h"
#include "framework/KWin32.h"

#include <bcrypt.h>

#include <cstring>

namespace {

// The check values must lie outside the key, because CreateKeyStore writes them first and the
// random key afterwards. With the key at 128 to 255, an offset of 124 or 256 passes, while 126
// would have its last two bytes overwritten and the record would be rejected when read.
static_assert(kKeyStoreCheck1Offset + 4 <= kDatabaseKeyOffset ||
              kKeyStoreCheck1Offset >= kDatabaseKeyOffset + kDatabaseKeyLength);
static_assert(kKeyStoreCheck2Offset + 4 <= kDatabaseKeyOffset ||
              kKeyStoreCheck2Offset >= kDatabaseKeyOffset + kDatabaseKeyLength);
static_assert(kKeyStoreCheck1Offset + 4 <= int(sizeof(KeyRecord)) &&
              kKeyStoreCheck2Offset + 4 <= int(sizeof(KeyRecord)));

std::unique_ptr<KeyRecord> g_installationKey;

void Wipe(void* p, size_t n) {
    // Writing through a volatile pointer keeps the compiler from dropping the loop as a store to
    // memory that is not read again.
    volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
    while (n--) *b++ = 0;
}

// Assembles the value low byte first, the order StoreDword writes, without needing p to be
// aligned.
std::uint32_t LoadDword(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void StoreDword(std::uint32_t v, std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

bool ReadWholeFile(const wchar_t* path, KBuffer& bytes) {
    HANDLE file =
        ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Accepts 1 to 65535 bytes, so an empty file fails here and the casts to int and DWORD cannot
    // cut the size short.
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 65536 &&
              bytes.Reserve(int(size.QuadPart), true);
    DWORD read = 0;
    ok = ok && ::ReadFile(file, bytes.GetData(), DWORD(size.QuadPart), &read, nullptr) && read == DWORD(size.QuadPart);
    ::CloseHandle(file);
    return ok;
}

}  // namespace

std::unique_ptr<KeyRecord> ReadKeyStore(const wchar_t* path) {
    if (path == nullptr) return nullptr;
    KBuffer file, plain;
    // The length must be exactly that of a record, because the check values and the copy below
    // read at fixed places in it.
    if (!ReadWholeFile(path, file) || !ReadProtectedBlock(file.GetData(), file.GetLength(), kKeyStoreKeyText, plain) ||
        plain.GetLength() != int(sizeof(KeyRecord))) {
        return nullptr;
    }
    const std::uint8_t* p = plain.GetData();
    std::unique_ptr<KeyRecord> record;
    if (LoadDword(p + kKeyStoreCheck1Offset) == kKeyStoreCheck1 &&
        LoadDword(p + kKeyStoreCheck2Offset) == kKeyStoreCheck2) {
        record = std::make_unique<KeyRecord>();
        std::memcpy(record->data(), p, record->size());
    }
    // Runs whether or not the check values matched, since the deciphered bytes lie in this buffer
    // in both cases.
    Wipe(plain.GetData(), size_t(plain.GetLength()));
    return record;
}

std::unique_ptr<KeyRecord> CreateKeyStore(const wchar_t* path) {
    if (path == nullptr) return nullptr;
    auto record = std::make_unique<KeyRecord>();
    record->fill(0);
    StoreDword(kKeyStoreCheck1, record->data() + kKeyStoreCheck1Offset);
    StoreDword(kKeyStoreCheck2, record->data() + kKeyStoreCheck2Offset);
    // Zero is the success status. The file is created further down, so a failure here or in the
    // protection step leaves none behind.
    if (BCryptGenRandom(nullptr, record->data() + kDatabaseKeyOffset, kDatabaseKeyLength,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        return nullptr;
    }
    KBuffer block;
    if (!WriteProtectedBlock(record->data(), int(record->size()), kKeyStoreKeyText, block)) return nullptr;
    // CREATE_NEW: an existing key file, whatever it holds, is never replaced.
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD written = 0;
    // Flushed before the key is handed out: a database enciphered under a key that never reached
    // the disk could not be opened again.
    bool ok = ::WriteFile(file, block.GetData(), DWORD(block.GetLength()), &written, nullptr) &&
              written == DWORD(block.GetLength()) && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (!ok) {
        ::DeleteFileW(path);  // ours, and unusable: the next start makes it again
        return nullptr;
    }
    return record;
}

bool LoadInstallationKey(const wchar_t* path) {
    std::unique_ptr<KeyRecord> record = ReadKeyStore(path);
    // Tried after every failed read. If a file exists but was not accepted, CREATE_NEW refuses to
    // replace it and the start-up step returns false.
    if (!record) record = CreateKeyStore(path);
    if (!record) return false;
    SetInstallationKey(std::move(record));
    return true;
}

// Takes ownership. The previous record is wiped and freed first, so pointers obtained from
// InstallationKey earlier are no longer valid.
void SetInstallationKey(std::unique_ptr<KeyRecord> record) {
    FreeInstallationKey();
    g_installationKey = std::move(record);
}

// Null before a record is set and after it has been freed; the caller does not own the result.
const KeyRecord* InstallationKey() { return g_installationKey.get(); }

void FreeInstallationKey() {
    if (g_installationKey) {
        Wipe(g_installationKey->data(), g_installationKey->size());
        g_installationKey.reset();
    }
}
