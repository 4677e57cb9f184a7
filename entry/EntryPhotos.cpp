/*
 * Tracks, for two photo slots, the bytes they came from, the decoded picture, a keep-place flag
 * and a changed flag, and mirrors that state in the dialog's controls. Show must run first, since
 * it sets the dialog window and resets the flags. Upload, Remove and KeepPlace then alter a slot,
 * and Store turns its state back into bytes. The slots depend on each other: a wide picture in one
 * blocks the controls of the other until it is replaced or removed.
 */
#include "entry/EntryPhotos.h"

#include "entry/EntryResources.h"
#include "framework/KFileDialogs.h"
#include "framework/KPathHelpers.h"
#include "framework/KPictureControl.h"
#include "framework/KSystem.h"

const wchar_t kPhotoFileFilter[] = L"所有相片|*.jpeg;*.jpg;*.gif;*.bmp|BMP 位图|*.bmp|JPEG 图像|*.jpeg;*.jpg||";
const wchar_t kPhotoFileUnreadableMessage[] = L"无法加载图像文件！";
const wchar_t kPhotoNotAPictureMessage[] = L"无法加载图像，可能您指定的不是图像文件！";
const wchar_t kTwoInchPhotoRefusedMessage[] =
    L"您指定的图片宽度比高度大，系统认识别为二寸相片！\n\n当使用了二寸相片时，系统只允许使用一张相片，但是您在己经设\n"
    L"置或保留了一幅一寸相片，因此这张二寸相片不能使用！";

namespace {

PhotoImageMaker g_maker = nullptr;

constexpr COLORREF kPhotoBackground = RGB(128, 128, 128);

// The length is tested first, so an empty buffer's data is not read.
bool IsKeepPlaceByte(const KBuffer& bytes) { return bytes.GetLength() == 1 && bytes.GetData()[0] == kKeepPhotoPlace; }

}  // namespace

// Handing back the previous maker lets a caller install one for a while and then restore it.
PhotoImageMaker SetPhotoImageMaker(PhotoImageMaker maker) {
    PhotoImageMaker previous = g_maker;
    g_maker = maker;
    return previous;
}

std::unique_ptr<PhotoImage> MakePhotoImage() { return g_maker ? g_maker() : nullptr; }

PhotoSlots::PhotoSlots(const PhotoSlotControls& first, const PhotoSlotControls& second) : m_ids{first, second} {}

PhotoSlots::~PhotoSlots() {
    // The controls may outlive this object by a moment: they must not keep
    // showing images that go now (invariant 2).
    for (int slot = 0; slot < 2; ++slot)
        if (m_dialog && HasImage(slot) && ::IsWindow(Item(m_ids[slot].picture)))
            ShowResource(slot, IDR_PHOTO_EMPTY_FRAME);
}

// A square picture, say 300 x 300, is not wide and takes one place.
bool PhotoSlots::IsWide(int slot) const { return HasImage(slot) && m_image[slot]->Width() > m_image[slot]->Height(); }

bool PhotoSlots::HoldsPhoto(int slot) const {
    if (HasImage(slot)) return true;
    // Bytes that did not decode are still the slot's photo until the user
    // changes the slot: they will be stored again.
    return !m_changed[slot] && !m_stored[slot].IsEmpty() && !IsKeepPlaceByte(m_stored[slot]);
}

void PhotoSlots::ShowResource(int slot, int pictureId) const {
    SetPictureFromResource(Item(m_ids[slot].picture), L"GIF", static_cast<UINT>(pictureId), true, kPhotoBackground);
}

void PhotoSlots::Enable(int slot, bool upload, bool remove, bool keep) const {
    ::EnableWindow(Item(m_ids[slot].upload), upload);
    ::EnableWindow(Item(m_ids[slot].remove), remove);
    ::EnableWindow(Item(m_ids[slot].keepPlace), keep);
}

// Sorts the bytes into three cases: the keep-place byte, nothing, or a photo to decode. m_changed
// stays false in each, so Store returns the bytes as given.
void PhotoSlots::ShowSlot(int slot, const KBuffer& stored) {
    m_stored[slot] = stored;
    if (IsKeepPlaceByte(stored)) {
        m_keep[slot] = 1;
        Enable(slot, false, false, true);
        ::CheckDlgButton(m_dialog, m_ids[slot].keepPlace, BST_CHECKED);
        ShowResource(slot, IDR_PHOTO_KEEP_PLACE);
        return;
    }
    ::CheckDlgButton(m_dialog, m_ids[slot].keepPlace, BST_UNCHECKED);
    if (stored.IsEmpty()) {
        Enable(slot, true, false, true);
        ShowResource(slot, IDR_PHOTO_EMPTY_FRAME);
        return;
    }
    // Enabled before decoding is tried, so that a photo that cannot be shown can still be deleted
    // or replaced.
    Enable(slot, true, true, false);
    m_image[slot] = MakePhotoImage();
    if (m_image[slot] && m_image[slot]->Load(stored.GetData(), stored.GetLength()) &&
        m_image[slot]->Show(Item(m_ids[slot].picture))) {
        if (IsWide(slot)) BlockOther(slot);
        return;
    }
    // Only the image is dropped; m_stored keeps the bytes, and HoldsPhoto still counts them.
    m_image[slot].reset();
    ShowResource(slot, IDR_PHOTO_EMPTY_FRAME);
}

// Touches the other slot's controls only; its flags and stored bytes stay, so Store still answers
// for it.
void PhotoSlots::BlockOther(int slot) {
    const int other = 1 - slot;
    Enable(other, false, false, false);
    ShowResource(other, IDR_PHOTO_TWO_INCH);
}

void PhotoSlots::ReleaseOther(int slot) {
    const int other = 1 - slot;
    ::EnableWindow(Item(m_ids[other].upload), TRUE);
    ::EnableWindow(Item(m_ids[other].keepPlace), TRUE);
    ShowResource(other, IDR_PHOTO_EMPTY_FRAME);
}

void PhotoSlots::Show(HWND dialog, const KBuffer& stored1, const KBuffer& stored2) {
    m_dialog = dialog;
    m_keep[0] = m_keep[1] = 0;
    m_changed[0] = m_changed[1] = false;
    ShowSlot(0, stored1);
    // Showing slot 1 now would paint over the two-inch notice that BlockOther has just put there.
    if (IsWide(0)) {
        m_stored[1] = stored2;  // not shown, but kept as it was
        return;
    }
    ShowSlot(1, stored2);
}

void PhotoSlots::Upload(int slot) {
    const KString path = ShowOpenFileDialog(m_dialog, kPhotoFileFilter, nullptr);
    if (path.IsEmpty()) return;
    UploadFile(slot, path);
}

void PhotoSlots::UploadFile(int slot, const wchar_t* path) {
    unsigned size = 0;
    const void* view = MapFileReadOnly(path, &size);
    if (!view) {
        AppMessageBox(kPhotoFileUnreadableMessage, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::unique_ptr<PhotoImage> image = MakePhotoImage();
    // Load takes an int, so a size above 0x7FFFFFFF would arrive negative; such a file counts as
    // undecodable.
    const bool decoded = image && size <= 0x7FFFFFFFu && image->Load(view, static_cast<int>(size));
    // Unmapped on success and failure alike, before a message box can hold the file open.
    UnmapFile(view);
    if (!decoded) {
        AppMessageBox(kPhotoNotAPictureMessage, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int other = 1 - slot;
    const bool wide = image->Width() > image->Height();
    if (wide) {
        // Refused before anything is altered, so the slot keeps its earlier picture.
        if (m_keep[other] || HoldsPhoto(other)) {
            AppMessageBox(kTwoInchPhotoRefusedMessage, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        BlockOther(slot);
    } else if (IsWide(slot) && !m_keep[slot]) {
        // IsWide still sees the old picture here, because m_image is replaced further down: 600 x
        // 400 giving way to 300 x 400 frees the other slot.
        ReleaseOther(slot);
    }
    image->Show(Item(m_ids[slot].picture));
    m_image[slot] = std::move(image);  // the control shows the new image before the old one goes
    m_changed[slot] = true;
    ::EnableWindow(Item(m_ids[slot].keepPlace), FALSE);
    ::EnableWindow(Item(m_ids[slot].remove), TRUE);
}

void PhotoSlots::Remove(int slot) {
    // Read now, because once the image is reset the slot no longer counts as wide.
    const bool wasWide = IsWide(slot);
    ::EnableWindow(Item(m_ids[slot].keepPlace), TRUE);
    ::EnableWindow(Item(m_ids[slot].remove), FALSE);
    ShowResource(slot, IDR_PHOTO_EMPTY_FRAME);
    if (wasWide) ReleaseOther(slot);
    m_image[slot].reset();
    // Changed with no image makes Store give empty bytes, which also drops stored bytes that never
    // decoded.
    m_changed[slot] = true;
}

void PhotoSlots::KeepPlace(int slot) {
    // Set when the box is cleared too: a slot that came in as the byte 0x01 must then store
    // nothing instead of returning that byte.
    m_changed[slot] = true;
    if (::IsDlgButtonChecked(m_dialog, m_ids[slot].keepPlace) == BST_CHECKED) {
        m_keep[slot] = 1;
        ::EnableWindow(Item(m_ids[slot].upload), FALSE);
        ::EnableWindow(Item(m_ids[slot].remove), FALSE);
        ShowResource(slot, IDR_PHOTO_KEEP_PLACE);
    } else {
        m_keep[slot] = 0;
        ::EnableWindow(Item(m_ids[slot].upload), TRUE);
        ::EnableWindow(Item(m_ids[slot].remove), FALSE);
        ShowResource(slot, IDR_PHOTO_EMPTY_FRAME);
    }
}

// The order of the tests decides: a kept place wins over everything, then unchanged bytes, then an
// empty slot, and only a new picture is encoded. True with an empty out means the slot has no
// photo.
bool PhotoSlots::Store(int slot, KBuffer& out) const {
    out.Free();
    if (m_keep[slot]) return out.Set(&kKeepPhotoPlace, 1);
    if (!m_changed[slot]) {
        out = m_stored[slot];
        return true;
    }
    if (!HasImage(slot)) return true;
    // An encoder that reports success but gives no bytes counts as a failure, since an empty
    // result would read as "no photo".
    if (m_image[slot]->SaveJpeg(out, kPhotoJpegQuality) && !out.IsEmpty()) return true;
    out.Free();
    return false;
}
