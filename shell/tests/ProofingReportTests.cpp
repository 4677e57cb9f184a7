// The proofing reference table: rows by record, rows per page, the repeated
// chain, and pages drawn on a metafile.
#include "shell/ProofingReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Volume and, unless given, reason are the same in each row, so tests vary only the record number
// and the chain. The chain also serves as the label by which a row is recognised after sorting.
ProofingReportRow Row(int person, const wchar_t* chain, const wchar_t* reason = L"原因") {
    ProofingReportRow r;
    r.person = person;
    r.volume = L"第一卷";
    r.chain = chain;
    r.reason = reason;
    return r;
}

// Called by EnumEnhMetaFile for each record. Returning 1 keeps the enumeration going, so other
// kinds of record are passed over instead of ending it. Text records with ETO_GLYPH_INDEX hold
// glyph numbers, not characters, and would add nonsense to the collected text.
int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM param) {
    if (record->iType != EMR_EXTTEXTOUTW) return 1;
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    if (t->emrtext.fOptions & ETO_GLYPH_INDEX) return 1;
    // offString counts bytes from the start of the record, so the sum is made on a BYTE pointer.
    // nChars gives the length; no closing null is relied on.
    const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + t->emrtext.offString);
    reinterpret_cast<std::wstring*>(param)->append(chars, t->emrtext.nChars);
    return 1;
}

// The texts a metafile's text records write, in order.
std::wstring MetafileText(HENHMETAFILE emf) {
    std::wstring text;
    EnumEnhMetaFile(nullptr, emf, CollectText, &text, nullptr);
    return text;
}

}  // namespace

TEST(ProofingReportRows, AreSortedByRecordKeepingTheListOrderOfAPerson) {
    std::vector<ProofingReportRow> rows;
    InsertReportRow(rows, Row(7, L"a"));
    InsertReportRow(rows, Row(3, L"b"));
    InsertReportRow(rows, Row(7, L"c"));
    InsertReportRow(rows, Row(5, L"d"));
    InsertReportRow(rows, Row(3, L"e"));
    std::wstring order;
    for (const ProofingReportRow& r : rows) order += r.chain;
    // By person the rows stand 3, 3, 5, 7, 7, and equal numbers keep their order of insertion: b
    // before e, a before c.
    EXPECT_EQ(order, L"bedac");
}

TEST(ProofingReportLayout, RowsPerPageAndPages) {
    // A4 landscape in 1/7200 inch with the default margins, a 10.5-point body.
    const ProofingReportLayout a4 = LayOutProofingReport(66200, 45100, 1400, 1050, 1050, 3000, 3000, 20000, 1);
    const int r = a4.rowsPerPage;
    ASSERT_GT(r, 1);
    // The fixed parts take 9300 and another 500 is set aside, leaving 35300; divided by 1550 per
    // row this gives 22 whole rows. So 44 rows fill two pages and the 45th opens a third.
    EXPECT_EQ(r, (45100 - (1400 + 3000 + 2 * 1050 + 2800) - 500) / (1050 + 500));
    EXPECT_EQ(LayOutProofingReport(66200, 45100, 1400, 1050, 1050, 3000, 3000, 20000, 2 * r).pages, 2);
    EXPECT_EQ(LayOutProofingReport(66200, 45100, 1400, 1050, 1050, 3000, 3000, 20000, 2 * r + 1).pages, 3);
    EXPECT_EQ(LayOutProofingReport(66200, 45100, 1400, 1050, 1050, 3000, 3000, 20000, 0).pages, 0);
    // A page too small for one row still carries one: no division by zero.
    const ProofingReportLayout tiny = LayOutProofingReport(2000, 1500, 1400, 1050, 1050, 3000, 3000, 20000, 5);
    EXPECT_EQ(tiny.rowsPerPage, 1);
    EXPECT_EQ(tiny.pages, 5);
}

TEST(ProofingReportLayout, TheChainOfThePersonBeforeIsPrintedOncePerPage) {
    std::vector<ProofingReportRow> rows = {Row(1, L"李根 -> 甲"), Row(1, L"李根 -> 甲"), Row(1, L"李根 -> 甲"),
                                           Row(2, L"李根 -> 乙")};
    // With two rows per page and pages counted from 1, page 1 has rows 1 and 2, page 2 has rows 3
    // and 4.
    const std::vector<std::wstring> first = ReportPageChains(rows, 2, 1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], L"李根 -> 甲");
    EXPECT_EQ(first[1], L"　　　　　<同上>");
    const std::vector<std::wstring> second = ReportPageChains(rows, 2, 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], L"李根 -> 甲");  // a new page prints it again
    EXPECT_EQ(second[1], L"李根 -> 乙");
    EXPECT_TRUE(ReportPageChains(rows, 2, 3).empty());
}

TEST(ProofingReportPages, TwoAndThreePagesDrawnOnAMetafile) {
    HDC screen = GetDC(nullptr);
    const int width = 66200, height = 45100;
    ProofingReport probe(L"李氏宗谱");
    probe.SetRows({Row(1, L"李根")});
    int pages = 0;
    ASSERT_TRUE(probe.Paginate(screen, width, height, &pages));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(probe.Title(), L"《李氏宗谱》校对参考表");
    const int r = probe.Layout().rowsPerPage;
    ASSERT_GT(r, 1);
    // The first count fills two pages to the last row, the second leaves one row for a third page,
    // so a rounding slip in either direction shows.
    for (int count : {2 * r, 2 * r + 1}) {
        ProofingReport report(L"李氏宗谱");
        std::vector<ProofingReportRow> rows;
        // i / 2 gives each person two neighbouring rows: 0 and 1 are person 1 with 甲, 2 and 3 are
        // person 2 with 乙. Page 1 therefore has a repeated chain as long as it holds two rows.
        for (int i = 0; i < count; ++i)
            InsertReportRow(rows, Row(1 + i / 2, i / 2 % 2 ? L"李根 -> 乙" : L"李根 -> 甲"));
        report.SetRows(rows);
        report.SetPrintDate(L"打印日期: 2026年12月18日");
        ASSERT_TRUE(report.Paginate(screen, width, height, &pages));
        EXPECT_EQ(pages, count == 2 * r ? 2 : 3);
        for (int p = 1; p <= pages; ++p) {
            HDC emfDc = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
            ASSERT_NE(emfDc, nullptr);
            EXPECT_TRUE(report.DrawPage(emfDc, width, height, p, false));
            // Closing ends the device context and yields the metafile, whose handle the test must
            // delete itself, after the text has been read.
            HENHMETAFILE emf = CloseEnhMetaFile(emfDc);
            const std::wstring text = MetafileText(emf);
            DeleteEnhMetaFile(emf);
            if (text.empty()) continue;  // glyphs drawn by index: no text to read back
            EXPECT_NE(text.find(L"页码: " + std::to_wstring(p) + L"/" + std::to_wstring(pages)), std::wstring::npos);
            // The first page holds the two rows of person 1.
            if (p == 1) {
                EXPECT_NE(text.find(L"<同上>"), std::wstring::npos) << testing::PrintToString(text);
            }
            EXPECT_NE(text.find(L"李根 -> 甲"), std::wstring::npos);
        }
        EXPECT_FALSE(report.DrawPage(screen, width, height, pages + 1, false));
        report.ReleasePageFonts();
    }
    ReleaseDC(nullptr, screen);
}
