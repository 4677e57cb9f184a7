// A genealogy page recorded through GDI (vertical Chinese text, ruled
// columns, a picture, a clipped shape) drawn by the renderer beside the same
// page played by the system: the two agree within a tolerance for anti-aliasing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "testsupport/Screenshot.h"
#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

constexpr int kWidth = 400, kHeight = 560;

Bytes GenealogyPage() {
    const Dib portrait = MakeDib(64, 64, [](int x, int y) { return RGB(x * 4, y * 4, 160); });
    return RecordPage(kWidth, kHeight, [&](HDC dc) {
        HPEN frame = CreatePen(PS_SOLID, 3, RGB(0, 0, 0)), rule = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, frame);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 10, 10, kWidth - 10, kHeight - 10);
        SelectObject(dc, rule);
        for (int x = 50; x < kWidth - 10; x += 40) {
            MoveToEx(dc, x, 10, nullptr);
            LineTo(dc, x, 360);
        }
        HFONT font = CreateFontW(-26, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS, 0,
                                 ANTIALIASED_QUALITY, 0, L"宋体");
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        SetTextColor(dc, RGB(0, 0, 0));
        const wchar_t* columns[] = {L"张氏宗谱卷一", L"世系图第三世", L"讳德明字子仁", L"生于乾隆年间",
                                    L"娶李氏生三子", L"长子承祖次子", L"承宗三子承业", L"葬于祖山之阳"};
        int x = kWidth - 10 - 40 + 7;
        for (const wchar_t* column : columns) {
            for (int i = 0; column[i]; ++i) ExtTextOutW(dc, x, 24 + i * 54, 0, nullptr, &column[i], 1, nullptr);
            x -= 40;
        }
        BITMAPINFO info = {};
        info.bmiHeader = portrait.header;
        StretchDIBits(dc, 250, 390, 120, 120, 0, 0, 64, 64, portrait.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        SaveDC(dc);
        IntersectClipRect(dc, 40, 420, 200, 520);
        HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
        SelectObject(dc, red);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, 20, 380, 220, 560);
        RestoreDC(dc, -1);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(red);
        DeleteObject(font);
        DeleteObject(frame);
        DeleteObject(rule);
    });
}

std::string Pixels(const testsupport::PixelCanvas& canvas) {
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), canvas.Width(), -canvas.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::string out(size_t(canvas.Width()) * canvas.Height() * 4, '\0');
    GetDIBits(canvas.Dc(), static_cast<HBITMAP>(GetCurrentObject(canvas.Dc(), OBJ_BITMAP)), 0, canvas.Height(),
              out.data(), &bi, DIB_RGB_COLORS);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = char(0xFF);
    return out;
}

// The mean colour of each 8 x 8 block.
std::vector<int> BlockMeans(const std::string& bgra, int width, int height) {
    std::vector<int> means;
    for (int by = 0; by + 8 <= height; by += 8)
        for (int bx = 0; bx + 8 <= width; bx += 8)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) sum += BYTE(bgra[(size_t(y) * width + x) * 4 + c]);
                means.push_back(sum / 64);
            }
    return means;
}

int InkedBlocks(const std::vector<int>& means) {
    int n = 0;
    for (size_t i = 0; i < means.size(); i += 3)
        if (means[i] < 200 || means[i + 1] < 200 || means[i + 2] < 200) ++n;
    return n;
}

// Renders the page both ways into the canvases, saves both as PNG under the
// name and checks that they agree block by block.
void ExpectAgreement(const Bytes& page, const wchar_t* name, testsupport::PixelCanvas& ours,
                     testsupport::PixelCanvas& system) {
    const int width = ours.Width(), height = ours.Height();
    ASSERT_EQ(Render(page, ours), kEmfPageDrawn);
    HENHMETAFILE mf = MakeEmfPage(page.data(), page.size());
    ASSERT_NE(mf, nullptr);
    const RECT frame = {0, 0, width, height};
    ASSERT_TRUE(PlayEnhMetaFile(system.Dc(), mf, &frame));
    DeleteEnhMetaFile(mf);

    const std::string a = Pixels(ours), b = Pixels(system);
    const std::wstring folder = testsupport::ScreenshotFolder();
    EXPECT_TRUE(testsupport::WritePng(folder + L"\\" + name + L"-renderer.png", a.data(), width, height));
    EXPECT_TRUE(testsupport::WritePng(folder + L"\\" + name + L"-system.png", b.data(), width, height));

    const std::vector<int> ma = BlockMeans(a, width, height), mb = BlockMeans(b, width, height);
    // Both pages carry the text, the rules, the pictures and the shapes.
    EXPECT_GT(InkedBlocks(mb), 300);
    EXPECT_GT(InkedBlocks(ma), InkedBlocks(mb) * 9 / 10);
    int differing = 0;
    for (size_t i = 0; i < ma.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(ma[i + c] - mb[i + c]));
        if (d > 48) ++differing;
    }
    const int blocks = int(ma.size() / 3);
    EXPECT_LE(differing, blocks * 3 / 100) << differing << " of " << blocks << " blocks differ";
}

TEST(GenealogyPage, RendererAgreesWithTheSystemsPlayback) {
    const Bytes page = GenealogyPage();
    testsupport::PixelCanvas ours(kWidth, kHeight, RGB(255, 255, 255));
    testsupport::PixelCanvas system(kWidth, kHeight, RGB(255, 255, 255));
    ExpectAgreement(page, L"emf-genealogy-page", ours, system);
    // The clip holds: nothing of the red shape outside its rectangle.
    EXPECT_TRUE(Near(ours.At(30, 470), RGB(255, 255, 255)));
    EXPECT_TRUE(Near(ours.At(120, 470), RGB(200, 30, 30)));
    EXPECT_TRUE(Near(ours.At(120, 530), RGB(255, 255, 255)));
    // The picture sits where the page put it.
    EXPECT_TRUE(Near(ours.At(253, 393), RGB(0, 0, 160), 40));
    EXPECT_TRUE(Near(ours.At(366, 506), RGB(252, 252, 160), 40));
}

// The title page of a branch: a title in 黑体, framed boxes and a rounded box
// of names, a seal drawn as a filled polygon without a pen, an underlined
// note and a line of text continued with TA_UPDATECP.
Bytes TitlePage() {
    return RecordPage(kWidth, kHeight, [&](HDC dc) {
        HPEN frame = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, frame);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        HFONT title = CreateFontW(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS, 0, ANTIALIASED_QUALITY,
                                  0, L"黑体");
        HFONT song = CreateFontW(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS, 0,
                                 ANTIALIASED_QUALITY, 0, L"宋体");
        HFONT underlined = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, TRUE, 0, GB2312_CHARSET, OUT_TT_PRECIS, 0,
                                       ANTIALIASED_QUALITY, 0, L"宋体");
        HGDIOBJ oldFont = SelectObject(dc, title);
        SetTextAlign(dc, TA_TOP | TA_CENTER);
        ExtTextOutW(dc, kWidth / 2, 20, 0, nullptr, L"张氏宗谱", 4, nullptr);
        // Framed boxes of names in two rows, and a rounded box below them.
        SelectObject(dc, song);
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        const wchar_t* names[] = {L"德明", L"承祖", L"承宗", L"承业", L"继先", L"继远"};
        for (int i = 0; i < 6; ++i) {
            const int x = 30 + (i % 3) * 120, y = 90 + (i / 3) * 70;
            Rectangle(dc, x, y, x + 100, y + 50);
            ExtTextOutW(dc, x + 28, y + 14, 0, nullptr, names[i], 2, nullptr);
        }
        RoundRect(dc, 30, 240, 370, 320, 30, 30);
        ExtTextOutW(dc, 60, 268, 0, nullptr, L"第三世至第六世", 7, nullptr);
        // The seal: a red square of a notched outline, no pen.
        HBRUSH red = CreateSolidBrush(RGB(190, 20, 20));
        SelectObject(dc, red);
        SelectObject(dc, GetStockObject(NULL_PEN));
        const POINT seal[8] = {{290, 350}, {370, 350}, {370, 380}, {360, 390},
                               {370, 400}, {370, 430}, {290, 430}, {290, 350}};
        Polygon(dc, seal, 8);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SelectObject(dc, frame);
        // An underlined note, and one line written in two parts.
        SelectObject(dc, underlined);
        ExtTextOutW(dc, 30, 360, 0, nullptr, L"民国十年重修", 6, nullptr);
        SelectObject(dc, song);
        SetTextAlign(dc, TA_TOP | TA_LEFT | TA_UPDATECP);
        MoveToEx(dc, 30, 460, nullptr);
        ExtTextOutW(dc, 0, 0, 0, nullptr, L"谱成于", 3, nullptr);
        ExtTextOutW(dc, 0, 0, 0, nullptr, L"祖祠之内", 4, nullptr);
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(red);
        DeleteObject(title);
        DeleteObject(song);
        DeleteObject(underlined);
        DeleteObject(frame);
    });
}

TEST(GenealogyPage, TitlePageWithBoxesSealAndDecoratedTextAgreesWithTheSystemsPlayback) {
    const Bytes page = TitlePage();
    testsupport::PixelCanvas ours(kWidth, kHeight, RGB(255, 255, 255));
    testsupport::PixelCanvas system(kWidth, kHeight, RGB(255, 255, 255));
    ExpectAgreement(page, L"emf-title-page", ours, system);
    // The seal keeps its edge pixels in its colour and its notch white.
    EXPECT_TRUE(Near(ours.At(330, 390), RGB(190, 20, 20)));
    EXPECT_TRUE(Near(ours.At(290, 390), RGB(190, 20, 20)));
    EXPECT_TRUE(Near(ours.At(368, 390), RGB(255, 255, 255)));
    // The boxes' frames and the rounded box's straight top.
    EXPECT_TRUE(Near(ours.At(80, 90), RGB(0, 0, 0), 96));
    EXPECT_TRUE(Near(ours.At(200, 240), RGB(0, 0, 0), 96));
    EXPECT_TRUE(Near(ours.At(31, 241), RGB(255, 255, 255))) << "the rounded corner is cut";
    // The continued line: the second part starts right of the first, on the
    // same row, as in the system's playback.
    auto inkColumns = [](const testsupport::PixelCanvas& c) {
        int first = -1, last = -1;
        for (int x = 0; x < c.Width(); ++x)
            for (int y = 455; y < 490; ++y)
                if (Distance(c.At(x, y), RGB(255, 255, 255)) > 100) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return std::make_pair(first, last);
    };
    const auto a = inkColumns(ours), b = inkColumns(system);
    EXPECT_NEAR(a.first, b.first, 3);
    EXPECT_NEAR(a.second, b.second, 4);
    EXPECT_GT(a.second - a.first, 22 * 6) << "seven characters on the row";
}

// A page as full as a book's densest: 2,000 text records of one character in
// 50 columns and 300 rules. Its render time is reported beside the system's
// playback of the same page.
TEST(GenealogyPage, ADensePageIsTimedBesideTheSystemsPlayback) {
    constexpr int width = 800, height = 1120;
    const Bytes page = RecordPage(width, height, [&](HDC dc) {
        HFONT font = CreateFontW(-18, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS, 0,
                                 ANTIALIASED_QUALITY, 0, L"宋体");
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        const wchar_t text[] = L"张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗";
        for (int i = 0; i < 2000; ++i)
            ExtTextOutW(dc, 10 + (i / 40) * 15, 10 + (i % 40) * 27, 0, nullptr, &text[i % 20], 1, nullptr);
        for (int i = 0; i < 300; ++i) {
            MoveToEx(dc, 5 + i * 2, 5, nullptr);
            LineTo(dc, 5 + i * 2, height - 5);
        }
        SelectObject(dc, oldFont);
        DeleteObject(font);
    });
    testsupport::PixelCanvas ours(width, height, RGB(255, 255, 255));
    testsupport::PixelCanvas system(width, height, RGB(255, 255, 255));
    LARGE_INTEGER frequency, t0, t1, t2;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    ASSERT_EQ(Render(page, ours), kEmfPageDrawn);
    QueryPerformanceCounter(&t1);
    HENHMETAFILE mf = MakeEmfPage(page.data(), page.size());
    ASSERT_NE(mf, nullptr);
    const RECT frame = {0, 0, width, height};
    ASSERT_TRUE(PlayEnhMetaFile(system.Dc(), mf, &frame));
    QueryPerformanceCounter(&t2);
    DeleteEnhMetaFile(mf);
    const double oursMs = double(t1.QuadPart - t0.QuadPart) * 1000 / double(frequency.QuadPart);
    const double systemMs = double(t2.QuadPart - t1.QuadPart) * 1000 / double(frequency.QuadPart);
    std::printf("dense page: renderer %.1f ms, system playback %.1f ms\n", oursMs, systemMs);
    RecordProperty("renderer_ms", int(oursMs));
    RecordProperty("system_ms", int(systemMs));
    // Drawn: a glyph in the last column and the rules.
    RECT last = {10 + 49 * 15, 10, 10 + 49 * 15 + 18, height - 10};
    int inked = 0;
    for (int y = last.top; y < last.bottom; ++y)
        for (int x = last.left; x < last.right; ++x) inked += Distance(ours.At(x, y), RGB(255, 255, 255)) > 100;
    EXPECT_GT(inked, 200);
    EXPECT_LT(oursMs, 60000) << "a page a reader waits for";
}

}  // namespace
