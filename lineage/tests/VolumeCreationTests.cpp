/*
 * Checks that creating a volume yields a row in [BOOKID] and a person table of its own, whose name
 * is made of time digits and a random number. The fixture's helpers read the row, the index names
 * and the counts of volumes and tables back from the database. A refused or failed call is judged
 * by those counts being the same before and after. Failures are forced inside SQLite, by a trigger
 * that stops the row or an authorizer that stops the table.
 */
#include "lineage/VolumeCreation.h"

#include "framework/KTransaction.h"
#include "lineage/tests/VolumeFixture.h"
#include "textengine/BoundQuery.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// The defaults of -1 and empty text remain when Row finds no volume with the given id.
struct VolumeRow {
    std::wstring name, table;
    int pgstart = -1, type = -1, bkord = -1, func = -1;
};

class VolumeCreation : public VolumeTest {
protected:
    VolumeRow Row(int bkid) {
        VolumeRow row;
        BoundQuery q(m_db, L"SELECT name,tblname,pgstart,type,bkord,func FROM [BOOKID] WHERE bkid=?1");
        q.Bind(1, bkid);
        if (q.Next()) row = {q.Text(0), q.Text(1), q.Int(2), q.Int(3), q.Int(4), q.Int(5)};
        return row;
    }
    int Volumes() { return m_db.QueryInt(L"SELECT COUNT(*) FROM [BOOKID]"); }
    int Tables() { return m_db.QueryInt(L"SELECT COUNT(*) FROM sqlite_master WHERE type='table'"); }
    std::vector<std::wstring> IndexesOf(const std::wstring& table) {
        std::vector<std::wstring> names;
        BoundQuery q(m_db, L"SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 ORDER BY name");
        q.Bind(1, table);
        while (q.Next()) names.push_back(q.Text(0));
        return names;
    }
};

// Refuses the creation of tables: the volume row is written, its table is not.
int RefuseCreateTable(void*, int action, const char*, const char*, const char*, const char*) {
    // SQLITE_DENY makes the CREATE TABLE statement fail when it is prepared; other actions pass,
    // so the row can still be written.
    return action == SQLITE_CREATE_TABLE ? SQLITE_DENY : SQLITE_OK;
}

}  // namespace

TEST(VolumeTableName, IsTheUnpaddedTimeDigitsAndTheRandomNumber) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 1;
    t.wDay = 5;
    t.wHour = 8;
    t.wMinute = 9;
    t.wSecond = 7;
    t.wMilliseconds = 45;
    // The parts are 2026, 1, 5, 8, 9, 7, 45 and then 123, joined without leading zeros or
    // separators.
    EXPECT_EQ(VolumeTableName(t, 123), L"20261589745123");
    t.wMonth = 12;
    t.wDay = 31;
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 58;
    t.wMilliseconds = 999;
    // A random number of 0 still adds its one digit after the milliseconds 999.
    EXPECT_EQ(VolumeTableName(t, 0),
              L"20261231235958999"
              L"0");
}

// Names that must reach the row as they are: quotes, brackets, 200 characters.
TEST_F(VolumeCreation, WritesTheRowAfterTheOtherVolumesAndATableWithItsEightIndexes) {
    AddVolume(L"卷下", 1, 7);
    AddVolume(L"卷二", 2, 9);  // another type: its order does not count
    const std::wstring longName(200, L'谱');
    const std::wstring names[] = {L"卷'二\"]); DROP TABLE [BOOKID]; --", longName};
    std::vector<std::wstring> tables;
    // The highest order among volumes of type 1 is 7, so the first new volume gets 8 and the
    // second 9. Counting the type 2 volume at 9 would have given 10.
    int expectedOrder = 8;
    for (const std::wstring& name : names) {
        KString table;
        const int bkid = CreateVolume(m_db, name.c_str(), table, 4, 2, false);
        ASSERT_GT(bkid, 0);
        const VolumeRow row = Row(bkid);
        EXPECT_EQ(row.name, name);
        EXPECT_EQ(row.table, table.GetString());
        EXPECT_EQ(row.pgstart, 4);
        EXPECT_EQ(row.type, 1);
        EXPECT_EQ(row.bkord, expectedOrder++);
        EXPECT_EQ(row.func, 2);
        ASSERT_FALSE(row.table.empty());
        EXPECT_EQ(row.table.find_first_not_of(L"0123456789"), std::wstring::npos) << "digits only";
        EXPECT_TRUE(m_db.TableExists(row.table.c_str()));
        const std::wstring t = row.table;
        std::vector<std::wstring> expected;
        // The prefixes stand in the order the query sorts them: SHIXU_ comes before SHI_ because X
        // sorts before the underscore.
        for (const wchar_t* prefix : {L"FUID_", L"HANGXU_", L"MIN_", L"PRNORD_", L"SHIXU_", L"SHI_", L"SX_", L"YX_"})
            expected.push_back(prefix + t + L"_IDX");
        EXPECT_EQ(IndexesOf(t), expected);
        // The table takes persons with every column of a person table.
        EXPECT_TRUE(m_db.ExecF(L"INSERT INTO [%s](sb_min,sb_fuid,sb_prnord) VALUES('王甲',-1,1)", t.c_str()));
        tables.push_back(t);
    }
    EXPECT_NE(tables[0], tables[1]) << "two volumes made at once have tables of their own";
    // The first name contains text that would drop this table if it were pasted into the SQL
    // instead of being stored as data.
    EXPECT_TRUE(m_db.TableExists(L"BOOKID"));
}

TEST_F(VolumeCreation, ANameCheckRefusesOnlyATakenNameOfTypeOne) {
    AddVolume(L"卷二", 2, 2);
    KString table;
    const int before = Volumes(), tables = Tables();
    EXPECT_EQ(CreateVolume(m_db, L"卷一", table, 0, 2, true), kVolumeNameTaken);
    EXPECT_EQ(Volumes(), before);
    EXPECT_EQ(Tables(), tables);
    // A refused call must leave the caller's table name empty as well.
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_GT(CreateVolume(m_db, L"卷二", table, 0, 2, true), 0) << "卷二 is a volume of the other type";
    // Without the check the same name may be stored twice, even within type 1.
    EXPECT_GT(CreateVolume(m_db, L"卷一", table, 0, 2, false), 0) << "no check asked";
}

// Either the row and the table are there, or neither is.
TEST_F(VolumeCreation, AFailureLeavesNeitherRowNorTable) {
    const int before = Volumes(), tables = Tables();
    KString table;
    // The row cannot be written.
    ASSERT_TRUE(m_db.Exec(L"CREATE TRIGGER refuse BEFORE INSERT ON [BOOKID] BEGIN SELECT RAISE(ABORT,'no'); END"));
    EXPECT_EQ(CreateVolume(m_db, L"卷二", table, 0, 2, false), kVolumeNotCreated);
    // The trigger has to go first, or the next call would already stop at the row and never reach
    // the table.
    ASSERT_TRUE(m_db.Exec(L"DROP TRIGGER refuse"));
    EXPECT_EQ(Volumes(), before);
    EXPECT_EQ(Tables(), tables);
    // The row is written, the table cannot be: the row goes again.
    sqlite3_set_authorizer(m_db.GetHandle(), RefuseCreateTable, nullptr);
    // The authorizer lets the insert through and denies only the table, so an unchanged row count
    // shows that the inserted row was taken back.
    EXPECT_EQ(CreateVolume(m_db, L"卷二", table, 0, 2, false), kVolumeNotCreated);
    sqlite3_set_authorizer(m_db.GetHandle(), nullptr, nullptr);
    EXPECT_EQ(Volumes(), before);
    EXPECT_EQ(Tables(), tables);
    EXPECT_TRUE(table.IsEmpty());
    // Inside a caller's transaction only its own part is undone.
    {
        KTransaction outer(m_db);
        ASSERT_TRUE(outer);
        // This rename marks the caller's own work. If the failed creation rolled back the whole
        // transaction, 卷首 would be lost along with the new row.
        ASSERT_TRUE(m_db.Exec(L"UPDATE [BOOKID] SET name='卷首' WHERE bkid=1"));
        sqlite3_set_authorizer(m_db.GetHandle(), RefuseCreateTable, nullptr);
        EXPECT_EQ(CreateVolume(m_db, L"卷二", table, 0, 2, false), kVolumeNotCreated);
        sqlite3_set_authorizer(m_db.GetHandle(), nullptr, nullptr);
        // The outer transaction must still be open and able to commit after the failure inside it.
        ASSERT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Volumes(), before);
    EXPECT_EQ(Row(1).name, L"卷首");
}
