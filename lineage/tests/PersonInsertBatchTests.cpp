#include "lineage/tests/LinkingTestSupport.h"
#include "textengine/PrintOrder.h"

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

}  // namespace
