/*
 * Builds test pictures as byte strings in memory, with no file on disk. One function records GDI
 * calls into an enhanced metafile and copies out its bits; the other lays out a 24-bit bitmap file
 * by hand. The seed sets which text each column shows, the printed number and the blue of the
 * small picture, so pages can be told apart. The screen's reported size enters the metafile frame,
 * so the recorded bytes can differ between machines.
 */
#include "testsupport/EmfPages.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace testsupport {
namespace {

// Appends the value's memory as it lies, padding and byte order included, so T must be a plain
// structure whose layout already matches the file.
template <class T>
void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A column of vertical text, top to bottom, from (x, y).
void VerticalText(HDC dc, int x, int y, const wchar_t* text) { ::TextOutW(dc, x, y, text, int(std::wcslen(text))); }

}  // namespace

std::string RecordGenealogyPage(int seed, int width, int height) {
    HDC screen = ::GetDC(nullptr);
    // The frame of an EMF is in 0.01 mm of the reference device.
    const int mmX = ::GetDeviceCaps(screen, HORZSIZE), pxX = ::GetDeviceCaps(screen, HORZRES);
    const int mmY = ::GetDeviceCaps(screen, VERTSIZE), pxY = ::GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(nullptr, screen);
    // With a screen 320 mm and 1280 pixels wide, a width of 400 gives 400 * 32000 / 1280 = 10000,
    // that is 100 mm.
    const RECT frame{0, 0, MulDiv(width, mmX * 100, pxX), MulDiv(height, mmY * 100, pxY)};
    // The null file name keeps the metafile in memory. The written \0 at the end and the literal's
    // own terminator form the double null that closes the description.
    HDC dc = ::CreateEnhMetaFileW(nullptr, nullptr, &frame, L"Kinloom\0test page\0");
    if (dc == nullptr) return std::string();

    // The page's border: a double frame of lines.
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(0x80, 0x10, 0x10));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, 10, 10, width - 10, height - 10);
    ::MoveToEx(dc, 18, 40, nullptr);
    ::LineTo(dc, width - 18, 40);
    ::MoveToEx(dc, width / 2, 40, nullptr);
    ::LineTo(dc, width / 2, height - 18);

    // Columns of vertical Chinese text, right to left, as a genealogy page reads.
    static const wchar_t* const kColumns[] = {
        L"第一世祖讳德明字光远", L"生于乾隆三年戊午",   L"娶王氏生子二长文华",
        L"次文茂葬本里东山",     L"第二世文华公配李氏", L"子三长承先次承业",
    };
    LOGFONTW font{};
    font.lfHeight = -20;
    // Tenths of a degree: 270 degrees counterclockwise makes the line run downwards. The "@" face
    // supplies glyphs already lying on their side, so the turn sets them upright.
    font.lfEscapement = 2700;
    font.lfOrientation = 2700;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(font.lfFaceName, L"@宋体");
    HFONT vertical = ::CreateFontIndirectW(&font);
    HGDIOBJ oldFont = ::SelectObject(dc, vertical);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    const int columns = int(sizeof kColumns / sizeof kColumns[0]);
    for (int i = 0; i < columns; ++i) {
        // At width 400 the columns start at x = 360, 332 and so on down to 220. Seed 2 puts
        // kColumns[2] first and wraps to kColumns[0] in the fifth column. The seed must not be
        // negative, or the index would be too.
        VerticalText(dc, width - 40 - 28 * i, 52, kColumns[(i + seed) % columns]);
    }
    ::SelectObject(dc, oldFont);
    ::DeleteObject(vertical);

    // The page number in a horizontal font.
    HFONT plain = ::CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    oldFont = ::SelectObject(dc, plain);
    wchar_t number[16];
    wsprintfW(number, L"%d", seed + 1);
    ::TextOutW(dc, 20, 18, number, int(std::wcslen(number)));
    ::SelectObject(dc, oldFont);
    ::DeleteObject(plain);

    // A picture: a 16 x 16 gradient drawn twice its size.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = 16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::uint32_t pixels[16 * 16];
    // Each pixel is 0x00RRGGBB: red grows with x, green with y, and blue follows the seed (seed 7
    // gives 280 & 0xFF = 24). The positive biHeight makes row 0 the bottom one.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            pixels[y * 16 + x] = std::uint32_t((x * 16) << 16 | (y * 16) << 8 | (seed * 40 & 0xFF));
    }
    ::StretchDIBits(dc, 24, height - 80, 32, 32, 0, 0, 16, 16, pixels, &info, DIB_RGB_COLORS, SRCCOPY);

    // A clipped block: a filled ellipse cut by a clip rectangle.
    ::SaveDC(dc);
    ::IntersectClipRect(dc, 70, height - 90, 150, height - 50);
    // The 80 x 40 clip lies wholly inside the ellipse, so a correct rendering shows a plain
    // rectangle; a curved edge means that the clip was lost.
    HBRUSH brush = ::CreateSolidBrush(RGB(0x20, 0x60, 0xC0));
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    ::Ellipse(dc, 60, height - 110, 170, height - 30);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(brush);
    ::RestoreDC(dc, -1);

    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    // Closing ends the recording and the device context with it, so the selections are restored
    // before this. The handle returned must be deleted here.
    HENHMETAFILE emf = ::CloseEnhMetaFile(dc);
    if (emf == nullptr) return std::string();
    // The call without a buffer only returns the size; the second call fills the string.
    std::string bytes(::GetEnhMetaFileBits(emf, 0, nullptr), '\0');
    ::GetEnhMetaFileBits(emf, UINT(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
    ::DeleteEnhMetaFile(emf);
    return bytes;
}

std::string MakeBmpFile(int width, int height, COLORREF colour) {
    // Bitmap rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets (15 + 3) &
    // ~3 = 16.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DWORD(stride * height);
    std::string out;
    Put(out, file);
    Put(out, info);
    std::string row(size_t(stride), '\0');
    for (int x = 0; x < width; ++x) {
        // The file stores blue, green, red. As all rows are equal, their bottom-up order needs no
        // care.
        row[size_t(x * 3)] = char(GetBValue(colour));
        row[size_t(x * 3 + 1)] = char(GetGValue(colour));
        row[size_t(x * 3 + 2)] = char(GetRValue(colour));
    }
    for (int y = 0; y < height; ++y) out += row;
    return out;
}

}  // namespace testsupport
