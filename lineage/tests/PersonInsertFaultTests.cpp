// An insert is one unit inside its caller's transaction: whichever of its
// writes fails (the print-order shift, the row, the father's counter, the
// lineage, a placeholder, the old lineage), the insert reports the failure
// and leaves the database as it found it, sound.
#include "lineage/tests/LinkingTestSupport.h"

#include "framework/KTransaction.h"
#include "lineage/PersonDeletion.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"

#include <functional>

namespace {

// Fails the n-th row write (counted over every insert, update and delete of
// the person and lineage tables) with an error of SQLite itself.
struct WriteFaults {
    int count = 0;
    int failAt = 0;  // 0: none fails

    static void Function(sqlite3_context* context, int, sqlite3_value**) {
        auto* faults = static_cast<WriteFaults*>(sqlite3_user_data(context));
        sqlite3_result_int(context, ++faults->count == faults->failAt ? 1 : 0);
    }
};

class PersonInsertFaults : public ::testing::Test {
protected:
    void Make(bool oldLineageArrangement) {
        m_assigner.reset();
        m_db.Close();
        static int serial = 0;
        ASSERT_TRUE(CreateOldBookGenealogy(m_db, m_folder.File((L"f" + std::to_wstring(++serial) + L".ZPD").c_str())));
        m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(2));
        m_settings.Set(layout::kOldGenealogyMode, oldLineageArrangement);
        ReadContextWithFounder(m_db, m_settings, m_dialogs, m_context, m_assigner);
        if (HasFatalFailure()) return;
        GenealogyTextEngine engine;
        PersonRecord son = Person(L"王德", 1, 2, 1, 1);
        ASSERT_EQ(engine.InsertPerson(m_context, &son, 1, 0, 0, false, -1, 0, 0), 2) << engine.GetErrorCode();
        // Lineage 1 is made counting the founder's record, which the wizard
        // writes itself and this fixture writes through InsertPerson. Its
        // start is left open (0), as the professional work mode adds
        // lineages, so a grandson below the two generations of an automatic
        // lineage still stands in it.
        ASSERT_TRUE(
            m_db.Exec(L"UPDATE [tblYuanXi] SET sx_shi=0, sx_peoples=(SELECT COUNT(*) FROM [tblShiBiao] "
                      L"WHERE sb_yxid=1) WHERE sx_id=1"));
        // A second old lineage of the old book without a head yet.
        ASSERT_TRUE(
            m_db.Exec(L"INSERT INTO [tblYuanXi](sx_id, sx_shi, sx_yi, sx_zhi, sx_name, sx_book, sx_prnord, sx_peoples) "
                      L"VALUES(2, 0, -1, 0, '二房', 1, 0, 0)"));
        ExpectSound();
        ASSERT_EQ(sqlite3_create_function(m_db.GetHandle(), "kinloom_fault", 0, SQLITE_UTF8, &m_faults,
                                          &WriteFaults::Function, nullptr, nullptr),
                  SQLITE_OK);
        for (const wchar_t* table : {L"tblShiBiao", L"tblShiXi", L"tblYuanXi"})
            for (const wchar_t* write : {L"INSERT", L"UPDATE", L"DELETE"})
                ASSERT_TRUE(
                    m_db.ExecF(L"CREATE TEMP TRIGGER [fault_%s_%s] BEFORE %s ON main.[%s] "
                               L"WHEN kinloom_fault() BEGIN SELECT RAISE(ABORT, 'injected'); END",
                               table, write, write, table));
    }
    void TearDown() override {
        m_assigner.reset();
        m_db.Close();
    }

    static PersonRecord Person(const wchar_t* name, int father, int generation, int code, int oldLineage) {
        PersonRecord r = ChosenFatherRecord(name, father, generation, code, oldLineage);
        r.sb_text = L"，生于乾隆四十五年";
        return r;
    }

    // Every row of the person and lineage tables, in key order.
    std::wstring Contents() {
        std::wstring all;
        for (const wchar_t* query :
             {L"SELECT * FROM [tblShiBiao] ORDER BY sb_id", L"SELECT * FROM [tblShiXi] ORDER BY sx_id",
              L"SELECT * FROM [tblYuanXi] ORDER BY sx_id"}) {
            sqlite3_stmt* s = m_db.Prepare(query);
            while (s && sqlite3_step(s) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const void* text = sqlite3_column_text16(s, i);
                    if (text) all += static_cast<const wchar_t*>(text);
                    all += L'\t';
                }
                all += L'\n';
            }
            sqlite3_finalize(s);
            all += L"--\n";
        }
        return all;
    }

    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        EXPECT_TRUE(faults.empty()) << NarrowText(JoinInvariantFaults(faults));
    }

    // Runs the insert once to count its writes, then fails each of them in
    // turn inside a caller's transaction.
    void FailEachWrite(const char* what, const std::function<int(GenealogyTextEngine&)>& insert) {
        const std::wstring before = Contents();
        int writes = 0;
        {
            KTransaction caller(m_db);
            m_faults = {};
            GenealogyTextEngine engine;
            ASSERT_GT(insert(engine), 0) << what << " code " << engine.GetErrorCode();
            writes = m_faults.count;
            // The caller rolls back.
        }
        ASSERT_EQ(Contents(), before) << what;
        ASSERT_GT(writes, 3) << what;
        for (int n = 1; n <= writes; ++n) {
            KTransaction caller(m_db);
            m_faults = {0, n};
            GenealogyTextEngine engine;
            EXPECT_LT(insert(engine), 0) << what << ": write " << n << " of " << writes << " failed unreported";
            m_faults.failAt = 0;
            EXPECT_TRUE(Contents() == before) << what << ": write " << n << " of " << writes << " left a change";
            ExpectSound();
        }
        m_faults = {};
    }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
    WriteFaults m_faults;
};

}  // namespace

TEST_F(PersonInsertFaults, EveryWriteOfAnInsertFailsTheWholeInsert) {
    for (bool arrangement : {false, true}) {
        Make(arrangement);
        const char* mode = arrangement ? "old-lineage arrangement" : "both lineage sets";
        SCOPED_TRACE(mode);
        // A grandson in the founder's old lineage (a new automatic lineage at generation 3).
        FailEachWrite("grandson", [&](GenealogyTextEngine& engine) {
            PersonRecord p = Person(L"王光", 2, 3, 1, 1);
            p.sb_fu = L"王德";
            return engine.InsertPerson(m_context, &p, 2, 0, 0, false, -1, 0, 0);
        });
        // A son who founds the second old lineage.
        FailEachWrite("founder of an old lineage", [&](GenealogyTextEngine& engine) {
            PersonRecord p = Person(L"王仁", 1, 2, 2, 2);
            return engine.InsertPerson(m_context, &p, 1, 0, 0, false, -1, 0, 0);
        });
        // A partial text three generations below the founder: two placeholders
        // first. Outside the arrangement no old lineage is found for the
        // placeholders and the text is refused before it writes (code 63).
        if (!arrangement) continue;
        FailEachWrite("partial text", [&](GenealogyTextEngine& engine) {
            PersonRecord p = Person(L"王远", -1, 4, -1, 1);
            p.sb_fu.Empty();
            return engine.InsertPartialText(m_context, &p, 1, 1, 1, 4, 1, 1, KBuffer(), KBuffer(), 0, 0, 0);
        });
    }
}

// A new automatic lineage printed before one that exists moves the lineages
// behind it one place down first; a failure of that move fails the insert.
TEST_F(PersonInsertFaults, ALineageMadeBeforeAnotherMovesItsPlaceInTheSameUnit) {
    Make(false);
    {
        GenealogyTextEngine engine;
        PersonRecord second = Person(L"王仁", 1, 2, 2, 1);
        ASSERT_EQ(engine.InsertPerson(m_context, &second, 1, 0, 0, false, -1, 0, 0), 3) << engine.GetErrorCode();
        PersonRecord nephew = Person(L"王义", 3, 3, 1, 1);
        nephew.sb_fu = L"王仁";
        ASSERT_EQ(engine.InsertPerson(m_context, &nephew, 3, 0, 0, false, -1, 0, 0), 4) << engine.GetErrorCode();
    }
    const int nephewsLineage = m_db.QueryInt(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=4");
    ASSERT_GT(nephewsLineage, 1) << "the grandson under the second son heads no lineage of his own";
    const int placeBefore = m_db.QueryIntF(L"SELECT sx_prnord FROM [tblShiXi] WHERE sx_id=%d", nephewsLineage);
    const auto grandson = [&](GenealogyTextEngine& engine) {
        PersonRecord p = Person(L"王光", 2, 3, 1, 1);
        p.sb_fu = L"王德";
        return engine.InsertPerson(m_context, &p, 2, 0, 0, false, -1, 0, 0);
    };
    FailEachWrite("lineage before another", grandson);
    GenealogyTextEngine engine;
    const int id = grandson(engine);
    ASSERT_GT(id, 0) << engine.GetErrorCode();
    const int own = m_db.QueryIntF(L"SELECT sb_sxid FROM [tblShiBiao] WHERE sb_id=%d", id);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_prnord FROM [tblShiXi] WHERE sx_id=%d", own), placeBefore);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sx_prnord FROM [tblShiXi] WHERE sx_id=%d", nephewsLineage), placeBefore + 1);
    ExpectSound();
}

// The proofing cache takes an inserted person only once the file keeps him.
TEST_F(PersonInsertFaults, TheCacheFollowsOnlyCommittedInserts) {
    Make(false);
    PersonReadContext read;
    read.db = &m_db;
    read.table = L"tblShiBiao";
    ASSERT_TRUE(PersonCache::Begin(true, read));
    {
        KTransaction caller(m_db);
        PersonRecord p = Person(L"王光", 2, 3, 1, 1);
        GenealogyTextEngine engine;
        const int id = engine.InsertPerson(m_context, &p, 2, 0, 0, false, -1, 0, 0);
        ASSERT_GT(id, 0);
        EXPECT_EQ(PersonCache::Find(id), nullptr) << "not before the caller commits";
        // The caller rolls back.
    }
    EXPECT_EQ(PersonCache::Find(3), nullptr);
    int kept = -1;
    {
        KTransaction caller(m_db);
        PersonRecord p = Person(L"王光", 2, 3, 1, 1);
        GenealogyTextEngine engine;
        kept = engine.InsertPerson(m_context, &p, 2, 0, 0, false, -1, 0, 0);
        ASSERT_GT(kept, 0);
        ASSERT_TRUE(caller.Commit());
    }
    ASSERT_NE(PersonCache::Find(kept), nullptr);
    EXPECT_EQ(PersonCache::Find(kept)->dates.birthYear, 1780);
    // A deletion likewise: the cache keeps him while the deletion can still
    // be rolled back, and after a rollback.
    {
        KTransaction caller(m_db);
        ASSERT_TRUE(DeletePersonRow(m_context, kept, true));
        EXPECT_NE(PersonCache::Find(kept), nullptr) << "not before the caller commits";
        // The caller rolls back.
    }
    EXPECT_NE(PersonCache::Find(kept), nullptr);
    {
        KTransaction caller(m_db);
        ASSERT_TRUE(DeletePersonRow(m_context, kept, true));
        ASSERT_TRUE(caller.Commit());
    }
    EXPECT_EQ(PersonCache::Find(kept), nullptr);
    ExpectSound();
    PersonCache::End();
}
