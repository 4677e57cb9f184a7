#pragma once
// The two photo slots of a person (sb_photo1, sb_photo2) as the entry
// dialogs show and change them: a slot holds JPEG bytes, nothing, or the
// single byte 0x01 that keeps the photo's place (an empty frame is printed).
// A picture wider than high is a two-inch photo and takes both places.
//
// The pictures are decoded and encoded by the image class of the printing
// library, which sits above this one: it installs its maker at start
// (SetPhotoImageMaker); without a maker no picture decodes.
//
// Invariants:
//  1. The bytes a slot was shown from are stored again, byte for byte, unless
//     the user changed that slot (uploaded, deleted, kept or released its
//     place): an unchanged photo is never re-encoded, and bytes that do not
//     decode are never dropped silently.
//  2. A picture control never shows an image that is gone: a slot's control
//     gets its new picture before the slot's old image is freed.
#include "framework/KBuffer.h"
#include "framework/KWin32.h"

#include <memory>

class PhotoImage {
public:
    virtual ~PhotoImage() = default;
    // False, with the image left empty, when the bytes are no picture it reads.
    virtual bool Load(const void* bytes, int length) = 0;
    virtual bool IsEmpty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Shows the image stretched over the picture control; the image must
    // outlive what the control shows.
    virtual bool Show(HWND control) const = 0;
    virtual bool SaveJpeg(KBuffer& out, int quality) const = 0;
};

using PhotoImageMaker = std::unique_ptr<PhotoImage> (*)();
// The maker of images; null restores "no decoder". Returns the previous one.
PhotoImageMaker SetPhotoImageMaker(PhotoImageMaker maker);
// A new empty image, null when no maker is set.
std::unique_ptr<PhotoImage> MakePhotoImage();

// The one byte that keeps a photo's place.
constexpr unsigned char kKeepPhotoPlace = 0x01;
constexpr int kPhotoJpegQuality = 75;

// The texts of the photo dialogs.
extern const wchar_t kPhotoFileFilter[];
extern const wchar_t kPhotoFileUnreadableMessage[];
extern const wchar_t kPhotoNotAPictureMessage[];
extern const wchar_t kTwoInchPhotoRefusedMessage[];

// The controls of one slot.
struct PhotoSlotControls {
    int picture;
    int upload;
    int remove;
    int keepPlace;
};

class PhotoSlots {
public:
    PhotoSlots(const PhotoSlotControls& first, const PhotoSlotControls& second);
    ~PhotoSlots();
    PhotoSlots(const PhotoSlots&) = delete;
    PhotoSlots& operator=(const PhotoSlots&) = delete;

    // Shows both slots from the stored bytes (slot 0 first; a two-inch photo
    // in one slot leaves the other unread).
    void Show(HWND dialog, const KBuffer& stored1, const KBuffer& stored2);
    // 上传/设: a picture file chosen by the user (the open-file dialog).
    void Upload(int slot);
    // The same with the file named (the handler's work after the dialog).
    void UploadFile(int slot, const wchar_t* path);
    // 删: the slot's picture goes.
    void Remove(int slot);
    // 保留位置: the check box's state becomes the slot's.
    void KeepPlace(int slot);

    // The bytes for the slot's column (invariant 1). False when a new picture
    // could not be encoded; out is then empty.
    bool Store(int slot, KBuffer& out) const;

    bool KeepsPlace(int slot) const { return m_keep[slot] != 0; }
    bool HasImage(int slot) const { return m_image[slot] && !m_image[slot]->IsEmpty(); }
    bool Changed(int slot) const { return m_changed[slot]; }

private:
    bool IsWide(int slot) const;
    // The slot shows or keeps a photo of its own (decoded, or kept as stored).
    bool HoldsPhoto(int slot) const;
    void ShowResource(int slot, int pictureId) const;
    void Enable(int slot, bool upload, bool remove, bool keep) const;
    void ShowSlot(int slot, const KBuffer& stored);
    void BlockOther(int slot);
    void ReleaseOther(int slot);
    HWND Item(int id) const { return ::GetDlgItem(m_dialog, id); }

    HWND m_dialog = nullptr;
    PhotoSlotControls m_ids[2];
    int m_keep[2] = {0, 0};
    std::unique_ptr<PhotoImage> m_image[2];
    KBuffer m_stored[2];
    bool m_changed[2] = {false, false};
};
