/*
 * Takes written genealogy entries through parsing, insertion into a new database and reading back,
 * and compares the results field by field. Insert parses and writes a row; Read and
 * ReadFromStatement fetch it through two different readers, which must agree even on odd stored
 * values. Both readers take their settings from one shared context, whose flags the tests switch
 * between reads. Other tests cover width checks, transactions after a failed insert,
 * youngest-child codes and the person cache, which answers lookups only between Begin and End.
 */
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchFolder;

// An odd value stored in a column of a person row, as SQL gives it.
struct StoredValue {
    const wchar_t* column;
    // Pasted unquoted into the UPDATE, so it must be a complete SQL expression: an empty text is
    // written '' and a blob X'41'.
    const wchar_t* sql;
};

// Gives each test its own new database file, so ids, print order and row counts start from an
// empty person table.
class FreshGenealogy : public ::testing::Test {
protected:
    void SetUp() override {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        const std::wstring path = m_folder.File(L"王氏宗谱.ZPD");  // genealogies are named in Chinese
        // A fatal failure here keeps the test body from running, so the tests may take an open
        // database for granted.
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, path.c_str(), nullptr, 0, rows));
        m_context.db = &m_db;
    }

    // Returns the new row's id, -1 when the insert is refused or fails, and -2 when the text
    // cannot be parsed. The record is left untouched in the last case only.
    int Insert(const wchar_t* source, PersonRecord* out = nullptr) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text(source);
        if (!engine.ParseEntry(text, &r, false)) return -2;
        const int id = engine.InsertPersonRow(&m_db, &r);
        // Copied after the insert because the insert also changes the record: it fills in the id
        // and splits off a bracketed second name.
        if (out) *out = r;
        return id;
    }

    // Returns false both for a failed query and for an id without a row, so callers assert on it
    // before looking at the record.
    bool Read(int id, PersonRecord* out, bool withPhotos = false) {
        KRecordset rs(&m_db);
        if (!rs.OpenF(L"SELECT * FROM [tblShiBiao] WHERE sb_id=%u", id) || rs.IsEOF()) return false;
        ReadPersonRecord(rs, out, withPhotos, m_context);
        return true;
    }

    // Overwrites single columns behind the engine's back, which makes it possible to store values
    // that a parsed entry would not give. The range is half open. A failed assertion leaves only
    // this helper, not the calling test.
    void Store(int id, const StoredValue* first, const StoredValue* last) {
        for (const StoredValue* v = first; v != last; ++v)
            ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET %s=%s WHERE sb_id=%d", v->column, v->sql, id))
                << v->column;
    }

    // The same row read from the statement's current row, as the book reads.
    bool ReadFromStatement(int id, PersonRecord* out, bool withPhotos = false) {
        sqlite3_stmt* stmt = m_db.Prepare(L"SELECT * FROM [tblShiBiao] WHERE sb_id=?1");
        if (!stmt) return false;
        const bool row = sqlite3_bind_int(stmt, 1, id) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW;
        // The columns must be read before the statement is finalized, since SQLite's column values
        // are valid only while the statement stands on the row.
        if (row) ReadPersonRecord(stmt, out, withPhotos, m_context);
        // Reached with or without a row, so a prepared statement does not stay open on the
        // database.
        sqlite3_finalize(stmt);
        return row;
    }

    // Members are destroyed in reverse order, so the database object goes before the folder that
    // holds its file.
    ScratchFolder m_folder;
    KDatabase m_db;
    PersonReadContext m_context;
};

// Leaves out the print order, line space, child count, page turn and photos; tests that care about
// those compare them separately. Expectations are used rather than assertions, so one run reports
// every differing field.
void ExpectSameRecord(const PersonRecord& a, const PersonRecord& b) {
    EXPECT_EQ(a.sb_id, b.sb_id);
    EXPECT_EQ(a.sb_fuid, b.sb_fuid);
    EXPECT_EQ(a.sb_shi, b.sb_shi);
    EXPECT_EQ(a.sb_bei, b.sb_bei);
    EXPECT_EQ(a.sb_bx, b.sb_bx);
    EXPECT_EQ(a.sb_sxid, b.sb_sxid);
    EXPECT_EQ(a.sb_yxid, b.sb_yxid);
    EXPECT_EQ(a.sb_detail, b.sb_detail);
    EXPECT_EQ(a.sb_shixu, b.sb_shixu);
    EXPECT_EQ(a.sb_shizu, b.sb_shizu);
    // Pointers to members let one loop compare all the plain text fields. A failure message gives
    // the index in this table, counted from 0, so index 2 means sb_fu.
    KString PersonRecord::*const texts[] = {
        &PersonRecord::sb_min,    &PersonRecord::sb_pname,    &PersonRecord::sb_fu,         &PersonRecord::sb_min1,
        &PersonRecord::sb_min2,   &PersonRecord::sb_min3,     &PersonRecord::sb_zihao1,     &PersonRecord::sb_zihao2,
        &PersonRecord::sb_zihao3, &PersonRecord::sb_hui,      &PersonRecord::sb_hao1,       &PersonRecord::sb_hao2,
        &PersonRecord::sb_hao3,   &PersonRecord::sb_hangji,   &PersonRecord::sb_tiaozi1,    &PersonRecord::sb_sizi1,
        &PersonRecord::sb_sisun1, &PersonRecord::s_tiaosun1,  &PersonRecord::sb_sisun2,     &PersonRecord::sb_tiaosun2,
        &PersonRecord::sb_sizi2,  &PersonRecord::sb_sinv,     &PersonRecord::sb_tiaozi2,    &PersonRecord::sb_tiaonv,
        &PersonRecord::sb_yangzi, &PersonRecord::sb_yangnv,   &PersonRecord::sb_aizi,       &PersonRecord::sb_yizi,
        &PersonRecord::sb_mizi,   &PersonRecord::sb_jizi,     &PersonRecord::sb_ainv,       &PersonRecord::sb_jinv,
        &PersonRecord::sb_zhuizi, &PersonRecord::sb_sicunsun, &PersonRecord::sb_text,       &PersonRecord::sb_memo,
        &PersonRecord::sb_fangxi, &PersonRecord::sb_zhixia,   &PersonRecord::sb_cebiantitle};
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i)
        EXPECT_EQ(Wide(a.*texts[i]), Wide(b.*texts[i])) << "text field " << i;
    // The messages count the lists from 1, as the column names sb_zi1 and sb_nv1 do.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Wide(a.sb_zi[i]), Wide(b.sb_zi[i])) << "sons list " << i + 1;
        EXPECT_EQ(Wide(a.sb_nv[i]), Wide(b.sb_nv[i])) << "daughters list " << i + 1;
    }
}

TEST_F(FreshGenealogy, WrittenRecordReadsBackFieldForField) {
    PersonRecord written;
    // One entry that fills many fields at once: second name, father, further names, birth date,
    // wife, children, an adopted son and an heir taken from a brother's family.
    const int id = Insert(
        L"王德明（子昭），李四次子，名甲，又名乙，字子云，又字伯云，号竹林，行二，讳某，乳名狗，"
        L"生于乾隆四十五年三月初五日子时，配陈氏，生子二/王六/王七（早卒）/，生女一/秀英适张门/，"
        L"养子一/王八/，立胞弟王五之子王九为嗣",
        &written);
    ASSERT_GT(id, 0);
    EXPECT_EQ(written.sb_id, id);
    EXPECT_EQ(Wide(written.sb_min), L"王德明");
    EXPECT_EQ(Wide(written.sb_pname), L"子昭");
    // The reign 乾隆 counts from 1736, so its 45th year is 1780. The third month is packed as 5 and
    // the hour 子时 as 1; a later test packs the second month as 3 and a missing hour as 0.
    EXPECT_EQ(written.sb_shixu, PackDate(1780, 5, 5, 1));
    PersonRecord read;
    ASSERT_TRUE(Read(id, &read));
    ExpectSameRecord(read, written);
    // The first row of an empty table gets print order 1.
    EXPECT_EQ(read.sb_prnord, 1);
    EXPECT_EQ(read.sb_children, 0);
}

// Dates written 于…生 and 于…卒 (the verb after the date) keep their years in the
// row's packed birth date and in the cache read back from the row.
TEST_F(FreshGenealogy, TextsTakenAsStoredReadAsTheTerminatedTexts) {
    // The book reads rows of a UTF-16 genealogy without SQLite's terminated
    // copies; every kind of value a text column can hold reads the same.
    {
        // Taking texts as stored presumes that the file holds UTF-16 little-endian, so this is
        // established first. The inner block ends the recordset before the test writes rows.
        KRecordset encoding(&m_db);
        ASSERT_TRUE(encoding.Open(L"PRAGMA encoding"));
        ASSERT_STREQ(encoding.GetText(0), L"UTF-16le");
    }
    const int id = Insert(L"王德明，李四次子，字子明，号松山，配陈氏，生子二/王六/王七/");
    ASSERT_GT(id, 0);
    const StoredValue values[] = {
        {L"sb_hui", L"NULL"},                           // no text
        {L"sb_zihao1", L"''"},                          // empty
        {L"sb_hao1", L"'松' || char(0) || '山'"},       // a zero unit inside: read as far as it
        {L"sb_fu", L"X'8B5BB7514E7F'"},                 // bytes of three units stored as a blob
        {L"sb_memo", L"12"},                            // a number, kept as text by the column
        {L"sb_min2", L"'王' || char(131072) || '德'"},  // a character beyond the BMP
    };
    Store(id, std::begin(values), std::end(values));
    PersonRecord copied, stored;
    ASSERT_TRUE(Read(id, &copied));
    // From here the same row is read without the terminated copies. Nothing in the row changes
    // between the two reads, so a difference can come only from the way of reading.
    m_context.utf16Rows = true;
    ASSERT_TRUE(Read(id, &stored));
    ExpectSameRecord(copied, stored);
    const KString PersonRecord::*texts[] = {&PersonRecord::sb_hui, &PersonRecord::sb_zihao1, &PersonRecord::sb_hao1,
                                            &PersonRecord::sb_fu,  &PersonRecord::sb_memo,   &PersonRecord::sb_min2,
                                            &PersonRecord::sb_min, &PersonRecord::sb_text};
    for (const KString PersonRecord::*t : texts) EXPECT_EQ(Wide(copied.*t), Wide(stored.*t));
    // Fixed values are checked as well, since two readings could agree and both be wrong. The
    // stored text is 松, a zero unit and 山, and it ends at the zero.
    EXPECT_EQ(Wide(stored.sb_hao1), L"松");
    EXPECT_EQ(Wide(stored.sb_memo), L"12");
    // The length counts UTF-16 units: char(131072) is U+20000 and takes two, so 1 + 2 + 1 gives 4.
    EXPECT_EQ(stored.sb_min2.GetLength(), 4);  // 王, a surrogate pair, 德
}

// Reading from the statement fetches each column's value once and converts
// only what is neither null, stored text nor an integer: every kind of value
// a text, number or photo column can hold reads as the recordset reads it,
// with and without the texts taken as stored.
TEST_F(FreshGenealogy, StatementRowsReadAsTheRecordsetReadsThem) {
    const int id = Insert(L"王德明，李四次子，字子明，号松山，配陈氏，生子二/王六/王七/，生女一/秀英/");
    ASSERT_GT(id, 0);
    // Each line pairs a column with a kind of value it would not normally hold. The blob for sb_fu
    // is read as little-endian units: bytes 8B 5B give U+5B8B, which is 宋, and its six bytes give
    // three characters.
    const StoredValue values[] = {
        {L"sb_hui", L"NULL"},                      // no text
        {L"sb_zihao1", L"''"},                     // empty
        {L"sb_hao1", L"'松' || char(0) || '山'"},  // a zero unit inside
        {L"sb_fu", L"X'8B5BB7514E7F'"},            // a blob in a text column
        {L"sb_memo", L"CAST(12 AS INTEGER)"},      // an integer in a text column (kept as text)
        {L"sb_zi1", L"CAST(X'41' AS BLOB)"},       // a one-byte blob: no whole unit
        {L"sb_fuid", L"'37'"},                     // a number column holding text
        {L"sb_sxid", L"2.75"},                     // a real
        {L"sb_detail", L"NULL"},                   // no number
        {L"sb_prnord", L"'x9'"},                   // text that is no number
        {L"sb_linespace", L"X'3132'"},             // a blob in a number column
        {L"sb_photo1", L"X'00FF1020'"},            // a photo
        {L"sb_photo2", L"X''"},                    // an empty photo
    };
    Store(id, std::begin(values), std::end(values));
    // Runs all four combinations of the two switches, because text fetching and photo reading must
    // not affect each other.
    for (const bool utf16 : {false, true}) {
        for (const bool photos : {false, true}) {
            SCOPED_TRACE(testing::Message() << "texts as stored " << utf16 << ", photos " << photos);
            m_context.utf16Rows = utf16;
            PersonRecord viaRecordset, viaStatement;
            // Both records start from the same values, so a field that a reader leaves alone, such
            // as a photo when photos are not asked for, still compares equal.
            viaRecordset.Reset();
            viaStatement.Reset();
            ASSERT_TRUE(Read(id, &viaRecordset, photos));
            ASSERT_TRUE(ReadFromStatement(id, &viaStatement, photos));
            ExpectSameRecord(viaRecordset, viaStatement);
            EXPECT_EQ(viaRecordset.sb_prnord, viaStatement.sb_prnord);
            EXPECT_EQ(viaRecordset.sb_linespace, viaStatement.sb_linespace);
            EXPECT_EQ(viaRecordset.sb_children, viaStatement.sb_children);
            EXPECT_EQ(viaRecordset.sb_turnnextbkpg, viaStatement.sb_turnnextbkpg);
            EXPECT_EQ(viaRecordset.sb_photo1.GetLength(), viaStatement.sb_photo1.GetLength());
            EXPECT_EQ(viaRecordset.sb_photo2.GetLength(), viaStatement.sb_photo2.GetLength());
            // The values themselves, so that both readers cannot be wrong alike.
            EXPECT_EQ(viaStatement.sb_fuid, 37);
            // A real loses its fraction instead of being rounded: 2.75 gives 2.
            EXPECT_EQ(viaStatement.sb_sxid, 2);
            // Text that does not begin with a number reads as 0, whereas the text '37' above gives
            // 37.
            EXPECT_EQ(viaStatement.sb_prnord, 0);
            EXPECT_EQ(viaStatement.sb_linespace, 0);  // a blob is no number
            EXPECT_EQ(Wide(viaStatement.sb_memo), L"12");
            EXPECT_EQ(Wide(viaStatement.sb_fu), L"宋冷罎");
            // The stored photo has four bytes, the first of them zero, so the length must come
            // from the column and not from a search for a terminator. Without photos the field
            // stays empty.
            EXPECT_EQ(viaStatement.sb_photo1.GetLength(), photos ? 4 : 0);
            EXPECT_EQ(viaStatement.sb_photo2.GetLength(), 0);
        }
    }
}

TEST_F(FreshGenealogy, DatesAfterYuReachTheRowAndTheCache) {
    // The dates before 配李氏 belong to the man and those after it to his wife. Each verb, 生 or 卒,
    // follows its date.
    const int id = Insert(L"王甲，王乙长子，于道光三年二月十二日生，于咸丰二年卒，配李氏，于道光五年生，于同治二年卒");
    ASSERT_GT(id, 0);
    PersonRecord read;
    ASSERT_TRUE(Read(id, &read));
    // 道光 counts from 1821, so its third year is 1823. No hour is written, which gives 0 in the
    // last place.
    EXPECT_EQ(read.sb_shixu, PackDate(1823, 3, 12, 0));
    ASSERT_TRUE(PersonCache::Begin(true, m_context));
    const PersonCacheEntry* e = PersonCache::Find(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dates.birthYear, 1823);
    // The kept birth text is the bare date, without the leading 于 and the closing 生.
    EXPECT_EQ(e->dates.birthText, L"道光三年二月十二日");
    EXPECT_EQ(e->dates.deathYear, 1852);
    ASSERT_EQ(e->spouses.size(), 1u);
    // The wife's years come from her own part of the entry: 道光五年 is 1825 and 同治二年, counted from
    // 1862, is 1863.
    EXPECT_EQ(e->spouses[0].birthYear, 1825);
    EXPECT_EQ(e->spouses[0].deathYear, 1863);
    // The cache is reached through static calls and not through an object of this test, so it has
    // to be ended here before another test brings its own database.
    PersonCache::End();
}

TEST_F(FreshGenealogy, PrintOrderFollowsTheLargest) {
    const int a = Insert(L"王甲，王乙长子");
    const int b = Insert(L"王丙，王乙次子");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Opens a gap in the order. The next row must get 41, one more than the largest value, and not
    // 3, which counting rows would give. The second row keeps its 2.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_prnord=40 WHERE sb_id=%d", a));
    const int c = Insert(L"王丁，王乙三子");
    PersonRecord r;
    ASSERT_TRUE(Read(b, &r));
    EXPECT_EQ(r.sb_prnord, 2);
    ASSERT_TRUE(Read(c, &r));
    EXPECT_EQ(r.sb_prnord, 41);
}

struct BracketCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* min;
    const wchar_t* pname;
};
// The fixture already derives from the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class BracketedSecondName : public FreshGenealogy, public ::testing::WithParamInterface<BracketCase> {};

TEST_P(BracketedSecondName, IsSplitOffWhenWritten) {
    PersonRecord written;
    ASSERT_GT(Insert(GetParam().text, &written), 0);
    PersonRecord read;
    // The id comes from the record that Insert handed back, so the names checked are those in the
    // stored row and not those left in memory.
    ASSERT_TRUE(Read(written.sb_id, &read));
    EXPECT_EQ(Wide(read.sb_min), GetParam().min);
    EXPECT_EQ(Wide(read.sb_pname), GetParam().pname);
}

INSTANTIATE_TEST_SUITE_P(Table, BracketedSecondName,
                         ::testing::Values(BracketCase{"fullWidth", L"王五（子明），李四长子", L"王五", L"子明"},
                                           BracketCase{"ascii", L"王五(子明)，李四长子", L"王五", L"子明"},
                                           // Without its closing bracket the second name keeps its last character.
                                           BracketCase{"unclosed", L"王五（子明，李四长子", L"王五", L"子明"},
                                           BracketCase{"none", L"王五，李四长子", L"王五", L""}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty field name means that only the name and the father are set. Code 0 stands for an
// accepted record, any other value for the error code expected.
struct ValidateCase {
    const char* name;
    const wchar_t* min;
    const wchar_t* fu;
    bool withFather;
    const wchar_t* field;
    const wchar_t* value;
    int code;
};
class RecordWidths : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(RecordWidths, AreChecked) {
    const ValidateCase& c = GetParam();
    PersonRecord r;
    r.sb_min = c.min;
    r.sb_fu = c.fu;
    const std::wstring f = c.field;
    KString* fields[] = {&r.sb_min1,   &r.sb_min2, &r.sb_min3, &r.sb_zihao1, &r.sb_zihao2,
                         &r.sb_zihao3, &r.sb_hao1, &r.sb_hao2, &r.sb_hao3};
    // Runs parallel to the table of fields above: both need the same order and the same nine
    // entries. A field name that is not found here sets nothing, and the case would then test a
    // plain record.
    const wchar_t* names[] = {L"min1", L"min2", L"min3", L"zihao1", L"zihao2", L"zihao3", L"hao1", L"hao2", L"hao3"};
    for (int i = 0; i < 9; ++i)
        if (f == names[i]) *fields[i] = c.value;
    GenealogyTextEngine engine;
    // The verdict is 1 or 0, and the reason is fetched separately from the engine. An accepted
    // record must also leave the error code at 0.
    EXPECT_EQ(engine.ValidatePersonRecord(r, c.withFather), c.code == 0 ? 1 : 0);
    EXPECT_EQ(engine.GetErrorCode(), c.code);
}

// The cases sit on both sides of the limits: ten characters pass for a name and eleven do not.
// Widths count characters, not units, so nine characters and one surrogate pair pass although they
// take eleven units. An empty father is refused only when a father is required, but a name equal
// to the father's is refused either way.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordWidths,
    ::testing::Values(
        ValidateCase{"tenCharacterName", L"一二三四五六七八九十", L"李四", true, L"", L"", 0},
        ValidateCase{"elevenCharacterName", L"一二三四五六七八九十甲", L"李四", true, L"", L"", 40},
        ValidateCase{"surrogatePairCountsOnce", L"一二三四五六七八九\U00020000", L"李四", true, L"", L"", 0},
        ValidateCase{"emptyName", L"", L"李四", false, L"", L"", 40},
        ValidateCase{"emptyFatherWithFather", L"王五", L"", true, L"", L"", 41},
        ValidateCase{"emptyFatherWithoutFather", L"王五", L"", false, L"", L"", 0},
        ValidateCase{"nameIsFatherEvenWithoutFather", L"王五", L"王五", false, L"", L"", 42},
        ValidateCase{"twoCharacterMing", L"王五", L"李四", true, L"min1", L"甲乙", 0},
        ValidateCase{"threeCharacterMing", L"王五", L"李四", true, L"min1", L"甲乙丙", 44},
        ValidateCase{"threeCharacterYiMing", L"王五", L"李四", true, L"min3", L"甲乙丙", 46},
        ValidateCase{"fourCharacterZi", L"王五", L"李四", true, L"zihao1", L"甲乙丙丁", 47},
        ValidateCase{"threeCharacterYouMing", L"王五", L"李四", true, L"min2", L"甲乙丙", 45},
        ValidateCase{"fourCharacterYouZi", L"王五", L"李四", true, L"zihao2", L"甲乙丙丁", 48},
        ValidateCase{"threeCharacterYiZi", L"王五", L"李四", true, L"zihao3", L"甲乙丙", 0},
        ValidateCase{"fourCharacterYiZi", L"王五", L"李四", true, L"zihao3", L"甲乙丙丁", 49},
        ValidateCase{"elevenCharacterYouHao", L"王五", L"李四", true, L"hao2", L"一二三四五六七八九十甲", 51},
        ValidateCase{"tenCharacterHao", L"王五", L"李四", true, L"hao1", L"一二三四五六七八九十", 0},
        ValidateCase{"elevenCharacterHao", L"王五", L"李四", true, L"hao1", L"一二三四五六七八九十甲", 50},
        ValidateCase{"elevenCharacterYiHao", L"王五", L"李四", true, L"hao3", L"一二三四五六七八九十甲", 52}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreshGenealogy, RefusedRecordLeavesTheTableUntouched) {
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(L"一二三四五六七八九十甲，李四长子");
    // The parser accepts the eleven-character name; the width is checked only on insertion. This
    // keeps the refusal apart from a parsing failure.
    ASSERT_EQ(engine.ParseEntry(text, &r, false), 1);
    EXPECT_EQ(engine.InsertPersonRow(&m_db, &r), -1);
    EXPECT_EQ(engine.GetErrorCode(), 40);
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM [tblShiBiao]"), 0);
}

TEST_F(FreshGenealogy, FailedInsertInsideCallersTransactionLeavesItsWork) {
    // The result tells whether this call opened the transaction, and it is handed back to the
    // commit below.
    const bool began = m_db.BeginTransaction();
    ASSERT_TRUE(began);
    ASSERT_GT(Insert(L"王甲，王乙长子"), 0);
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(L"王丙，王乙次子");
    ASSERT_EQ(engine.ParseEntry(text, &r, false), 1);
    // The record itself is valid. A table that does not exist makes the insert fail in the
    // database, which gives code 53 instead of one of the width codes.
    EXPECT_EQ(engine.InsertPersonRow(&m_db, &r, L"tblNoSuchTable"), -1);
    EXPECT_EQ(engine.GetErrorCode(), 53);
    // An insert that joined the caller's transaction must not end it on failure, or the row
    // written before would be lost and the count below would not be 1.
    EXPECT_TRUE(m_db.InTransaction());
    ASSERT_TRUE(m_db.CommitTransaction(began));
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM [tblShiBiao]"), 1);
}

TEST_F(FreshGenealogy, FailedInsertOwningTheTransactionLeavesNoRow) {
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(L"王丙，王乙次子");
    ASSERT_EQ(engine.ParseEntry(text, &r, false), 1);
    EXPECT_EQ(engine.InsertPersonRow(&m_db, &r, L"tblNoSuchTable"), -1);
    // With no transaction open beforehand, the insert has to close whatever it opened; one left
    // open would take in later writes.
    EXPECT_FALSE(m_db.InTransaction());
    EXPECT_EQ(m_db.QueryInt(L"SELECT count(*) FROM [tblShiBiao]"), 0);
}

// Youngest-child relation codes follow the layout setting when read.
class YoungestChild : public FreshGenealogy {
protected:
    // Fills the record by hand instead of parsing a text, so that a test can choose the stored
    // relation code freely, even one that disagrees with the father's lists.
    int Child(int father, const wchar_t* name, int code) {
        PersonRecord r;
        // Gives the remaining fields their none values before the few needed ones are set.
        r.Reset();
        r.sb_min = name;
        r.sb_fu = L"父";
        r.sb_fuid = father;
        r.sb_bei = static_cast<std::int16_t>(code);
        GenealogyTextEngine engine;
        return engine.InsertPersonRow(&m_db, &r);
    }
    int Father(const wchar_t* sons1, const wchar_t* sons2, const wchar_t* daughters) {
        const int id = Insert(L"父，祖长子");
        // The lists are written straight into the row so that their slashes are exactly as given.
        // They stand inside SQL quotes, so the names must not contain a single quote.
        EXPECT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_zi1='%s', sb_zi2='%s', sb_nv1='%s' WHERE sb_id=%d", sons1,
                               sons2, daughters, id));
        return id;
    }
    int Code(int id) {
        PersonRecord r;
        EXPECT_TRUE(Read(id, &r));
        return r.sb_bei;
    }
};

TEST_F(YoungestChild, LastSonReadsAsYoungestWhenSetAndAsOrdinalWhenClear) {
    // Lists keep each name between slashes. 乙 is the second and last son, so his code is 2 as an
    // ordinal and 99 as the youngest. The daughter's code here is 102 for second place in her
    // list.
    const int f = Father(L"/甲/乙/", L"", L"/秀/英（早卒）/");
    const int first = Child(f, L"甲", 1);
    const int last = Child(f, L"乙", 2);
    const int marked = Child(f, L"乙G", 2);
    const int stored99 = Child(f, L"乙", 99);
    const int daughter = Child(f, L"英", 102);
    // Only the setting changes between the reads; the stored codes stay as they are, so the
    // conversion happens while reading.
    m_context.youngestWords = true;
    EXPECT_EQ(Code(first), 1);
    EXPECT_EQ(Code(last), 99);
    EXPECT_EQ(Code(marked), 99);     // the honorific marker may follow the listed name
    EXPECT_EQ(Code(daughter), 102);  // the listed entry is 英（早卒）, which her name does not begin with
    m_context.youngestWords = false;
    // The way back: 99 does not tell the place, so it is found from the father's list, where 乙
    // stands second.
    EXPECT_EQ(Code(stored99), 2);
    EXPECT_EQ(Code(last), 2);
    m_context.familyTreeMode = true;  // no lists read, no code changed
    EXPECT_EQ(Code(stored99), 99);
}

TEST_F(YoungestChild, ConcatenatedListsCountOneSeparatorPerDoubleSlash) {
    // Joined, the two lists read /甲//乙/. The double slash at the seam counts as one separator;
    // counted as two, it would put 乙 in third place.
    const int f = Father(L"/甲/", L"/乙/", L"");
    const int stored99 = Child(f, L"乙", 99);
    EXPECT_EQ(Code(stored99), 2);
}

TEST_F(FreshGenealogy, PersonCacheLoadsAThousandRowsWithTheirLifeDates) {
    // One transaction surrounds all the inserts. Each insert joins it, where otherwise every one
    // of the thousand rows would need a commit of its own.
    const bool began = m_db.BeginTransaction();
    std::vector<int> ids;
    for (int i = 0; i < 1000; ++i) {
        wchar_t text[128];
        wchar_t year[8];
        // Years run from 1 to 60 and then start again, which keeps them within the reign 乾隆: row 0
        // gives 1736 and row 59 gives 1795.
        NumberToChinese(1 + i % 60, year, true);
        // The wife's death is written as 李妣殁于, naming her by surname, so it has to be matched to
        // the wife 李氏 and not to the man. 嘉庆元年 is 1796.
        swprintf(text, 128, L"王%d，王父长子，生于乾隆%ls年三月初五日，配李氏，李妣殁于嘉庆元年", i, year);
        const int id = Insert(text);
        ASSERT_GT(id, 0);
        ids.push_back(id);
    }
    ASSERT_TRUE(m_db.CommitTransaction(began));
    EXPECT_EQ(PersonCache::Find(ids[0]), nullptr);  // no cache yet
    ASSERT_TRUE(PersonCache::Begin(true, m_context));
    EXPECT_EQ(PersonCache::Count(), 1000);
    for (int i = 0; i < 1000; ++i) {
        const PersonCacheEntry* e = PersonCache::Find(ids[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->dates.birthYear, 1736 + i % 60) << i;
        ASSERT_EQ(e->spouses.size(), 1u);
        EXPECT_EQ(e->spouses[0].deathYear, 1796);
    }
    PersonCache::Remove(ids[5]);
    EXPECT_EQ(PersonCache::Find(ids[5]), nullptr);
    PersonRecord added;
    // An insert also updates an active cache, so the new person is found without another Begin.
    // 道光元年 gives 1821.
    const int id = Insert(L"王新，王父次子，生于道光元年", &added);  // written while the cache is active
    ASSERT_NE(PersonCache::Find(id), nullptr);
    EXPECT_EQ(PersonCache::Find(id)->dates.birthYear, 1821);
    PersonCache::End();
    EXPECT_FALSE(PersonCache::IsActive());
    // After End a lookup gives null again, even for an id that was found just before.
    EXPECT_EQ(PersonCache::Find(id), nullptr);
}

}  // namespace
