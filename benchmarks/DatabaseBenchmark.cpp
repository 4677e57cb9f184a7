// Figures of the page cipher: 100,000 person rows of about 250 characters written
// into the person table with its indexes in one transaction and read back, once
// under the cipher and once on a plain file, and raw XXTEA over 1024-byte pages.
//   build/wine-run.sh build/bench/database_benchmark.exe [rows]
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"
#include "framework/KWin32.h"
#include "framework/Xxtea.h"
#include "shell/data/GenealogySchema.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// What the cipher may cost against the same file without it.
constexpr double kInsertRatioLimit = 1.15;
// Both limits bound cipher seconds divided by plain seconds: 1.5 lets the scan take half as long
// again as on the plain file.
constexpr double kScanRatioLimit = 1.5;

double Now() {
    LARGE_INTEGER f, t;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t);
    // Both readings become doubles before the division; dividing the integers would drop the
    // fraction of a second.
    return double(t.QuadPart) / double(f.QuadPart);
}

// One run's results. The ok flag is set only at the very end of Run, so a set that came back early
// is recognised by it.
struct Figures {
    double insertSeconds = 0;
    double scanSeconds = 0;
    long long scannedUnits = 0;
    long long fileBytes = 0;
    // What the two runs must share, read from the file and the connections.
    int pageSize = 0, readerPageSize = 0, readerCacheSize = 0;
    // The initial values of the fields stay in place when a run stops before reaching them.
    std::string journalMode;
    int synchronous = -1;
    bool ok = false;
};

int PragmaInt(sqlite3* db, const char* pragma) {
    sqlite3_stmt* s = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return value;
}

std::string PragmaText(sqlite3* db, const char* pragma) {
    sqlite3_stmt* s = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, pragma, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        // The copy is made before the finalize, which ends the life of SQLite's buffer; a NULL
        // column becomes an empty string.
        value = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(s);
    return value;
}

// Repeatable filler: the same i gives the same characters, so both files hold identical rows. A
// shorter text is the beginning of a longer one with the same i.
std::wstring Text(int i, int units) {
    static const wchar_t kPool[] =
        L"陈李张王刘杨赵黄周吴徐孙胡朱高林何郭马罗梁宋郑谢韩唐冯于董萧程曹袁邓许傅沈曾彭吕"
        L"公讳字号生于卒葬娶氏子女长次三四五六七八九十年月日时山之原向";
    std::wstring out;
    // Unsigned arithmetic wraps by definition, so large row numbers are fine here; i = 0 starts
    // from 1.
    unsigned x = unsigned(i) * 2654435761u + 1u;
    for (int k = 0; k < units; ++k) {
        x = x * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat quickly. The -1
        // leaves out the closing null, which would otherwise cut a bound text short. For i = 0 the
        // first x is 1103527590, shifted 16838, and modulo the 70 characters 38, which picks 彭.
        out += kPool[(x >> 16) % (sizeof(kPool) / sizeof(kPool[0]) - 1)];
    }
    return out;
}

// Fills a new file, closes it and scans it on another connection, timing both halves. A failed
// step returns the figures gathered so far with ok still false. The file stays on disk for the
// caller to delete.
Figures Run(const std::wstring& path, bool cipher, int rows) {
    Figures f;
    ::DeleteFileW(path.c_str());
    // The same bytes have to serve Create here and Open for the scan.
    const std::string key(128, '\x3C');
    KDatabase db;
    if (!db.Create(path.c_str(), key.data(), int(key.size()))) return f;
    // The plain file is created like the other and gives up its key before the tables are made, so
    // the rows are written without it.
    if (!cipher && !db.RemoveKey()) return f;
    if (!CreateGenealogyTables(db, false)) return f;
    f.pageSize = db.QueryInt(L"PRAGMA page_size");
    f.journalMode = PragmaText(db.GetHandle(), "PRAGMA journal_mode");
    f.synchronous = PragmaInt(db.GetHandle(), "PRAGMA synchronous");

    // The insert time covers preparing the statement, making the texts and the commit; table
    // creation is outside it.
    const double t0 = Now();
    KTransaction unit(db);
    KStatement holder(
        db.Prepare(L"INSERT INTO [tblShiBiao](sb_shi, sb_min, sb_fu, sb_fuid, sb_zi1, sb_nv1, sb_text, "
                   L"sb_sxid, sb_prnord, sb_hangxu, sb_shixu, sb_bei) "
                   L"VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
    if (!holder) return f;
    sqlite3_stmt* stmt = holder.Get();
    bool ok = unit.IsOpen();
    // The first failing row clears ok and ends the loop, and the commit is then skipped.
    for (int i = 1; ok && i <= rows; ++i) {
        // The five texts have 3 + 3 + 8 + 6 + 228 = 248 characters. The father's name is the name
        // of row i / 3: row 12000 names the person of row 4000.
        const std::wstring name = Text(i, 3), father = Text(i / 3, 3), sons = Text(i + 7, 8),
                           daughters = Text(i + 9, 6), body = Text(i + 11, 228);
        // The remainders spread rows over small ranges: this one runs from 1 to 40, with row 39
        // giving 40 and row 40 giving 1 again.
        sqlite3_bind_int(stmt, 1, 1 + i % 40);
        // SQLITE_TRANSIENT makes SQLite take its own copy, and -1 reads up to the null.
        sqlite3_bind_text16(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 3, father.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 4, i / 3);
        sqlite3_bind_text16(stmt, 5, sons.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 6, daughters.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 7, body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 8, 1 + i % 500);
        sqlite3_bind_int(stmt, 9, i);
        sqlite3_bind_int(stmt, 10, i % 9);
        sqlite3_bind_int(stmt, 11, 1900 + i % 100);
        sqlite3_bind_int(stmt, 12, i % 4);
        // A stepped statement must be reset before new values can be bound to it for the next row.
        ok = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_reset(stmt) == SQLITE_OK;
    }
    // The statement is let go before the commit and before the connection closes.
    holder.Reset();
    ok = ok && unit.Commit();
    f.insertSeconds = Now() - t0;
    if (!ok) return f;
    db.Close();

    // Read back on a fresh connection, so the pages come from the file; the same
    // loop for both files (a plain file opens only as what it is, without a key).
    sqlite3* reader = nullptr;
    if (cipher) {
        if (!db.Open(path.c_str(), key.data(), int(key.size()))) return f;
        reader = db.GetHandle();
    } else {
        // With length -1 the count includes the null, so a path of 10 ASCII characters gives n =
        // 11. SQLite wants the path in UTF-8.
        int n = ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string path8(size_t(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, path8.data(), n, nullptr, nullptr);
        if (sqlite3_open_v2(path8.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return f;
        // The settings every connection of KDatabase gets.
        if (sqlite3_exec(reader, "PRAGMA temp_store=2; PRAGMA cache_size=-32768", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return f;
    }
    f.readerPageSize = PragmaInt(reader, "PRAGMA page_size");
    // A negative cache_size counts KiB, so -32768 means 32 MiB.
    f.readerCacheSize = PragmaInt(reader, "PRAGMA cache_size");
    const double t1 = Now();
    sqlite3_stmt* prepared = nullptr;
    const int prepareResult = sqlite3_prepare16_v2(reader, L"SELECT * FROM [tblShiBiao]", -1, &prepared, nullptr);
    // The holder takes the statement before the result is checked, so the early return needs no
    // cleanup of its own.
    KStatement scanHolder(prepared);
    if (prepareResult != SQLITE_OK) return f;
    sqlite3_stmt* scan = scanHolder.Get();
    int rc;
    while ((rc = sqlite3_step(scan)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(scan); ++c) {
            // Only text columns are fetched; asking for text from a number would add a conversion
            // to the time.
            if (sqlite3_column_type(scan, c) == SQLITE_TEXT) {
                sqlite3_column_text16(scan, c);
                // The byte count excludes the null, and two bytes make one unit: a body of 456
                // bytes adds 228.
                f.scannedUnits += sqlite3_column_bytes16(scan, c) / 2;
            }
        }
    }
    // Must precede sqlite3_close, which refuses a connection that still has statements.
    scanHolder.Reset();
    f.scanSeconds = Now() - t1;
    if (cipher) {
        db.Close();
    } else {
        sqlite3_close(reader);
    }
    // Checked after closing, so a scan broken off by an error still releases its connection.
    if (rc != SQLITE_DONE) return f;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // The high half is widened before the shift; a 32-bit value cannot be shifted by 32. High
        // 1 and low 0 give 4294967296 bytes.
        f.fileBytes = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    f.ok = true;
    return f;
}

}  // namespace

// The exit code is 1 only when a run fails; missed limits and unlike settings are just printed.
int wmain(int argc, wchar_t** argv) {
    const int rows = argc > 1 ? _wtoi(argv[1]) : 100000;
    KDatabase::ConfigureEngine();
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends the folder with a backslash, so file names are appended directly.
    const std::wstring folder(temp);
    std::printf("%d person rows of about 250 characters, 74 columns, 9 indexes, one transaction\n", rows);
    const Figures cipher = Run(folder + L"kinloom-bench-cipher.zpd", true, rows);
    const Figures plain = Run(folder + L"kinloom-bench-plain.zpd", false, rows);
    if (!cipher.ok || !plain.ok) {
        std::printf("a run failed (cipher %d, plain %d)\n", int(cipher.ok), int(plain.ok));
        return 1;
    }
    std::printf("%-8s %12s %12s %14s %12s\n", "file", "insert s", "scan s", "text units", "file MB");
    std::printf("%-8s %12.3f %12.3f %14lld %12.1f\n", "cipher", cipher.insertSeconds, cipher.scanSeconds,
                cipher.scannedUnits, double(cipher.fileBytes) / 1048576.0);
    std::printf("%-8s %12.3f %12.3f %14lld %12.1f\n", "plain", plain.insertSeconds, plain.scanSeconds,
                plain.scannedUnits, double(plain.fileBytes) / 1048576.0);
    // Like with like: the same pages, journal and syncs on both sides, the cipher the only difference.
    auto describe = [](const char* label, const Figures& r) {
        std::printf("%-8s page size %d (read %d), journal %s, synchronous %d, reader cache %d\n", label, r.pageSize,
                    r.readerPageSize, r.journalMode.c_str(), r.synchronous, r.readerCacheSize);
    };
    describe("cipher", cipher);
    describe("plain", plain);
    // Compares settings only; times, text units and file sizes are left to the printed table.
    const bool alike = cipher.readerPageSize == plain.readerPageSize && cipher.pageSize == plain.pageSize &&
                       cipher.journalMode == plain.journalMode && cipher.synchronous == plain.synchronous &&
                       cipher.readerCacheSize == plain.readerCacheSize;
    if (!alike) std::printf("NOT ALIKE: the two files differ in more than the cipher\n");
    // For example, 2.4 s against 2.0 s is 1.20, over the insert limit, while 2.2 s gives 1.10 and
    // meets it.
    const double insertRatio = cipher.insertSeconds / plain.insertSeconds;
    const double scanRatio = cipher.scanSeconds / plain.scanSeconds;
    std::printf("ratio cipher/plain: insert %.2f (at most %.2f: %s), scan %.2f (at most %.2f: %s)\n", insertRatio,
                kInsertRatioLimit, insertRatio <= kInsertRatioLimit ? "met" : "MISSED", scanRatio, kScanRatioLimit,
                scanRatio <= kScanRatioLimit ? "met" : "MISSED");

    const int pages = 40000;
    std::uint32_t key[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
    // 256 words of four bytes make the 1024-byte page.
    std::uint32_t page[256];
    for (int i = 0; i < 256; ++i) page[i] = std::uint32_t(i) * 2654435761u;
    const double t0 = Now();
    // Each pass enciphers the result of the one before, so the second loop needs exactly as many
    // passes to get back to the start.
    for (int i = 0; i < pages; ++i) XxteaEncipher(page, 256, key);
    const double t1 = Now();
    for (int i = 0; i < pages; ++i) XxteaDecipher(page, 256, key);
    const double t2 = Now();
    // 40000 pages are 39.0625 MB; half a second would print as 78.1 MB/s.
    const double mb = double(pages) * 1024.0 / 1048576.0;
    std::printf("XXTEA on 1024-byte pages: encipher %.1f MB/s, decipher %.1f MB/s (round trip %s)\n", mb / (t1 - t0),
                mb / (t2 - t1), page[5] == 5u * 2654435761u ? "exact" : "WRONG");
    ::DeleteFileW((folder + L"kinloom-bench-cipher.zpd").c_str());
    ::DeleteFileW((folder + L"kinloom-bench-plain.zpd").c_str());
    return 0;
}
