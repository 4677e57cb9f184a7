// Real print jobs to the test run's PDF printer (print-jobs-to-pdf.sh runs
// these cases and reads every PDF back): the subsets and ranges of the
// print dialog, the order and halves of imposed booklet sheets with two and
// four pages a side, scaling to another paper and the offsets of front and
// back pages. Each case writes what its PDF must show; outside
// that script the cases fail rather than pass unprinted.
#include "TestBook.h"

#include "printing/KPrintDialog.h"

#include "framework/KMessageSeam.h"
#include "testsupport/DialogScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::DialogScript;

// One distinct ideograph a page, so that the PDF's text names the page.
const wchar_t* const kPageMarks[] = {L"壹", L"贰", L"叁", L"肆", L"伍", L"陆", L"柒", L"捌",
                                     L"玖", L"拾", L"甲", L"乙", L"丙", L"丁", L"戊", L"己"};

std::vector<std::wstring> MarkedPages(int count) {
    std::vector<std::wstring> pages;
    for (int i = 0; i < count; ++i) pages.push_back(std::wstring(6, kPageMarks[i][0]));
    return pages;
}

std::string Utf8(const std::wstring& text) {
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

class PrintJobs : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t prefix[128] = {}, expect[MAX_PATH] = {};
        ASSERT_TRUE(::GetEnvironmentVariableW(L"KINLOOM_PRINT_JOB", prefix, 128) &&
                    ::GetEnvironmentVariableW(L"KINLOOM_PRINT_EXPECT", expect, MAX_PATH))
            << "run by print-jobs-to-pdf.sh, which reads the PDFs of the test set-up's printer";
        m_prefix = prefix;
        m_expect = expect;
    }
    // The job's name: the test's own under the script's prefix.
    std::wstring JobName() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return m_prefix + L"-" + std::wstring(info->name(), info->name() + std::strlen(info->name()));
    }
    // What the job's PDF must show: its page count, size ("-" any) and per side the tokens.
    void Expect(int pages, const wchar_t* size, const std::vector<std::wstring>& sides) {
        FILE* out = _wfopen(m_expect.c_str(), L"ab");
        ASSERT_NE(out, nullptr);
        std::wstring line = JobName() + L"\t" + std::to_wstring(pages) + L"\t" + size;
        for (const std::wstring& side : sides) line += L"\t" + side;
        std::fprintf(out, "%s\n", Utf8(line).c_str());
        std::fclose(out);
    }
    // Pages of the document's paper on sheets of two (or, four a side, four)
    // of them; four a side takes pages of half A3, so that the sheet is A3,
    // which the test printer has.
    static void Booklet(TestBook& book, int mode, int perSide) {
        book.LoadSettings();
        PrinterSettings s = book.CurrentSettings();
        if (perSide == 4) {
            s.pageWidth = 1485;
            s.pageHeight = 2100;
        }
        s.impositionMode = static_cast<std::uint8_t>(mode);
        s.pagesPerSide = static_cast<std::uint8_t>(perSide);
        s.sheetsPerBooklet = 0;
        s.sheetWidth = 2 * s.pageWidth;
        s.sheetHeight = perSide == 4 ? 2 * s.pageHeight : s.pageHeight;
        book.ApplySettings(s);
    }
    // Runs the print dialog: choose acts on it before OK.
    int PrintThroughDialog(TestBook& book, const std::function<void(HWND)>& choose) {
        bool shown = false;
        DialogScript script({{L"打印", [&](HWND dialog) {
                                  shown = true;
                                  choose(dialog);
                                  DialogScript::Press(dialog, IDOK);
                              }}});
        const int result = book.Print(true, JobName().c_str());
        EXPECT_TRUE(shown) << "no print dialog";
        return result;
    }
    static void Choose(HWND dialog, int id, const wchar_t* text) {
        HWND list = ::GetDlgItem(dialog, id);
        const LRESULT at =
            ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_NE(at, CB_ERR);
        ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static void PageRange(HWND dialog, int from, int to) {
        ::SendMessageW(::GetDlgItem(dialog, 1058), BM_CLICK, 0, 0);
        ::SetDlgItemInt(dialog, 1152, static_cast<UINT>(from), FALSE);
        ::SetDlgItemInt(dialog, 1153, static_cast<UINT>(to), FALSE);
    }

    std::wstring m_prefix, m_expect;
};

TEST_F(PrintJobs, OddPagesOfARange) {
    TestBook book(L"", MarkedPages(10));
    book.printerName = L"KinloomPDF";
    bool duplexOff = false;
    ASSERT_EQ(PrintThroughDialog(book,
                                 [&](HWND dialog) {
                                     PageRange(dialog, 2, 9);
                                     Choose(dialog, print_dialog::kSubset, L"奇数页");
                                     duplexOff = !::IsWindowEnabled(::GetDlgItem(dialog, print_dialog::kDuplex));
                                 }),
              kPrintDone);
    EXPECT_TRUE(duplexOff) << "odd pages and duplex together";
    EXPECT_EQ(book.drawn, (std::vector<int>{3, 5, 7, 9}));
    Expect(4, L"-", {L"叁 !肆 !贰", L"伍 !陆", L"柒 !捌", L"玖 !拾"});
}

TEST_F(PrintJobs, BookletSheetsInFoldOrder) {
    TestBook book(L"", MarkedPages(10));
    book.printerName = L"KinloomPDF";
    Booklet(book, kImposeBooklet, 2);
    ASSERT_EQ(book.Print(false, JobName().c_str()), kPrintDone);
    // Twelve pages (two blank) fold into six sides: 12|1, 2|11, 10|3, 4|9, 8|5, 6|7.
    Expect(6, L"-", {L"R壹 4壹", L"L贰 2贰", L"L拾 R叁 2拾 4叁", L"L肆 R玖", L"L捌 R伍", L"L陆 R柒"});
}

TEST_F(PrintJobs, ReversedBookletSheets) {
    TestBook book(L"", MarkedPages(10));
    book.printerName = L"KinloomPDF";
    Booklet(book, kImposeBookletReversed, 2);
    ASSERT_EQ(book.Print(false, JobName().c_str()), kPrintDone);
    Expect(6, L"-", {L"L壹", L"R贰", L"R拾 L叁", L"R肆 L玖", L"R捌 L伍", L"R陆 L柒"});
}

TEST_F(PrintJobs, FourPagesASidePutTheLowerPairBelow) {
    TestBook book(L"", MarkedPages(16));
    book.printerName = L"KinloomPDF";
    Booklet(book, kImposeBooklet, 4);
    ASSERT_EQ(book.Print(false, JobName().c_str()), kPrintDone);
    // Side 1: the pair 16|1 above the pair 8|9, on an A3 sheet.
    Expect(4, L"841.9x1190.6", {L"T己 T壹 B玖 B捌 L己 R壹 L捌 R玖"});
}

TEST_F(PrintJobs, ScaledToAnotherPaper) {
    TestBook book(L"", MarkedPages(2));
    book.printerName = L"KinloomPDF";
    ASSERT_EQ(PrintThroughDialog(book, [](HWND dialog) { Choose(dialog, print_dialog::kScalePaper, L"A5"); }),
              kPrintDone);
    EXPECT_EQ(book.scaleToPaper, (70u << 16) | 70u) << "70 % across and down";
    // A5 in points.
    Expect(2, L"419.5x595.3", {L"壹", L"贰"});
}

TEST_F(PrintJobs, FrontAndBackOffsetsByParity) {
    // Two centimetres more on every back page, margins not mirrored: page 2,
    // the first of the job, sits where page 4 does.
    TestBook book(L"", MarkedPages(4));
    book.printerName = L"KinloomPDF";
    book.LoadSettings();
    book.offsetBackLeft = 200;
    ASSERT_EQ(PrintThroughDialog(book, [](HWND dialog) { PageRange(dialog, 2, 4); }), kPrintDone);
    EXPECT_EQ(book.drawn, (std::vector<int>{2, 3, 4}));
    Expect(3, L"-", {L"贰 @2:56.7", L"叁", L"肆 @1:0"});
}

}  // namespace
