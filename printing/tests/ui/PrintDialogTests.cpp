// The print dialog's own part, driven in the real common dialog: its lists
// and boxes filled from the document, the metafile box and the subsets
// turning duplex off, an offset that is no length refused at its edit, and
// the choices the document takes on OK (the changed record saved once).
#include "TestBook.h"

#include "printing/KPrintDialog.h"

#include "framework/KBalloonTip.h"
#include "framework/KMessageSeam.h"
#include "testsupport/DialogScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::DialogScript;
namespace pd = print_dialog;

class CountingBook : public TestBook {
public:
    CountingBook() : TestBook(L"", {L"壹"}) {}
    void SavePrinterSettings(const void*, int) override { ++saves; }
    int saves = 0;
};

std::wstring Text(HWND dialog, int id) {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

void Choose(HWND dialog, int id, int index) {
    HWND list = ::GetDlgItem(dialog, id);
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

TEST(PrintDialog, TheHookFillsChecksAndTakesTheChoices) {
    CountingBook book;
    book.printerName = L"KinloomPDF";
    book.LoadSettings();
    book.offsetFrontLeft = 35;
    book.offsetBackTop = -120;
    book.offerEmfOutput = 1;
    book.duplexRequested = 1;
    book.failPagination = true;  // the job stops after the dialog
    std::vector<std::wstring> boxes;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    bool acted = false;
    DialogScript script({{L"打印", [&](HWND dialog) {
                              acted = true;
                              EXPECT_EQ(::SendDlgItemMessageW(dialog, pd::kSubset, CB_GETCOUNT, 0, 0), 3);
                              EXPECT_EQ(::SendDlgItemMessageW(dialog, pd::kScalePaper, CB_GETCOUNT, 0, 0),
                                        static_cast<LRESULT>(pd::ScalePapers().size()));
                              EXPECT_EQ(Text(dialog, pd::kFrontLeft), L"0.35");
                              EXPECT_EQ(Text(dialog, pd::kBackTop), L"-1.20");
                              EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, pd::kToEmf)));
                              EXPECT_TRUE(Checked(dialog, pd::kDuplex));
                              // Odd pages: no duplex; all pages again: duplex as the document had it.
                              Choose(dialog, pd::kSubset, 1);
                              EXPECT_FALSE(Enabled(dialog, pd::kDuplex));
                              EXPECT_FALSE(Checked(dialog, pd::kDuplex));
                              Choose(dialog, pd::kSubset, 0);
                              EXPECT_TRUE(Enabled(dialog, pd::kDuplex));
                              EXPECT_TRUE(Checked(dialog, pd::kDuplex));
                              // Into metafiles: no subset, no duplex.
                              Choose(dialog, pd::kSubset, 2);
                              ::SendMessageW(::GetDlgItem(dialog, pd::kToEmf), BM_CLICK, 0, 0);
                              EXPECT_EQ(::SendDlgItemMessageW(dialog, pd::kSubset, CB_GETCURSEL, 0, 0), 0);
                              EXPECT_FALSE(Enabled(dialog, pd::kSubset));
                              EXPECT_FALSE(Enabled(dialog, pd::kDuplex));
                              ::SendMessageW(::GetDlgItem(dialog, pd::kToEmf), BM_CLICK, 0, 0);
                              EXPECT_TRUE(Enabled(dialog, pd::kSubset));
                              // The offsets' edits take no text that is not a length of at most two
                              // integer places and two decimals.
                              for (const wchar_t* bad : {L"abc", L"100.00", L"-100", L"1e9"}) {
                                  ::SetDlgItemTextW(dialog, pd::kBackLeft, L"0.25");
                                  ::SetDlgItemTextW(dialog, pd::kBackLeft, bad);
                                  EXPECT_EQ(Text(dialog, pd::kBackLeft), L"0.25") << bad;
                              }
                              ::SetDlgItemTextW(dialog, pd::kBackLeft, L"0.125");
                              EXPECT_EQ(Text(dialog, pd::kBackLeft), L"0.12") << "a third decimal is cut";
                              // An emptied offset keeps the dialog open, the balloon at its edit, and
                              // stores nothing.
                              ::SetDlgItemTextW(dialog, pd::kBackLeft, L"");
                              DialogScript::Press(dialog, IDOK);
                              EXPECT_TRUE(::IsWindowVisible(dialog));
                              EXPECT_EQ(KBalloonTip::Target(), ::GetDlgItem(dialog, pd::kBackLeft));
                              EXPECT_STREQ(KBalloonTip::Text(), L"请输入以厘米为单位的偏移量！");
                              EXPECT_EQ(book.saves, 0);
                              KBalloonTip::Close();
                              ::SetDlgItemTextW(dialog, pd::kBackLeft, L"0.50");
                              ::SendMessageW(::GetDlgItem(dialog, pd::kMirror), BM_CLICK, 0, 0);
                              Choose(dialog, pd::kSubset, 2);
                              Choose(dialog, pd::kScalePaper, 9);  // A5
                              DialogScript::Press(dialog, IDOK);
                          }}});
    EXPECT_EQ(book.Print(true, L"kinloom-never"), kPrintPaginationFailed);
    ASSERT_TRUE(acted) << "no print dialog";
    EXPECT_EQ(book.pageSubset, 2);
    EXPECT_EQ(book.duplexRequested, 0) << "even pages leave no duplex";
    EXPECT_EQ(book.printToEmf, 0);
    EXPECT_EQ(book.mirrorPrint, 1);
    EXPECT_EQ(book.offsetBackLeft, 50);
    EXPECT_EQ(book.offsetFrontLeft, 35);
    EXPECT_EQ(book.offsetBackTop, -120);
    EXPECT_EQ(book.saves, 1) << "the changed mirror and offset are saved once";
    EXPECT_EQ(book.scaleToPaper, (70u << 16) | 70u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"文档无法分页，没有打印任何页面。");
}

TEST(PrintDialog, ScalePercentagesFillThePaper) {
    struct Case {
        unsigned paper;
        int width, height;
        unsigned across, down;
    };
    const Case cases[] = {
        {2100u * 65536 + 1480, 2100, 2970, 70, 70},    // A4 portrait to A5
        {1480u * 65536 + 2100, 2100, 2970, 70, 70},    // either side of the paper first
        {2970u * 65536 + 2100, 4200, 2970, 70, 70},    // a landscape A3 sheet to A4
        {4200u * 65536 + 2970, 2100, 2970, 141, 141},  // A4 to A3
        {0, 2100, 2970, 0, 0},                         // no scaling
    };
    for (const Case& c : cases) {
        const unsigned got = pd::ScalePercentages(c.paper, c.width, c.height);
        EXPECT_EQ(got & 0xFFFF, c.across) << c.paper;
        EXPECT_EQ(got >> 16, c.down) << c.paper;
    }
    EXPECT_EQ(pd::ScalePercentages(2100u * 65536 + 1480, 0, 2970), 0u) << "no page, no scale";
}

}  // namespace
