// Front matter of an exchange document merged into the open genealogy: new
// catalogue entries after the genealogy's own, in the print order and the
// lineage tables, with their records and pictures; each kind all or nothing.
#include "shell/ImportFrontMatter.h"

#include "entry/ExchangeDocument.h"
#include "framework/KPathHelpers.h"
#include "shell/ZpExport.h"
#include "shell/tests/FindGenealogy.h"

#include <gtest/gtest.h>

namespace {

class ImportFrontMatterTest : public FindGenealogy {
protected:
    void SetUp() override {
        FindGenealogy::SetUp();
        KDatabase& db = m_session.database;
        // Two preface entries and a photo entry; the photo shares picture 1 with a preface.
        ASSERT_TRUE(db.Exec(L"INSERT INTO [IMAGES](id,image) VALUES(1,x'0102'),(2,x'0304')"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPXCatalog](id,_name) VALUES(1,'甲序'),(2,'乙序')"));
        ASSERT_TRUE(db.Exec(
            L"INSERT INTO [tblPuXu](rec_title,catalog,rec_imgidx) VALUES('甲一',1,1),('甲二',1,0),('乙一',2,2)"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPhotoCatalog](id,_name) VALUES(1,'相册')"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPhotos](rec_title,catalog,rec_imgidx) VALUES('照一',1,1)"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblYuanLiu](rec_title,rec_data) VALUES('源流',x'C0FFEE')"));
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblYltCatalog](id,_name) VALUES(1,'源流图')"));
        m_document = m_folder.File(L"front.ZP");
        ZpExportChoice choice;
        choice.path = m_document;
        choice.prefaces = choice.photos = choice.originCharts = true;
        ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
        // The genealogy then has preface entries 1, 2 and 5, and no photos or charts.
        ASSERT_TRUE(db.Exec(L"INSERT INTO [tblPXCatalog](id,_name) VALUES(5,'丙序')"));
        ASSERT_TRUE(
            db.Exec(L"DELETE FROM [tblPhotos]; DELETE FROM [tblPhotoCatalog]; DELETE FROM [tblYuanLiu]; "
                    L"DELETE FROM [tblYltCatalog]"));
    }
    ZpFrontMatterResult Import(std::vector<bool> answers) {
        m_questions.clear();
        return ImportZpFrontMatter(m_session, m_document.c_str(), [&](const wchar_t* question) {
            m_questions.push_back(question);
            const bool yes = !answers.empty() && answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return yes;
        });
    }
    std::wstring Text(const wchar_t* sql) {
        KString out;
        m_session.database.QueryString(out, sql);
        return std::wstring(out);
    }
    int Int(const wchar_t* sql) { return m_session.database.QueryInt(sql); }
    std::wstring m_document;
    std::vector<std::wstring> m_questions;
};

TEST_F(ImportFrontMatterTest, EveryKindComesAfterTheGenealogysOwnWithItsRecordsAndPictures) {
    const ZpFrontMatterResult result = Import({true, true, true});
    EXPECT_TRUE(result.attached);
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(m_questions, (std::vector<std::wstring>{L"要导入的宗谱文件中含有“谱序”，要导入吗？",
                                                      L"要导入的宗谱文件中含有“相片”，要导入吗？",
                                                      L"要导入的宗谱文件中含有“源流图”，要导入吗？"}));
    // Entries 6 and 7, each preface under its own entry, its picture's bytes with it.
    EXPECT_EQ(Text(L"SELECT group_concat(id||_name,' ') FROM (SELECT * FROM [tblPXCatalog] ORDER BY id)"),
              L"1甲序 2乙序 5丙序 6甲序 7乙序");
    EXPECT_EQ(Text(L"SELECT group_concat(p.rec_title||':'||p.catalog||':'||IFNULL(hex(i.image),''),' ') FROM "
                   L"(SELECT * FROM [tblPuXu] WHERE catalog>5 ORDER BY rec_id) p LEFT JOIN [IMAGES] i ON "
                   L"i.id=p.rec_imgidx"),
              L"甲一:6:0102 甲二:6: 乙一:7:0304");
    // The photo's picture, which a preface shared, is there for it too.
    EXPECT_EQ(Text(L"SELECT p.catalog||':'||hex(i.image) FROM [tblPhotos] p JOIN [IMAGES] i ON i.id=p.rec_imgidx"),
              L"1:0102");
    // No photo or chart entry before: the new ones stand just before the genealogy body.
    EXPECT_EQ(Text(L"SELECT group_concat(po_id,' ') FROM (SELECT * FROM [PRNORD] WHERE po_order>=(SELECT po_order "
                   L"FROM [PRNORD] WHERE po_id=1) ORDER BY po_order LIMIT 3)"),
              L"1 300001 -1");
    EXPECT_EQ(Int(L"SELECT COUNT(*) FROM [PRNORD] WHERE po_id IN (100006,100007)"), 2);
    EXPECT_EQ(Int(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_yi=-3 AND sx_zhi IN (-6,-7)"), 2);
    // The chart keeps its drawing.
    EXPECT_EQ(Text(L"SELECT hex(rec_data) FROM [tblYuanLiu]"), L"C0FFEE");
    // Nothing of the kinds is left in the document.
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_document.c_str()));
    for (const wchar_t* table : {L"tblPuXu", L"tblPXCatalog", L"tblPhotos", L"tblYuanLiu"})
        EXPECT_FALSE(doc.TableExists(table)) << testing::PrintToString(std::wstring(table));
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [IMAGES]"), 0);
}

TEST_F(ImportFrontMatterTest, ADeclinedKindStaysAndAFailingKindChangesNothing) {
    // The genealogy refuses photo records: the photo entry must not come alone.
    ASSERT_TRUE(m_session.database.Exec(
        L"CREATE TRIGGER refuse BEFORE INSERT ON [tblPhotos] BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const int orders = Int(L"SELECT COUNT(*) FROM [PRNORD]");
    const int pictures = Int(L"SELECT COUNT(*) FROM [IMAGES]");
    const ZpFrontMatterResult result = Import({false, true, false});
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.declined, 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(Int(L"SELECT COUNT(*) FROM [tblPhotoCatalog]"), 0);
    EXPECT_EQ(Int(L"SELECT COUNT(*) FROM [PRNORD]"), orders);
    EXPECT_EQ(Int(L"SELECT COUNT(*) FROM [IMAGES]"), pictures);
    EXPECT_EQ(Int(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_yi=-2"), 0);
    // Both kinds and their pictures wait in the document, as they were.
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, m_document.c_str()));
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [tblPhotos] WHERE rec_imgidx=1 AND catalog=1"), 1);
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [tblPhotoCatalog] WHERE id=1"), 1);
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [tblPuXu]"), 3);
    EXPECT_EQ(doc.QueryInt(L"SELECT COUNT(*) FROM [IMAGES]"), 2);
}

TEST_F(ImportFrontMatterTest, ADocumentThatCannotBeReadChangesNothing) {
    const std::wstring junk = m_folder.File(L"junk.ZP");
    ASSERT_TRUE(WriteFileData(junk.c_str(), "no database here at all, only some text", 39));
    m_document = junk;
    EXPECT_FALSE(Import({true, true, true}).attached);
    EXPECT_TRUE(m_questions.empty());
}

}  // namespace
