/*
 * Implements the photo interface on top of KDib, which decodes, measures and encodes the picture,
 * while SetPictureDib shows it in a control. InstallDibPhotoImages registers MakeDibPhotoImage as
 * the maker, and each call of that maker hands its caller a new image to own.
 */
#include "printing/PhotoImages.h"

#include "framework/KPictureControl.h"
#include "printing/KDib.h"

namespace {

class DibPhotoImage : public PhotoImage {
public:
    bool Load(const void* bytes, int length) override {
        // Only bitmaps are photos: a metafile has no pixels to print as one.
        if (!m_dib.LoadFromMemory(bytes, length) || m_dib.GetKind() != KDib::kBitmap) {
            m_dib.Free();
            return false;
        }
        return true;
    }
    bool IsEmpty() const override { return m_dib.IsEmpty(); }
    int Width() const override { return m_dib.GetWidth(); }
    int Height() const override { return m_dib.GetHeight(); }
    bool Show(HWND control) const override {
        const BITMAPINFOHEADER* header = m_dib.GetHeader();
        if (!header) return false;
        // The pixels follow the header and the palette in one block, at four bytes a palette
        // entry: a 40-byte header with 256 entries puts them 1064 bytes in.
        const auto* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize + m_dib.GetPaletteSize() * 4;
        return SetPictureDib(control, reinterpret_cast<const BITMAPINFO*>(header), bits, true, RGB(128, 128, 128));
    }
    bool SaveJpeg(KBuffer& out, int quality) const override { return m_dib.SaveJpeg(out, quality); }

private:
    KDib m_dib;
};

}  // namespace

std::unique_ptr<PhotoImage> MakeDibPhotoImage() { return std::make_unique<DibPhotoImage>(); }

void InstallDibPhotoImages() { SetPhotoImageMaker(MakeDibPhotoImage); }
