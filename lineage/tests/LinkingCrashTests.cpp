// Kills a child that inserts persons through InsertPerson at random moments
// and checks, after every kill, that the genealogy is intact, keeps every
// person whose insert had committed, and is sound by every invariant.
#include "lineage/tests/LinkingTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <cstdio>
#include <random>
#include <set>
#include <sstream>

namespace {

std::wstring ChildPath() {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"linking_crash_child.exe";
}

using LinkingCrash = LinkingGenealogy;

TEST_F(LinkingCrash, KilledAtRandomPointsOfAThousandInsertsKeepsEveryCommittedPersonAndASoundGenealogy) {
    constexpr int kPersons = 1000;
    m_assigner.reset();
    m_db.Close();
    // A whole run on a copy of the fresh genealogy shows how long all the
    // inserts take on this machine; the kills then fall within that time, so
    // there are several of them however fast the inserts are.
    const std::wstring timing = m_path + L".timing.ZPD";
    ASSERT_TRUE(::CopyFileW(m_path.c_str(), timing.c_str(), FALSE));
    const std::wstring fresh = m_path + L".fresh.ZPD";
    ASSERT_TRUE(::CopyFileW(m_path.c_str(), fresh.c_str(), FALSE));
    DWORD whole = 0;
    ASSERT_NE(testsupport::RunChildAndKill(ChildPath(), L"insert \"" + timing + L"\" " + std::to_wstring(kPersons),
                                           120000, &whole)
                  .find("done"),
              std::string::npos);
    ::DeleteFileW(timing.c_str());
    std::mt19937 random(20261217);
    std::set<int> reported;
    constexpr int kKills = 5;
    int kills = 0;
    bool done = false;
    const ULONGLONG start = ::GetTickCount64();
    while (!(done && kills >= kKills) && ::GetTickCount64() - start < 240000) {
        if (done) {
            // The inserts got through before enough kills fell among them (the
            // child's start takes a varying share of each run): again from the
            // fresh genealogy.
            ASSERT_TRUE(::CopyFileW(fresh.c_str(), m_path.c_str(), FALSE));
            reported.clear();
            done = false;
        }
        // Enough kills: the last runs go to the end undisturbed.
        const DWORD delay = kills >= kKills ? 120000 : 50 + whole / 40 + random() % (whole / 8 + 1);
        const std::string output = testsupport::RunChildAndKill(
            ChildPath(), L"insert \"" + m_path + L"\" " + std::to_wstring(kPersons), delay);
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line == "done")
                done = true;
            else if (!line.empty() && line[0] >= '0' && line[0] <= '9')
                reported.insert(std::stoi(line));
        }
        if (!done) ++kills;
        ASSERT_TRUE(m_db.Open(m_path.c_str(), nullptr, 0));
        KString check;
        m_db.QueryString(check, L"PRAGMA integrity_check");
        ASSERT_STREQ(check.GetString(), L"ok") << "after kill " << kills;
        const int stored = m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");
        ASSERT_EQ(m_db.QueryInt(L"SELECT MAX(sb_id) FROM [tblShiBiao]"), stored) << "a person half there";
        for (int id : reported)
            ASSERT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_id=%d", id), 1)
                << "committed person " << id << " lost after kill " << kills;
        m_context.db = &m_db;
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        ASSERT_TRUE(faults.empty()) << "after kill " << kills << ":\n" << Narrow(JoinInvariantFaults(faults));
        m_db.Close();
    }
    std::printf("%d kills, %zu inserts reported committed\n", kills, reported.size());
    EXPECT_TRUE(done) << "the child did not get through " << kPersons << " inserts in time";
    EXPECT_GE(kills, kKills);
    ::DeleteFileW(fresh.c_str());
}

}  // namespace
