/*
 * Copies pixels from the screen or a device context into top-down blocks of 4 bytes per pixel, and
 * turns such blocks into PNG files and back. Window and screen captures pass through CaptureBits
 * and PathFor, while SaveDcPicture reads the selected bitmap directly; all of them end in
 * WritePng. libpng reports errors by a long jump, so the reader and the writer each set a landing
 * point that frees its structures.
 */
#include "testsupport/Screenshot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace testsupport {

namespace {

// Deleter for unique_ptr, so the early returns after a libpng error close the file as well.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};

// Captures a rectangle of a DC-producing source into BGRA pixels.
bool CaptureBits(HDC source, int x, int y, int width, int height, std::vector<unsigned char>& pixels) {
    // A size of zero or less is refused here, before a bitmap is made. On failure the caller's
    // pixels stay as they were.
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one, the order WritePng expects.
    // Rows of 32-bit pixels need no padding.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC mem = ::CreateCompatibleDC(source);
    HBITMAP dib = ::CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) {
        ::DeleteDC(mem);
        return false;
    }
    HGDIOBJ old = ::SelectObject(mem, dib);
    // GDI may hold drawing calls back in a batch, so the flush must come before the bits are read
    // through the pointer.
    bool ok = ::BitBlt(mem, 0, 0, width, height, source, x, y, SRCCOPY) != FALSE;
    ::GdiFlush();
    if (ok) {
        const auto* p = static_cast<const unsigned char*>(bits);
        // The bits belong to the bitmap and go with it, so they are copied out before the cleanup.
        pixels.assign(p, p + static_cast<size_t>(width) * height * 4);
    }
    ::SelectObject(mem, old);
    ::DeleteObject(dib);
    ::DeleteDC(mem);
    return ok;
}

// Creates only the last level of the folder. The result is ignored because the folder often exists
// already; a real failure shows when the PNG is opened.
std::wstring PathFor(const wchar_t* name) {
    std::wstring folder = ScreenshotFolder();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name + L".png";
}

}  // namespace

std::wstring ScreenshotFolder() {
    wchar_t buf[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableW(L"KINLOOM_SCREENSHOT_DIR", buf, MAX_PATH);
    // On success n is the length without the terminator; for a value too long it is the size
    // needed, which is at least MAX_PATH. An unset or empty variable gives 0, and the built-in
    // folder is used.
    if (n > 0 && n < MAX_PATH) return std::wstring(buf, n);
    return KINLOOM_SCREENSHOT_DIR;
}

bool SaveDcPicture(HDC dc, int width, int height, const wchar_t* name) {
    HBITMAP bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
    BITMAPINFO top = {{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    // GetDIBits returns the number of rows copied, so anything short of the full height is a
    // failure.
    if (!bitmap || ::GetDIBits(dc, bitmap, 0, height, pixels.data(), &top, DIB_RGB_COLORS) != height) return false;
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    // The name is used as given, so it must bring its own extension, and the folder must exist
    // already.
    return WritePng(ScreenshotFolder() + L"\\" + name, pixels.data(), width, height);
}

bool WritePng(const std::wstring& path, const void* bgra, int width, int height) {
    std::unique_ptr<FILE, FileCloser> f(_wfopen(path.c_str(), L"wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first. An error in a later libpng call comes back here with a nonzero
    // value, so this must stand before png_init_io and what follows it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The file holds RGB but memory holds BGRA. These two settings swap the colours and drop each
    // fourth byte, so alpha is not saved.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    const auto* rows = static_cast<const unsigned char*>(bgra);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * width * 4));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::wstring& path, std::string& bgra, int& width, int& height) {
    std::unique_ptr<FILE, FileCloser> f(_wfopen(path.c_str(), L"rb"));
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // The outputs change from here on, so an error in a later call returns false with them already
    // overwritten.
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    // An RGB image gets an opaque fourth byte, so its pixels fill the 4 bytes that the row offsets
    // below count on.
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the transformations above and precede the first row, as it puts them into
    // effect.
    png_read_update_info(png, info);
    bgra.assign(static_cast<size_t>(width) * height * 4, '\0');
    for (int y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(&bgra[static_cast<size_t>(y) * width * 4]), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Forces a full repaint before capturing, so the picture shows the current state. PrintWindow
// serves hidden and minimised windows, and also a shown one whose screen copy failed.
std::wstring SaveWindowScreenshot(HWND window, const wchar_t* name) {
    RECT r{};
    if (!::GetWindowRect(window, &r)) return {};
    int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<unsigned char> pixels;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    // Wine's PrintWindow draws the window's own parts but none of its child
    // windows (toolbars, controls, MDI children): a shown window is taken from
    // the screen, which holds all of it; only a hidden one is printed.
    const bool onScreen = ::IsWindowVisible(window) && !::IsIconic(window);
    bool ok = false;
    if (onScreen) {
        // A maximised window's frame reaches past the screen's edges; the
        // screen cannot give pixels outside itself, so keep what lies on it.
        const RECT desk = {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        RECT shown;
        if (::IntersectRect(&shown, &r, &desk)) {
            const int w = shown.right - shown.left, h = shown.bottom - shown.top;
            ok = CaptureBits(screen, shown.left, shown.top, w, h, pixels);
            // The size shrinks with the clipping. A window from (-8, -8) to (1928, 1048) on a 1920
            // x 1080 screen is saved as 1920 x 1048.
            if (ok) width = w, height = h;
        }
    }
    // Width and height still describe the whole window here, since they change only after a
    // successful screen copy.
    if (!ok && ::PrintWindow(window, mem, 0)) ok = CaptureBits(mem, 0, 0, width, height, pixels);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    if (!ok) return {};
    std::wstring path = PathFor(name);
    return WritePng(path, pixels.data(), width, height) ? path : std::wstring();
}

std::wstring SaveScreenScreenshot(const wchar_t* name) {
    // The origin can be negative when a monitor stands left of or above the primary one, so it is
    // passed on instead of (0, 0).
    int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    std::vector<unsigned char> pixels;
    HDC screen = ::GetDC(nullptr);
    bool ok = CaptureBits(screen, x, y, width, height, pixels);
    ::ReleaseDC(nullptr, screen);
    if (!ok) return {};
    std::wstring path = PathFor(name);
    return WritePng(path, pixels.data(), width, height) ? path : std::wstring();
}

}  // namespace testsupport
