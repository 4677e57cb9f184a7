/*
 * Keeps a picture either decoded or as its compressed bytes, and draws it from whichever it holds.
 * CreatePrintImage decides which by filling parked or leaving picture loaded; ResizePrintImage and
 * DrawPrintImage then choose their path by whether parked is empty and by isJpeg. Parked bytes are
 * decoded into a local KDib that lasts for one call, unless the printer takes the JPEG itself.
 */
#include "printing/PrintImage.h"

#include "framework/KBuffer.h"

namespace {

constexpr int kQueryEscSupport = 8;
constexpr int kCheckJpegFormat = 0x1017;
constexpr int kResizedJpegQuality = 75;

// The printer takes these JPEG bytes as they are.
bool PrinterTakesJpeg(HDC dc, const void* bytes, int length) {
    int escape = kCheckJpegFormat;
    // The driver is first asked whether it knows the JPEG check at all; only then is the whole
    // data sent to it, and just an answer of 1 counts as accepted.
    if (::ExtEscape(dc, kQueryEscSupport, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) <= 0)
        return false;
    DWORD answer = 0;
    return ::ExtEscape(dc, kCheckJpegFormat, length, static_cast<LPCSTR>(bytes), sizeof answer,
                       reinterpret_cast<LPSTR>(&answer)) > 0 &&
           answer == 1;
}

}  // namespace

bool IsJpegData(const void* data, int length) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    // The data must begin with the JPEG start marker and finish with the end marker, so a JPEG
    // with bytes appended after its end counts as not JPEG. The length test comes before the
    // indexing.
    return b && length > 10 && b[0] == 0xFF && b[1] == 0xD8 && b[length - 2] == 0xFF && b[length - 1] == 0xD9;
}

// The caller owns the result and releases it with FreePrintImage; null means there was no data or
// it could not be decoded.
PrintImage* CreatePrintImage(const void* bytes, int length, bool keepAsFile) {
    if (!bytes || length <= 0) return nullptr;
    PrintImage* image = new PrintImage;
    if (!image->picture.LoadFromMemory(bytes, length)) {
        delete image;
        return nullptr;
    }
    image->width = image->picture.GetWidth();
    image->height = image->picture.GetHeight();
    image->isJpeg = IsJpegData(bytes, length) ? 1 : 0;
    // A JPEG is parked even without keepAsFile, because DrawPrintImage draws JPEG pictures from
    // the parked bytes alone. Other pictures stay decoded unless keepAsFile is set.
    if (keepAsFile || image->isJpeg) {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        image->parked.assign(b, b + length);
        image->picture.Free();
    }
    return image;
}

bool FreePrintImage(PrintImage* image) {
    delete image;
    return true;
}

bool GetPrintImageSize(const PrintImage* image, int size[2]) {
    if (!image || !size) return false;
    size[0] = image->width;
    size[1] = image->height;
    return true;
}

void ResizePrintImage(PrintImage* image, int width, int height) {
    if (!image || image->resized) return;
    if (!image->parked.empty()) {
        KDib picture;
        if (picture.LoadFromMemory(image->parked.data(), static_cast<int>(image->parked.size())) &&
            picture.GetKind() == KDib::kBitmap && picture.Resize(width, height)) {
            KBuffer encoded;
            // Only bytes that were made replace the old ones.
            if (picture.SaveJpeg(encoded, kResizedJpegQuality) && !encoded.IsEmpty())
                image->parked.assign(encoded.GetData(), encoded.GetData() + encoded.GetLength());
        }
    } else {
        image->picture.Resize(width, height);
    }
    // Set whatever the outcome, so later calls return at the top, even with another size, and the
    // picture is not put through lossy encoding twice.
    image->resized = 1;
}

// False is returned only for a null image; a decode that fails while drawing is not reported.
bool DrawPrintImage(HDC dc, int x, int y, int width, int height, PrintImage* image) {
    if (!image) return false;
    ::SetStretchBltMode(dc, HALFTONE);
    if (!image->isJpeg) {
        if (image->parked.empty()) {
            image->picture.Draw(dc, x, y, width, height);
        } else {
            KDib picture;
            if (picture.LoadFromMemory(image->parked.data(), static_cast<int>(image->parked.size())))
                picture.Draw(dc, x, y, width, height);
        }
        return true;
    }
    const void* bytes = image->parked.data();
    const int length = static_cast<int>(image->parked.size());
    if (!bytes || length <= 0) return true;
    if (PrinterTakesJpeg(dc, bytes, length)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = image->width;
        info.bmiHeader.biHeight = -image->height;
        info.bmiHeader.biPlanes = 1;
        // For BI_JPEG the bit count is 0, since the JPEG data states its own depth, and
        // biSizeImage has to give the number of compressed bytes.
        info.bmiHeader.biBitCount = 0;
        info.bmiHeader.biCompression = BI_JPEG;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(length);
        ::StretchDIBits(dc, x, y, width, height, 0, 0, image->width, image->height, bytes, &info, DIB_RGB_COLORS,
                        SRCCOPY);
        return true;
    }
    KDib picture;
    if (picture.LoadFromMemory(bytes, length)) picture.Draw(dc, x, y, width, height);
    return true;
}
