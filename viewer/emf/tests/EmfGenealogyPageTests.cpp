// A genealogy page recorded through GDI (vertical Chinese text, ruled
// columns, a picture, a clipped shape) drawn by the renderer beside the same
// page played by the system: the two agree within a tolerance for anti-aliasing.
#include <gtest/gtest.h>

#include <string>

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

TEST(GenealogyPage, RendererAgreesWithTheSystemsPlayback) {
    const Bytes page = GenealogyPage();
    testsupport::PixelCanvas ours(kWidth, kHeight, RGB(255, 255, 255));
    testsupport::PixelCanvas system(kWidth, kHeight, RGB(255, 255, 255));
    ASSERT_EQ(Render(page, ours), kEmfPageDrawn);
    HENHMETAFILE mf = MakeEmfPage(page.data(), page.size());
    ASSERT_NE(mf, nullptr);
    const RECT frame = {0, 0, kWidth, kHeight};
    ASSERT_TRUE(PlayEnhMetaFile(system.Dc(), mf, &frame));
    DeleteEnhMetaFile(mf);

    const std::string a = Pixels(ours), b = Pixels(system);
    const std::wstring folder = testsupport::ScreenshotFolder();
    EXPECT_TRUE(testsupport::WritePng(folder + L"\\emf-genealogy-page-renderer.png", a.data(), kWidth, kHeight));
    EXPECT_TRUE(testsupport::WritePng(folder + L"\\emf-genealogy-page-system.png", b.data(), kWidth, kHeight));

    const std::vector<int> ma = BlockMeans(a, kWidth, kHeight), mb = BlockMeans(b, kWidth, kHeight);
    // Both pages carry the text, the rules, the picture and the clipped shape.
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
    // The clip holds: nothing of the red shape outside its rectangle.
    EXPECT_TRUE(Near(ours.At(30, 470), RGB(255, 255, 255)));
    EXPECT_TRUE(Near(ours.At(120, 470), RGB(200, 30, 30)));
    EXPECT_TRUE(Near(ours.At(120, 530), RGB(255, 255, 255)));
    // The picture sits where the page put it.
    EXPECT_TRUE(Near(ours.At(253, 393), RGB(0, 0, 160), 40));
    EXPECT_TRUE(Near(ours.At(366, 506), RGB(252, 252, 160), 40));
}

}  // namespace
