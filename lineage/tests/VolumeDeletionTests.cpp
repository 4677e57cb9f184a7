/*
 * Checks DeleteVolume on a genealogy where two volumes hold the same kinds of rows, so that a row
 * taken from the wrong one shows up in a count. The fixture files front matter for both under
 * running ids, and the tests tell the volumes apart by those ids. One test expects full removal,
 * one expects a failure halfway to undo everything, and one covers a volume that shares the main
 * person table.
 */
#include "lineage/VolumeDeletion.h"

#include "lineage/tests/VolumeFixture.h"

#include <string>

namespace {

// A volume of its own with persons, and front matter of every kind filed
// under it and under volume 1 (which must keep its own).
class VolumeDeletion : public VolumeTest {
protected:
    void SetUp() override {
        VolumeTest::SetUp();
        // VolumeTest::SetUp has opened the genealogy without tblYuanXi; it is opened again with it
        // because the rows below go into both lineage tables.
        Open(true);
        m_volume = AddVolume(L"卷二", 1, 2, L"2026121612000042");
        ASSERT_TRUE(CreateVolumePersonTable(m_db, L"2026121612000042"));
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO [2026121612000042](sb_min) VALUES('李甲')"));
        int catalogue = 10;
        // The added volume is filed first and so gets catalogue ids 11 to 14, volume 1 gets 15 to
        // 18. The id lists and ranges in the tests rest on this order.
        for (int volume : {m_volume, 1}) {
            FileFrontMatter(volume, -3, L"tblPXCatalog", L"tblPuXu", 100000, ++catalogue, true);
            FileFrontMatter(volume, -2, L"tblPhotoCatalog", L"tblPhotos", 0, ++catalogue, true);
            FileFrontMatter(volume, -4, L"tblQltCatalog", L"tblQiuLongTu", 200000, ++catalogue, true);
            FileFrontMatter(volume, -5, L"tblYltCatalog", L"tblYuanLiu", 300000, ++catalogue, false);
        }
        ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [tblYuanXi](sx_yi, sx_zhi, sx_book) VALUES(-1, 1, %d)", m_volume));
    }

    // A catalogue row in both lineage tables, the catalogue, one item (with a
    // picture where the kind has one) and its print-order section.
    void FileFrontMatter(int volume, int kind, const wchar_t* catalogues, const wchar_t* items, int offset, int id,
                         bool picture) {
        // The negative kind marks the row as front matter and the negated id points to its
        // catalogue: the first catalogue gives sx_yi -3 and sx_zhi -11.
        for (const wchar_t* lineages : {L"tblShiXi", L"tblYuanXi"})
            ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [%s](sx_yi, sx_zhi, sx_book) VALUES(%d, %d, %d)", lineages, kind, -id,
                                   volume));
        ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [%s](id, _name) VALUES(%d, 'x')", catalogues, id));
        int image = 0;
        if (picture) {
            ASSERT_TRUE(m_db.Exec(L"INSERT INTO [IMAGES](image) VALUES(x'0102')"));
            // The row id has to be read before the item is inserted, as that insert would replace
            // it.
            image = static_cast<int>(m_db.LastInsertRowId());
            ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [%s](catalog, rec_imgidx) VALUES(%d, %d)", items, id, image));
        } else {
            ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [%s](catalog) VALUES(%d)", items, id));
        }
        // A section's id is the offset of its kind plus the catalogue id: catalogue 11 with offset
        // 100000 becomes 100011, catalogue 12 with offset 0 stays 12.
        ASSERT_TRUE(m_db.ExecF(L"INSERT INTO [PRNORD](po_id, po_name) VALUES(%d, 'x')", offset + id));
    }

    int Count(const wchar_t* sql) { return m_db.QueryInt(sql); }

    int m_volume = 0;
};

}  // namespace

TEST_F(VolumeDeletion, TakesTheVolumeWithItsTableAndFrontMatterAndLeavesTheOthers) {
    ASSERT_TRUE(DeleteVolume(m_db, m_volume));
    EXPECT_FALSE(m_db.TableExists(L"2026121612000042"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [BOOKID] WHERE name='卷二'"), 0);
    // volume 1 keeps one of each
    for (const wchar_t* table : {L"tblPXCatalog", L"tblPuXu", L"tblPhotoCatalog", L"tblPhotos", L"tblQltCatalog",
                                 L"tblQiuLongTu", L"tblYltCatalog", L"tblYuanLiu"}) {
        EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [%s]", table), 1) << table;
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [IMAGES]"), 3) << "the pictures of volume 1's items";
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [PRNORD] WHERE po_id IN (11,100011,200011,300011,12,100012,200012,"
                    L"300012,13,100013,200013,300013,14,100014,200014,300014)"),
              0);
    // Left are 16, 100015, 200017 and 300018. The range also spans 100011, 200013 and 300014, so a
    // section left behind by the deleted volume would raise the count.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [PRNORD] WHERE po_id >= 15 AND po_id <= 300018 AND po_name='x'"), 4);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_book=%d", m_volume), 0);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_book=%d", m_volume), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblShiXi] WHERE sx_book=1 AND sx_yi<-1"), 4);
    EXPECT_TRUE(m_db.TableExists(L"tblShiBiao"));
}

TEST_F(VolumeDeletion, AFailingStepLeavesEverythingAsItWas) {
    // The grave-map catalogues are gone from under the deletion: its third kind fails.
    ASSERT_TRUE(m_db.Exec(L"DROP TABLE [tblQltCatalog]"));
    const int images = Count(L"SELECT COUNT(*) FROM [IMAGES]");
    EXPECT_FALSE(DeleteVolume(m_db, m_volume));
    EXPECT_FALSE(m_db.InTransaction());
    EXPECT_TRUE(m_db.TableExists(L"2026121612000042"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [2026121612000042]"), 1);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT COUNT(*) FROM [BOOKID] WHERE bkid=%d", m_volume), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [IMAGES]"), images);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM [tblPuXu]"), 2) << "the prefaces deleted before the failure came back";
}

TEST_F(VolumeDeletion, AVolumeWhosePersonsStandInTheMainTableNeverDropsIt) {
    // This volume names the main table as its own person table, so dropping that table along with
    // it would take the main table's persons too.
    const int shared = AddVolume(L"卷三", 1, 3, L"tblShiBiao");
    ASSERT_TRUE(DeleteVolume(m_db, shared));
    EXPECT_TRUE(m_db.TableExists(L"tblShiBiao"));
    EXPECT_FALSE(DeleteVolume(m_db, 999)) << "no such volume";
}
