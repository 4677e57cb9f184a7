#include "lineage/tests/LinkingTestSupport.h"
#include "textengine/PrintOrder.h"
#include "textengine/ChildListIndex.h"

#include <string>
#include <vector>

namespace {

// A clan typed in the order an import meets it: generation by generation, a
// father named by his courtesy name (字), an heir by heir sentence, a
// daughter, and a summary entry (表详) of a son listed by two fathers, whose
// own son follows it and is linked to it, not to his namesake.
const wchar_t* const kClanLines[] = {
    L"王德，王始祖长子，字子厚，生子二/王明/王亮/，生女一/秀英适张门/",
    L"王仁，王始祖次子，立胞兄王德之子王亮为嗣",
    L"王明，子厚长子，生子二/王光/王华/",
    L"王亮，王德次子，生子二/王兴/王光/",
    L"王亮，王仁嗣子",
    L"秀英，王德长女",
    L"王光，王明长子，生子一/王昌/",
    L"王兴，王亮长子",
    L"王华，王明次子",
    L"王光，王亮次子，表详",
    L"王昌，王光长子",
};

class PersonInsertBatchTest : public LinkingGenealogy {
protected:
    // Parses and inserts one line inside the running batch: the new id, or -1
    // (code in m_lastCode).
    int InsertInBatch(const wchar_t* line) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text(line);
        if (!engine.ParseEntry(text, &r, false)) return -2;
        const int id = engine.InsertPerson(m_context, &r, -1, 0, 0, true, -1, 0, 0);
        m_lastCode = engine.GetErrorCode();
        return id;
    }

    // Every row of the person and lineage tables in id order.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        for (const wchar_t* table : {L"[tblShiBiao] ORDER BY sb_id", L"[tblShiXi] ORDER BY sx_id"}) {
            sqlite3_stmt* stmt = m_db.PrepareF(L"SELECT * FROM %s", table);
            EXPECT_NE(stmt, nullptr);
            if (!stmt) continue;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::wstring row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const void* text = sqlite3_column_text16(stmt, i);
                    row += std::wstring(sqlite3_column_name16(stmt, i)
                                            ? static_cast<const wchar_t*>(sqlite3_column_name16(stmt, i))
                                            : L"") +
                           L"=" + (text ? static_cast<const wchar_t*>(text) : L"NULL") + L";";
                }
                rows.push_back(row);
            }
            sqlite3_finalize(stmt);
        }
        return rows;
    }
};

TEST_F(PersonInsertBatchTest, ABatchWritesWhatInsertsOneByOneWrite) {
    for (const wchar_t* line : kClanLines) EXPECT_GT(Insert(line), 0) << Narrow(line);
    // 王昌 is found under the summary entry of his father entered just before.
    const int summary = m_db.QueryInt(L"SELECT sb_id FROM [tblShiBiao] WHERE sb_min='王光' AND sb_bx=1");
    EXPECT_GT(summary, IdOf(L"王光"));
    EXPECT_EQ(Column(IdOf(L"王昌"), L"sb_fuid"), summary);
    // 王明 names his father by his courtesy name.
    EXPECT_EQ(Column(IdOf(L"王明"), L"sb_fuid"), IdOf(L"王德"));
    const std::vector<std::wstring> oneByOne = Rows();

    Open(0);
    const bool began = m_db.BeginTransaction();
    {
        PersonInsertBatch batch(m_context);
        for (const wchar_t* line : kClanLines) {
            GenealogyTextEngine engine;
            PersonRecord r;
            KString text(line);
            ASSERT_TRUE(engine.ParseEntry(text, &r, false)) << Narrow(line);
            EXPECT_GT(engine.InsertPerson(m_context, &r, -1, 0, 0, true, -1, 0, 0), 0)
                << Narrow(line) << " code " << engine.GetErrorCode();
        }
        EXPECT_TRUE(batch.Finish());
    }
    ASSERT_TRUE(m_db.CommitTransaction(began));
    ExpectSound();
    const std::vector<std::wstring> batched = Rows();
    ASSERT_EQ(batched.size(), oneByOne.size());
    for (size_t i = 0; i < batched.size(); ++i) EXPECT_EQ(Narrow(batched[i]), Narrow(oneByOne[i])) << "row " << i;
}

// Each children's list the father search reads is kept by the batch under
// its own column: a father written by the batch with a different child in
// every list is named for each column's child and for no other column's, and
// his namesake, who lists other children, never.
TEST_F(PersonInsertBatchTest, TheBatchKeepsEveryListColumnOfTheRowsItWrites) {
    const bool began = m_db.BeginTransaction();
    {
        PersonInsertBatch batch(m_context);
        const auto write = [&](const wchar_t* prefix) {
            PersonRecord r;
            r.sb_min = L"王甲";
            r.sb_fu = L"王始祖";
            r.sb_fuid = 1;
            r.sb_shi = 2;
            r.sb_bei = 1;
            r.sb_yxid = -1;
            KString* lists[] = {
                &r.sb_tiaozi1, &r.sb_sizi1,  &r.sb_sisun1, &r.s_tiaosun1, &r.sb_sisun2, &r.sb_tiaosun2, &r.sb_zi[0],
                &r.sb_zi[1],   &r.sb_zi[2],  &r.sb_zi[3],  &r.sb_zi[4],   &r.sb_zi[5],  &r.sb_nv[0],    &r.sb_nv[1],
                &r.sb_nv[2],   &r.sb_nv[3],  &r.sb_nv[4],  &r.sb_nv[5],   &r.sb_sizi2,  &r.sb_sinv,     &r.sb_tiaozi2,
                &r.sb_tiaonv,  &r.sb_yangzi, &r.sb_yangnv, &r.sb_aizi,    &r.sb_yizi,   &r.sb_mizi,     &r.sb_jizi,
                &r.sb_ainv,    &r.sb_jinv,   &r.sb_zhuizi, &r.sb_sicunsun};
            for (size_t k = 0; k < std::size(lists); ++k)
                *lists[k] = (std::wstring(L"/") + prefix + std::to_wstring(k) + L"/").c_str();
            GenealogyTextEngine engine;
            return engine.InsertPerson(m_context, &r, 1, 0, 0, false, -1, 0, 0);
        };
        const int father = write(L"王子");
        const int namesake = write(L"王孙");
        ASSERT_GT(father, 0);
        ASSERT_GT(namesake, father);
        std::vector<int> ids;
        for (const wchar_t* column : ChildListIndex::kColumnNames) {
            const std::wstring list = Text(father, column);
            ASSERT_GT(list.size(), 2u) << "the record left " << Narrow(column) << " empty";
            const std::wstring child = list.substr(1, list.size() - 2);
            EXPECT_TRUE(batch.FindListingFathers({L"王甲"}, column, child, ids)) << Narrow(column);
            EXPECT_EQ(ids, std::vector<int>{father}) << Narrow(column) << " " << Narrow(child);
            // Another column's child is not this column's.
            const wchar_t* other = column == ChildListIndex::kColumnNames[0] ? ChildListIndex::kColumnNames[1]
                                                                             : ChildListIndex::kColumnNames[0];
            EXPECT_TRUE(batch.FindListingFathers({L"王甲"}, other, child, ids));
            EXPECT_TRUE(ids.empty()) << Narrow(column) << " found in " << Narrow(other);
        }
        // The lists joined as the statement joins them: a text across two.
        const std::wstring across = Text(father, L"sb_zi1").substr(3) + Text(father, L"sb_zi2").substr(0, 3);
        EXPECT_TRUE(batch.FindListingFathers({L"王甲"}, L"sb_zi1||sb_zi2", across, ids));
        EXPECT_EQ(ids, std::vector<int>{father}) << Narrow(across);
        EXPECT_TRUE(batch.FindListingFathers({L"王甲"}, L"sb_zi2||sb_zi1", across, ids));
        EXPECT_TRUE(ids.empty());
        // A column it does not keep, or nothing to look for: no answer.
        EXPECT_FALSE(batch.FindListingFathers({L"王甲"}, L"sb_text", L"王子0", ids));
        EXPECT_FALSE(batch.FindListingFathers({L"王甲"}, L"sb_zi1", L"", ids));
        EXPECT_TRUE(batch.Finish());
    }
    ASSERT_TRUE(m_db.CommitTransaction(began));
}

// The batch's search and the search without it name the same fathers in the
// same order: entries lacking the first character, honorifics on either
// side, a daughter's note, one-character names, a name of pattern
// characters, summary entries, several namesakes that list the child, and a
// name whose pattern holds no fixed character.
TEST_F(PersonInsertBatchTest, TheBatchSearchNamesTheFathersTheSearchWithoutItNames) {
    const bool began = m_db.BeginTransaction();
    {
        PersonInsertBatch batch(m_context);
        struct Father {
            const wchar_t* name;
            short bx;
            const wchar_t* sons1;
            const wchar_t* sons2;
            const wchar_t* daughters;
        };
        const Father fathers[] = {
            {L"王甲", 0, L"/德明/", L"/王德华公/", L""}, {L"王甲", 0, L"/王德华/", L"", L"/秀英适张门/"},
            {L"王甲", 0, L"/王德明/", L"", L""},         {L"王乙", 1, L"", L"", L""},
            {L"王乙", 0, L"/王德明/", L"", L""},         {L"王丁", 0, L"/华/王(德/", L"", L"/秀/"},
            {L"王丁", 0, L"/王公/公/", L"", L""},
        };
        for (const Father& f : fathers) {
            PersonRecord r;
            r.sb_min = f.name;
            r.sb_fu = L"王始祖";
            r.sb_fuid = 1;
            r.sb_shi = 2;
            r.sb_bei = 1;
            r.sb_bx = f.bx;
            r.sb_yxid = -1;
            r.sb_zi[0] = f.sons1;
            r.sb_zi[1] = f.sons2;
            r.sb_nv[0] = f.daughters;
            GenealogyTextEngine engine;
            ASSERT_GT(engine.InsertPerson(m_context, &r, 1, 0, 0, false, -1, 0, 0), 0);
        }
        const struct {
            const wchar_t* child;
            short code;
            const wchar_t* father;
            size_t found;
        } cases[] = {
            {L"王德明", 1, L"王甲", 2},  {L"王德华", 2, L"王甲", 1}, {L"王德华公", 1, L"王甲", 2},
            {L"王德华G", 1, L"王甲", 1}, {L"秀英", 100, L"王甲", 1}, {L"王德明", 1, L"王乙", 2},
            {L"王德明", 1, L"王乙G", 2}, {L"华", 1, L"王丁", 1},     {L"王(德", 1, L"王丁", 1},
            {L"秀", 100, L"王丁", 1},    {L"公", 1, L"王丁", 1},     {L"王昌", 1, L"王甲", 0},
        };
        LinkingContext plain = m_context;
        plain.batch = nullptr;
        for (const auto& c : cases) {
            PersonRecord child;
            child.sb_min = c.child;
            child.sb_fu = c.father;
            child.sb_bei = c.code;
            child.sb_shi = 3;
            child.sb_yxid = -1;
            PersonRecord again = child;
            std::vector<FatherCandidate> batched, alone;
            FindPersonCandidates(m_context, &child, batched, -1, 0, true, 0, 0);
            FindPersonCandidates(plain, &again, alone, -1, 0, true, 0, 0);
            std::vector<int> batchedIds, aloneIds;
            for (const FatherCandidate& f : batched) batchedIds.push_back(f.id);
            for (const FatherCandidate& f : alone) aloneIds.push_back(f.id);
            EXPECT_EQ(batchedIds, aloneIds) << Narrow(c.child) << " of " << Narrow(c.father);
            EXPECT_EQ(aloneIds.size(), c.found) << Narrow(c.child) << " of " << Narrow(c.father);
        }
        EXPECT_TRUE(batch.Finish());
    }
    ASSERT_TRUE(m_db.CommitTransaction(began));
}

// A father's list rewritten and a father renamed while the batch runs, by
// code other than the insertion (as the dialogs do): the children named there
// are linked to them.
TEST_F(PersonInsertBatchTest, ListsAndNamesWrittenByOthersDuringTheBatchAreFound) {
    const bool began = m_db.BeginTransaction();
    {
        PersonInsertBatch batch(m_context);
        ASSERT_GT(InsertInBatch(L"王德，王始祖长子，生子一/王明/"), 0) << m_lastCode;
        ASSERT_GT(InsertInBatch(L"王仁，王始祖次子，生子一/王亮/"), 0) << m_lastCode;
        ASSERT_GT(InsertInBatch(L"王明，王德长子"), 0) << m_lastCode;
        const int de = IdOf(L"王德"), ren = IdOf(L"王仁");
        ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_zi1='/王明/王光/' WHERE sb_id=%d", de));
        ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_min='王义' WHERE sb_id=%d", ren));
        const int guang = InsertInBatch(L"王光，王德次子");
        EXPECT_GT(guang, 0) << m_lastCode;
        EXPECT_EQ(Column(guang, L"sb_fuid"), de);
        const int liang = InsertInBatch(L"王亮，王义长子");
        EXPECT_GT(liang, 0) << m_lastCode;
        EXPECT_EQ(Column(liang, L"sb_fuid"), ren);
        EXPECT_EQ(m_dialogs.chooseFatherCalls, 0);
        EXPECT_TRUE(batch.Finish());
    }
    ASSERT_TRUE(m_db.CommitTransaction(began));
    ExpectSound();
}

// A rewrite of a father's list undone by the rollback of a savepoint: the
// list as it was again names the child. A father whose insertion was rolled
// back is kept by the batch but refused by the search.
TEST_F(PersonInsertBatchTest, ARollbackBringsBackTheListsTheSearchReads) {
    const bool began = m_db.BeginTransaction();
    {
        PersonInsertBatch batch(m_context);
        ASSERT_GT(InsertInBatch(L"王德，王始祖长子，生子一/王明/"), 0) << m_lastCode;
        const int de = IdOf(L"王德");
        ASSERT_TRUE(m_db.Exec(L"SAVEPOINT rewrite"));
        ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_zi1='/王光/' WHERE sb_id=%d", de));
        const int guang = InsertInBatch(L"王光，王德长子");
        ASSERT_GT(guang, 0) << m_lastCode;
        ASSERT_TRUE(m_db.Exec(L"ROLLBACK TO rewrite"));
        ASSERT_TRUE(m_db.Exec(L"RELEASE rewrite"));
        ASSERT_EQ(Text(de, L"sb_zi1"), L"/王明/");

        const int ming = InsertInBatch(L"王明，王德长子");
        EXPECT_GT(ming, 0) << m_lastCode;
        EXPECT_EQ(Column(ming, L"sb_fuid"), de);
        EXPECT_EQ(m_dialogs.chooseFatherCalls, 0);
        // 王光 is gone: his son is not linked to a row that is not there.
        EXPECT_LT(InsertInBatch(L"王昌，王光长子"), 0);
        EXPECT_EQ(m_dialogs.chooseFatherCalls, 1);
        EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_min='王昌'"), 0);
        EXPECT_TRUE(batch.Finish());
    }
    ASSERT_TRUE(m_db.CommitTransaction(began));
    ExpectSound();
}

}  // namespace
