#include "shell/data/GenealogySchema.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/tests/IndependentCipher.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

namespace {

// The bytes follow i * 73 + 11, keeping the low 8 bits: 11, 84, 157 and so on. At i = 77 the sum
// is 5632 = 22 * 256, which gives a zero byte, so the key must be passed with its length and not
// as a C string.
const std::string kInstallationKey = [] {
    std::string key(128, '\0');
    for (int i = 0; i < 128; ++i) key[size_t(i)] = char(i * 73 + 11);
    return key;
}();

// Turns a null into a visible word, so that it cannot be confused with an empty text in the
// comparisons.
std::wstring Column(KRecordset& rs, int index) {
    const wchar_t* t = rs.GetText(index);
    return t ? t : L"<null>";
}

// "name type default" of every column, in order.
std::vector<std::wstring> Columns(KDatabase& db, const wchar_t* table) {
    std::vector<std::wstring> out;
    KRecordset rs(&db);
    // A failed query returns an empty list, which then differs from the expected columns in the
    // calling test.
    if (!rs.OpenF(L"PRAGMA table_info(\"%s\")", table)) return out;
    while (!rs.IsEOF()) {
        // SQLite reports the common type names in capitals, whatever the declaration.
        std::wstring type = Column(rs, 2);
        for (wchar_t& c : type) c = wchar_t(std::towupper(c));
        // In the result of table_info, column 1 is the name, 2 the type and 4 the default. The
        // default is given as SQL source, so an empty text appears as two quotes, while a column
        // with no default appears as <null>.
        out.push_back(Column(rs, 1) + L" " + type + L" " + Column(rs, 4));
        // The loop also ends when MoveNext reports failure, whatever IsEOF says.
        if (!rs.MoveNext()) break;
    }
    return out;
}

// Collects the first column of the result. A query that cannot be opened gives the same empty list
// as one without rows, so callers compare against lists that have entries.
std::vector<std::wstring> Strings(KDatabase& db, const wchar_t* sql) {
    std::vector<std::wstring> out;
    KRecordset rs(&db);
    if (!rs.Open(sql)) return out;
    while (!rs.IsEOF()) {
        out.push_back(Column(rs, 0));
        if (!rs.MoveNext()) break;
    }
    return out;
}

// The sample holds values that are easily damaged on the way in: an apostrophe in the notes, an
// ideographic space in the poem and a stamp above the range of a signed int. The tests below look
// for them unchanged.
NewGenealogyRows Rows(bool oldLineages) {
    NewGenealogyRows rows;
    rows.surname = L"陈";
    rows.name = L"颍川陈氏";
    rows.founderGeneration = 3;
    rows.generationPoem = L"文章华国\u3000诗礼传家";
    rows.founderLineageName = L"始祖世系";
    rows.founderLineageText = L"始祖实公支下世系";
    rows.lineageNotes = L"O'Hara's notes";
    rows.withOldLineages = oldLineages;
    rows.randomStamp = 0xDEADBEEFu;
    return rows;
}

// The parameter says whether the old-lineage table tblYuanXi is wanted. Every test in this group
// therefore runs twice, on two separately created files.
class NewGenealogy : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take an
        // open, complete database for granted.
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_path.c_str(), kInstallationKey.data(), 128, Rows(GetParam())));
    }
    // The order of these members matters. The path is built from the folder, so the folder must
    // come first, and destruction runs backwards, so the database object goes before the folder.
    ScratchFolder m_folder;
    std::wstring m_path = m_folder.File(L"Yingchuan Chen.ZPD");
    KDatabase m_db;
};

// Without old lineages there are 20 tables and 22 indexes; with them there is one table more and
// six indexes more. An extra object fails the test just as a missing one does.
TEST_P(NewGenealogy, HasEveryTableAndIndex) {
    std::vector<std::wstring> tables = {
        L"BOOKID",       L"DBLPG",         L"EBOOK",      L"IMAGES",       L"MZHHORD",         L"NETPU",     L"PRNORD",
        L"config",       L"cortbl",        L"symtbl",     L"tblPXCatalog", L"tblPhotoCatalog", L"tblPhotos", L"tblPuXu",
        L"tblQiuLongTu", L"tblQltCatalog", L"tblShiBiao", L"tblShiXi",     L"tblYltCatalog",   L"tblYuanLiu"};
    std::vector<std::wstring> indexes = {
        L"BEI_IDX",        L"BOOK_ORDER",  L"FUID_IDX",        L"HANGXU_IDX",        L"MIN_IDX",        L"MZHHORD_IDX",
        L"ORD_IDX",        L"PRNORD_IDX",  L"PT_PRNORD_IDX",   L"PX_PRNORD_IDX",     L"QLT_PRNORD_IDX", L"SHIXU_IDX",
        L"SHI_IDX",        L"SX_BOOK_IDX", L"SX_IDX",          L"SX_PRNORD_IDX",     L"SX_YI_IDX",      L"SX_ZHI_IDX",
        L"YLT_PRNORD_IDX", L"YX_IDX",      L"SX_BOOK_ZHI_IDX", L"SX_BOOK_PRNORD_IDX"};
    if (GetParam()) {
        tables.push_back(L"tblYuanXi");
        for (const wchar_t* i :
             {L"YUANXI_IDX", L"YX_BOOK_IDX", L"YX_PRNORD_IDX", L"YX_YI_IDX", L"YX_ZHI_IDX", L"YX_BOOK_PRNORD_IDX"})
            indexes.push_back(i);
    }
    // Both sides must be in the same order. For these ASCII names std::sort and COLLATE BINARY
    // agree: capitals come before small letters, so BOOKID precedes config.
    std::sort(tables.begin(), tables.end());
    std::sort(indexes.begin(), indexes.end());
    // SQLite adds sqlite_sequence by itself as soon as a table uses AUTOINCREMENT, so it is left
    // out of the comparison.
    EXPECT_EQ(Strings(m_db,
                      L"SELECT name FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence' "
                      L"ORDER BY name COLLATE BINARY"),
              tables);
    // Nothing is filtered out here. A UNIQUE constraint would make SQLite add an automatic index,
    // and that would appear as an unexpected name.
    EXPECT_EQ(Strings(m_db, L"SELECT name FROM sqlite_master WHERE type='index' ORDER BY name COLLATE BINARY"),
              indexes);
    // An aggregate without GROUP BY returns one row even for no input, so a missing index yields a
    // single <null> and not an empty list.
    EXPECT_EQ(Strings(m_db, L"SELECT group_concat(name) FROM pragma_index_info('YUANXI_IDX')"),
              std::vector<std::wstring>{GetParam() ? L"sx_id,sx_yi,sx_zhi,sx_book" : L"<null>"});
}

TEST_P(NewGenealogy, ConfigColumnsAndItsOneRow) {
    const std::vector<std::wstring> expected = {L"姓氏 VARCHAR(2) ''",
                                                L"宗谱名称 VARCHAR(10) ''",
                                                L"起始世数 INTEGER 0",
                                                L"行辈 TEXT ''",
                                                L"始祖世系名称 VARCHAR(20) ''",
                                                L"世系名设置 TEXT '01111111111111111111111111111111111111111111111111'",
                                                L"房谱标记 INTEGER 0",
                                                L"设置 BLOB <null>",
                                                L"打印机设置 BLOB <null>",
                                                L"版本 INTEGER 0",
                                                L"口令 VARCHAR(20) ''",
                                                L"DPMC VARCHAR(9) ''",
                                                L"ZZDW VARCHAR(8) ''",
                                                L"LXDH VARCHAR(25) ''",
                                                L"QQHM VARCHAR(25) ''",
                                                L"otherfont BLOB <null>",
                                                L"flags INTEGER <null>",
                                                L"workmode INTEGER <null>",
                                                L"SXN TEXT ''",
                                                L"SXT TEXT ''",
                                                L"PGL TEXT ''",
                                                L"TPB TEXT ''",
                                                L"MUL1 TEXT ''",
                                                L"MUL2 TEXT ''",
                                                L"border BLOB <null>",
                                                L"zpindf INTEGER <null>"};
    EXPECT_EQ(Columns(m_db, L"config"), expected);
    // Later reads take the first row of this table without a condition, so there must be exactly
    // one.
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM [config]"), 1);
    EXPECT_EQ(m_db.QueryInt(L"SELECT [版本] FROM [config]"), int(kCurrentDatabaseStamp));
    // The line before compares two things that both follow the constant. The literal here keeps
    // the constant itself from changing unnoticed; in decimal it is 952033596.
    EXPECT_EQ(kCurrentDatabaseStamp, 0x38BEE13Cu);
    KRecordset rs(&m_db);
    ASSERT_TRUE(
        rs.Open(L"SELECT 姓氏, 宗谱名称, 起始世数, 行辈, DPMC, workmode, flags, SXN, SXT, PGL, TPB, MUL1, "
                L"MUL2, zpindf, 口令, 世系名设置 FROM [config] LIMIT 0,1"));
    EXPECT_EQ(Column(rs, 0), L"陈");
    EXPECT_EQ(Column(rs, 1), L"颍川陈氏");
    // The second argument of GetInt is a value that is not expected here, so it cannot be mistaken
    // for the stored one. The other integer reads do the same.
    EXPECT_EQ(rs.GetInt(2, -1), 3);
    EXPECT_EQ(Column(rs, 3), L"文章华国\u3000诗礼传家");
    // The genealogy's name is written to two columns, 宗谱名称 and DPMC.
    EXPECT_EQ(Column(rs, 4), L"颍川陈氏");
    EXPECT_EQ(rs.GetInt(5, -1), 0);
    EXPECT_EQ(rs.GetInt(6, -1), 0);
    EXPECT_EQ(Column(rs, 7), L"xx后裔yy支下世系");
    EXPECT_EQ(Column(rs, 8), L"xx后裔yy支下世系*世系图");
    EXPECT_EQ(Column(rs, 9), L"xx后裔yy支下世系");
    EXPECT_EQ(Column(rs, 10), L"yy世系");
    EXPECT_EQ(Column(rs, 11), L"yy支下世系");
    EXPECT_EQ(Column(rs, 12), L"yy支下世系图");
    // As a signed 32-bit int this pattern is -559038737, so it is converted back to unsigned
    // before the comparison.
    EXPECT_EQ(unsigned(rs.GetInt(13, 0)), 0xDEADBEEFu);
    EXPECT_EQ(Column(rs, 14), L"");
    // The row does hold the column's default. There are no quotes this time, because this is the
    // value and not the SQL source of the default.
    EXPECT_EQ(Column(rs, 15), L"01111111111111111111111111111111111111111111111111");
}

TEST_P(NewGenealogy, PersonTableHasThe74ColumnsInOrderWithTheirDefaults) {
    // The position counts as much as the name, since the end of this test reads a SELECT * by
    // index. Entry 62, s_tiaosun1, lacks the b of the other prefixes and must be matched in that
    // form.
    const wchar_t* names[] = {L"sb_id",
                              L"sb_shi",
                              L"sb_min",
                              L"sb_min1",
                              L"sb_min2",
                              L"sb_hui",
                              L"sb_zihao1",
                              L"sb_hao1",
                              L"sb_fu",
                              L"sb_fuid",
                              L"sb_bei",
                              L"sb_tiaozi1",
                              L"sb_sizi1",
                              L"sb_zi1",
                              L"sb_nv1",
                              L"sb_zi2",
                              L"sb_nv2",
                              L"sb_zi3",
                              L"sb_nv3",
                              L"sb_zi4",
                              L"sb_nv4",
                              L"sb_zi5",
                              L"sb_nv5",
                              L"sb_zi6",
                              L"sb_nv6",
                              L"sb_text",
                              L"sb_sxid",
                              L"sb_detail",
                              L"sb_turnnextbkpg",
                              L"sb_hangji",
                              L"sb_skiperrors",
                              L"sb_photo1",
                              L"sb_photo2",
                              L"sb_min3",
                              L"sb_zihao2",
                              L"sb_zihao3",
                              L"sb_hao2",
                              L"sb_hao3",
                              L"sb_sizi2",
                              L"sb_sinv",
                              L"sb_yangzi",
                              L"sb_yangnv",
                              L"sb_memo",
                              L"sb_shixu",
                              L"sb_hangxu",
                              L"sb_hangwen",
                              L"sb_tiaozi2",
                              L"sb_tiaonv",
                              L"sb_children",
                              L"sb_turnbackbkpg",
                              L"sb_shizu",
                              L"sb_aizi",
                              L"sb_jizi",
                              L"sb_ainv",
                              L"sb_jinv",
                              L"sb_zhuizi",
                              L"sb_yxid",
                              L"sb_fangxi",
                              L"sb_prnord",
                              L"sb_zhixia",
                              L"sb_cebiantitle",
                              L"sb_sisun1",
                              L"s_tiaosun1",
                              L"sb_sisun2",
                              L"sb_tiaosun2",
                              L"sb_dictname",
                              L"sb_dropsxtnextbkpg",
                              L"sb_dropsxtbackbkpg",
                              L"sb_sicunsun",
                              L"sb_linespace",
                              L"sb_bx",
                              L"sb_yizi",
                              L"sb_mizi",
                              L"sb_pname"};
    const std::vector<std::wstring> columns = Columns(m_db, L"tblShiBiao");
    // Stops the test here if the count is off, because the loop below indexes up to 73.
    ASSERT_EQ(columns.size(), 74u);
    for (size_t i = 0; i < 74; ++i) {
        const std::wstring& c = columns[i];
        const std::wstring name = c.substr(0, c.find(L' '));
        EXPECT_EQ(name, names[i]) << i;
        // Takes the text between the first and the last space. In "sb_id INTEGER <null>" those are
        // at 5 and 13, so 7 characters from position 6 give INTEGER. This holds while neither name
        // nor default contains a space.
        const std::wstring type = c.substr(c.find(L' ') + 1, c.rfind(L' ') - c.find(L' ') - 1);
        const std::wstring def = c.substr(c.rfind(L' ') + 1);
        // The general rule is '' for TEXT, 0 for INTEGER and no default for BLOB. The two texts
        // left out here must have no default, and the four integers left out below are compared
        // exactly after the loop.
        if (type == L"TEXT" && name != L"sb_text" && name != L"sb_memo") {
            EXPECT_EQ(def, L"''") << name;
        } else if (type == L"INTEGER" && name != L"sb_id" && name != L"sb_prnord" && name != L"sb_detail" &&
                   name != L"sb_yxid") {
            EXPECT_EQ(def, L"0") << name;
        } else if (type == L"BLOB" || name == L"sb_text" || name == L"sb_memo") {
            EXPECT_EQ(def, L"<null>") << name;
        }
    }
    EXPECT_EQ(columns[0], L"sb_id INTEGER <null>");
    EXPECT_EQ(columns[25], L"sb_text TEXT <null>");
    EXPECT_EQ(columns[27], L"sb_detail INTEGER -1");
    EXPECT_EQ(columns[56], L"sb_yxid INTEGER -1");
    EXPECT_EQ(columns[58], L"sb_prnord INTEGER <null>");

    // Names a single column, so that the others are filled from their defaults. The id of 1 below
    // also shows that a new genealogy starts without persons.
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [tblShiBiao](sb_min) VALUES('实')"));
    KRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(L"SELECT * FROM [tblShiBiao]"));
    EXPECT_EQ(rs.GetColumnCount(), 74);
    EXPECT_EQ(rs.GetInt(0, 0), 1);
    EXPECT_EQ(rs.GetInt(9, 99), 0);    // sb_fuid
    EXPECT_EQ(rs.GetInt(27, 99), -1);  // sb_detail
    EXPECT_EQ(rs.GetInt(56, 99), -1);  // sb_yxid
    // A column without a default must come back as a real null; GetInt alone could not tell that
    // from a stored number.
    EXPECT_EQ(rs.GetColumnType(58), SQLITE_NULL);
    EXPECT_STREQ(rs.GetColumnName(62), L"s_tiaosun1");
}

TEST_P(NewGenealogy, OtherTablesColumnsInOrder) {
    EXPECT_EQ(
        Columns(m_db, L"tblShiXi"),
        (std::vector<std::wstring>{L"sx_id INTEGER <null>", L"sx_shi INTEGER 0", L"sx_yi INTEGER 0",
                                   L"sx_zhi INTEGER 0", L"sx_name TEXT ''", L"sx_book INTEGER 0", L"sx_memo TEXT ''",
                                   L"sx_prnord INTEGER 0", L"sx_fangpu INTEGER 0", L"sx_peoples INTEGER 1"}));
    EXPECT_EQ(
        Columns(m_db, L"BOOKID"),
        (std::vector<std::wstring>{L"bkid INTEGER <null>", L"name TEXT ''", L"tblname TEXT ''", L"pgstart INTEGER 0",
                                   L"type INTEGER <null>", L"bkord INTEGER <null>", L"func INTEGER <null>"}));
    EXPECT_EQ(Columns(m_db, L"tblYuanLiu"),
              (std::vector<std::wstring>{L"rec_id INTEGER <null>", L"rec_title VARCHAR(50) ''", L"rec_data BLOB <null>",
                                         L"rec_method INTEGER 0", L"rec_prnord INTEGER 0", L"rec_pgtitle TEXT ''",
                                         L"catalog INTEGER 0"}));
    EXPECT_EQ(Columns(m_db, L"EBOOK").size(), 15u);
    EXPECT_EQ(Columns(m_db, L"EBOOK")[6], L"speed INTEGER 10");
    EXPECT_EQ(Columns(m_db, L"EBOOK")[7], L"delay INTEGER 5000");
    EXPECT_EQ(Columns(m_db, L"NETPU")[6], L"delay INTEGER 3");
    EXPECT_EQ(Columns(m_db, L"cortbl"),
              (std::vector<std::wstring>{L"id INTEGER <null>", L"error TEXT ''", L"right TEXT ''"}));
    EXPECT_EQ(Columns(m_db, L"tblPhotoCatalog"),
              (std::vector<std::wstring>{L"id INTEGER <null>", L"_name TEXT ''", L"_mulu INTEGER 0"}));
    // Counts the tables whose CREATE statement asks for AUTOINCREMENT, under which SQLite does not
    // give out the id of a deleted row again. The table tblYuanXi accounts for the difference
    // between 17 and 18.
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%'"),
              GetParam() ? 18 : 17);
}

TEST_P(NewGenealogy, StartsWithItsFirstRows) {
    EXPECT_EQ(Strings(m_db, L"SELECT po_name FROM [PRNORD] ORDER BY po_order"),
              (std::vector<std::wstring>{L"目录", L"速查表", L"世表"}));
    // There are 26 kinds in display order. The query after them finds 26 rows with id equal to
    // po_id, so the equality holds for the whole table.
    const std::vector<std::wstring> kinds = {L"行几", L"原行", L"本行", L"原名", L"派名", L"原派", L"原派名",
                                             L"讳",   L"名",   L"又名", L"亦名", L"考名", L"字",   L"又字",
                                             L"亦字", L"号",   L"又号", L"亦号", L"学名", L"官名", L"法名",
                                             L"职名", L"笔名", L"官讳", L"乳名", L"庠名"};
    EXPECT_EQ(Strings(m_db, L"SELECT po_name FROM [MZHHORD] ORDER BY po_order"), kinds);
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM [MZHHORD] WHERE id=po_id"), 26);
    // Joining with || gives null as soon as one part is null. The comparison therefore also proves
    // that type, bkord and func, which have no default, were written explicitly.
    EXPECT_EQ(Strings(m_db,
                      L"SELECT bkid || ',' || name || ',' || tblname || ',' || pgstart || ',' || type || ',' "
                      L"|| bkord || ',' || func FROM [BOOKID] ORDER BY bkid"),
              (std::vector<std::wstring>{L"1,卷一,tblShiBiao,0,1,1,3", L"2,卷一,tblShiBiao,0,2,1,3"}));
    // The 3 is the founder's generation from Rows, and the name and notes come from there too. The
    // apostrophe must come back single: neither doubled by quoting nor cutting the statement
    // short.
    EXPECT_EQ(Strings(m_db,
                      L"SELECT sx_id || ',' || sx_shi || ',' || sx_yi || ',' || sx_zhi || ',' || sx_name || ',' "
                      L"|| sx_book || ',' || sx_memo || ',' || sx_prnord || ',' || sx_peoples FROM [tblShiXi]"),
              (std::vector<std::wstring>{L"1,3,-1,1,始祖实公支下世系,2,O'Hara's notes,1,1"}));
    // In the old-lineage table the first row carries book 1, where tblShiXi carries book 2. These
    // are the ids of the two BOOKID rows above.
    if (GetParam()) {
        EXPECT_EQ(m_db.QueryInt(L"SELECT sx_book FROM [tblYuanXi] WHERE sx_id=1"), 1);
    }
    EXPECT_EQ(Strings(m_db, L"SELECT speed || ',' || delay FROM [EBOOK]"), std::vector<std::wstring>{L"10,5000"});
    EXPECT_EQ(Strings(m_db, L"SELECT delay FROM [NETPU]"), std::vector<std::wstring>{L"3"});
}

TEST_P(NewGenealogy, ReopensUnderItsKeyOnlyAndReadsWithTheIndependentReader) {
    // Closed first, so that the bytes read next are those of the finished file and no open
    // connection affects the attempts that follow.
    m_db.Close();
    std::string before;
    ASSERT_TRUE(ReadFileBytes(m_path, before));
    KDatabase other;
    // Has the right length but the wrong content, so the refusal cannot be about the length. The
    // attempt after it gives no key at all.
    const std::string otherKey(128, 'k');
    EXPECT_FALSE(other.Open(m_path.c_str(), otherKey.data(), 128));
    EXPECT_FALSE(other.Open(m_path.c_str(), nullptr, 0));
    std::string after;
    ASSERT_TRUE(ReadFileBytes(m_path, after));
    // A refused open must not write to the file; otherwise a mistyped key could cost the user the
    // genealogy.
    EXPECT_EQ(before, after);
    ASSERT_TRUE(m_db.Open(m_path.c_str(), kInstallationKey.data(), 128));
    EXPECT_EQ(m_db.QueryInt(L"SELECT [版本] FROM [config]"), 952033596);
    std::string plain;
    // Deciphers the bytes with a second implementation. Reading back through KDatabase alone would
    // not reveal a mistake made the same way in writing and reading.
    ASSERT_TRUE(independent::DecipherFile(before, kInstallationKey, plain));
    EXPECT_EQ(plain.rfind("SQLite format 3", 0), 0u);
    // The encoding is a 4-byte big-endian number at offset 56 of the SQLite header, so a small
    // value sits in its last byte, 59.
    EXPECT_EQ(std::uint8_t(plain[56 + 3]), 2);  // text encoding 2: UTF-16le
}

TEST_P(NewGenealogy, IsNeverCreatedOverAnExistingGenealogy) {
    // With the first connection closed, the refusal below is due to the file being there and not
    // to its being in use.
    m_db.Close();
    KDatabase again;
    EXPECT_FALSE(CreateGenealogyDatabase(again, m_path.c_str(), kInstallationKey.data(), 128, Rows(false)));
    ASSERT_TRUE(m_db.Open(m_path.c_str(), kInstallationKey.data(), 128));
    // The old database must still open under its key and keep its single config row, so the
    // refused call neither emptied it nor added to it.
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM [config]"), 1);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, NewGenealogy, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "withOldLineages" : "keptLineagesOnly");
});

TEST(VolumePersonTable, GetsTheSharedColumnsAndIndexesNamedAfterIt) {
    ScratchFolder folder;
    KDatabase db;
    ASSERT_TRUE(db.Create(folder.File(L"v.zpd").c_str(), kInstallationKey.data(), 128));
    ASSERT_TRUE(CreateVolumePersonTable(db, L"tbl卷二"));
    // In binary order X (0x58) comes before the underscore (0x5F), which is why SHIXU_ stands
    // before SHI_ in the expected list.
    EXPECT_EQ(Strings(db, L"SELECT name FROM sqlite_master WHERE type='index' ORDER BY name COLLATE BINARY"),
              (std::vector<std::wstring>{L"FUID_tbl卷二_IDX", L"HANGXU_tbl卷二_IDX", L"MIN_tbl卷二_IDX",
                                         L"PRNORD_tbl卷二_IDX", L"SHIXU_tbl卷二_IDX", L"SHI_tbl卷二_IDX",
                                         L"SX_tbl卷二_IDX", L"YX_tbl卷二_IDX"}));
    EXPECT_EQ(Columns(db, L"tbl卷二").size(), 74u);
    // A name from data cannot close the identifier and run its own SQL.
    EXPECT_TRUE(CreateVolumePersonTable(db, L"x](a); DROP TABLE [tbl卷二"));
    // Both tables must exist: the earlier one was not dropped, and the whole odd text became the
    // name of a new table.
    EXPECT_TRUE(db.TableExists(L"tbl卷二"));
    EXPECT_TRUE(db.TableExists(L"x](a); DROP TABLE [tbl卷二"));
    // The same attempt with a double quote, the other character that can close a quoted identifier
    // in SQLite.
    EXPECT_TRUE(CreateVolumePersonTable(db, L"y\"(a); DROP TABLE \"tbl卷二"));
    EXPECT_TRUE(db.TableExists(L"tbl卷二"));
}

}  // namespace
