// The export of volumes and front matter into a new exchange document, read
// back with the exchange document's own reader.
#include "shell/ZpExport.h"

#include "entry/ExchangeDocument.h"
#include "framework/KStatement.h"
#include "shell/SessionReadContext.h"
#include "shell/tests/FindGenealogy.h"
#include "shell/tests/GenealogyRows.h"
#include "textengine/Composer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Holds one row of a volume table as plain values, in the column order that Rows selects and
// fills. rank is the packed 辈份 value and generation is 世数, so the two are checked in different
// ways.
struct ExportedRow {
    int id;
    std::wstring text;
    int lineage, father, rank, generation;
    std::wstring house;
};

// Each test here exports m_session to m_target and opens the result as a separate database.
// Persons reads the expected side from the source genealogy, Rows reads the actual side from the
// document, and ExpectPersonsInOrder pairs them by position. An order clause that does not match
// the export choice therefore shows up as wrong texts in many rows.
class ZpExportTest : public FindGenealogy {
protected:
    void SetUp() override {
        FindGenealogy::SetUp();
        AddFamily();
        m_session.surname = L"王";
        // The poem starts with two ideographic spaces on purpose. The userinfo expected by the
        // first test, 王文章华国家, is the surname followed by the first five characters after those
        // spaces.
        m_session.generationPoem = L"\u3000\u3000文章华国家声远";
        m_target = m_folder.File(L"out.ZP");
    }

    // Sets only the path and one volume. The other options keep the defaults of ZpExportChoice,
    // and a test switches on just the ones it is about.
    ZpExportChoice Volume(int bkid) {
        ZpExportChoice choice;
        choice.path = m_target;
        choice.volumes = {bkid};
        return choice;
    }

    // The persons of the genealogy's main table in the order given.
    std::vector<PersonRecord> Persons(const wchar_t* order) {
        // The order goes into the ORDER BY as it stands, so a list such as sb_shi,sb_id works as
        // well as one column. The table is read whole, without a filter by volume, so the result
        // matches an export only while all the persons belong to the exported volume.
        std::vector<PersonRecord> persons;
        KStatement rows(
            m_session.database.Prepare((std::wstring(L"SELECT * FROM [tblShiBiao] ORDER BY ") + order).c_str()));
        const PersonReadContext context = SessionReadContext(m_session);
        while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW) {
            // The record is appended first and then filled in place through the pointer to the
            // last element.
            persons.emplace_back();
            ReadPersonRecord(rows.Get(), &persons.back(), true, context);
        }
        return persons;
    }

    // The rows of a volume table of the document by ID.
    static std::vector<ExportedRow> Rows(KDatabase& doc, const wchar_t* volume) {
        std::vector<ExportedRow> rows;
        // The volume's name is also its table's name and may hold quotes or brackets, so it has to
        // be quoted as an identifier before it enters the statement.
        KStatement read(doc.Prepare(
            (L"SELECT ID,PUWEN,卷系,父辈,辈份,世数,房系 FROM " + KDatabase::QuoteIdentifier(volume) + L" ORDER BY ID")
                .c_str()));
        while (read && sqlite3_step(read.Get()) == SQLITE_ROW) {
            // A NULL column becomes ∅ rather than empty text, so a comparison with an empty string
            // still tells the two apart.
            auto text = [&](int c) {
                const void* t = sqlite3_column_text16(read.Get(), c);
                return t ? std::wstring(static_cast<const wchar_t*>(t)) : std::wstring(L"∅");
            };
            rows.push_back({sqlite3_column_int(read.Get(), 0), text(1), sqlite3_column_int(read.Get(), 2),
                            sqlite3_column_int(read.Get(), 3), sqlite3_column_int(read.Get(), 4),
                            sqlite3_column_int(read.Get(), 5), text(6)});
        }
        return rows;
    }

    // Each exported row against the person of the same place in the order:
    // his composed text, generation, packed rank, and 父辈 the row of his
    // father when that came earlier.
    void ExpectPersonsInOrder(KDatabase& doc, const wchar_t* volume, const wchar_t* order, bool links) {
        // Both lists are walked in step. rowOf maps a person's id to the ID of his exported row
        // and grows by one entry per pass, so it knows just the persons already passed.
        const std::vector<PersonRecord> persons = Persons(order);
        const std::vector<ExportedRow> rows = Rows(doc, volume);
        // The loop indexes both lists with one counter, so unequal sizes must end the check here.
        // The assertion leaves this helper only; the calling test goes on.
        ASSERT_EQ(rows.size(), persons.size());
        std::map<int, int> rowOf;
        for (size_t i = 0; i < rows.size(); ++i) {
            const PersonRecord& p = persons[i];
            KString text;
            // The last argument is false for the ordinary form of the text. The family-tree test
            // composes its expected texts with true.
            ComposeEntryHead(p, text, false, false);
            EXPECT_EQ(rows[i].text, std::wstring(text)) << i;
            EXPECT_EQ(rows[i].generation, p.sb_shi) << i;
            // The column is read as a signed int while PackRank is compared as an unsigned value.
            // The cast makes this a comparison of the bits.
            EXPECT_EQ(static_cast<std::uint32_t>(rows[i].rank), ZpDocument::PackRank(p.sb_bei, p.sb_bx)) << i;
            // The father is looked up before the person's own row is entered. With the father in
            // row 1 and the son in row 2 the son expects 1; with the son in row 1 the lookup finds
            // nothing and he expects -1.
            const auto father = rowOf.find(p.sb_fuid);
            EXPECT_EQ(rows[i].father, links && father != rowOf.end() ? father->second : -1) << i;
            rowOf[p.sb_id] = rows[i].id;
        }
    }

    // Adds a volume that shares tblShiBiao with the others, plus one lineage 支 of the given
    // generation that belongs to it. The bkid also serves as the volume's order number.
    void AddVolume(int bkid, const wchar_t* name, int lineageGeneration) {
        // The name is bound as parameter ?1 and not pasted into the statement, so a name with
        // quotes needs no escaping.
        const wchar_t* texts[] = {name};
        KRecordset add(&m_session.database);
        ASSERT_TRUE(add.Open((L"INSERT INTO [BOOKID](bkid,name,tblname,type,bkord) VALUES(" + std::to_wstring(bkid) +
                              L",?1,'tblShiBiao',2," + std::to_wstring(bkid) + L")")
                                 .c_str(),
                             texts, 1));
        ASSERT_TRUE(m_session.database.ExecF(
            L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book) VALUES(%d,-1,1,'支',%d)", lineageGeneration,
            bkid));
    }

    bool DocumentExists() const { return GetFileAttributesW(m_target.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::wstring m_target;
};

TEST_F(ZpExportTest, VolumeGoesOutInPrintOrderWithFatherLinksAndTheProjectKey) {
    ZpExportChoice choice = Volume(2);
    // Links must be on here because the comparison below is told to expect them.
    choice.fatherLinks = true;
    ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
    ZpConfig config;
    ASSERT_TRUE(ZpDocument::ReadConfig(doc, config));
    EXPECT_EQ(config.laopuMode, 0);
    EXPECT_EQ(config.sushiMode, 0);
    EXPECT_EQ(config.userinfo, L"王文章华国家");
    // The volume is listed under its name, which is also the name of the table that the later
    // reads use.
    const std::vector<ZpVolume> volumes = ZpDocument::ReadVolumes(doc, true);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].bookname, L"卷一");
    ExpectPersonsInOrder(doc, L"卷一", L"sb_prnord", true);
    // Without tblYuanXi the raw sb_yxid goes out.
    for (const ExportedRow& row : Rows(doc, L"卷一")) EXPECT_EQ(row.lineage, -1);
    // The reader of Scrivlet and the import takes the rows as they are.
    std::vector<ZpRecord> records;
    ASSERT_TRUE(ZpDocument::ReadRecords(doc, L"卷一", records));
    EXPECT_EQ(records.size(), 8u);
}

TEST_F(ZpExportTest, OrdersAndFatherLinksFollowTheChoices) {
    // A son placed before his father in print order gets no link.
    const int son = IdOf(L"王光公");
    const int father = IdOf(L"王明");
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_prnord=-5 WHERE sb_id=%d", son));
    // Each case pairs the options with the ORDER BY they should amount to: entryOrder picks sb_id
    // instead of sb_prnord, and generationFirst puts sb_shi before it. The last case turns the
    // links off, so each of its rows must have -1 as father.
    struct Case {
        bool entryOrder, generationFirst, links;
        const wchar_t* order;
    } cases[] = {
        {false, false, true, L"sb_prnord"},
        {true, false, true, L"sb_id"},
        {true, true, true, L"sb_shi,sb_id"},
        {false, true, false, L"sb_shi,sb_prnord"},
    };
    for (const Case& c : cases) {
        // Names the order in each failure message, since all the cases run through the same
        // helper.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.order)));
        // Every pass starts without a document, so what it reads back can only come from its own
        // export. The pass's doc goes out of scope before the next deletion.
        DeleteFileW(m_target.c_str());
        ZpExportChoice choice = Volume(2);
        choice.entryOrder = c.entryOrder;
        choice.generationFirst = c.generationFirst;
        choice.fatherLinks = c.links;
        ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
        KDatabase doc;
        ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
        ExpectPersonsInOrder(doc, L"卷一", c.order, c.links);
    }
    // In print order the son came first: his row has no father.
    KDatabase doc;
    DeleteFileW(m_target.c_str());
    ZpExportChoice choice = Volume(2);
    choice.fatherLinks = true;
    ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
    ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
    const std::vector<ExportedRow> rows = Rows(doc, L"卷一");
    ASSERT_FALSE(rows.empty());
    // The composed text begins with the person's name, and these three characters are the whole of
    // it.
    EXPECT_EQ(rows[0].text.substr(0, 3), L"王光公");
    EXPECT_EQ(rows[0].father, -1);
    // A positive id shows that the father is in the genealogy, so the -1 above comes from the
    // order and not from a missing person.
    EXPECT_GT(father, 0);
}

TEST_F(ZpExportTest, PictureSharedByTwoKindsIsCopiedOnceAndTheExportSucceeds) {
    KDatabase& db = m_session.database;
    // Picture 1 is used by the preface 序一 and by the photo 像, picture 2 by the photo 像二 alone, and
    // picture 3 by nothing. The preface 序二 has index 0, which matches none of the pictures.
    // Copying picture 1 once per user would insert the same id twice.
    ASSERT_TRUE(db.Exec(L"INSERT INTO [IMAGES](id,image) VALUES(1,x'0102030405'),(2,x'0A0B'),(3,x'FF')"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPXCatalog](id,_name) VALUES(4,'谱序')"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPuXu](rec_title,catalog,rec_imgidx) VALUES('序一',4,1),('序二',4,0)"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPhotoCatalog](id,_name) VALUES(1,'相片')"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPhotos](rec_title,catalog,rec_imgidx) VALUES('像',1,1),('像二',1,2)"));
    ASSERT_TRUE(db.Exec(L"INSERT INTO [tblYuanLiu](rec_title,rec_data) VALUES('源流',x'C0FFEE')"));
    // No volume is set, so the export has to work from front matter alone.
    ZpExportChoice choice;
    choice.path = m_target;
    choice.prefaces = choice.photos = choice.originCharts = true;
    ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
    // Pictures 1 and 2 with their bytes, 3 (used by nothing chosen) left out.
    KString images;
    // The inner query sorts the pictures and the outer one joins them into a single string, so one
    // comparison checks the ids, the bytes and the count.
    doc.QueryString(images, L"SELECT group_concat(id||':'||hex(image),' ') FROM (SELECT * FROM [IMAGES] ORDER BY id)");
    EXPECT_EQ(std::wstring(images), L"1:0102030405 2:0A0B");
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [tblPuXu] WHERE catalog=4"), 2);
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [tblPhotos]"), 2);
    // The catalogue keeps its id 4. The copied prefaces still refer to it by that number.
    EXPECT_EQ(doc.QueryInt(L"SELECT id FROM [tblPXCatalog]"), 4);
    KString chart;
    doc.QueryString(chart, L"SELECT hex(rec_data) FROM [tblYuanLiu]");
    EXPECT_EQ(std::wstring(chart), L"C0FFEE");
    EXPECT_FALSE(doc.TableExists(L"tblQiuLongTu"));
    // Front matter alone: CONFIG and no volume.
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [ZPBOOK]"), 0);
    ZpConfig config;
    EXPECT_TRUE(ZpDocument::ReadConfig(doc, config));
}

TEST_F(ZpExportTest, FailedVolumeRemovesTheDocumentAndChangesNothing) {
    // Two volumes of one name cannot both have their table.
    AddVolume(3, L"卷一", 2);
    // A snapshot of the source rows, compared after the failure to show that the export left the
    // genealogy as it was.
    const std::wstring before = GenealogyRows(m_session.database);
    ZpExportChoice choice = Volume(2);
    // Volume 2 comes first and can be written, so the failure strikes at volume 3, when the
    // document has already been begun. That is why its removal is checked.
    choice.volumes.push_back(3);
    EXPECT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Failed);
    EXPECT_FALSE(DocumentExists());
    EXPECT_EQ(GenealogyRows(m_session.database), before);
    EXPECT_FALSE(m_session.database.InTransaction());
    // The connection is usable again: the next export works.
    EXPECT_EQ(ExportToZpDocument(m_session, Volume(2)), ZpExportOutcome::Exported);
}

TEST_F(ZpExportTest, VolumeWithoutPersonLineagesExportsItsEmptyTable) {
    // Its only lineage has generation 0, which the persons' query leaves out.
    AddVolume(3, L"卷\"二]'", 0);
    ZpExportChoice choice = Volume(3);
    choice.volumes.push_back(2);
    ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
    const std::vector<ZpVolume> all = ZpDocument::ReadVolumes(doc, false);
    ASSERT_EQ(all.size(), 2u);
    // Volume 3 was chosen first and is expected first.
    EXPECT_EQ(all[0].bookname, L"卷\"二]'");
    // The empty volume is listed and its table exists but has no rows, while volume 2 after it
    // still gets all its persons.
    EXPECT_FALSE(ZpDocument::VolumeTableHasRows(doc, all[0].bookname.c_str()));
    EXPECT_EQ(Rows(doc, L"卷一").size(), 8u);
}

TEST_F(ZpExportTest, OldBookLineagesAreWrittenOnceWithTheirVolumeAsText) {
    KDatabase& db = m_session.database;
    ASSERT_TRUE(
        db.Exec(L"CREATE TABLE [tblYuanXi](sx_id integer primary key AUTOINCREMENT, sx_shi integer default 0, "
                L"sx_yi integer default 0, sx_zhi integer default 0, sx_name TEXT default '', "
                L"sx_book integer default 0, sx_memo TEXT default '', sx_prnord integer default 0, "
                L"sx_fangpu integer default 0, sx_peoples integer default 1)"));
    // Both lineages belong to volume 2. The ids 7 and 9 leave a gap, so they cannot be mistaken
    // for row numbers counted from 1.
    ASSERT_TRUE(
        db.Exec(L"INSERT INTO [tblYuanXi](sx_id,sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo) VALUES"
                L"(7,1,-1,1,'老谱甲',2,'说'),(9,3,-1,1,'老谱乙',2,'')"));
    // Generations 1 and 2 go to lineage 7, and those from 3 on go to lineage 9. The loop at the
    // end expects the same split by name.
    ASSERT_TRUE(db.Exec(L"UPDATE [tblShiBiao] SET sb_yxid=CASE WHEN sb_shi<3 THEN 7 ELSE 9 END"));
    // These three fields together switch the session to the old lineages: the flag, the table to
    // read and the person column that points into it.
    m_session.hasOldLineages = true;
    m_session.lineageTable = L"tblYuanXi";
    m_session.lineageColumn = L"sb_yxid";
    ASSERT_EQ(ExportToZpDocument(m_session, Volume(2)), ZpExportOutcome::Exported);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
    ZpConfig config;
    ASSERT_TRUE(ZpDocument::ReadConfig(doc, config));
    EXPECT_EQ(config.laopuMode, 1);
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [原系表]"), 2);
    // The volume has bkid 2 in the genealogy but number 1 in the document, and the column must
    // hold it as the text '1', not as an integer.
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [原系表] WHERE typeof(卷号)='text' AND 卷号='1'"), 2);
    std::map<int, std::wstring> lineageNames;
    // The names are keyed by the document's own lineage ids, so the check follows each row's link
    // without assuming that 7 and 9 are kept.
    for (const ZpLineage& l : ZpDocument::ReadLineages(doc, 1)) lineageNames[l.id] = l.name;
    ASSERT_EQ(lineageNames.size(), 2u);
    const std::vector<PersonRecord> persons = Persons(L"sb_prnord");
    const std::vector<ExportedRow> rows = Rows(doc, L"卷一");
    ASSERT_EQ(rows.size(), persons.size());
    // An id that is not in the map yields an empty name, which matches neither lineage and fails
    // the comparison.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(lineageNames[rows[i].lineage], persons[i].sb_shi < 3 ? L"老谱甲" : L"老谱乙") << i;
}

TEST_F(ZpExportTest, FamilyTreeModeReadsTheVolumesOwnTableAndWritesTheTreeForm) {
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [BOOKID] SET tblname='tblShiBiao' WHERE bkid=2"));
    m_session.workMode = WorkMode::FamilyTree;
    // The lineage table does not limit a family-tree volume: its own table is whole.
    ASSERT_TRUE(m_session.database.Exec(L"UPDATE [tblShiBiao] SET sb_sxid=999 WHERE sb_min='王光公'"));
    ZpExportChoice choice = Volume(2);
    choice.fatherLinks = true;
    ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_target.c_str()));
    const std::vector<PersonRecord> persons = Persons(L"sb_prnord");
    const std::vector<ExportedRow> rows = Rows(doc, L"卷一");
    // 王光公 was moved to lineage 999 above. If the export still filtered by lineage, his row would
    // be absent and the sizes would differ.
    ASSERT_EQ(rows.size(), persons.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        KString text;
        ComposeEntryHead(persons[i], text, false, true);
        EXPECT_EQ(rows[i].text, std::wstring(text)) << i;
        // The four parts of the tree form: name, father, quick-lookup name, body.
        const ZpTreeText parts = ZpDocument::SplitTreeText(rows[i].text);
        const std::wstring stored(persons[i].sb_min);
        // A stored name ending in Z or G is not compared with the name part; for the others the
        // two must be equal. back() needs a name that is not empty.
        if (stored.back() != L'Z' && stored.back() != L'G') {
            EXPECT_EQ(parts.name, stored) << i;
        }
        EXPECT_EQ(parts.quickName, std::wstring(persons[i].sb_dictname)) << i;
        // For the father only presence is compared: the part is empty exactly when the person has
        // no sb_fu.
        EXPECT_EQ(parts.father.empty(), persons[i].sb_fu.IsEmpty()) << i;
    }
}

TEST(ZpExportNames, ProposedFileNameIsOneComponent) {
    // Separators and the other characters Windows forbids in file names each become an underscore,
    // so ..\..\x turns into the single name .._.._x. Trailing dots and spaces are cut before .ZP
    // is added, and an empty name becomes one underscore.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"王氏宗谱", L"王氏宗谱.ZP"},
        {L"..\\..\\x", L".._.._x.ZP"},
        {L"a/b:c*d?e\"f<g>h|i", L"a_b_c_d_e_f_g_h_i.ZP"},
        {L"谱. ", L"谱.ZP"},
        {L"", L"_.ZP"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(ZpProposedFileName(name), file) << testing::PrintToString(name);
}

}  // namespace
