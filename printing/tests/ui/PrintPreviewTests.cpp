// The preview window under the virtual display, driven with messages, and a
// real print job through Wine's printing path.
#include "TestBook.h"

#include "printing/KPrinter.h"

#include "framework/KMessageSeam.h"
#include "framework/KSystem.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::DialogScript;

std::wstring ItemText(HWND dialog, int id) {
    wchar_t text[64] = {};
    ::GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

void Press(HWND dialog, int id) { DialogScript::Press(dialog, id); }

void SelectZoom(HWND dialog, int index) {
    ::SendDlgItemMessageW(dialog, IDC_PREVIEW_ZOOM, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PREVIEW_ZOOM, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_PREVIEW_ZOOM)));
}

// Runs the preview of the document; `act` gets the window once it is shown.
void RunPreview(TestBook& book, const wchar_t* title, const std::wstring& caption, bool leftToRight,
                std::function<void(HWND, KPrinter&)> act) {
    bool acted = false;
    DialogScript script({{caption.c_str(), [&](HWND window) {
                              acted = true;
                              ASSERT_NE(book.previewWindow, nullptr);
                              act(window, *book.previewWindow);
                              Press(window, IDCANCEL);
                          }}});
    ASSERT_TRUE(book.Preview(title, leftToRight, true));
    EXPECT_TRUE(acted) << "no window with the caption " << std::string(caption.begin(), caption.end()).size();
    EXPECT_EQ(book.previewWindow, nullptr);
}

std::wstring CaptionFor(const wchar_t* title, int sides) {
    wchar_t text[256];
    swprintf(text, 256, L"打印预览 - %ls[共 %d 页]", title, sides);
    return text;
}

TEST(PrintPreview, VerticalBookZoomTurnAndScreenshot) {
    TestBook book(TestPreface(24));
    int pageCount = -1;
    int size[2];
    book.GetPrintableSize(size);
    ASSERT_TRUE(book.Paginate(nullptr, size[0], size[1], &pageCount));
    ASSERT_GE(pageCount, 3) << "the preface fills several pages";
    KDib picture;
    std::string png;
    {
        // A small picture of the tests' own for the first page.
        KDib made;
        ASSERT_TRUE(made.Create(64, 48, 24));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) made.SetPixelRGB(x, y, RGB(40 + 3 * x, 90, 200 - 3 * y));
        KBuffer jpeg;
        ASSERT_TRUE(made.SaveJpeg(jpeg, 85));
        png.assign(reinterpret_cast<const char*>(jpeg.GetData()), jpeg.GetLength());
    }
    book.SetPicture(png);
    RunPreview(book, L"测试谱序", CaptionFor(L"测试谱序", pageCount), false, [&](HWND window, KPrinter& preview) {
        EXPECT_EQ(preview.ZoomPercent(), 100);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDC_PREVIEW_PREVIOUS)));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_PREVIEW_NEXT)));
        // Zoom to 50 %: the pixels per inch follow and more sheets fit side by side.
        const int sidesAt100 = preview.SidesShown();
        SelectZoom(window, 2);
        EXPECT_EQ(preview.ZoomPercent(), 50);
        EXPECT_EQ(preview.PixelsPerInch(), ::GetDeviceCaps(::GetDC(nullptr), LOGPIXELSX) / 2);
        EXPECT_GE(preview.SidesShown(), sidesAt100);
        SelectZoom(window, 4);
        EXPECT_EQ(preview.ZoomPercent(), 100);
        // Turning.
        const int shown = preview.SidesShown();
        Press(window, IDC_PREVIEW_NEXT);
        EXPECT_EQ(preview.CurrentSide(), shown);
        EXPECT_EQ(ItemText(window, IDC_PREVIEW_SIDE_NUMBER), std::to_wstring(shown + 1));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_PREVIEW_PREVIOUS)));
        Press(window, IDC_PREVIEW_PREVIOUS);
        EXPECT_EQ(preview.CurrentSide(), 0);
        // A side number beyond the document is refused and leaves the view.
        ::SetDlgItemTextW(window, IDC_PREVIEW_SIDE_NUMBER, L"999");
        EXPECT_EQ(preview.CurrentSide(), 0);
        ::SetDlgItemTextW(window, IDC_PREVIEW_SIDE_NUMBER, L"2");
        EXPECT_EQ(preview.CurrentSide(), 1);
        ::SetDlgItemTextW(window, IDC_PREVIEW_SIDE_NUMBER, L"1");
        // The first page drawn at 100 %, for people to look at.
        book.drawn.clear();
        ::RedrawWindow(preview.PageView(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_FALSE(book.drawn.empty());
        EXPECT_EQ(book.drawn.front(), 1);
        const std::wstring shot = testsupport::SaveWindowScreenshot(window, L"printing-preview-vertical-page");
        EXPECT_FALSE(shot.empty());
        // Ink inside the first sheet's area: the page view is not blank.
        HDC dc = ::GetDC(preview.PageView());
        int dark = 0;
        RECT client{};
        ::GetClientRect(preview.PageView(), &client);
        for (int y = 40; y < client.bottom && y < 700; y += 3)
            for (int x = 0; x < client.right; x += 3)
                if (GetRValue(::GetPixel(dc, x, y)) < 60 && GetBValue(::GetPixel(dc, x, y)) < 60) ++dark;
        ::ReleaseDC(preview.PageView(), dc);
        EXPECT_GT(dark, 200);
    });
}

TEST(PrintPreview, FindGoesToTheSideHoldingTheText) {
    std::vector<std::wstring> pages;
    for (int i = 1; i <= 6; ++i) pages.push_back(L"第" + std::to_wstring(i) + L"页 谱文");
    pages[3] += L" 张三";  // page 4 only
    TestBook book(L"", pages);
    std::vector<std::wstring> messages;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        messages.push_back(request.text);
        return (request.flags & MB_YESNO) ? IDYES : IDOK;
    });
    RunPreview(book, L"查找", CaptionFor(L"查找", 6), true, [&](HWND window, KPrinter& preview) {
        ::SetDlgItemTextW(window, IDC_PREVIEW_FIND_TEXT, L"张三");
        Press(window, IDC_PREVIEW_FIND);
        EXPECT_EQ(preview.CurrentSide(), 3);
        EXPECT_TRUE(messages.empty());
        // Only the current side holds it: asked to start again, the search
        // comes back to this side.
        Press(window, IDC_PREVIEW_FIND);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], L"在当前页之后未找到要查找的内容！是否从头开始查找？");
        EXPECT_EQ(messages[1], L"除了当前页外，其他页没有找到要查找的内容！");
        EXPECT_EQ(preview.CurrentSide(), 3);
        ::SetDlgItemTextW(window, IDC_PREVIEW_FIND_TEXT, L"李四");
        Press(window, IDC_PREVIEW_FIND);
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[2], L"在当前页之后未找到要查找的内容！是否从头开始查找？");
        EXPECT_EQ(messages[3], L"要查找的内容未找到！");
        // From the first side a text found nowhere is reported at once.
        ::SetDlgItemTextW(window, IDC_PREVIEW_SIDE_NUMBER, L"1");
        Press(window, IDC_PREVIEW_FIND);
        ASSERT_EQ(messages.size(), 5u);
        EXPECT_EQ(messages[4], L"要查找的内容未找到！");
    });
}

TEST(PrintPreview, FindWithFourPagesASide) {
    std::vector<std::wstring> pages;
    for (int i = 1; i <= 8; ++i) pages.push_back(L"第" + std::to_wstring(i) + L"页");
    pages[4] += L" 王五";  // page 5: the lower pair of sheet side 2
    TestBook book(L"", pages);
    book.LoadSettings();
    PrinterSettings s = book.CurrentSettings();
    s.impositionMode = kImposePairs;
    s.pagesPerSide = 4;
    s.sheetWidth = 2 * s.pageWidth;
    s.sheetHeight = 2 * s.pageHeight;
    book.ApplySettings(s);
    std::vector<std::wstring> messages;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    RunPreview(book, L"拼版", CaptionFor(L"拼版", 2), true, [&](HWND window, KPrinter& preview) {
        EXPECT_EQ(preview.SideOfPage(5), 2);
        EXPECT_EQ(preview.SideOfPage(7), 1);
        ::SetDlgItemTextW(window, IDC_PREVIEW_FIND_TEXT, L"王五");
        Press(window, IDC_PREVIEW_FIND);
        EXPECT_TRUE(messages.empty()) << "found, not reported missing";
        EXPECT_EQ(preview.CurrentSide(), 1);
    });
}

// Under booklet imposition the document answers the pair of pages that
// shows the name, and the preview goes to the side holding that pair. The
// sides, worked out by hand from the booklet order:
//  - two booklets of 8 pages, two pages a side: the second booklet's first
//    pair is pair 5, pages 9 and 16, on side 5 (page 5 lies on side 4);
//  - booklets of 4 pages, four pages a side (16 pages, 4 sides): pair 5 is
//    pages 9 and 12, the lower pair of side 4 (page 5 lies on side 3);
//  - the same in reversed booklet order: pair 5 shows 12 and 9, on side 4.
struct BookletFindCase {
    const char* name;
    KImposition mode;
    int pagesPerSide, sheetsPerBooklet, namePage, side;
};

class BookletFind : public ::testing::TestWithParam<BookletFindCase> {};

TEST_P(BookletFind, GoesToTheSideShowingThePair) {
    const BookletFindCase& c = GetParam();
    std::vector<std::wstring> pages;
    for (int i = 1; i <= 16; ++i) pages.push_back(L"第" + std::to_wstring(i) + L"页");
    pages[static_cast<size_t>(c.namePage - 1)] += L" 赵六";
    TestBook book(L"", pages);
    book.LoadSettings();
    PrinterSettings s = book.CurrentSettings();
    s.impositionMode = c.mode;
    s.pagesPerSide = static_cast<uint8_t>(c.pagesPerSide);
    s.sheetsPerBooklet = static_cast<uint8_t>(c.sheetsPerBooklet);
    s.autoBookletSize = 0;
    if (c.pagesPerSide == 4) s.sheetHeight = 2 * s.pageHeight;
    book.ApplySettings(s);
    std::vector<std::wstring> messages;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    const int sides = 16 / c.pagesPerSide;
    RunPreview(book, L"折页", CaptionFor(L"折页", sides), true, [&](HWND window, KPrinter& preview) {
        int a = 0, b = 0;
        ASSERT_TRUE(book.GetSheetPages(5, &a, &b));
        ASSERT_TRUE(a == c.namePage || b == c.namePage) << "pair 5 shows " << a << " and " << b;
        EXPECT_EQ(preview.SideOfPair(5), c.side);
        ::SetDlgItemTextW(window, IDC_PREVIEW_FIND_TEXT, L"赵六");
        Press(window, IDC_PREVIEW_FIND);
        EXPECT_TRUE(messages.empty()) << "found, not reported missing";
        EXPECT_EQ(preview.CurrentSide() + 1, c.side);
        // Found again from there: only this side holds it.
        Press(window, IDC_PREVIEW_FIND);
        EXPECT_EQ(preview.CurrentSide() + 1, c.side);
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, BookletFind,
                         ::testing::Values(BookletFindCase{"twoBooklets", kImposeBooklet, 2, 4, 9, 5},
                                           BookletFindCase{"fourPagesASide", kImposeBooklet, 4, 2, 9, 4},
                                           BookletFindCase{"fourPagesASideReversed", kImposeBookletReversed, 4, 2, 12,
                                                           4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages of their own that are no print document: a plain KPrintDocument
// previews them through the page-drawing interface, paginating once, drawing
// the first page and ending the pagination when it closes.
class NumberedPages : public KPageDrawing {
public:
    int paginations = 0, releases = 0;
    std::vector<int> drawn;
    bool Paginate(HDC, int, int, int* pageCount) override {
        ++paginations;
        *pageCount = 3;
        return true;
    }
    bool DrawPage(HDC dc, int width, int height, int page, bool) override {
        drawn.push_back(page);
        DrawDoubleFrameXY(dc, 0, 0, width, height, 60, 40, 20, RGB(0, 0, 0));
        return page >= 1 && page <= 3;
    }
    void ReleasePageFonts() override { ++releases; }
};

TEST(PrintPreview, APlainDocumentPreviewsThePagesItIsGiven) {
    KPrintDocument document;
    NumberedPages pages;
    document.SetPages(pages);
    bool acted = false;
    const std::wstring caption = CaptionFor(L"页面", 3);
    DialogScript script({{caption.c_str(), [&](HWND window) {
                              acted = true;
                              ASSERT_NE(document.previewWindow, nullptr);
                              ::UpdateWindow(document.previewWindow->PageView());
                              EXPECT_EQ(pages.paginations, 1);
                              EXPECT_NE(std::find(pages.drawn.begin(), pages.drawn.end(), 1), pages.drawn.end());
                              EXPECT_EQ(pages.releases, 0);
                              Press(window, IDCANCEL);
                          }}});
    ASSERT_TRUE(document.Preview(L"页面", true, false));
    EXPECT_TRUE(acted);
    EXPECT_EQ(pages.paginations, 1);
    EXPECT_EQ(pages.releases, 1);
}

TEST(PrintPreview, FailedPaginationShowsNoWindowAndSaysSo) {
    TestBook book(TestPreface(1));
    book.failPagination = true;
    EXPECT_FALSE(book.Preview(L"失败", true, false));
    EXPECT_EQ(book.previewWindow, nullptr);
}

// Printing for real: through Wine's printer driver to the PDF printer of
// the test set-up. The job's name and the page texts go to the checking
// script (print-to-pdf.sh), which reads the PDF back; the ordinary run of
// this program leaves these cases to it (GTEST_FILTER), and outside it they
// fail rather than pass unprinted.
TEST(RealPrint, PrintsThePrefaceToThePdfPrinter) {
    wchar_t job[128] = {}, expect[MAX_PATH] = {};
    ASSERT_TRUE(::GetEnvironmentVariableW(L"KINLOOM_PRINT_JOB", job, 128) &&
                ::GetEnvironmentVariableW(L"KINLOOM_PRINT_EXPECT", expect, MAX_PATH))
        << "run by print-to-pdf.sh, which names the job for the test set-up's PDF printer";
    TestBook book(TestPreface(24));
    book.printerName = L"KinloomPDF";
    const int result = book.Print(false, job);
    ASSERT_EQ(result, kPrintDone);
    ASSERT_FALSE(book.pages.empty());
    FILE* out = _wfopen(expect, L"wb");
    ASSERT_NE(out, nullptr);
    for (const std::wstring& page : book.pages) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, page.c_str(), static_cast<int>(page.size()), nullptr, 0,
                                            nullptr, nullptr);
        std::string utf8(static_cast<size_t>(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, page.c_str(), static_cast<int>(page.size()), &utf8[0], n, nullptr, nullptr);
        for (char& c : utf8)
            if (c == '\r' || c == '\n') c = ' ';
        fprintf(out, "%s\n", utf8.c_str());
    }
    fclose(out);
}

TEST(RealPrint, FailedPaginationIsReported) {
    wchar_t job[128] = {};
    ASSERT_TRUE(::GetEnvironmentVariableW(L"KINLOOM_PRINT_JOB", job, 128))
        << "run by print-to-pdf.sh with the test set-up's PDF printer";
    TestBook book(TestPreface(1));
    book.failPagination = true;
    book.printerName = L"KinloomPDF";
    std::vector<std::wstring> shown;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    EXPECT_EQ(book.Print(false, L"kinloom-never"), kPrintPaginationFailed);
    ASSERT_EQ(shown.size(), 1u) << "the user is not told that nothing was printed";
    EXPECT_EQ(shown[0], L"文档无法分页，没有打印任何页面。");
}

}  // namespace
