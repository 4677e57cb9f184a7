/*
 * Wraps the common-controls toolbar as a control bar: it fills the control with buttons and
 * images, works out where rows wrap and how large the bar is, and updates button states from
 * command handlers. LoadToolBar calls SetButtons, SetSizes and LoadBitmap in that order. Layout
 * runs on a copy from ReadButtons, and CalcLayout writes the wrap marks back in commit mode.
 * Changes to buttons or sizes set m_layoutDirty, which LayoutIfDirty settles before painting and
 * before GetItemRect answers. The packed style and GetButton carry the enabled bit inverted, so
 * states must be converted on the way to and from the control.
 */
#include "framework/KToolBar.h"

#include "framework/KGdi.h"
#include "framework/KWindowUtil.h"

#include <shlwapi.h>

#include <algorithm>

using namespace barstyle;

namespace {

HINSTANCE ProgramModule() { return ::GetModuleHandleW(nullptr); }

// Major version in the high word, minor in the low word: 4.71 is 4 << 16 | 71, which is 0x40047.
constexpr DWORD kComctl471 = 0x40047;
constexpr DWORD kFlatStyles = 0x8800;  // TBSTYLE_FLAT | TBSTYLE_TRANSPARENT

// Gives 0 when the library cannot be loaded and 0x40000 when it has no DllGetVersion or that call
// fails. Both lie below kComctl471, so WithoutFlatStyles then leaves the window style alone.
DWORD CommonControlsVersion() {
    HMODULE module = ::GetModuleHandleW(L"COMCTL32.DLL");
    if (!module) module = ::LoadLibraryW(L"COMCTL32.DLL");
    if (!module) return 0;
    auto getVersion =
        reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(::GetProcAddress(module, "DllGetVersion")));
    if (!getVersion) return 0x40000;
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof info;
    if (FAILED(getVersion(&info))) return 0x40000;
    return info.dwMajorVersion << 16 | info.dwMinorVersion;
}

// Measures the character 6 of the Marlett symbol font at the height of a menu check mark. CalcSize
// adds this width to drop-down buttons when the control draws their arrows separately.
int DropDownArrowWidth() {
    LOGFONTW lf = {};
    lf.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK);
    lf.lfCharSet = SYMBOL_CHARSET;
    lstrcpyW(lf.lfFaceName, L"Marlett");
    HFONT font = ::CreateFontIndirectW(&lf);
    KClientDC screenDc;
    HDC dc = screenDc.Dc();
    KSelectObject selection(dc, font);
    int width = 0;
    ::GetCharWidthW(dc, L'6', L'6', &width);
    // A font must not be deleted while it is selected into a device context, so the previous one
    // goes back first.
    selection.Restore();
    ::DeleteObject(font);
    return width;
}

// The command-UI of one toolbar button.
class KToolCmdUI : public KCmdUI {
public:
    // Reads the packed style, changes the flags concerned and writes it back, so check and wrap
    // marks survive. Disabling also drops the pressed flag, so a button disabled while held down
    // does not stay down.
    void Enable(bool on) override {
        auto* bar = static_cast<KToolBar*>(other);
        uint32_t style = bar->GetButtonStyle(static_cast<int>(index)) & ~tbpacked::kDisabled;
        if (!on) style = (style & ~tbpacked::kPressed) | tbpacked::kDisabled;
        bar->SetButtonStyle(static_cast<int>(index), style);
        enableChanged = true;
    }
    // State 1 is checked, 2 is indeterminate, and other values clear both. The check style is
    // added in each case, so the first call turns a plain push button into a check button.
    void SetCheck(int state) override {
        auto* bar = static_cast<KToolBar*>(other);
        uint32_t style =
            bar->GetButtonStyle(static_cast<int>(index)) & ~(tbpacked::kChecked | tbpacked::kIndeterminate);
        if (state == 1)
            style |= tbpacked::kChecked;
        else if (state == 2)
            style |= tbpacked::kIndeterminate;
        bar->SetButtonStyle(static_cast<int>(index), style | tbpacked::kCheck);
    }
    void SetRadio(bool on) override { SetCheck(on ? 1 : 0); }
    void SetText(const wchar_t*) override {}
};

// The style sits in the low word and the state above it with the enabled bit flipped, so a plain
// enabled button packs to 0. A check button (style 2) that is enabled and checked has state 5; 5 ^
// 4 is 1, giving 0x10002.
uint32_t Pack(const TBBUTTON& b) {
    return static_cast<uint32_t>(b.fsStyle) | (static_cast<uint32_t>(b.fsState ^ TBSTATE_ENABLED) << 16);
}

bool IsSeparator(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }
bool IsHidden(const TBBUTTON& b) { return (b.fsState & TBSTATE_HIDDEN) != 0; }
bool IsWrapped(const TBBUTTON& b) { return (b.fsState & TBSTATE_WRAP) != 0; }

}  // namespace

K_BEGIN_MESSAGE_MAP(KToolBar, KControlBar)
    K_ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    K_ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    K_ON_MESSAGE(WM_NCPAINT, OnNcPaint)
    K_ON_MESSAGE(WM_PAINT, OnPaint)
    K_ON_MESSAGE(WM_WINDOWPOSCHANGING, OnToolBarWindowPosChanging)
    K_ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChangeToolBar)
    K_ON_MESSAGE(TB_SETBUTTONSIZE, OnSetButtonSize)
    K_ON_MESSAGE(TB_SETBITMAPSIZE, OnSetBitmapSize)
    K_ON_MESSAGE(WM_SETFONT, OnSetFont)
    K_ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
    K_ON_MESSAGE(WM_NCCREATE, OnNcCreate)
K_END_MESSAGE_MAP()

KToolBar::~KToolBar() {
    // The window goes first, because the control uses the bitmap and the image lists for as long
    // as it exists and does not free them itself.
    if (Hwnd()) DestroyWindow();
    if (m_bitmap) ::DeleteObject(m_bitmap);
    for (HIMAGELIST list : {m_normalImages, m_hotImages, m_disabledImages})
        if (list) ImageList_Destroy(list);
}

bool KToolBar::Create(HWND parent, uint32_t style, UINT id) {
    SetBorders(m_cxLeftBorder, 3, m_cxRightBorder, 3);
    // The low 16 bits and bit 22 belong to the bar, the rest to the window. A style of 0x50002034
    // gives m_barStyle 0x2034 and, with the fixed bits added below, the window style 0x5000084E.
    m_barStyle = style & 0x40FFFFu;
    if (id == kToolBarId) m_barStyle |= 0x8;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&icc);
    if (!m_comctlVersion) m_comctlVersion = CommonControlsVersion();
    if (!m_arrowWidth) m_arrowWidth = DropDownArrowWidth();
    const DWORD windowStyle = (style & ~0x40FFFFu) | 0x84E;
    if (!KWindowBase::Create(0, TOOLBARCLASSNAMEW, nullptr, windowStyle, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return false;
    ::SendMessageW(Hwnd(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // SetSizes merely stores the sizes while there is no window, so sizes chosen before Create
    // reach the control here.
    SetSizes(m_buttonSize.cx, m_buttonSize.cy, m_imageSize.cx, m_imageSize.cy);
    return true;
}

LRESULT KToolBar::OnNcCreate(WPARAM, LPARAM) {
    // The control has to process WM_NCCREATE itself before it can answer toolbar messages. A zero
    // result refuses the creation and is passed on unchanged.
    LRESULT result = Default();
    if (!result) return result;
    // Makes the control send its notifications to the chosen owner instead of the parent window.
    if (OwnerOverride()) ::SendMessageW(Hwnd(), TB_SETPARENT, reinterpret_cast<WPARAM>(OwnerOverride()), 0);
    ::SendMessageW(Hwnd(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return result;
}

// May be called before Create, which replays the stored sizes. With a window, the two messages
// come back through this class's message map and WithoutFlatStyles, which records the sizes again.
void KToolBar::SetSizes(int buttonWidth, int buttonHeight, int imageWidth, int imageHeight) {
    m_buttonSize = {buttonWidth, buttonHeight};
    m_imageSize = {imageWidth, imageHeight};
    if (!Hwnd()) return;
    ::SendMessageW(Hwnd(), TB_SETBITMAPSIZE, 0, MAKELPARAM(imageWidth, imageHeight));
    ::SendMessageW(Hwnd(), TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth, buttonHeight));
    m_layoutDirty = true;
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
}

bool KToolBar::LoadToolBar(const wchar_t* name) {
    HINSTANCE module = ProgramModule();
    HRSRC found = ::FindResourceW(module, name, MAKEINTRESOURCEW(kResourceToolBar));
    if (!found) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* words = loaded ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    const DWORD bytes = ::SizeofResource(module, found);
    if (!words || bytes < 8) return false;
    const int count = words[3];
    // The resource holds four words, of which the second to fourth are image width, image height
    // and item count, followed by one id per item. Five items therefore need at least 8 + 2 * 5 =
    // 18 bytes.
    if (bytes < 8u + 2u * static_cast<DWORD>(count)) return false;
    std::vector<UINT> ids(words + 4, words + 4 + count);
    if (!SetButtons(ids.data(), count)) return false;
    // Must precede LoadBitmap, which divides the bitmap width by m_imageSize.cx to count the
    // images. Images of 16 x 15 get buttons of 23 x 22.
    SetSizes(words[1] + 7, words[2] + 7, words[1], words[2]);
    return LoadBitmap(name);
}

bool KToolBar::LoadBitmap(const wchar_t* name) {
    HINSTANCE module = ProgramModule();
    HRSRC found = ::FindResourceW(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!found) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* header = loaded ? static_cast<const BITMAPINFOHEADER*>(::LockResource(loaded)) : nullptr;
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER)) return false;
    // The header and a 16-entry colour table, with the four greys and black of
    // the drawing replaced by this system's button colours.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[16];
    } info;
    info.header = *header;
    // The colour table starts after biSize bytes, because a header may be longer than
    // BITMAPINFOHEADER.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    const int tableEntries = header->biBitCount <= 8 ? (1 << header->biBitCount) : 0;
    for (int i = 0; i < 16; ++i) {
        RGBQUAD q = i < tableEntries ? table[i] : RGBQUAD{0, 0, 0, 0};
        COLORREF c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        int sys = -1;
        if (c == RGB(0, 0, 0))
            sys = COLOR_BTNTEXT;
        else if (c == RGB(128, 128, 128))
            sys = COLOR_BTNSHADOW;
        else if (c == RGB(192, 192, 192))
            sys = COLOR_BTNFACE;
        else if (c == RGB(255, 255, 255))
            sys = COLOR_BTNHIGHLIGHT;
        if (sys >= 0) {
            COLORREF s = ::GetSysColor(sys);
            // RGBQUAD stores blue first, so the three channels are filled in the reverse of the
            // order RGB takes them.
            q = {GetBValue(s), GetGValue(s), GetRValue(s), 0};
        }
        info.colours[i] = q;
    }
    // The pixels follow the whole table: with a 40-byte header and 4 bits per pixel they start at
    // 40 + 16 * 4 = 104 bytes.
    const void* bits = reinterpret_cast<const BYTE*>(table) + sizeof(RGBQUAD) * tableEntries;
    KClientDC screenDc;
    HDC screen = screenDc.Dc();
    HBITMAP bitmap = ::CreateDIBitmap(screen, &info.header, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS);
    if (!bitmap) return false;
    // A bitmap 160 pixels wide with images of 16 holds 10 of them; an image width of 0 gives 0
    // instead of a division by zero.
    const int images = m_imageSize.cx > 0 ? header->biWidth / m_imageSize.cx : 0;
    bool ok;
    // A repeated load swaps the bitmap in place, so the image numbers in the buttons stay valid. A
    // first load has to land at index 0, because SetButtons numbers images from 0.
    if (m_bitmap) {
        TBREPLACEBITMAP replace = {nullptr, reinterpret_cast<UINT_PTR>(m_bitmap), nullptr,
                                   reinterpret_cast<UINT_PTR>(bitmap), images};
        ok = ::SendMessageW(Hwnd(), TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&replace)) != 0;
    } else {
        TBADDBITMAP add = {nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
        ok = ::SendMessageW(Hwnd(), TB_ADDBITMAP, images, reinterpret_cast<LPARAM>(&add)) == 0;
    }
    if (!ok) {
        ::DeleteObject(bitmap);
        return false;
    }
    // The old bitmap is deleted once the control has accepted the new one; a failed swap returns
    // earlier and leaves the old one in use. The name is kept so that OnSysColorChangeToolBar can
    // load and recolour the bitmap again.
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_bitmapModule = module;
    m_bitmapResource = name;
    return true;
}

bool KToolBar::UsesNewSeparators() const {
    return (::GetWindowLongPtrW(Hwnd(), GWL_STYLE) & TBSTYLE_FLAT) || m_comctlVersion >= kComctl471;
}

int KToolBar::SeparatorWidth() const { return UsesNewSeparators() ? 6 : 8; }

// Replaces all buttons. An id of 0 becomes a separator, and separators use up no image: ids 100,
// 0, 101 give image 0, a separator and image 1. With ids null, count plain buttons of command 0
// are added. A failure on the way returns false with the buttons added so far still in place.
bool KToolBar::SetButtons(const UINT* ids, int count) {
    if (!Hwnd() || count < 0) return false;
    while (::SendMessageW(Hwnd(), TB_BUTTONCOUNT, 0, 0) > 0)
        if (!::SendMessageW(Hwnd(), TB_DELETEBUTTON, 0, 0)) return false;
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b = {};
        UINT id = ids ? ids[i] : 0;
        if (ids && id == 0) {
            b.fsStyle = TBSTYLE_SEP;
            // For a separator iBitmap holds its width rather than an image number, which CalcSize
            // and WrapToolBar rely on.
            b.iBitmap = SeparatorWidth();
        } else {
            b.idCommand = static_cast<int>(id);
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = image++;
        }
        if (!::SendMessageW(Hwnd(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b))) return false;
    }
    m_layoutDirty = true;
    return true;
}

// The normal images are required: if they cannot be loaded or listed, the call returns false
// before the control or the held lists change. Hot or disabled images that are absent leave a null
// list, which removes the one set earlier.
bool KToolBar::SetImageLists(UINT normalId, UINT hotId, UINT disabledId, COLORREF mask) {
    if (!Hwnd() || !normalId) return false;
    HIMAGELIST lists[3] = {nullptr, nullptr, nullptr};
    const UINT ids[3] = {normalId, hotId, disabledId};
    for (int n = 0; n < 3; ++n) {
        if (!ids[n]) continue;
        // LR_CREATEDIBSECTION makes the pixels reachable through bmBits, which the recolouring
        // below writes to.
        auto bitmap = static_cast<HBITMAP>(
            ::LoadImageW(ProgramModule(), MAKEINTRESOURCEW(ids[n]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        if (!bitmap) {
            if (n == 0) return false;
            continue;
        }
        DIBSECTION dib = {};
        ::GetObjectW(bitmap, sizeof dib, &dib);
        const int h = dib.dsBm.bmHeight;
        // Images are taken as one pixel wider than high when the strip divides evenly that way,
        // else as square. A strip of 160 x 15 gives 16 x 15 and 10 images; 160 x 16 leaves a rest
        // with 17, so it gives 16 x 16, also 10 images.
        const int w = (h > 0 && dib.dsBm.bmWidth % (h + 1) == 0) ? h + 1 : h;
        const int count = w > 0 ? dib.dsBm.bmWidth / w : 0;
        HIMAGELIST list;
        if (mask == CLR_NONE) {
            list = ImageList_Create(w, h, ILC_COLOR24 | ILC_MASK, count, 0);
            // With CLR_NONE light grey becomes transparent through the mask, and no pixels are
            // repainted.
            if (list) ImageList_AddMasked(list, bitmap, RGB(192, 192, 192));
        } else {
            // Pixels of exactly the mask colour take the button face.
            if (dib.dsBm.bmBits && dib.dsBm.bmBitsPixel == 24) {
                const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
                for (int y = 0; y < h; ++y) {
                    BYTE* row = static_cast<BYTE*>(dib.dsBm.bmBits) + y * dib.dsBm.bmWidthBytes;
                    for (int x = 0; x < dib.dsBm.bmWidth; ++x) {
                        BYTE* p = row + 3 * x;
                        if (RGB(p[2], p[1], p[0]) == mask) {
                            p[0] = GetBValue(face);
                            p[1] = GetGValue(face);
                            p[2] = GetRValue(face);
                        }
                    }
                }
            }
            list = ImageList_Create(w, h, ILC_COLOR24, count, 0);
            if (list) ImageList_Add(list, bitmap, nullptr);
        }
        ::DeleteObject(bitmap);
        if (!list && n == 0) return false;
        lists[n] = list;
    }
    ::SendMessageW(Hwnd(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(lists[0]));
    ::SendMessageW(Hwnd(), TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(lists[1]));
    ::SendMessageW(Hwnd(), TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(lists[2]));
    HIMAGELIST* held[3] = {&m_normalImages, &m_hotImages, &m_disabledImages};
    // The former lists are destroyed after the control has been given the new ones, so it never
    // holds a destroyed list.
    for (int n = 0; n < 3; ++n) {
        if (*held[n]) ImageList_Destroy(*held[n]);
        *held[n] = lists[n];
    }
    ::InvalidateRect(Hwnd(), nullptr, TRUE);
    return true;
}

int KToolBar::ButtonCount() const {
    return Hwnd() ? static_cast<int>(::SendMessageW(Hwnd(), TB_BUTTONCOUNT, 0, 0)) : 0;
}

int KToolBar::CommandToIndex(UINT id) const {
    if (!Hwnd()) return -1;
    return static_cast<int>(::SendMessageW(Hwnd(), TB_COMMANDTOINDEX, id, 0));
}

// A result of 0 means a failed query or an item whose command is 0, such as a separator made by
// SetButtons.
UINT KToolBar::GetItemID(int index) const {
    TBBUTTON b = {};
    if (!::SendMessageW(Hwnd(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b))) return 0;
    return static_cast<UINT>(b.idCommand);
}

bool KToolBar::GetItemRect(int index, RECT* rect) {
    // Pending wrap marks are settled first, since they decide in which row an item lies.
    LayoutIfDirty();
    return ::SendMessageW(Hwnd(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect)) != 0;
}

uint32_t KToolBar::GetButtonStyle(int index) const {
    TBBUTTON b = {};
    if (!::SendMessageW(Hwnd(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b))) return 0;
    return Pack(b);
}

void KToolBar::SetButtonStyle(int index, uint32_t packed) {
    // OnUpdateCmdUI leads here for the same buttons again and again; an unchanged style sends no
    // message and does not mark the layout dirty.
    if (GetButtonStyle(index) == packed) return;
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    // Addressed by index because separators share command 0. The packed value carries the full
    // state byte, wrap and hidden included, so callers must start from GetButtonStyle and not from
    // zero.
    info.dwMask = TBIF_BYINDEX | TBIF_STYLE | TBIF_STATE;
    info.fsStyle = static_cast<BYTE>(packed & 0xFF);
    info.fsState = static_cast<BYTE>(((packed >> 16) & 0xFF) ^ TBSTATE_ENABLED);
    ::SendMessageW(Hwnd(), TB_SETBUTTONINFOW, index, reinterpret_cast<LPARAM>(&info));
    m_layoutDirty = true;
}

bool KToolBar::GetButton(int index, TBBUTTON* button) const {
    if (!::SendMessageW(Hwnd(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(button))) return false;
    // Same inverted enabled bit as in the packed style; SetButton expects its argument in this
    // form and flips the bit back.
    button->fsState ^= TBSTATE_ENABLED;
    return true;
}

void KToolBar::SetButton(int index, const TBBUTTON& wanted) {
    TBBUTTON current = {};
    if (!GetButton(index, &current)) return;
    TBBUTTON b = wanted;
    // Just command, image, state and style are compared; a button that differs in none of them is
    // left in place.
    if (current.idCommand == b.idCommand && current.iBitmap == b.iBitmap && current.fsState == b.fsState &&
        current.fsStyle == b.fsStyle)
        return;
    b.fsState ^= TBSTATE_ENABLED;
    const bool visible = (::GetWindowLongPtrW(Hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    // Hidden while the item is taken out and put back, so the gap is not drawn. SW_SHOWNA then
    // shows the bar without activating it.
    if (visible) ::ShowWindow(Hwnd(), SW_HIDE);
    ::SendMessageW(Hwnd(), TB_DELETEBUTTON, index, 0);
    ::SendMessageW(Hwnd(), TB_INSERTBUTTONW, index, reinterpret_cast<LPARAM>(&b));
    if (visible) ::ShowWindow(Hwnd(), SW_SHOWNA);
    // Turning an item into or out of a separator, or resizing a separator, shifts the items after
    // it, so the whole bar is repainted; otherwise the item's own rectangle is enough.
    const bool separatorChanged = ((current.fsStyle ^ wanted.fsStyle) & TBSTYLE_SEP) ||
                                  (IsSeparator(wanted) && current.iBitmap != wanted.iBitmap);
    if (separatorChanged) {
        ::InvalidateRect(Hwnd(), nullptr, TRUE);
    } else {
        RECT r;
        if (::SendMessageW(Hwnd(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)))
            ::InvalidateRect(Hwnd(), &r, TRUE);
    }
    m_layoutDirty = true;
}

// These copies hold the state as the control does, with the enabled bit not inverted, unlike what
// GetButton returns.
std::vector<TBBUTTON> KToolBar::ReadButtons() const {
    std::vector<TBBUTTON> buttons(static_cast<size_t>(ButtonCount()));
    for (size_t i = 0; i < buttons.size(); ++i)
        ::SendMessageW(Hwnd(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&buttons[i]));
    return buttons;
}

// The width is that of the longest row; the height starts at one row and grows at each wrap. A
// wrapped separator also leaves a gap between rows: a 23 x 22 button, a wrapped separator of 6 and
// another button give 29 x 50 with new separators. An old separator of 8 adds 8 * 2 / 3 = 5,
// giving 31 x 49.
SIZE KToolBar::CalcSize(const std::vector<TBBUTTON>& buttons) const {
    const LRESULT packedSize = ::SendMessageW(Hwnd(), TB_GETBUTTONSIZE, 0, 0);
    const int bw = LOWORD(packedSize), bh = HIWORD(packedSize);
    const bool arrows = (::SendMessageW(Hwnd(), TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_DRAWDDARROWS) != 0;
    const bool newSeparators = UsesNewSeparators();
    SIZE size = {0, bh};
    int row = 0;
    for (const TBBUTTON& b : buttons) {
        if (IsHidden(b)) continue;
        int extent = IsSeparator(b) ? b.iBitmap : bw + ((arrows && (b.fsStyle & BTNS_DROPDOWN)) ? m_arrowWidth : 0);
        row += extent;
        size.cx = std::max<LONG>(size.cx, row);
        if (IsWrapped(b)) {
            if (IsSeparator(b))
                size.cy += (newSeparators ? b.iBitmap : b.iBitmap * 2 / 3) + bh;
            else
                size.cy += bh;
            row = 0;
        }
    }
    return size;
}

// Sets the wrap marks in the given copy and returns the number of rows. With buttons of 23, a
// separator of 6 and width 60, the row A, B, separator, C reaches 75 at C, so the wrap goes on the
// separator and C starts row two with a sum of 23. Without the separator, A, B, C reach 69 and the
// wrap goes on B.
int KToolBar::WrapToolBar(std::vector<TBBUTTON>& buttons, int width) const {
    const LRESULT packedSize = ::SendMessageW(Hwnd(), TB_GETBUTTONSIZE, 0, 0);
    const int bw = LOWORD(packedSize);
    for (TBBUTTON& b : buttons) b.fsState &= ~TBSTATE_WRAP;
    int wraps = 0;
    int sum = 0;
    size_t rowStart = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        TBBUTTON& b = buttons[i];
        if (IsHidden(b)) continue;
        sum += IsSeparator(b) ? b.iBitmap : bw;
        if (sum <= width) continue;
        // wrap at the nearest real separator back to the previous wrap, else at
        // the nearest earlier button that can carry a wrap
        size_t at = i + 1;
        for (size_t j = i + 1; j-- > rowStart;) {
            const TBBUTTON& c = buttons[j];
            if (IsSeparator(c) && c.idCommand == 0 && !IsHidden(c)) {
                at = j;
                break;
            }
        }
        // The value i + 1 still means that nothing was found. The second search starts before item
        // i, because a wrap on i itself would keep the item that overflows in the same row.
        // Separators with a nonzero command are passed over.
        if (at == i + 1) {
            for (size_t j = i; j-- > rowStart;) {
                const TBBUTTON& c = buttons[j];
                if (!IsHidden(c) && !(IsSeparator(c) && c.idCommand != 0)) {
                    at = j;
                    break;
                }
            }
        }
        // No place to wrap: a single button wider than the limit stays in its row, which is why
        // width 0 gives one button per row and not an endless loop.
        if (at == i + 1) continue;
        buttons[at].fsState |= TBSTATE_WRAP;
        ++wraps;
        rowStart = at + 1;
        sum = 0;
        // Items after the wrap up to i are already in the new row, so their widths are counted
        // again before the loop goes on.
        for (size_t j = rowStart; j <= i; ++j)
            if (!IsHidden(buttons[j])) sum += IsSeparator(buttons[j]) ? buttons[j].iBitmap : bw;
    }
    return wraps + 1;
}

// Horizontally, length limits the width, and the bar becomes as narrow as it can be with the same
// number of rows. Five buttons of 23 at length 100 wrap as 4 + 1; width 69 still gives two rows,
// as 3 + 2, and 68 would give three. Vertically, length limits the height and a width is searched
// for.
void KToolBar::SizeToolBar(std::vector<TBBUTTON>& buttons, int length, bool vertical) const {
    if (!vertical) {
        const int rows = WrapToolBar(buttons, length);
        std::vector<TBBUTTON> probe = buttons;
        if (rows != WrapToolBar(probe, 0)) {
            // The search keeps high at a width that yields the wanted rows and low at one that
            // does not. It is skipped when width 0 gives the same count, as no narrower bar would
            // then change the rows.
            int low = 0, high = length;
            while (low + 1 < high) {
                int mid = (low + high) / 2;
                probe = buttons;
                if (WrapToolBar(probe, mid) == rows)
                    high = mid;
                else
                    low = mid;
            }
            WrapToolBar(buttons, high);
        }
        // Wraps once more at the width the rows really take, so the marks agree with the size
        // CalcSize reports.
        WrapToolBar(buttons, CalcSize(buttons).cx);
        return;
    }
    std::vector<TBBUTTON> probe = buttons;
    // A height above length means the width is too small. Four buttons of 23 x 22 at length 50 end
    // at width 46, two rows of 44 in height; at 45 they would need four rows. The halving reaches
    // neighbouring widths within 16 steps, and an exact height ends it early.
    int low = 0, high = 0x7FFF;
    for (int steps = 0; steps < 16 && low + 1 < high; ++steps) {
        int mid = (low + high) / 2;
        probe = buttons;
        WrapToolBar(probe, mid);
        const int height = CalcSize(probe).cy;
        if (height > length)
            low = mid;
        else if (height < length)
            high = mid;
        else {
            high = mid;
            break;
        }
    }
    WrapToolBar(buttons, high);
}

// Computes the bar's size for a mode and, when asked to commit, applies the wrap marks. For a
// dynamic bar the first match decides: last used width, horizontal dock, vertical dock, given
// length, floating. Otherwise kHorizontal chooses one long row (0x7FFF), and without it the bar
// becomes as narrow as possible (0).
SIZE KToolBar::CalcLayout(uint32_t mode, int length) {
    std::vector<TBBUTTON> buttons = ReadButtons();
    if (!(m_barStyle & 0x2)) {  // 0x2: the wrap marks are kept as they are
        if (m_barStyle & kDynamicSize) {
            RECT inside = {0, 0, 0, 0};
            CalcInsideRect(inside, !(mode & layoutmode::kLengthIsHeight));
            if (mode & layoutmode::kMruWidth)
                SizeToolBar(buttons, m_mruWidth, false);
            else if (mode & layoutmode::kHorizontalDock)
                SizeToolBar(buttons, 0x7FFF, false);
            else if (mode & layoutmode::kVerticalDock)
                SizeToolBar(buttons, 0, false);
            else if (length != -1) {
                const bool vertical = (mode & layoutmode::kLengthIsHeight) != 0;
                const int margins = vertical ? (inside.top - inside.bottom) : (inside.left - inside.right);
                SizeToolBar(buttons, std::max(0, length + margins), vertical);
            } else if (m_barStyle & kFloating)
                SizeToolBar(buttons, m_mruWidth, false);
            else
                SizeToolBar(buttons, (mode & layoutmode::kHorizontal) ? 0x7FFF : 0, false);
        } else {
            SizeToolBar(buttons, (mode & layoutmode::kHorizontal) ? 0x7FFF : 0, false);
        }
    }
    SIZE size = CalcSize(buttons);
    // Without kCommit the control is left untouched, so a caller can measure a layout without
    // changing what is shown.
    if (mode & layoutmode::kCommit) {
        // Stored before the borders are added below, because SizeToolBar compares this width with
        // button widths alone.
        if ((m_barStyle & kFloating) && (m_barStyle & kDynamicSize)) m_mruWidth = size.cx;
        // By index: TB_GETSTATE/TB_SETSTATE take command ids, and every
        // separator shares id 0.
        for (size_t i = 0; i < buttons.size(); ++i) {
            TBBUTTON current = {};
            if (!::SendMessageW(Hwnd(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&current))) continue;
            // Takes the wrap bit from the computed copy and the other bits from the control, so a
            // commit does not alter enabled, checked or hidden states.
            const BYTE wanted =
                static_cast<BYTE>((current.fsState & ~TBSTATE_WRAP) | (buttons[i].fsState & TBSTATE_WRAP));
            if (wanted == current.fsState) continue;
            TBBUTTONINFOW info = {};
            info.cbSize = sizeof info;
            info.dwMask = TBIF_BYINDEX | TBIF_STATE;
            info.fsState = wanted;
            ::SendMessageW(Hwnd(), TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
        }
        // The dirty mark is cleared here and nowhere else in these layout methods; a measurement
        // without commit leaves the layout pending.
        m_layoutDirty = false;
    }
    RECT inside = {0, 0, 0, 0};
    CalcInsideRect(inside, (m_barStyle & (kAlignTop | kAlignBottom)) != 0);
    size.cx += inside.left - inside.right;
    size.cy += inside.top - inside.bottom;
    SIZE fixed =
        KControlBar::CalcFixedLayout((mode & layoutmode::kStretch) != 0, (mode & layoutmode::kHorizontal) != 0);
    // The base class's fixed size is a lower limit in both directions.
    size.cx = std::max(size.cx, fixed.cx);
    size.cy = std::max(size.cy, fixed.cy);
    return size;
}

SIZE KToolBar::CalcFixedLayout(bool stretch, bool horizontal) {
    return CalcLayout((stretch ? layoutmode::kStretch : 0) | (horizontal ? layoutmode::kHorizontal : 0), -1);
}

// A docking query without a length, commit or last used width goes to CalcFixedLayout; other
// requests go to CalcLayout with their mode as given.
SIZE KToolBar::CalcDynamicLayout(int length, uint32_t mode) {
    if (length != -1 || (mode & (layoutmode::kCommit | layoutmode::kMruWidth)) ||
        !(mode & (layoutmode::kHorizontalDock | layoutmode::kVerticalDock)))
        return CalcLayout(mode, length);
    return CalcFixedLayout((mode & layoutmode::kStretch) != 0, (mode & layoutmode::kHorizontalDock) != 0);
}

void KToolBar::LayoutIfDirty() {
    if (!m_layoutDirty || !Hwnd()) return;
    uint32_t mode;
    if ((m_barStyle & kFloating) && (m_barStyle & kDynamicSize))
        mode = 0x46;
    else if (m_barStyle & (kAlignTop | kAlignBottom))
        mode = 0x4A;
    else
        mode = 0x50;
    // Length 0 is not -1, so CalcDynamicLayout passes the mode straight to CalcLayout. The
    // returned size is not needed, as the call is made for the wrap marks it commits.
    CalcDynamicLayout(0, mode);
}

// Runs one KToolCmdUI over all items, setting index and id anew for each button and skipping
// separators. The handlers then change the button through Enable, SetCheck or SetRadio.
void KToolBar::OnUpdateCmdUI(KWindow* target, bool disableIfNoHandler) {
    KToolCmdUI ui;
    ui.other = this;
    const int count = ButtonCount();
    ui.indexMax = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        TBBUTTON b = {};
        ::SendMessageW(Hwnd(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        if (IsSeparator(b)) continue;
        ui.index = static_cast<uint32_t>(i);
        ui.id = static_cast<uint32_t>(b.idCommand);
        // The bar's own handlers come first; if one takes the update, the target is not asked for
        // this button.
        if (OnCmdMsg(ui.id, kUpdateCode, &ui, nullptr)) continue;
        ui.DoUpdate(target, disableIfNoHandler);
    }
    // Updates controls placed on the bar as child windows, which the button loop does not reach.
    UpdateDialogControls(target, disableIfNoHandler);
}

void KToolBar::OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle) {
    // Changed borders alter the client area, and SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE
    // again, which leads to OnNcCalcSize. Position and size stay as they are.
    if ((oldStyle ^ newStyle) & kBorderAny)
        ::SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    m_layoutDirty = true;
}

// A hit found by the base class wins. Otherwise the button rectangles are searched, and the result
// is the command id, or -1 for a separator, a command of 0 or a point outside the buttons.
int KToolBar::OnToolHitTest(int x, int y, TOOLINFOW* info) {
    int hit = KWindow::OnToolHitTest(x, y, info);
    if (hit != -1) return hit;
    const int count = ButtonCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON b = {};
        ::SendMessageW(Hwnd(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        RECT r;
        if (!::SendMessageW(Hwnd(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
        POINT pt = {x, y};
        if (!::PtInRect(&r, pt)) continue;
        if (IsSeparator(b)) return -1;
        const int id = b.idCommand ? b.idCommand : -1;
        // The structure is filled in just when the caller passed one of sufficient size.
        // LPSTR_TEXTCALLBACKW makes the tooltip ask for its text when it is about to appear.
        if (info && info->cbSize >= 40) {
            info->hwnd = Hwnd();
            info->rect = r;
            info->uId = static_cast<UINT_PTR>(id);
            info->lpszText = LPSTR_TEXTCALLBACKW;
        }
        return id;
    }
    return -1;
}

// The border area counts as client area too, so mouse messages over it arrive as ordinary client
// messages.
LRESULT KToolBar::OnNcHitTest(WPARAM, LPARAM) { return HTCLIENT; }

LRESULT KToolBar::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    // Windows passes NCCALCSIZE_PARAMS when wParam is nonzero and a plain RECT otherwise; in both
    // cases the rectangle is changed in place.
    RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    RECT inside = {0, 0, 0, 0};
    CalcInsideRect(inside, (m_barStyle & (kAlignTop | kAlignBottom)) != 0);
    rect->left += inside.left;
    rect->top += inside.top;
    rect->right += inside.right;
    rect->bottom += inside.bottom;
    // A bar smaller than its borders would get a negative client area, so right and bottom are
    // held at left and top.
    if (rect->right < rect->left) rect->right = rect->left;
    if (rect->bottom < rect->top) rect->bottom = rect->top;
    return 0;
}

LRESULT KToolBar::OnNcPaint(WPARAM, LPARAM) {
    EraseNonClient();
    return 0;
}

LRESULT KToolBar::OnPaint(WPARAM, LPARAM) {
    // Wrap marks must be in the control before it draws, or the rows on screen would not match the
    // buttons.
    LayoutIfDirty();
    return Default();
}

LRESULT KToolBar::OnToolBarWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    const uint32_t saved = m_barStyle;
    // The border bits are off just while the base class handles the message, and must be back
    // before the style is used again.
    m_barStyle &= ~kBorderAny;
    LRESULT result = OnWindowPosChanging(wParam, lParam);
    m_barStyle = saved;
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    // A bar of dynamic size is repainted in full when its size may change, because its buttons can
    // move to other rows.
    if (pos && !(pos->flags & SWP_NOSIZE) && (m_barStyle & kDynamicSize)) ::InvalidateRect(Hwnd(), nullptr, TRUE);
    return result;
}

LRESULT KToolBar::OnSysColorChangeToolBar(WPARAM, LPARAM) {
    KSysData::Get().UpdateColours();
    // LoadBitmap writes the system colours into the bitmap when it loads, so a colour change needs
    // a fresh load from the resource.
    if (m_bitmapResource) LoadBitmap(m_bitmapResource);
    return Default();
}

LRESULT KToolBar::OnSetButtonSize(WPARAM w, LPARAM l) { return WithoutFlatStyles(TB_SETBUTTONSIZE, w, l); }
LRESULT KToolBar::OnSetBitmapSize(WPARAM w, LPARAM l) { return WithoutFlatStyles(TB_SETBITMAPSIZE, w, l); }
LRESULT KToolBar::OnSetFont(WPARAM w, LPARAM l) { return WithoutFlatStyles(WM_SETFONT, w, l); }
LRESULT KToolBar::OnSettingChange(WPARAM w, LPARAM l) { return WithoutFlatStyles(WM_SETTINGCHANGE, w, l); }

// Passes a message on with the flat and transparent styles switched off for its duration, provided
// the library is 4.71 or later and one of them is set. The saved style must be restored
// afterwards, since UsesNewSeparators reads the flat bit to choose separator widths.
LRESULT KToolBar::WithoutFlatStyles(UINT msg, WPARAM wParam, LPARAM lParam) {
    const LONG_PTR style = ::GetWindowLongPtrW(Hwnd(), GWL_STYLE);
    const bool strip = m_comctlVersion >= kComctl471 && (style & kFlatStyles);
    if (strip) ::SetWindowLongPtrW(Hwnd(), GWL_STYLE, style & ~static_cast<LONG_PTR>(kFlatStyles));
    LRESULT result = DefWindowProc(msg, wParam, lParam);
    if (strip) ::SetWindowLongPtrW(Hwnd(), GWL_STYLE, style);
    // Sizes sent straight to the window are recorded as well, so the members match the control: an
    // lParam of 0x00160017 stores 23 x 22.
    if (msg == TB_SETBUTTONSIZE) m_buttonSize = {LOWORD(lParam), HIWORD(lParam)};
    if (msg == TB_SETBITMAPSIZE) m_imageSize = {LOWORD(lParam), HIWORD(lParam)};
    // Font, setting and size changes can all alter the button size, so the wrapping has to be
    // worked out again.
    m_layoutDirty = true;
    return result;
}
