// The book's page settings live in its genealogy's config row: what one
// print job saves a new one reads back byte for byte, a genealogy without a
// record gets the defaults, and nothing goes to where other documents keep
// their settings.
#include "book/BookPrintJob.h"

#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "printing/PrinterSettingsBlob.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each test starts from a new database with one config row whose printer settings column is NULL,
// the state of a genealogy that never saved any.
class BookPrintJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Create(m_folder.File(L"book.db").c_str(), nullptr, 0));
        ASSERT_TRUE(m_db.Exec(L"CREATE TABLE [config](宗谱名称 TEXT, 设置 BLOB, 打印机设置 BLOB)"));
        ASSERT_TRUE(m_db.Exec(L"INSERT INTO [config](宗谱名称) VALUES ('王氏宗谱')"));
    }
    void TearDown() override { m_db.Close(); }
    // Reads through a job of its own, so the bytes come from the database and not from the job
    // under test. An empty vector means that no record was loaded.
    std::vector<std::uint8_t> StoredBlob() {
        KBuffer record;
        BookPrintJob reader(m_db);
        if (!reader.LoadPrinterSettings(record)) return {};
        return std::vector<std::uint8_t>(record.GetData(), record.GetData() + record.GetLength());
    }
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
};

TEST_F(BookPrintJobTest, ANewJobReadsWhatTheLastSaved) {
    {
        // This job ends with the block, so what the later ones show must come from the stored
        // record.
        BookPrintJob job(m_db);
        job.LoadSettings();
        EXPECT_EQ(job.pageWidth, 2100) << "no record: the A4 defaults";
        PrinterSettings s = job.CurrentSettings();
        s.pageWidth = 1480;
        s.pageHeight = 2100;
        s.symmetricMargins = 1;
        s.impositionMode = 3;
        s.sheetsPerBooklet = 4;
        s.sheetWidth = 2960;
        s.sheetHeight = 2100;
        // A negative value, to see that the sign survives the record.
        s.offsetBackLeft = -35;
        s.gapVertical = 120;
        job.ApplySettings(s);
        job.SaveSettings();
    }
    const std::vector<std::uint8_t> stored = StoredBlob();
    // Must stop the test on a mismatch: the memcmp below reads stored.size() bytes from an array
    // of kSize.
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(printer_settings::kSize));
    BookPrintJob again(m_db);
    again.LoadSettings();
    std::uint8_t rewritten[printer_settings::kSize];
    // Writing the loaded settings out again compares the whole record, beyond the four fields
    // checked by name below.
    WritePrinterSettings(again.CurrentSettings(), rewritten);
    EXPECT_EQ(std::memcmp(rewritten, stored.data(), stored.size()), 0) << "not read back byte for byte";
    EXPECT_EQ(again.pageWidth, 1480);
    EXPECT_EQ(again.impositionMode, 3);
    EXPECT_EQ(again.offsetBackLeft, -35);
    EXPECT_EQ(again.gapVertical, 120);
}

TEST_F(BookPrintJobTest, WithoutARowOrARecordTheDefaultsApply) {
    KBuffer record;
    // The config row exists here, but its column is still NULL; the next check covers the missing
    // row.
    EXPECT_FALSE(BookPrintJob(m_db).LoadPrinterSettings(record)) << "an empty column";
    ASSERT_TRUE(m_db.Exec(L"DELETE FROM [config]"));
    EXPECT_FALSE(BookPrintJob(m_db).LoadPrinterSettings(record)) << "no config row";
    // A save without a row writes nothing and fails quietly.
    BookPrintJob job(m_db);
    job.LoadSettings();
    job.SaveSettings();
    // Still zero rows: saving did not insert one.
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [config]"), 0);
}

TEST_F(BookPrintJobTest, ATruncatedRecordGivesTheDefaults) {
    BookPrintJob job(m_db);
    job.LoadSettings();
    PrinterSettings s = job.CurrentSettings();
    // Differs from the default width of 2100, so the last check can tell a used record from a
    // rejected one.
    s.pageWidth = 1820;
    job.ApplySettings(s);
    job.SaveSettings();
    // On a BLOB substr counts bytes from 1, so the first 30 bytes remain.
    ASSERT_TRUE(m_db.Exec(L"UPDATE [config] SET 打印机设置=substr(打印机设置,1,30)"));
    BookPrintJob reader(m_db);
    reader.LoadSettings();
    EXPECT_EQ(reader.pageWidth, 2100) << "a record ending inside a group is not used";
}

}  // namespace
