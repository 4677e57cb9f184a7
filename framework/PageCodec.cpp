#include "framework/PageCodec.h"

#include "framework/KWin32.h"
#include "framework/MD5.h"
#include "framework/Xxtea.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace PageCodec {
namespace {

constexpr sqlite3_int64 kPage = kPageSize;
// Journal headers are written in chunks of min(page size, sector size); a sector
// of 512 keeps every header chunk shorter than a page, so a transfer of exactly
// one page to or from a journal is always a page image.
constexpr int kSectorSize = 512;
// Writes of a main database or its journal are held back up to this many
// bytes (see Stage): those that continue one another are handed on as one
// (SQLite writes each journal record in three), and the page images among
// them are enciphered together when they are handed on, several side by side.
constexpr int kHeldBytes = 128 * 1024;
// Runs of held bytes that do not continue one another (a commit writes the
// changed pages of the database in page order, mostly apart).
constexpr int kHeldRuns = kHeldBytes / kPageSize;

enum class FileKind { MainDatabase, MainJournal, Other };

struct Key {
    bool present;
    std::uint32_t words[4];
};

void Wipe(void* p, std::size_t n) {
    volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
    while (n--) *b++ = 0;
}

struct CipherFile {
    sqlite3_file base;
    sqlite3_file* real;  // the wrapped VFS's file, placed right behind this one
    FileKind kind;
    Key key;               // main databases only
    CipherFile* database;  // a journal's main database (outlives the journal)
    CipherFile* journal;   // a main database's open journal
    // The wrapped file's handle, for writes of our own (see WriteThrough);
    // null when the wrapped VFS does not give it.
    HANDLE handle;
    // Bytes written but not handed on yet (see Stage): heldLength bytes of
    // held, in runs each going to its own offset in the file, in the order
    // they were written. The page images among them are still plain, at the
    // starts in held listed in plainPages.
    std::uint8_t* held;  // kHeldBytes, made on first use
    int heldLength;
    struct HeldRun {
        sqlite3_int64 offset;
        int start;
        int length;
    } runs[kHeldRuns];
    int runCount;
    int plainPages[kHeldBytes / kPageSize];
    int plainCount;
    alignas(8) std::uint8_t scratch[kPageSize];
};

sqlite3_vfs g_vfs;
sqlite3_vfs* g_inner = nullptr;
std::mutex g_expectedMutex;
std::map<std::string, Key>* g_expected = nullptr;  // full path -> key, for ATTACH

sqlite3_vfs* Inner() { return g_inner; }

extern const sqlite3_io_methods kIoMethods;

CipherFile* AsCipher(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f); }

// ---- held writes ----------------------------------------------------------------------------
//
// A main database and its journal hold back their writes. Only one of the
// two holds bytes at any time: a write to one hands the other's on first,
// and every other operation on either (read, size, truncate, sync, lock,
// unlock, file control, close) hands both on first. Held runs are handed on
// in the order they were written, a write that continues the run before it
// joined to it. The wrapped file therefore receives exactly SQLite's writes
// in SQLite's order, some of them joined, and nothing is held across a
// sync, a lock change or a read: a process that dies with bytes held dies
// as if it had stopped just before writing them. (Only a reader that looks
// at a journal while its transaction is open, which SQLite never does, can
// see it shorter than SQLite wrote it.) Page images are held plain and
// enciphered just before they are handed on; plain bytes never reach the
// wrapped file.

// The file whose writes are ordered with f's: a database's journal, a
// journal's database.
CipherFile* Partner(CipherFile* f) {
    if (f->kind == FileKind::MainDatabase) return f->journal;
    if (f->kind == FileKind::MainJournal) return f->database;
    return nullptr;
}

// Writes bytes at offset into the wrapped file. The wrapped VFS writes
// through an OVERLAPPED at the offset, which under Wine costs a round trip to
// the server for every write (the completion it posts); a write at the file
// pointer does not. So the pointer is set and the bytes written here; the
// wrapped VFS reads and writes at explicit offsets only and never relies on
// where the pointer stands. Anything short of the whole write is handed to
// the wrapped VFS to write again at the same offset: its retries, its error
// codes (SQLITE_FULL, SQLITE_IOERR_WRITE) and its last error then stand.
int WriteThrough(CipherFile* f, const void* bytes, int amount, sqlite3_int64 offset) {
    if (f->handle != nullptr && amount > 0) {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        DWORD written = 0;
        if (::SetFilePointerEx(f->handle, to, nullptr, FILE_BEGIN) &&
            ::WriteFile(f->handle, bytes, DWORD(amount), &written, nullptr) && written == DWORD(amount)) {
            return SQLITE_OK;
        }
    }
    return f->real->pMethods->xWrite(f->real, bytes, amount, offset);
}

const Key* KeyOf(CipherFile* f);

void DropHeld(CipherFile* f) {
    f->heldLength = 0;
    f->runCount = 0;
    f->plainCount = 0;
}

// Enciphers the held page images and writes the held runs in order; the
// first error ends it (what was not written is dropped, as by a process
// that stopped there).
int HandOn(CipherFile* f) {
    if (f == nullptr || f->heldLength == 0) return SQLITE_OK;
    if (f->plainCount > 0) {
        const Key* key = KeyOf(f);
        if (key == nullptr) {
            // The key went with the database: the plain pages are not written.
            Wipe(f->held, size_t(f->heldLength));
            DropHeld(f);
            return SQLITE_IOERR_WRITE;
        }
        std::uint8_t* pages[kHeldBytes / kPageSize];
        for (int i = 0; i < f->plainCount; ++i) pages[i] = f->held + f->plainPages[i];
        XxteaEncipherPages(pages, size_t(f->plainCount), key->words);
    }
    const int runs = f->runCount;
    DropHeld(f);
    for (int i = 0; i < runs; ++i) {
        const CipherFile::HeldRun& run = f->runs[i];
        const int rc = WriteThrough(f, f->held + run.start, run.length, run.offset);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Hands on what f and its partner hold; the first error.
int HandOnAll(CipherFile* f) {
    const int partner = HandOn(Partner(f));
    const int own = HandOn(f);
    return partner != SQLITE_OK ? partner : own;
}

// Writes at once what is not held: a plain page image (plainPage, one page
// under key) enciphered in the scratch page first.
int WriteNow(CipherFile* f, const void* bytes, int amount, sqlite3_int64 offset, const Key* plainPage) {
    if (plainPage == nullptr) return WriteThrough(f, bytes, amount, offset);
    std::memcpy(f->scratch, bytes, kPageSize);
    XxteaEncipherBytes(f->scratch, kPageSize, plainPage->words);
    return WriteThrough(f, f->scratch, kPageSize, offset);
}

// Writes bytes at offset through f, held back while there is room. A page
// image to be enciphered under a key comes plain, with plainPage naming the key.
int Stage(CipherFile* f, const void* bytes, int amount, sqlite3_int64 offset, const Key* plainPage = nullptr) {
    // A journal of a database that does not pass through here writes at once.
    const bool holds = f->kind == FileKind::MainDatabase || (f->kind == FileKind::MainJournal && f->database);
    if (!holds) return WriteNow(f, bytes, amount, offset, plainPage);
    int rc = HandOn(Partner(f));
    if (rc != SQLITE_OK) return rc;
    bool placed = false;
    if (f->heldLength > 0 && f->heldLength + amount <= kHeldBytes) {
        CipherFile::HeldRun& last = f->runs[f->runCount - 1];
        if (offset == last.offset + last.length) {
            last.length += amount;
            placed = true;
        } else if (f->runCount < kHeldRuns) {
            f->runs[f->runCount++] = {offset, f->heldLength, amount};
            placed = true;
        }
    }
    if (!placed) {
        rc = HandOn(f);
        if (rc != SQLITE_OK) return rc;
        if (amount > kHeldBytes) return WriteNow(f, bytes, amount, offset, plainPage);
        if (f->held == nullptr) {
            f->held = static_cast<std::uint8_t*>(sqlite3_malloc(kHeldBytes));
            if (f->held == nullptr) return WriteNow(f, bytes, amount, offset, plainPage);
        }
        f->runs[0] = {offset, 0, amount};
        f->runCount = 1;
    }
    std::memcpy(f->held + f->heldLength, bytes, size_t(amount));
    if (plainPage != nullptr) f->plainPages[f->plainCount++] = f->heldLength;
    f->heldLength += amount;
    return SQLITE_OK;
}

const Key* KeyOf(CipherFile* f) {
    if (f->kind == FileKind::MainDatabase) return f->key.present ? &f->key : nullptr;
    if (f->kind == FileKind::MainJournal && f->database != nullptr && f->database->key.present)
        return &f->database->key;
    return nullptr;
}

int Close(sqlite3_file* file) {
    CipherFile* f = AsCipher(file);
    int rc = HandOnAll(f);
    if (f->kind == FileKind::MainJournal && f->database && f->database->journal == f) f->database->journal = nullptr;
    if (f->kind == FileKind::MainDatabase && f->journal) f->journal->database = nullptr;
    if (f->held) {
        Wipe(f->held, kHeldBytes);
        sqlite3_free(f->held);
        f->held = nullptr;
    }
    if (f->real->pMethods != nullptr) {
        const int closed = f->real->pMethods->xClose(f->real);
        if (rc == SQLITE_OK) rc = closed;
    }
    Wipe(&f->key, sizeof(f->key));
    Wipe(f->scratch, sizeof(f->scratch));
    return rc;
}

// Reads whole pages of a keyed database and deciphers them. A page cut short by
// the end of the file cannot be deciphered and reads as zeros, as SQLite expects
// of bytes beyond the end.
int ReadPages(CipherFile* f, const Key& key, std::uint8_t* out, int amount, sqlite3_int64 offset) {
    int rc = f->real->pMethods->xRead(f->real, out, amount, offset);
    int whole = amount / kPageSize;
    if (rc == SQLITE_IOERR_SHORT_READ) {
        sqlite3_int64 size = 0;
        if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK) size = offset;
        sqlite3_int64 available = size > offset ? (size - offset) / kPage : 0;
        if (available < whole) {
            std::memset(out + available * kPage, 0, size_t(amount - available * kPage));
            whole = int(available);
        }
    } else if (rc != SQLITE_OK) {
        return rc;
    }
    for (int i = 0; i < whole; ++i) {
        XxteaDecipherBytes(out + i * kPage, kPageSize, key.words);
    }
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    const Key* key = KeyOf(f);
    std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
    if (key == nullptr) {
        return f->real->pMethods->xRead(f->real, buffer, amount, offset);
    }
    if (f->kind == FileKind::MainJournal) {
        int rc = f->real->pMethods->xRead(f->real, buffer, amount, offset);
        if (rc == SQLITE_OK && amount == kPageSize) {
            XxteaDecipherBytes(out, kPageSize, key->words);
        }
        return rc;
    }
    if (offset % kPage == 0 && amount % kPageSize == 0) {
        return ReadPages(f, *key, out, amount, offset);
    }
    // Part of a page (SQLite reads the header before it knows the page size):
    // decipher the whole pages around it and hand out the part asked for.
    int result = SQLITE_OK;
    std::uint8_t page[kPageSize];
    sqlite3_int64 end = offset + amount;
    for (sqlite3_int64 pageStart = offset - offset % kPage; pageStart < end; pageStart += kPage) {
        int rc = ReadPages(f, *key, page, kPageSize, pageStart);
        if (rc == SQLITE_IOERR_SHORT_READ) {
            result = rc;
        } else if (rc != SQLITE_OK) {
            Wipe(page, sizeof(page));
            return rc;
        }
        sqlite3_int64 from = pageStart > offset ? pageStart : offset;
        sqlite3_int64 to = pageStart + kPage < end ? pageStart + kPage : end;
        std::memcpy(out + (from - offset), page + (from - pageStart), size_t(to - from));
    }
    Wipe(page, sizeof(page));
    return result;
}

int WritePage(CipherFile* f, const Key& key, const std::uint8_t* page, sqlite3_int64 offset) {
    return Stage(f, page, kPageSize, offset, &key);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    CipherFile* f = AsCipher(file);
    const Key* key = KeyOf(f);
    const std::uint8_t* in = static_cast<const std::uint8_t*>(buffer);
    if (key == nullptr) return Stage(f, buffer, amount, offset);
    if (f->kind == FileKind::MainJournal) {
        if (amount == kPageSize) return WritePage(f, *key, in, offset);
        return Stage(f, buffer, amount, offset);
    }
    if (offset % kPage == 0 && amount % kPageSize == 0) {
        for (int i = 0; i < amount / kPageSize; ++i) {
            int rc = WritePage(f, *key, in + i * kPage, offset + i * kPage);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }
    // SQLite writes whole pages; anything else is merged into the page it falls in.
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    std::uint8_t page[kPageSize];
    sqlite3_int64 end = offset + amount;
    for (sqlite3_int64 pageStart = offset - offset % kPage; pageStart < end; pageStart += kPage) {
        int rc = ReadPages(f, *key, page, kPageSize, pageStart);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
            Wipe(page, sizeof(page));
            return rc;
        }
        sqlite3_int64 from = pageStart > offset ? pageStart : offset;
        sqlite3_int64 to = pageStart + kPage < end ? pageStart + kPage : end;
        std::memcpy(page + (from - pageStart), in + (from - offset), size_t(to - from));
        rc = WritePage(f, *key, page, pageStart);
        if (rc != SQLITE_OK) {
            Wipe(page, sizeof(page));
            return rc;
        }
    }
    Wipe(page, sizeof(page));
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}
int Sync(sqlite3_file* file, int flags) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}
int Lock(sqlite3_file* file, int level) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xLock(f->real, level);
}
int Unlock(sqlite3_file* file, int level) {
    CipherFile* f = AsCipher(file);
    // The lock goes even when held bytes could not be handed on.
    const int rc = HandOnAll(f);
    const int unlocked = f->real->pMethods->xUnlock(f->real, level);
    return rc != SQLITE_OK ? rc : unlocked;
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
    CipherFile* f = AsCipher(file);
    if (const int rc = HandOnAll(f); rc != SQLITE_OK) return rc;
    if (op == SQLITE_FCNTL_PRAGMA && KeyOf(f) != nullptr) {
        char** a = static_cast<char**>(arg);
        if (a[1] != nullptr && a[2] != nullptr && sqlite3_stricmp(a[1], "page_size") == 0 &&
            std::atoi(a[2]) != kPageSize) {
            a[0] = sqlite3_mprintf("the page size of an enciphered database is fixed at %d", kPageSize);
            return SQLITE_ERROR;
        }
    }
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int SectorSize(sqlite3_file* file) {
    CipherFile* f = AsCipher(file);
    if (f->kind == FileKind::MainDatabase) return kSectorSize;
    return f->real->pMethods->xSectorSize(f->real);
}

int DeviceCharacteristics(sqlite3_file* file) {
    CipherFile* f = AsCipher(file);
    return f->real->pMethods->xDeviceCharacteristics(f->real);
}

// Version 1: no shared memory and no memory mapping, so neither WAL nor mmap can
// bypass the cipher.
const sqlite3_io_methods kIoMethods = {1,
                                       Close,
                                       Read,
                                       Write,
                                       Truncate,
                                       Sync,
                                       FileSize,
                                       Lock,
                                       Unlock,
                                       CheckReservedLock,
                                       FileControl,
                                       SectorSize,
                                       DeviceCharacteristics,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// A hot journal played back under a wrong key would fail its checksums, be taken
// for a torn journal and deleted, leaving a torn database. Before SQLite sees a
// journal, its first page record (synced before the header's record count was
// written) must check out under the database's key.
bool JournalMatchesKey(sqlite3_file* real, const Key& key) {
    static const std::uint8_t kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || size < 28) return true;
    std::uint8_t header[28];
    if (real->pMethods->xRead(real, header, sizeof(header), 0) != SQLITE_OK) return true;
    if (std::memcmp(header, kMagic, sizeof(kMagic)) != 0) return true;
    std::uint32_t records = LoadBigEndian(header + 8);
    std::uint32_t checksumInit = LoadBigEndian(header + 12);
    std::uint32_t sector = LoadBigEndian(header + 20);
    std::uint32_t pageSize = LoadBigEndian(header + 24);
    if (records == 0 || pageSize != std::uint32_t(kPageSize) || sector < 32 || sector > 65536 ||
        size < sqlite3_int64(sector) + kPage + 8) {
        return true;  // nothing SQLite would play back page by page under this key
    }
    std::uint8_t record[kPageSize + 8];
    if (real->pMethods->xRead(real, record, sizeof(record), sector) != SQLITE_OK) return true;
    std::uint8_t* data = record + 4;
    XxteaDecipherBytes(data, kPageSize, key.words);
    std::uint32_t sum = checksumInit;
    for (int i = kPageSize - 200; i > 0; i -= 200) sum += data[i];
    bool matches = sum == LoadBigEndian(record + 4 + kPageSize);
    Wipe(record, sizeof(record));
    return matches;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CipherFile* f = AsCipher(file);
    std::memset(f, 0, sizeof(CipherFile));
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(CipherFile));
    int rc = Inner()->xOpen(Inner(), name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        f->base.pMethods = nullptr;
        return rc;
    }
    f->kind = FileKind::Other;
    if ((flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) && f->real->pMethods != nullptr &&
        f->real->pMethods->xFileControl(f->real, SQLITE_FCNTL_WIN32_GET_HANDLE, &f->handle) != SQLITE_OK) {
        f->handle = nullptr;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) && name != nullptr) {
        f->kind = FileKind::MainDatabase;
        std::lock_guard<std::mutex> lock(g_expectedMutex);
        if (g_expected != nullptr) {
            auto it = g_expected->find(name);
            if (it != g_expected->end()) {
                f->key = it->second;
                Wipe(&it->second, sizeof(it->second));
                g_expected->erase(it);
            }
        }
    } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name != nullptr) {
        f->kind = FileKind::MainJournal;
        sqlite3_file* db = sqlite3_database_file_object(name);
        if (db != nullptr && db->pMethods == &kIoMethods) {
            f->database = AsCipher(db);
            if (f->database->key.present && !JournalMatchesKey(f->real, f->database->key)) {
                f->real->pMethods->xClose(f->real);
                f->base.pMethods = nullptr;
                return SQLITE_NOTADB;
            }
            f->database->journal = f;
        }
    }
    f->base.pMethods = &kIoMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Inner()->xDelete(Inner(), name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Inner()->xAccess(Inner(), name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return Inner()->xFullPathname(Inner(), name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return Inner()->xDlOpen(Inner(), name); }
void DlError(sqlite3_vfs*, int n, char* out) { Inner()->xDlError(Inner(), n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return Inner()->xDlSym(Inner(), handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { Inner()->xDlClose(Inner(), handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return Inner()->xRandomness(Inner(), n, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return Inner()->xSleep(Inner(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return Inner()->xCurrentTime(Inner(), out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
    return Inner()->xGetLastError ? Inner()->xGetLastError(Inner(), n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return Inner()->xCurrentTimeInt64(Inner(), out); }

bool FullPath(const char* path, std::string& out) {
    if (Register() != SQLITE_OK || path == nullptr) return false;
    std::string buffer(size_t(Inner()->mxPathname) + 1, '\0');
    if (Inner()->xFullPathname(Inner(), path, Inner()->mxPathname + 1, buffer.data()) != SQLITE_OK) return false;
    out.assign(buffer.c_str());
    return true;
}

CipherFile* DatabaseFile(sqlite3* db, const char* schema) {
    sqlite3_file* file = nullptr;
    if (db == nullptr ||
        sqlite3_file_control(db, schema ? schema : "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods != &kIoMethods) {
        return nullptr;
    }
    return AsCipher(file);
}

int Expect(const char* path, const Key& key) {
    std::string full;
    if (!FullPath(path, full)) return SQLITE_ERROR;
    std::lock_guard<std::mutex> lock(g_expectedMutex);
    if (g_expected == nullptr) g_expected = new std::map<std::string, Key>;
    (*g_expected)[full] = key;
    return SQLITE_OK;
}

}  // namespace

bool DeriveKey(const void* key, int length, std::uint32_t out[4]) {
    if (key == nullptr || length <= 0) return false;
    MD5Context context;
    MD5Init(context);
    MD5Update(context, static_cast<const std::uint8_t*>(key), std::size_t(length));
    std::uint8_t digest[16];
    MD5Final(digest, context);
    for (int i = 0; i < 4; ++i) {
        out[i] = std::uint32_t(digest[4 * i]) | (std::uint32_t(digest[4 * i + 1]) << 8) |
                 (std::uint32_t(digest[4 * i + 2]) << 16) | (std::uint32_t(digest[4 * i + 3]) << 24);
    }
    Wipe(digest, sizeof(digest));
    return true;
}

int Register() {
    if (sqlite3_vfs_find(nullptr) == &g_vfs) return SQLITE_OK;
    if (g_inner == nullptr) {
        int rc = sqlite3_initialize();
        if (rc != SQLITE_OK) return rc;
        sqlite3_vfs* inner = sqlite3_vfs_find("win32");
        if (inner == nullptr) inner = sqlite3_vfs_find(nullptr);
        if (inner == nullptr || inner == &g_vfs) return SQLITE_ERROR;
        g_inner = inner;
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(CipherFile)) + inner->szOsFile;
        g_vfs.mxPathname = inner->mxPathname;
        g_vfs.zName = kVfsName;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    }
    return sqlite3_vfs_register(&g_vfs, 1);
}

int SetKeyDigest(sqlite3* db, const char* schema, const std::uint32_t* digest) {
    CipherFile* f = DatabaseFile(db, schema);
    if (f == nullptr) return SQLITE_ERROR;
    f->key.present = digest != nullptr;
    if (digest != nullptr) {
        std::memcpy(f->key.words, digest, sizeof(f->key.words));
        // Only takes effect on a database that is still empty.
        char* sql = sqlite3_mprintf("PRAGMA \"%w\".page_size=%d", schema ? schema : "main", kPageSize);
        int rc = sql ? sqlite3_exec(db, sql, nullptr, nullptr, nullptr) : SQLITE_NOMEM;
        sqlite3_free(sql);
        if (rc != SQLITE_OK) return rc;
    } else {
        Wipe(f->key.words, sizeof(f->key.words));
    }
    return SQLITE_OK;
}

int SetKey(sqlite3* db, const char* schema, const void* key, int length) {
    Key k{};
    k.present = DeriveKey(key, length, k.words);
    int rc = SetKeyDigest(db, schema, k.present ? k.words : nullptr);
    Wipe(&k, sizeof(k));
    return rc;
}

bool GetKeyDigest(sqlite3* db, const char* schema, std::uint32_t out[4]) {
    CipherFile* f = DatabaseFile(db, schema);
    if (f == nullptr || !f->key.present) return false;
    std::memcpy(out, f->key.words, sizeof(f->key.words));
    return true;
}

int ExpectKeyDigest(const char* path, const std::uint32_t* digest) {
    Key k{};
    k.present = digest != nullptr;
    if (digest != nullptr) std::memcpy(k.words, digest, sizeof(k.words));
    int rc = Expect(path, k);
    Wipe(&k, sizeof(k));
    return rc;
}

bool HasKey(sqlite3* db, const char* schema) {
    CipherFile* f = DatabaseFile(db, schema);
    return f != nullptr && f->key.present;
}

int ExpectKey(const char* path, const void* key, int length) {
    Key k{};
    k.present = DeriveKey(key, length, k.words);
    int rc = Expect(path, k);
    Wipe(&k, sizeof(k));
    return rc;
}

int ExpectKeyOf(sqlite3* db, const char* schema, const char* path) {
    CipherFile* f = DatabaseFile(db, schema);
    if (f == nullptr) return SQLITE_ERROR;
    return Expect(path, f->key);
}

void ForgetExpectedKey(const char* path) {
    std::string full;
    if (!FullPath(path, full)) return;
    std::lock_guard<std::mutex> lock(g_expectedMutex);
    if (g_expected == nullptr) return;
    auto it = g_expected->find(full);
    if (it != g_expected->end()) {
        Wipe(&it->second, sizeof(it->second));
        g_expected->erase(it);
    }
}

}  // namespace PageCodec
