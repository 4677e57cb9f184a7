/*
 * Makes a control paint a picture from a device-independent bitmap, by a subclass procedure that
 * takes over its painting. The public setters bring their source into a record, and Attach either
 * installs the procedure with it or swaps it for the record already there. From then on the record
 * belongs to the control, until another picture replaces it or the window is destroyed.
 */
#include "framework/KPictureControl.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KSubclass.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct PictureRecord {
    // True only for a DIB made here from a bitmap, which is released with std::free. A DIB passed
    // in by a caller is borrowed, and it and its bits must stay valid as long as the control shows
    // them.
    bool ownsDib = false;
    COLORREF background = 0;
    bool stretch = false;
    BITMAPINFO* dib = nullptr;
    const void* bits = nullptr;
};

void FreeRecord(PictureRecord* record) {
    if (!record) return;
    if (record->ownsDib) std::free(record->dib);
    delete record;
}

LRESULT PictureProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* record = reinterpret_cast<PictureRecord*>(GetSubclassData(node));
    switch (msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids flicker; WM_PAINT fills the area around
        // the picture itself.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a picture, because otherwise the area would
        // stay invalid and WM_PAINT would keep coming.
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client;
        ::GetClientRect(hwnd, &client);
        // The size test also protects PictureDestination, which divides by the client width and
        // height.
        if (record && record->dib && client.right > 0 && client.bottom > 0) {
            const int w = record->dib->bmiHeader.biWidth;
            // A top-down DIB has a negative height.
            const int h = std::abs(record->dib->bmiHeader.biHeight);
            RECT dest = PictureDestination(w, h, client.right, client.bottom, record->stretch);
            if (!record->stretch) FillSolidRect(dc, &client, record->background);
            ::SetStretchBltMode(dc, COLORONCOLOR);
            ::StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, w, h,
                            record->bits, record->dib, DIB_RGB_COLORS, SRCCOPY);
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY: {
        LRESULT result = CallNextSubclassProc(node, msg, wParam, lParam);
        // The data is cleared before the record is freed, so the node is not left with a dangling
        // pointer.
        SetSubclassData(node, 0);
        FreeRecord(record);
        return result;
    }
    default:
        return CallNextSubclassProc(node, msg, wParam, lParam);
    }
}

// On success the record is taken over and the one it replaces is freed; on false it still belongs
// to the caller.
bool Attach(HWND control, PictureRecord* record) {
    if (KSubclassNode* node = FindSubclassNode(control, PictureProc)) {
        FreeRecord(reinterpret_cast<PictureRecord*>(SetSubclassData(node, reinterpret_cast<LONG_PTR>(record))));
    } else if (!InstallSubclass(control, PictureProc, reinterpret_cast<LONG_PTR>(record))) {
        return false;
    }
    ::InvalidateRect(control, nullptr, FALSE);
    return true;
}

bool AttachBitmap(HWND control, HBITMAP bitmap, bool stretch, COLORREF background) {
    if (!control || !bitmap) return false;
    auto* record = new PictureRecord;
    record->dib = DibFromBitmap(bitmap, -1);
    if (!record->dib) {
        delete record;
        return false;
    }
    record->bits = DibBitsPointer(record->dib);
    record->ownsDib = true;
    record->stretch = stretch;
    record->background = background;
    if (!Attach(control, record)) {
        FreeRecord(record);
        return false;
    }
    return true;
}

}  // namespace

RECT PictureDestination(int w, int h, int cw, int ch, bool stretch) {
    if (stretch) return {0, 0, cw, ch};
    if (w > cw || h > ch) {
        // Sizes are scaled in units of 1/7200, and the larger factor wins so that the tighter side
        // decides. A 400 x 100 picture in a 200 x 100 area gives 14400 and 7200; with 14400 it
        // becomes 200 x 50 and sits at y = 25. The 64-bit products keep large sizes from
        // overflowing. A picture that fits is centred at its own size.
        const long long f = std::max(static_cast<long long>(w) * 7200 / cw, static_cast<long long>(h) * 7200 / ch);
        w = static_cast<int>(w * 7200LL / f);
        h = static_cast<int>(h * 7200LL / f);
    }
    const int x = (cw - w) / 2, y = (ch - h) / 2;
    return {x, y, x + w, y + h};
}

bool SetPictureFromResource(HWND control, const wchar_t* type, UINT id, bool stretch, COLORREF background) {
    KGdiObject picture;
    if (!picture.LoadPictureResource(type, id)) return false;
    return AttachBitmap(control, picture.Bitmap(), stretch, background);
}

bool SetPictureFromMemory(HWND control, const void* bytes, int length, bool stretch, COLORREF background) {
    if (!bytes || length <= 0) return false;
    KGdiObject picture;
    if (!picture.LoadPicture(bytes, static_cast<size_t>(length))) return false;
    // The record gets a DIB of its own, so the caller's bytes are not needed after the return.
    return AttachBitmap(control, picture.Bitmap(), stretch, background);
}

bool SetPictureDib(HWND control, const BITMAPINFO* dib, const void* bits, bool stretch, COLORREF background) {
    if (!control || !dib || !bits) return false;
    auto* record = new PictureRecord;
    // The cast only suits the shared field type: ownsDib stays false, so the caller's DIB is
    // neither written nor freed.
    record->dib = const_cast<BITMAPINFO*>(dib);
    record->bits = bits;
    record->stretch = stretch;
    record->background = background;
    if (!Attach(control, record)) {
        delete record;
        return false;
    }
    return true;
}
