/*
 * Tests how ZpDocument creates, opens and fills exchange documents, and how it takes their text
 * forms apart. The database tests make a file in a scratch folder, open it into the fixture's m_db
 * and then work on volumes, records and lineages, in places checking the raw rows or columns
 * beside the values read back. DocumentMembership builds one file per case and asks whether it
 * belongs to a project key. The text tests at the end need no database.
 */
#include "entry/ExchangeDocument.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kKey[] = L"王永福德";

class ExchangeDocumentTest : public ::testing::Test {
protected:
    // Only creates the file; a test must pass the returned path to OpenDocument before it uses
    // m_db. EXPECT stands here because a googletest ASSERT needs a function returning void.
    std::wstring NewDocument(const wchar_t* name = L"t.ZP", int laopu = 1, int sushi = 0) {
        const std::wstring path = m_folder.File(name);
        ZpConfig config;
        config.laopuMode = laopu;
        config.sushiMode = sushi;
        config.userinfo = kKey;
        EXPECT_EQ(ZpDocument::Create(path.c_str(), config), ZpDocument::CreateResult::Created);
        return path;
    }
    void OpenDocument(const std::wstring& path) { ASSERT_TRUE(ZpDocument::Open(m_db, path.c_str())); }
    // sqlite_master keeps the text of the CREATE statement, so comparing it also catches a changed
    // column type or default. A missing table gives (none).
    std::wstring TableSql(const wchar_t* table) {
        KStatement s(m_db.Prepare(L"SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
        KDatabase::BindText(s.Get(), 1, table);
        if (sqlite3_step(s.Get()) != SQLITE_ROW) return L"(none)";
        return static_cast<const wchar_t*>(sqlite3_column_text16(s.Get(), 0));
    }
    std::vector<std::wstring> Columns(const std::wstring& table) {
        std::vector<std::wstring> names;
        KStatement s(m_db.Prepare((L"PRAGMA table_info(" + KDatabase::QuoteIdentifier(table.c_str()) + L")").c_str()));
        while (s && sqlite3_step(s.Get()) == SQLITE_ROW)
            names.push_back(static_cast<const wchar_t*>(sqlite3_column_text16(s.Get(), 1)));
        return names;
    }

    testsupport::ScratchFolder m_folder{L"zpdoc"};
    KDatabase m_db;
};

}  // namespace

TEST_F(ExchangeDocumentTest, ANewDocumentHoldsItsThreeTablesAndOneConfigRow) {
    const std::wstring path = NewDocument();
    KDatabase plain;
    const char key[] = "another key";
    EXPECT_FALSE(plain.Open(path.c_str(), key, sizeof key - 1)) << "enciphered under the built-in pass phrase";
    OpenDocument(path);
    EXPECT_EQ(TableSql(L"CONFIG"), zp::kCreateConfig);
    EXPECT_EQ(TableSql(L"ZPBOOK"), zp::kCreateBooks);
    EXPECT_EQ(TableSql(L"原系表"), zp::kCreateLineages);
    ZpConfig config;
    ASSERT_TRUE(ZpDocument::ReadConfig(m_db, config));
    EXPECT_EQ(config.laopuMode, 1);
    EXPECT_EQ(config.sushiMode, 0);
    EXPECT_EQ(config.userinfo, kKey);
    EXPECT_TRUE(ZpDocument::ReadVolumes(m_db, false).empty()) << "a new document has no volume";
}

TEST_F(ExchangeDocumentTest, ADocumentThatCannotBeMadeLeavesNoFile) {
    ZpConfig config;
    const std::wstring path = m_folder.File(L"missing\\t.ZP");
    EXPECT_EQ(ZpDocument::Create(path.c_str(), config), ZpDocument::CreateResult::CannotCreate);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Declared here at global scope because MembershipCase names the class in its function pointer
// while the class needs MembershipCase for its parameter. A first declaration inside the unnamed
// namespace would mean another class.
class DocumentMembership;

namespace {

struct MembershipCase {
    const char* name;
    void (*make)(DocumentMembership&, const std::wstring& path);
    bool listed;
};

}  // namespace

class DocumentMembership : public ExchangeDocumentTest, public ::testing::WithParamInterface<MembershipCase> {
public:
    // Public, like Make, because the lambdas in the table are not members of the fixture. db is
    // local and is destroyed on return, before BelongsToProject looks at the file.
    static void AddConfigRow(const std::wstring& path, const wchar_t* key) {
        KDatabase db;
        ASSERT_TRUE(ZpDocument::Open(db, path.c_str()));
        KStatement s(db.Prepare(L"INSERT INTO [CONFIG] VALUES(1,0,?1)"));
        KDatabase::BindText(s.Get(), 1, key);
        ASSERT_EQ(sqlite3_step(s.Get()), SQLITE_DONE);
    }
    std::wstring Make(const wchar_t* name) { return NewDocument(name); }
};

TEST_P(DocumentMembership, OnlyOneConfigRowWithTheKeyIsListed) {
    // Must be the name the lambdas give to Make, as both have to mean the same file.
    const std::wstring path = m_folder.File(L"case.ZP");
    GetParam().make(*this, path);
    EXPECT_EQ(ZpDocument::BelongsToProject(path.c_str(), kKey), GetParam().listed);
}

// Exactly one CONFIG row with the asked key counts. A second row with the same key already shuts
// the document out, and files that cannot be read as a document simply answer false.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentMembership,
    ::testing::Values(MembershipCase{"ownKey", [](DocumentMembership& t, const std::wstring&) { t.Make(L"case.ZP"); },
                                     true},
                      MembershipCase{"anotherKey",
                                     [](DocumentMembership&, const std::wstring& path) {
                                         ZpConfig config;
                                         config.userinfo = L"李氏";
                                         ZpDocument::Create(path.c_str(), config);
                                     },
                                     false},
                      MembershipCase{"twoRowsWithTheKey",
                                     [](DocumentMembership& t, const std::wstring& path) {
                                         t.Make(L"case.ZP");
                                         DocumentMembership::AddConfigRow(path, kKey);
                                     },
                                     false},
                      MembershipCase{"aKeyWithAQuote",
                                     [](DocumentMembership&, const std::wstring& path) {
                                         ZpConfig config;
                                         // The quotes are part of the stored key; taken as plain
                                         // data, the key differs from kKey.
                                         config.userinfo = L"王' OR '1'='1";
                                         ZpDocument::Create(path.c_str(), config);
                                     },
                                     false},
                      MembershipCase{"noConfigTable",
                                     [](DocumentMembership&, const std::wstring& path) {
                                         KDatabase db;
                                         EXPECT_TRUE(db.Create(path.c_str(), nullptr, 0));
                                         EXPECT_TRUE(db.Exec(zp::kCreateBooks));
                                     },
                                     false},
                      MembershipCase{"damaged",
                                     [](DocumentMembership&, const std::wstring& path) {
                                         testsupport::WriteFileBytes(path, std::string(4096, '\x5a'));
                                     },
                                     false},
                      MembershipCase{"empty",
                                     [](DocumentMembership&, const std::wstring& path) {
                                         // SQLite takes a file of zero bytes as an empty database,
                                         // so opening it can succeed and the absent CONFIG table
                                         // has to be handled.
                                         testsupport::WriteFileBytes(path, std::string());
                                     },
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeDocumentTest, AVolumeIsABookRowAndATableWithTheColumnsInOrder) {
    OpenDocument(NewDocument());
    const wchar_t* name = L"卷\"一]'[(.*)";  // stored as typed, quotes and brackets too
    const int bookid = ZpDocument::AddVolume(m_db, name);
    ASSERT_GT(bookid, 0);
    EXPECT_EQ(ZpDocument::ReadVolumeName(m_db, bookid), name);
    const std::vector<std::wstring> expected = {L"ID",  L"PUWEN", L"相片1", L"相片2", L"说明", L"卷系", L"世1", L"前辈",
                                                L"世2", L"房系",  L"支下",  L"侧边",  L"父辈", L"辈份", L"世数"};
    EXPECT_EQ(Columns(name), expected);
    // The flag makes the difference between the two calls: true leaves out volumes without
    // records, false lists them too.
    EXPECT_TRUE(ZpDocument::ReadVolumes(m_db, true).empty()) << "an empty volume does not count";
    ASSERT_EQ(ZpDocument::ReadVolumes(m_db, false).size(), 1u);
}

TEST_F(ExchangeDocumentTest, AVolumeWhoseTableCannotBeMadeLeavesNoBookRow) {
    OpenDocument(NewDocument());
    // SQLite compares table names without regard to case, so config collides with the CONFIG
    // table. No book row may remain for the volume, which the count of 0 shows.
    EXPECT_EQ(ZpDocument::AddVolume(m_db, L"config"), -1);
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [ZPBOOK]"), 0);
}

TEST_F(ExchangeDocumentTest, RenamingKeepsEveryRecordAndFailsWhole) {
    OpenDocument(NewDocument());
    const int bookid = ZpDocument::AddVolume(m_db, L"卷一");
    ZpRecord r;
    r.text = L"张三，李四之子";
    for (int i = 0; i < 3; ++i) ASSERT_GT(ZpDocument::InsertRecord(m_db, L"卷一", r, true), 0);
    // Leaves a gap in the IDs: after the rename the rows must still be 1 and 3, not numbered anew
    // as 1 and 2.
    ASSERT_TRUE(m_db.Exec(L"DELETE FROM \"卷一\" WHERE ID=2"));
    ASSERT_TRUE(ZpDocument::RenameVolume(m_db, bookid, L"卷一", L"卷上"));
    EXPECT_FALSE(m_db.TableExists(L"卷一"));
    EXPECT_EQ(ZpDocument::ReadVolumeName(m_db, bookid), L"卷上");
    std::vector<ZpRecord> rows;
    ASSERT_TRUE(ZpDocument::ReadRecords(m_db, L"卷上", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 3);

    ASSERT_GT(ZpDocument::AddVolume(m_db, L"卷下"), 0);
    // 卷下 was just added, so its table is in the way. The old name and both records have to stay,
    // with no transaction left open.
    EXPECT_FALSE(ZpDocument::RenameVolume(m_db, bookid, L"卷上", L"卷下")) << "the table exists";
    EXPECT_EQ(ZpDocument::ReadVolumeName(m_db, bookid), L"卷上");
    ASSERT_TRUE(ZpDocument::ReadRecords(m_db, L"卷上", rows));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(m_db.InTransaction());
}

TEST_F(ExchangeDocumentTest, ARootIsStoredUnsignedAndReadAsMinusOne) {
    OpenDocument(NewDocument());
    ZpDocument::AddVolume(m_db, L"卷一");
    ZpRecord r;
    r.text = L"张三";
    r.father = -1;
    r.generation = 3;
    r.lineage = 7;
    const int id = ZpDocument::InsertRecord(m_db, L"卷一", r, true);
    ASSERT_GT(id, 0);
    KStatement raw(m_db.Prepare(L"SELECT 父辈, typeof(父辈) FROM \"卷一\""));
    ASSERT_EQ(sqlite3_step(raw.Get()), SQLITE_ROW);
    // The -1 is stored as the unsigned 32-bit value 2^32 - 1 = 4294967295. It is read with
    // sqlite3_column_int64, since sqlite3_column_int would cut it to 32 bits and show -1 again.
    EXPECT_EQ(sqlite3_column_int64(raw.Get(), 0), 4294967295LL);
    EXPECT_STREQ(static_cast<const char*>(static_cast<const void*>(sqlite3_column_text(raw.Get(), 1))), "integer");
    ZpRecord back;
    ASSERT_TRUE(ZpDocument::ReadRecord(m_db, L"卷一", id, back));
    EXPECT_EQ(back.father, -1);
    EXPECT_EQ(back.generation, 3);
    EXPECT_EQ(back.lineage, 7);
    EXPECT_EQ(back.packedRank, -1) << "never written: the default";
}

TEST_F(ExchangeDocumentTest, AListRecordKeepsTheTreeColumnsAtTheirDefaults) {
    OpenDocument(NewDocument());
    ZpDocument::AddVolume(m_db, L"卷一");
    ZpRecord r;
    r.text = L"张三，李四之子";
    r.elderGeneration = 5;
    r.elderName = L"李G";
    r.ownGeneration = 9;
    r.house = L"长房";
    r.branch = L"东";
    r.sideTitle = L"侧";
    r.note = L"注";
    r.father = 12;  // not written for a list record
    ASSERT_TRUE(r.photo1.Set("PNG", 3));
    // The last argument false makes this a list record: father 12 is set above but reads back as
    // -1.
    const int id = ZpDocument::InsertRecord(m_db, L"卷一", r, false);
    ZpRecord back;
    ASSERT_TRUE(ZpDocument::ReadRecord(m_db, L"卷一", id, back));
    EXPECT_TRUE(back.IsBrokenGeneration());
    EXPECT_EQ(back.elderName, L"李G");
    EXPECT_EQ(back.ownGeneration, 9);
    EXPECT_EQ(back.father, -1);
    EXPECT_EQ(back.generation, -1);
    EXPECT_EQ(back.photo1.GetLength(), 3);
    EXPECT_TRUE(back.photo2.IsEmpty());
    // Four different texts joined in order, so a swapped or lost column changes the string.
    EXPECT_EQ(back.house + back.branch + back.sideTitle + back.note, L"长房东侧注");
}

TEST_F(ExchangeDocumentTest, AVolumeNumberStoredAsTextReadsAsTheNumber) {
    ASSERT_TRUE(m_db.Create(m_folder.File(L"export.ZP").c_str(), nullptr, 0));
    ASSERT_TRUE(m_db.Exec(zp::kCreateLineagesOfExport));
    // The volume number goes in once as text and once as a number; ReadLineages must find both
    // rows under 3.
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [原系表](世号,世系名称,卷号) VALUES(4,'东门','3')"));
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [原系表](世号,世系名称,卷号) VALUES(2,'西门',3)"));
    ZpLineage first, second;
    ASSERT_TRUE(ZpDocument::ReadLineage(m_db, 1, first));
    ASSERT_TRUE(ZpDocument::ReadLineage(m_db, 2, second));
    EXPECT_EQ(first.volume, 3);
    EXPECT_EQ(second.volume, 3);
    EXPECT_EQ(ZpDocument::ReadLineages(m_db, 3).size(), 2u);
}

namespace {

// The parts stand in the order name, father, quick name, body.
struct TreeTextCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* parts[4];
};

class TreeTexts : public ::testing::TestWithParam<TreeTextCase> {};

}  // namespace

TEST_P(TreeTexts, SplitIntoNameFatherQuickNameAndBody) {
    const ZpTreeText p = ZpDocument::SplitTreeText(GetParam().text);
    EXPECT_EQ(p.name, GetParam().parts[0]);
    EXPECT_EQ(p.father, GetParam().parts[1]);
    EXPECT_EQ(p.quickName, GetParam().parts[2]);
    EXPECT_EQ(p.body, GetParam().parts[3]);
}

// The first three commas separate the parts and later ones stay in the body. With a single comma,
// 甲，乙之子 gives name 甲 and body 乙之子, with father and quick name empty. Without a comma everything is
// body.
INSTANTIATE_TEST_SUITE_P(
    Table, TreeTexts,
    ::testing::Values(
        TreeTextCase{"four", L"甲，乙之子，丙，正文", {L"甲", L"乙之子", L"丙", L"正文"}},
        TreeTextCase{"commasInBody", L"甲，乙，丙，生于某年，卒于某年", {L"甲", L"乙", L"丙", L"生于某年，卒于某年"}},
        TreeTextCase{"noComma", L"一段正文", {L"", L"", L"", L"一段正文"}},
        TreeTextCase{"twoParts", L"甲，乙之子", {L"甲", L"", L"", L"乙之子"}},
        TreeTextCase{"emptyParts", L"，，，", {L"", L"", L"", L""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExchangeDocumentText, ComposingTheSplitPartsGivesTheTextBack) {
    // The fourth comma belongs to the body 正文，又一句, so composing puts back just the three
    // separators.
    const std::wstring text = L"甲，乙之子，丙，正文，又一句";
    EXPECT_EQ(ZpDocument::ComposeTreeText(ZpDocument::SplitTreeText(text)), text);
}

TEST(ExchangeDocumentText, GenerationPrefixAndQuickLookupName) {
    std::wstring text = L"【12】<王大>王一，王二之子";
    // Both calls cut what they take off the front of text, so the order counts: <王大> stands at the
    // front only once 【12】 is gone.
    EXPECT_EQ(ZpDocument::TakeGenerationPrefix(text), 12);
    EXPECT_EQ(ZpDocument::TakeQuickLookupName(text), L"王大");
    EXPECT_EQ(text, L"王一，王二之子");
    std::wstring plain = L"【甲】王一";
    EXPECT_EQ(ZpDocument::TakeGenerationPrefix(plain), -1);
    EXPECT_EQ(plain, L"【甲】王一") << "not a generation: left in place";
    EXPECT_EQ(ZpDocument::TakeQuickLookupName(plain), L"");
}

TEST(ExchangeDocumentText, PackedRank) {
    int relation = 0, bx = 0;
    // -1 has all 32 bits set and reads as relation -1 and bx 65535, a signed and an unsigned
    // 16-bit value.
    ZpDocument::UnpackRank(-1, relation, bx);
    EXPECT_EQ(relation, -1);
    EXPECT_EQ(bx, 65535);
    // 0x12345 needs 17 bits; its low 16 bits, 0x2345, are kept and the rest does not spill into
    // the relation.
    const std::uint32_t packed = ZpDocument::PackRank(-3, 0x12345);
    ZpDocument::UnpackRank(static_cast<int>(packed), relation, bx);
    EXPECT_EQ(relation, -3);
    EXPECT_EQ(bx, 0x2345);
}

TEST(ExchangeDocumentText, ProjectKey) {
    // The key is the first argument followed by at most five characters. They come from the third
    // argument after its leading U+3000 spaces, 永福德厚长 out of 永福德厚长远, or from the second when the
    // third is empty, 太原王氏宗 out of 太原王氏宗谱. A shorter text such as 永 is taken whole.
    EXPECT_EQ(ZpDocument::ProjectKeyOf(L"王", L"太原王氏宗谱", L"\u3000\u3000永福德厚长远"), L"王永福德厚长");
    EXPECT_EQ(ZpDocument::ProjectKeyOf(L"王", L"太原王氏宗谱", L""), L"王太原王氏宗");
    EXPECT_EQ(ZpDocument::ProjectKeyOf(L"李", L"李谱", L"永"), L"李永");
}
