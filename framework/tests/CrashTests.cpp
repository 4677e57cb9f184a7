// Kills a child that writes to an enciphered database at random moments and
// checks, after every kill, that the file opens under its key, is intact, and
// holds every committed unit of work whole and nothing of an uncommitted one.
// The same child also reports how the engine a program configures at its start
// serves a connection.
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

std::wstring ChildPath() {
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"framework_crash_child.exe";
}

std::string KeyBytes(const wchar_t* name) {
    std::string key;
    for (const wchar_t* p = name; *p; ++p) key += char(*p);
    return key + " of the crash test";
}

std::string RunAndKill(const std::wstring& arguments, DWORD milliseconds, DWORD* ranFor = nullptr) {
    return testsupport::RunChildAndKill(ChildPath(), arguments, milliseconds, ranFor);
}

// Batches as the file holds them: batch -> rows.
std::map<int, int> Batches(KDatabase& db) {
    std::map<int, int> out;
    KRecordset rs(&db);
    if (!rs.Open(L"SELECT batch, count(*) FROM t GROUP BY batch")) return out;
    while (!rs.IsEOF()) {
        out[rs.GetInt(0, 0)] = rs.GetInt(1, 0);
        if (!rs.MoveNext()) break;
    }
    return out;
}

std::string IntegrityOf(KDatabase& db) {
    KString check;
    db.QueryString(check, L"PRAGMA integrity_check");
    std::string out;
    for (const wchar_t* p = check.GetString(); *p; ++p) out += char(*p);
    return out;
}

TEST(CrashSafety, KilledWhileCommittingUnitsOfWorkKeepsExactlyTheCommittedOnes) {
    testsupport::ScratchFolder folder(L"crash");
    const std::wstring path = folder.File(L"crash.zpd");
    const std::string key = KeyBytes(L"one");
    std::mt19937 random(20261216);
    std::set<int> reported;
    int kills = 0;
    int lastInFile = 0;  // the file's last batch after the previous run
    const ULONGLONG start = ::GetTickCount64();
    // Ten kills at least however slow the machine is; more while time allows.
    for (int run = 0; run < 24 && (kills < 10 || ::GetTickCount64() - start < 20000); ++run) {
        const DWORD delay = 40 + random() % 400;
        std::istringstream lines(RunAndKill(L"insert \"" + path + L"\" one", delay));
        int lastThisRun = 0;
        for (std::string line; std::getline(lines, line);) {
            // The child's error output shares the pipe: under load Wine may
            // write a diagnostic there. A report is a line of digits only.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            reported.insert(std::stoi(line));
            lastThisRun = std::max(lastThisRun, std::stoi(line));
        }
        ++kills;
        KDatabase db;
        WIN32_FILE_ATTRIBUTE_DATA file{};
        const bool exists = ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file) != 0;
        if (reported.empty() && (!exists || (file.nFileSizeLow == 0 && file.nFileSizeHigh == 0))) {
            continue;  // killed before the new file got its first page: nothing was committed
        }
        ASSERT_TRUE(db.Open(path.c_str(), key.data(), int(key.size()))) << "run " << run;
        ASSERT_EQ(IntegrityOf(db), "ok") << "run " << run;
        const std::map<int, int> batches = Batches(db);
        for (const auto& [batch, rows] : batches) {
            ASSERT_EQ(rows, 20) << "batch " << batch << " is half there after run " << run;
        }
        for (int batch : reported) {
            ASSERT_TRUE(batches.count(batch)) << "committed batch " << batch << " lost after run " << run;
        }
        if (!batches.empty()) {
            // Batches are numbered on from the last one in the file, so they run
            // without gaps; nothing committed by an earlier run goes, and of this
            // run at most the one whose report the kill cut off is there unreported
            // (each run may leave one such batch).
            EXPECT_EQ(batches.begin()->first, 1);
            EXPECT_EQ(batches.rbegin()->first, int(batches.size()));
            EXPECT_GE(batches.rbegin()->first, lastInFile) << "run " << run;
            EXPECT_LE(batches.rbegin()->first, std::max(lastInFile, lastThisRun) + 1) << "run " << run;
            lastInFile = batches.rbegin()->first;
        }
    }
    std::printf("%d kills, %zu units of work reported committed\n", kills, reported.size());
    EXPECT_GE(kills, 10);
    EXPECT_GT(reported.size(), 5u) << "the child never got to commit";
}

TEST(CrashSafety, KilledWhileChangingTheKeyLeavesTheFileWholeUnderOneOfTheKeys) {
    testsupport::ScratchFolder folder(L"crashkey");
    const std::wstring path = folder.File(L"rekey.zpd");
    const wchar_t* names[2] = {L"one", L"two"};
    int rows = 0;
    {
        const std::string key = KeyBytes(names[0]);
        KDatabase db;
        ASSERT_TRUE(db.Create(path.c_str(), key.data(), int(key.size())));
        ASSERT_TRUE(
            db.Exec(L"CREATE TABLE t(id integer primary key, batch integer, payload text);"
                    L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                    L"INSERT INTO t(batch, payload) SELECT i / 20 + 1, hex(randomblob(150)) FROM n;"));
        rows = db.QueryInt(L"SELECT count(*) FROM t");
    }
    // Two changes of key left to finish (there and back) show how long a whole
    // one takes; the kills then fall anywhere within that time. The shorter
    // of the two counts: the first start of the child under a busy machine
    // can take several times as long, and kills timed by it would all fall
    // after the change had finished.
    DWORD there = 0, back = 0;
    ASSERT_NE(RunAndKill(L"rekey \"" + path + L"\" one two", 20000, &there).find("done"), std::string::npos);
    ASSERT_NE(RunAndKill(L"rekey \"" + path + L"\" two one", 20000, &back).find("done"), std::string::npos);
    const DWORD whole = std::min(there, back);
    std::mt19937 random(4242);
    int current = 0, changed = 2, cutOff = 0;
    const ULONGLONG start = ::GetTickCount64();
    for (int run = 0; run < 16 && ::GetTickCount64() - start < 20000; ++run) {
        const int next = 1 - current;
        const DWORD delay = whole / 10 + random() % (whole + whole / 4 + 1);
        const std::string output = RunAndKill(L"rekey \"" + path + L"\" " + names[current] + L" " + names[next], delay);
        const std::string oldKey = KeyBytes(names[current]), newKey = KeyBytes(names[next]);
        KDatabase underOld, underNew;
        const bool old = underOld.Open(path.c_str(), oldKey.data(), int(oldKey.size()));
        const bool fresh = underNew.Open(path.c_str(), newKey.data(), int(newKey.size()));
        ASSERT_NE(old, fresh) << "run " << run << ": exactly one key must open the file";
        if (output.find("done") != std::string::npos) {
            EXPECT_TRUE(fresh) << "run " << run;
        }
        KDatabase& db = old ? underOld : underNew;
        ASSERT_EQ(IntegrityOf(db), "ok") << "run " << run;
        ASSERT_EQ(db.QueryInt(L"SELECT count(*) FROM t"), rows) << "run " << run;
        if (fresh) {
            current = next;
            ++changed;
        } else {
            ++cutOff;
        }
    }
    std::printf("changes of key: %d finished, %d cut off (a whole one takes %lu ms)\n", changed, cutOff,
                static_cast<unsigned long>(whole));
    EXPECT_GT(cutOff, 0) << "no kill fell inside a change of key";
}

TEST(DatabaseEngine, AProgramsEngineKeepsNoStatisticsAndHoldsManyStatementsInLookaside) {
    testsupport::ScratchFolder folder(L"engine");
    const std::wstring path = folder.File(L"engine.zpd");
    std::istringstream lines(RunAndKill(L"engine \"" + path + L"\"", 60000));
    int configured = -1, highest = -1, full = -1;
    long long memory = -1;
    for (std::string line; std::getline(lines, line);)
        if (std::sscanf(line.c_str(), "configured %d memory %lld lookaside %d full %d", &configured, &memory, &highest,
                        &full) == 4)
            break;
    ASSERT_EQ(configured, 1) << "no report from the child, or ConfigureEngine failed";
    // With statistics SQLite counts every block of the open connection.
    EXPECT_EQ(memory, 0);
    // 200 statements held at once take more slots than SQLite's own default
    // lookaside has (about 120), and none of their small objects was refused.
    EXPECT_GT(highest, 200);
    EXPECT_EQ(full, 0);
}

}  // namespace
