/*
 * Measures, paints and clips the non-client area of themed windows. GetFrameBorders and the
 * AdjustWindowRect replacements turn window styles into border sizes; DrawFrame paints borders,
 * caption, icon, buttons and title with the sizes the SkinFrameWindow reports; DrawScrollBar
 * paints a bar from its state. GetWindowRegion cuts the frame's transparent pixels out of the
 * window: BuildRegionSet renders four frame parts off screen and scans them, and m_sets keeps the
 * result by caption height, left border and tool style. Such an entry does not record which
 * pictures it came from, so the cache has to be emptied with Reset when they change.
 */
#include "skin/SkinFrame.h"

#include "skin/SkinApiHook.h"

#include "framework/KCriticalSection.h"
#include "framework/KGdi.h"
#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinSystem.h"
#include "skin/SkinThemeClass.h"

#include <algorithm>
#include <cstdint>

namespace {

// WINDOW parts.
enum {
    // These numbers select parts inside the theme's WINDOW class and go to DrawBackground
    // unchanged, so they cannot be renumbered. The small ones serve WS_EX_TOOLWINDOW windows.
    kCaption = 1,
    kSmallCaption = 2,
    kMinCaption = 3,
    kMaxCaption = 5,
    kFrameLeft = 7,
    kFrameRight = 8,
    kFrameBottom = 9,
    kSmallFrameLeft = 10,
    kSmallFrameRight = 11,
    kSmallFrameBottom = 12,
    kCloseButton = 18,
};
// SCROLLBAR parts.
enum {
    kArrow = 1,
    kThumbHorz = 2,
    kThumbVert = 3,
    kLowerTrackHorz = 4,
    kUpperTrackHorz = 5,
    kLowerTrackVert = 6,
    kUpperTrackVert = 7,
    kGripperHorz = 8,
    kGripperVert = 9,
};
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a plain bit test would also accept a window
// that has just a border.
bool BothCaptionBits(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

const SkinMetrics* MetricsOf(SkinSchema* schema) { return schema ? schema->Metrics() : nullptr; }

int BorderWidthOf(SkinSchema* schema) {
    const SkinMetrics* m = MetricsOf(schema);
    return m ? m->BorderWidth() : 1;
}

int MetricOf(SkinSchema* schema, int index) {
    const SkinMetrics* m = MetricsOf(schema);
    return m ? m->Metric(index) : ::GetSystemMetrics(index);
}

// Tool windows have a caption height of their own, in the theme as well as in the system.
int CaptionOf(SkinSchema* schema, DWORD exStyle) {
    const SkinMetrics* m = MetricsOf(schema);
    if (!m) return ::GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    return (exStyle & WS_EX_TOOLWINDOW) ? m->SmallCaptionHeight() : m->CaptionHeight();
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE)); }

SIZE WindowSize(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The first frame of a part's picture, its margins and the colour its
// transparent pixels have when the part is rendered over that colour.
struct PartPicture {
    SkinImage* image = nullptr;
    RECT frame{};
    RECT margins{};
    int frameCount = 1;
    bool horizontal = false;
    COLORREF transparent = kMagenta;
};

// Reads everything from state 1 of the part. A null image means the part has no usable picture,
// and the other members then keep their defaults.
PartPicture PictureOf(SkinThemeClass* c, int part) {
    PartPicture p;
    if (!c) return p;
    const auto& prop = SkinThemeClass::Prop();
    p.image = c->Image(c->GetString(part, 1, prop.imageFile, L""));
    if (!p.image) return p;
    // A count of at least 1 keeps the divisions below valid.
    p.frameCount = std::max(1, c->GetInt(part, 1, prop.imageCount, 1));
    p.horizontal = c->GetEnum(part, 1, prop.imageLayout, 1) == 1;
    // The frames lie side by side or one below the other: a horizontal picture of 160 x 20 with 8
    // frames has frames of 20 x 20.
    const int fw = p.horizontal ? p.image->Width() / p.frameCount : p.image->Width();
    const int fh = p.horizontal ? p.image->Height() : p.image->Height() / p.frameCount;
    p.frame = RECT{0, 0, fw, fh};
    p.margins = c->GetRect(part, 1, prop.sizingMargins, 0, 0, 0, 0);
    // A picture with an alpha channel keeps kMagenta, which then serves as the backdrop showing
    // through its clear pixels.
    if (c->GetBool(part, 1, prop.transparent, false) && !p.image->HasAlpha())
        p.transparent = c->GetColor(part, 1, prop.transparentColor, kMagenta);
    return p;
}

HRGN EmptyRegion() { return ::CreateRectRgn(0, 0, 0, 0); }

// The region is created with the first non-empty piece, so a null handle means that nothing is to
// be cut. The holder of the handle has to delete it.
void AddRect(HRGN& region, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    HRGN piece = ::CreateRectRgn(left, top, right, bottom);
    if (!region) region = EmptyRegion();
    ::CombineRgn(region, region, piece, RGN_OR);
    ::DeleteObject(piece);
}

// Works on a copy, because the part belongs to a cached RegionSet that is used again for windows
// of other sizes and must keep its position.
void SubtractMoved(HRGN target, HRGN part, int dx, int dy) {
    if (!part) return;
    HRGN moved = EmptyRegion();
    ::CombineRgn(moved, part, nullptr, RGN_COPY);
    ::OffsetRgn(moved, dx, dy);
    ::CombineRgn(target, target, moved, RGN_DIFF);
    ::DeleteObject(moved);
}

void SubtractRect(HRGN target, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    HRGN r = ::CreateRectRgn(left, top, right, bottom);
    ::CombineRgn(target, target, r, RGN_DIFF);
    ::DeleteObject(r);
}

}  // namespace

// Counts the frame in border units, not pixels. A captioned, sizable window with WS_EX_WINDOWEDGE
// and a border width of 1 has 2 + 1 + 1 = 4 units. The window edge takes precedence over the
// static edge, and DrawPlainBorder draws its rings by the same rules.
int FrameUnits(DWORD style, DWORD exStyle, bool withBorder, bool withClientEdge) {
    int units = 0;
    if (withBorder) {
        units = (exStyle & WS_EX_WINDOWEDGE) ? 2 : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
        if ((style & (WS_BORDER | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) ++units;
        if (style & WS_THICKFRAME) {
            SkinManager* manager = GetSkinManager();
            units += BorderWidthOf(manager ? manager->Schema() : nullptr);
        }
    }
    if (withClientEdge && (exStyle & WS_EX_CLIENTEDGE)) units += 2;
    return units;
}

// Scales the close button's picture to the height h. A 30 x 20 frame at h 40 gives 10 * 4 / 20 = 2
// plus 30 * 40 / 20 = 60, so 62 x 40; a square frame stays square. Without a picture the button is
// a square of h.
SIZE GetCaptionButtonSize(SkinThemeClass* windowClass, int h) {
    const PartPicture close = PictureOf(windowClass, kCloseButton);
    const int w = close.frame.right, hf = close.frame.bottom;
    if (!close.image || hf <= 0) return SIZE{h, h};
    return SIZE{::MulDiv(w - hf, 4, hf) + ::MulDiv(w, h, hf), h};
}

// Asks in turn for the window's small icon, its big icon and the class's small icon, and resorts
// to defaults after that. The icon still belongs to the window, its class or the system, so the
// caller must not destroy it.
HICON GetWindowIcon(HWND hwnd, bool forCaption) {
    if (!::IsWindow(hwnd)) return nullptr;
    const DWORD style = StyleOf(hwnd), ex = ExStyleOf(hwnd);
    if (forCaption && ((ex & WS_EX_TOOLWINDOW) || !(style & WS_SYSMENU))) return nullptr;
    auto icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    if (!icon) icon = reinterpret_cast<HICON>(::GetClassLongPtrW(hwnd, GCLP_HICONSM));
    if (icon) return icon;
    // Windows with a dialog frame go without a default icon. A normal caption does not count as
    // one, because it has WS_BORDER as well.
    const bool dialogFrame = ((style & WS_DLGFRAME) && !(style & WS_BORDER)) || (ex & WS_EX_DLGMODALFRAME);
    if (dialogFrame) return nullptr;
    DWORD_PTR answer = 0;
    // The timeout keeps a window that does not answer from holding up the painting for longer than
    // about 100 milliseconds.
    if (::SendMessageTimeoutW(hwnd, WM_QUERYDRAGICON, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) && answer)
        return reinterpret_cast<HICON>(answer);
    return ::LoadIconW(nullptr, IDI_WINLOGO);
}

// The system's own AdjustWindowRect(Ex), found by name: the import hooks
// route the engine's own imports here too, and an imported call would come
// back into SkinAdjustWindowRectEx.
BOOL SystemAdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    using Fn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD);
    // Looked up once. Without the function the wrapper answers FALSE and leaves the rectangle
    // alone.
    static const Fn system = [] {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<Fn>(
                            reinterpret_cast<void*>(SkinSystemGetProcAddress(user32, "AdjustWindowRectEx")))
                      : nullptr;
    }();
    return system ? system(rect, style, menu, exStyle) : FALSE;
}

namespace {

// Both feature bits must be set, which is why the masked value is compared with the whole mask and
// not just tested for being non-zero.
bool FramesActive(SkinManager* manager) {
    return manager && manager->IsThemeActive() && manager->Schema() &&
           (manager->Features() & (SkinManager::kMetrics | SkinManager::kFrames)) ==
               (SkinManager::kMetrics | SkinManager::kFrames);
}

// Follows one of two routes: sizable windows without a menu get the theme's borders outright, and
// for the others the system's answer is corrected by the difference in caption height.
BOOL AdjustRect(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, bool extended) {
    SkinManager* manager = GetSkinManager();
    const bool active = FramesActive(manager);
    const bool maximisedCaption = BothCaptionBits(style) && (style & WS_MAXIMIZE);
    // A menu is left to the system because GetFrameBorders has no row for it. Maximised captions
    // are left to it too, except for a child window in the extended call, which GetFrameBorders
    // treats like a restored one.
    if (active && rect && !menu && (style & WS_THICKFRAME) && (!maximisedCaption || (extended && (style & WS_CHILD)))) {
        // The plain call knows no extended style, so the usual raised window edge is assumed.
        const RECT b = manager->Schema()->Frame()->GetFrameBorders(style, extended ? exStyle : WS_EX_WINDOWEDGE);
        rect->left -= b.left;
        rect->top -= b.top;
        rect->right += b.right;
        rect->bottom += b.bottom;
        return TRUE;
    }
    // AdjustWindowRect is AdjustWindowRectEx without extended style.
    const BOOL ok = SystemAdjustWindowRectEx(rect, style, menu, extended ? exStyle : 0);
    if (ok && active && rect && BothCaptionBits(style)) {
        const SkinMetrics* m = manager->Schema()->Metrics();
        const bool tool = extended && (exStyle & WS_EX_TOOLWINDOW);
        const int themed = tool ? m->SmallCaptionHeight() : m->CaptionHeight();
        const int system = tool ? m->SystemSmallCaptionHeight() : m->SystemCaptionHeight();
        // The system used its own caption height. If that is 26 and the theme's is 30, the top
        // moves up by 4 more; a lower themed caption moves it down.
        rect->top -= themed - system;
    }
    return ok;
}

}  // namespace

BOOL SkinAdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    return AdjustRect(rect, style, menu, exStyle, true);
}

BOOL SkinAdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustRect(rect, style, menu, 0, false); }

SkinFrame::~SkinFrame() = default;

// The set owns its region handles. Sets are held by unique_ptr, so each handle is deleted once.
SkinFrame::RegionSet::~RegionSet() {
    for (EdgeRecord& e : edges) {
        if (e.first) ::DeleteObject(e.first);
        if (e.second) ::DeleteObject(e.second);
    }
}

// Deletes the cached regions too, so a pointer obtained earlier from GetFrameRegionSet is invalid
// after this.
void SkinFrame::Reset() { m_sets.clear(); }

COLORREF SkinFrame::GetDefaultBackColor() const {
    const SkinMetrics* m = MetricsOf(m_schema);
    return m ? m->GetColor(COLOR_BTNFACE) : ::GetSysColor(COLOR_BTNFACE);
}

// Returns widths, not coordinates: the space that the frame takes on each side, with the caption
// included in top.
RECT SkinFrame::GetFrameBorders(DWORD style, DWORD exStyle) const {
    const int caption = CaptionOf(m_schema, exStyle);
    if (BothCaptionBits(style) && (style & WS_MAXIMIZE) && !(style & WS_CHILD)) {
        // A probe of 100 x 100 reveals the system's frame width for a maximised window. If its
        // left side comes back as -8, the borders are 8, caption + 8, 8 and 8.
        RECT r{0, 0, 100, 100};
        SystemAdjustWindowRectEx(&r, style, FALSE, exStyle);
        const int b = -r.left;
        return RECT{b, caption + b, b, b};
    }
    RECT b{0, BothCaptionBits(style) ? caption : 0, 0, 0};
    // The client edge is left out of the units because it is added below with its own metrics.
    // With 4 units, borders of 1 and a caption of 30 the result is 4 at the left and 34 at the
    // top; a client edge of 2 makes that 6 and 36.
    const int units = FrameUnits(style, exStyle, true, false);
    const int cx = MetricOf(m_schema, SM_CXBORDER), cy = MetricOf(m_schema, SM_CYBORDER);
    b.left += units * cx;
    b.right += units * cx;
    b.top += units * cy;
    b.bottom += units * cy;
    if (exStyle & WS_EX_CLIENTEDGE) {
        const int ex = MetricOf(m_schema, SM_CXEDGE), ey = MetricOf(m_schema, SM_CYEDGE);
        b.left += ex;
        b.right += ex;
        b.top += ey;
        b.bottom += ey;
    }
    return b;
}

RECT SkinFrame::GetWindowFrameBorders(const SkinFrameWindow& window) const {
    return GetFrameBorders(StyleOf(window.Window()), ExStyleOf(window.Window()));
}

// Places and draws the buttons from right to left, the one at index 0 outermost, and returns the
// left end of the row, where the title has to stop.
int SkinFrame::LayoutCaptionButtons(HDC dc, SkinFrameWindow& window) {
    const HWND hwnd = window.Window();
    const DWORD style = StyleOf(hwnd), ex = ExStyleOf(hwnd);
    const int width = WindowSize(hwnd).cx;
    const int u = FrameUnits(style, ex, true, false);
    // The share of the frame by which the buttons move down: one for an outer edge plus half the
    // sizing border, rounded up.
    const int f = ((ex & (WS_EX_WINDOWEDGE | WS_EX_STATICEDGE)) ? 1 : 0) +
                  ((style & WS_THICKFRAME) ? (BorderWidthOf(m_schema) + 1) / 2 : 0);
    const int top = window.Borders().top;
    // With a top border of 34, 4 units, a border of 1 and no client edge, h is 34 - 4 - 5 = 25.
    // For a square button and f = 2, y becomes 2 + (34 - 25) / 2 = 6.
    const int h = top - u * MetricOf(m_schema, SM_CXBORDER) - 5 - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0);
    const SIZE size = (ex & WS_EX_TOOLWINDOW) ? SIZE{h, h} : GetCaptionButtonSize(m_schema->FindClass(L"WINDOW"), h);
    int right = width - u - 2;
    // Without any button the title may run up to the frame itself.
    int left = width - u;
    const int y = f + (top - size.cy) / 2 - ((ex & WS_EX_CLIENTEDGE) ? 1 : 0);
    for (int i = 0; i < window.CaptionButtonCount(); ++i) {
        SkinCaptionButton* button = window.CaptionButton(i);
        if (!button) continue;
        const RECT r{right - size.cx, y, right, y + size.cy};
        button->SetRect(r);
        button->Draw(dc, window.IsActive());
        left = r.left;
        // Leaves a gap of 2 pixels. In a window 200 wide with 4 units, buttons of 25 span 169 to
        // 194 and then 142 to 167. A null entry is skipped above and takes no space.
        right = r.left - 2;
    }
    return left;
}

// Looks for a theme class named after the window's own class, so that an edit or list window can
// have the edge its theme defines.
void SkinFrame::DrawClientEdge(HDC dc, const RECT& rect, SkinFrameWindow& window) {
    wchar_t className[64] = {};
    ::GetClassNameW(window.Window(), className, 64);
    SkinManager* manager = GetSkinManager();
    SkinThemeClass* own = manager ? manager->FindThemeClass(window.Object(), className) : nullptr;
    const auto& p = SkinThemeClass::Prop();
    // Background type 1 is the border fill. It gives two rings of one pixel: the border colour
    // outside, left out when the theme has none, and the window's background inside. Together they
    // are as wide as the sunken edge used otherwise.
    if (own && own->GetEnum(0, 0, p.bgType, 0) == 1) {
        const COLORREF border = own->GetColor(0, 0, p.borderColor, CLR_INVALID);
        if (border != CLR_INVALID) SkinDrawFrameSolid(dc, rect, 1, border);
        RECT inner = rect;
        ::InflateRect(&inner, -1, -1);
        SkinDrawFrameBrush(dc, inner, 1, window.BackgroundBrush());
        return;
    }
    RECT r = rect;
    SkinDrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
}

// Works from the outside in, each step shrinking r, so the rings follow one another without
// overlap and the client edge ends up innermost.
void SkinFrame::DrawPlainBorder(HDC dc, const RECT& rect, SkinFrameWindow& window) {
    const DWORD style = StyleOf(window.Window()), ex = ExStyleOf(window.Window());
    RECT r = rect;
    if (ex & WS_EX_WINDOWEDGE)
        SkinDrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    else if (ex & WS_EX_STATICEDGE)
        SkinDrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if ((style & (WS_BORDER | WS_DLGFRAME)) || (ex & WS_EX_DLGMODALFRAME)) {
        // Decides whether the one-pixel ring blends in with the button face, as for dialog and
        // raised frames, or stands out in the window frame colour, as for a plain WS_BORDER
        // window.
        const bool face = (ex & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) ||
                          (ex & WS_EX_OVERLAPPEDWINDOW) == WS_EX_OVERLAPPEDWINDOW || (style & WS_DLGFRAME);
        SkinDrawFrameSolid(dc, r, 1, SkinColour(face ? COLOR_BTNFACE : COLOR_WINDOWFRAME));
        ::InflateRect(&r, -1, -1);
    }
    if (style & WS_THICKFRAME) {
        const int width = BorderWidthOf(m_schema);
        SkinDrawFrameSolid(dc, r, width, SkinColour(COLOR_BTNFACE));
        ::InflateRect(&r, -width, -width);
    }
    if (ex & WS_EX_CLIENTEDGE) DrawClientEdge(dc, r, window);
}

// Paints the side and bottom frames directly and the caption through a memory buffer. The returned
// layout has drawn set only if the caption was reached; after an early return it keeps its
// defaults.
SkinCaptionLayout SkinFrame::DrawFrame(HDC dc, SkinFrameWindow& window) {
    SkinCaptionLayout layout;
    const HWND hwnd = window.Window();
    if (!dc || !::IsWindow(hwnd)) return layout;
    const DWORD style = StyleOf(hwnd), ex = ExStyleOf(hwnd);
    const SIZE size = WindowSize(hwnd);
    const int w = size.cx, h = size.cy;
    if (!BothCaptionBits(style)) {
        DrawPlainBorder(dc, RECT{0, 0, w, h}, window);
        return layout;
    }
    RECT b = window.Borders();
    // The borders include the client edge. It is drawn first, and the borders are then reduced by
    // 2 so that the frame pictures cover just the part outside it: with b.left at 6, the left
    // frame fills columns 0 to 3.
    if (ex & WS_EX_CLIENTEDGE) {
        DrawClientEdge(dc, RECT{b.left - 2, b.top - 1, w - b.right + 2, h - b.bottom + 2}, window);
        b.left -= 2;
        b.top -= 2;
        b.right -= 2;
        b.bottom -= 2;
    }
    SkinManager* manager = GetSkinManager();
    // The manager can pick a class for this particular window; the schema's own WINDOW class
    // serves when there is no manager.
    SkinThemeClass* c = manager ? manager->FindThemeClass(window.Object(), L"WINDOW") : m_schema->FindClass(L"WINDOW");
    if (!c) return layout;
    const int state = window.IsActive() ? 1 : 2;
    const bool tool = (ex & WS_EX_TOOLWINDOW) != 0;
    // The side frames span the height between caption and bottom frame, while the bottom frame
    // runs the full width and so holds both lower corners.
    c->DrawBackground(dc, tool ? kSmallFrameLeft : kFrameLeft, state, RECT{0, b.top, b.left, h - b.bottom});
    c->DrawBackground(dc, tool ? kSmallFrameRight : kFrameRight, state, RECT{w - b.right, b.top, w, h - b.bottom});
    c->DrawBackground(dc, tool ? kSmallFrameBottom : kFrameBottom, state, RECT{0, h - b.bottom, w, h});
    const RECT caption{0, 0, w, b.top};
    if (Empty(caption)) return layout;
    // Declared before the buffer, so it is released after the buffer has been destroyed and covers
    // the buttons and the title as well.
    KCriticalSectionLock lock(m_lock.cs);
    KMemDC mem(dc, &caption);
    // The buffer follows the window's layout, so that a right-to-left caption
    // is laid out (and its icon kept unmirrored) as on the window itself.
    SetDcLayout(mem.Dc(), GetDcLayout(dc));
    layout.drawn = true;
    layout.state = state;
    // The tool style is tested first, so a maximised tool window keeps the small caption.
    layout.part = tool                    ? kSmallCaption
                  : (style & WS_MAXIMIZE) ? kMaxCaption
                  : (style & WS_MINIMIZE) ? kMinCaption
                                          : kCaption;
    c->DrawBackground(mem.Dc(), layout.part, state, caption);
    const int u = FrameUnits(style, ex, true, false);
    const int cyBorder = MetricOf(m_schema, SM_CYBORDER);
    int titleLeft = b.left;
    if (HICON icon = GetWindowIcon(hwnd, true)) {
        const int cx = MetricOf(m_schema, SM_CXSMICON), cy = MetricOf(m_schema, SM_CYSMICON);
        const int left = b.left + 2;
        // Centres the icon between frame and caption bottom. With u 4, a caption bottom at 34, a
        // border of 1 and an icon 16 high this is 4 + (34 + 1 - 4 - 16) / 2 - 1 = 10.
        const int top = u + (b.top + cyBorder - u - cy) / 2 - cyBorder;
        const DWORD oldLayout = GetDcLayout(mem.Dc());
        // In a mirrored context the icon would come out reversed. The extra flag keeps its
        // orientation while its position is still mirrored, and the old layout is restored for the
        // text.
        if (oldLayout & LAYOUT_RTL) SetDcLayout(mem.Dc(), oldLayout | LAYOUT_BITMAPORIENTATIONPRESERVED);
        ::DrawIconEx(mem.Dc(), left, top, icon, cx, cy, 0, nullptr, DI_NORMAL);
        if (oldLayout & LAYOUT_RTL) SetDcLayout(mem.Dc(), oldLayout);
        layout.icon = icon;
        layout.iconRect = RECT{left, top, left + cx, top + cy};
        titleLeft = left + cx;
    }
    // Has to come before the title, whose rectangle ends where the buttons begin.
    layout.buttonsLeft = LayoutCaptionButtons(mem.Dc(), window);
    const SkinMetrics* m = MetricsOf(m_schema);
    layout.font = m ? (tool ? m->SmallCaptionFont() : m->CaptionFont()) : nullptr;
    HGDIOBJ oldFont = layout.font ? ::SelectObject(mem.Dc(), layout.font) : nullptr;
    ::SetTextColor(mem.Dc(), SkinColour(window.IsActive() ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (ex & WS_EX_RIGHT) format |= DT_RIGHT;
    if (ex & WS_EX_RTLREADING) format |= DT_RTLREADING;
    layout.titleRect = RECT{titleLeft, u - cyBorder + 1, layout.buttonsLeft, b.top};
    const KString title = GetWindowTextRaw(hwnd);
    // The text is drawn with the normal or small caption part, even when the background used the
    // minimised or maximised one.
    c->DrawText(mem.Dc(), tool ? kSmallCaption : kCaption, state, title, format, layout.titleRect);
    if (oldFont) ::SelectObject(mem.Dc(), oldFont);
    return layout;
}

// Renders caption, left, right and bottom frame over the key colour and notes which pixels near
// the outer edge stay clear. A cx of 0 builds a set for reuse at many widths, with the caption at
// its picture's own width; a positive cx builds one for just that width.
std::unique_ptr<SkinFrame::RegionSet> SkinFrame::BuildRegionSet(SkinThemeClass* c, int captionHeight, int leftBorder,
                                                                bool tool, int cx) {
    const int parts[4] = {tool ? kSmallCaption : kCaption, tool ? kSmallFrameLeft : kFrameLeft,
                          tool ? kSmallFrameRight : kFrameRight, tool ? kSmallFrameBottom : kFrameBottom};
    PartPicture pictures[4];
    // One missing picture gives up the whole set, before anything has been allocated.
    for (int i = 0; i < 4; ++i) {
        pictures[i] = PictureOf(c, parts[i]);
        if (!pictures[i].image) return nullptr;
    }
    auto set = std::make_unique<RegionSet>();
    set->captionHeight = captionHeight;
    set->leftBorder = leftBorder;
    set->tool = tool;
    ++m_scans;
    for (int i = 0; i < 4; ++i) {
        PartPicture& p = pictures[i];
        RECT margins = p.margins;
        int w = 0, h = 0;
        switch (i) {
        case 0:
            w = cx > 0 ? cx : p.frame.right;
            h = captionHeight;
            break;
        case 1:
        case 2:
            // The left border stands for the thickness of all three frames. Their length is that
            // of the picture, since the corner areas are placed by their margins later.
            w = leftBorder;
            h = p.frame.bottom;
            break;
        default:
            w = p.frame.right;
            h = leftBorder;
            break;
        }
        // When the margins do not fit the height, the top one has priority. With h 30 and margins
        // of 28 and 5, the bottom margin becomes 2.
        if (margins.top + margins.bottom > h) margins.bottom = std::max<int>(0, h - margins.top);
        if (i == 0 && cx > 0) {  // a caption narrower than its margins: margins in proportion
            const int sum = margins.left + margins.right;
            // With cx 40 and margins of 50 and 30, left becomes 40 * 50 / 80 = 25 and right the
            // remaining 15, so together they fill the width exactly.
            margins.left = sum ? ::MulDiv(cx, margins.left, sum) : 0;
            margins.right = cx - margins.left;
        }
        EdgeRecord& edge = set->edges[i];
        // The adjusted margins are stored, because GetWindowRegion positions the pieces with them.
        edge.margins = margins;
        // A record left like this has no regions and no clear lines, so nothing is cut on that
        // side.
        if (w <= 0 || h <= 0) continue;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDib32(nullptr, w, h, &bits, true);
        if (!bitmap) continue;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // The key colour goes down first, so that pixels the picture leaves clear read back as the
        // key.
        SkinFillSolidRect(dc, RECT{0, 0, w, h}, p.transparent);
        p.image->Prepare(p.frameCount, p.horizontal, p.margins);
        p.image->Draw(dc, RECT{0, 0, w, h}, p.frame, p.margins, SkinImage::kNoTransparency, SkinImage::kStretch, false);
        ::GdiFlush();
        const auto* px = static_cast<const std::uint32_t*>(bits);
        // A COLORREF has red in its lowest byte, while a pixel of the bitmap has blue there, so
        // the key is put together anew: RGB(1, 2, 3) becomes 0x010203.
        const std::uint32_t key =
            (GetRValue(p.transparent) << 16) | (GetGValue(p.transparent) << 8) | GetBValue(p.transparent);
        const auto clear = [&](int x, int y) { return (px[std::size_t(y) * w + x] & 0xFFFFFF) == key; };
        // Lines run parallel to the outer edge: rows for caption and bottom frame, columns for the
        // two sides. The helpers below swap the coordinates, so the scan is written once.
        const bool rows = i == 0 || i == 3;
        const int lineCount = rows ? h : w;  // rows or columns
        const int length = rows ? w : h;     // along each line
        const int lowMargin = rows ? margins.left : margins.top;
        const int highMargin = rows ? margins.right : margins.bottom;
        const auto at = [&](int line, int pos) { return rows ? clear(pos, line) : clear(line, pos); };
        const auto add = [&](HRGN& region, int line, int from, int to) {
            if (rows)
                AddRect(region, from, line, to, line + 1);
            else
                AddRect(region, line, from, line + 1, to);
        };
        bool counting = true;
        for (int k = 0; k < lineCount; ++k) {
            // Lines are counted from the window's outer edge: the top of the
            // caption, the bottom of the bottom frame, the outer side of a frame.
            const int line = (i == 3 || i == 2) ? lineCount - 1 - k : k;
            // At the low end only clear pixels connected to the end of the line are taken, and no
            // further than the margin. A clear pixel behind an opaque one is not cut out.
            int run = 0;
            while (run < lowMargin && run < length && at(line, run)) ++run;
            add(edge.first, line, 0, run);
            // Pieces at the high end are stored relative to the start of that margin, so they can
            // be moved to the far end of any window. In a line of 100 with a margin of 30, clear
            // pixels 95 to 99 are stored as 25 to 29. Unlike at the low end, every clear run is
            // taken.
            const int start = length - highMargin;
            for (int pos = std::max(0, start); pos < length;) {
                if (!at(line, pos)) {
                    ++pos;
                    continue;
                }
                int end = pos;
                while (end < length && at(line, end)) ++end;
                add(edge.second, line, pos - start, end - start);
                pos = end;
            }
            // Counts the lines, from the outer edge inwards, that are clear all the way between
            // the margins. The first one that is not ends the count, so the strip removed later is
            // solid and touches the edge.
            if (counting) {
                bool whole = true;
                for (int pos = lowMargin; pos < length - highMargin && whole; ++pos) whole = at(line, pos);
                if (whole && lowMargin < length - highMargin)
                    ++edge.lines;
                else
                    counting = false;
            }
        }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::DeleteObject(bitmap);
    }
    return set;
}

// The result belongs to m_sets or, for a narrow window, to temp, which the caller has to keep
// alive while using it. Null means that the theme lacks a needed picture; that outcome is not
// cached, so the next call tries again.
const SkinFrame::RegionSet* SkinFrame::GetFrameRegionSet(SkinFrameWindow& window, int cx,
                                                         std::unique_ptr<RegionSet>& temp) {
    const HWND hwnd = window.Window();
    const bool tool = (ExStyleOf(hwnd) & WS_EX_TOOLWINDOW) != 0;
    const RECT b = window.Borders();
    SkinThemeClass* c = m_schema ? m_schema->FindClass(L"WINDOW") : nullptr;
    const PartPicture caption = PictureOf(c, tool ? kSmallCaption : kCaption);
    if (!caption.image) return nullptr;
    // A set with squeezed margins fits this one width, so caching it would serve windows of other
    // widths wrongly.
    if (cx < caption.margins.left + caption.margins.right) {
        temp = BuildRegionSet(c, b.top, b.left, tool, cx);
        if (temp) temp->temporary = true;
        return temp.get();
    }
    for (const auto& set : m_sets)
        if (set->captionHeight == b.top && set->leftBorder == b.left && set->tool == tool) return set.get();
    std::unique_ptr<RegionSet> made = BuildRegionSet(c, b.top, b.left, tool, 0);
    if (!made) return nullptr;
    // The vector holds pointers, so a set stays at its address when the vector grows.
    m_sets.push_back(std::move(made));
    return m_sets.back().get();
}

// Returns a new region in window coordinates, which the caller owns. It starts as the full
// rectangle and has the clear corners and edges of the four frame parts subtracted.
HRGN SkinFrame::GetWindowRegion(SkinFrameWindow& window, int cx, int cy) {
    const HWND hwnd = window.Window();
    const DWORD style = StyleOf(hwnd), ex = ExStyleOf(hwnd);
    if ((style & WS_MAXIMIZE) && !(style & WS_CHILD)) {
        // The width of the frame without the client edge, which stays visible in a maximised
        // window.
        const int b = window.Borders().left - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0);
        const RECT work = MonitorApi::Get().WorkAreaOf(hwnd);
        // With b 8 and a work area 1920 wide, a window width of 1936 gives columns 8 to 1928,
        // which leaves out the frame on both sides. A width of exactly 1920 gives 8 to 1936, so
        // nothing is cut at the right.
        if (work.right - work.left == cx) return ::CreateRectRgn(b, b, cx + 2 * b, cy + 2 * b);
        return ::CreateRectRgn(b, b, cx - b, cy - b);
    }
    HRGN region = ::CreateRectRgn(0, 0, cx, cy);
    std::unique_ptr<RegionSet> temp;
    const RegionSet* set = GetFrameRegionSet(window, cx, temp);
    // Without the pictures the window stays rectangular.
    if (!set) return region;
    const int F = set->leftBorder, C = set->captionHeight;
    const EdgeRecord& top = set->edges[0];
    SubtractMoved(region, top.first, 0, 0);
    // The right corner was stored from the start of its margin, so moving it by cx less that
    // margin brings it to the window's right end.
    SubtractMoved(region, top.second, cx - top.margins.right, 0);
    SubtractRect(region, top.margins.left, 0, cx - top.margins.right, top.lines);
    const EdgeRecord& bottom = set->edges[3];
    // The bottom frame's picture begins F above the lower edge; its clear lines are counted
    // upwards from that edge.
    SubtractMoved(region, bottom.first, 0, cy - F);
    SubtractMoved(region, bottom.second, cx - bottom.margins.right, cy - F);
    SubtractRect(region, bottom.margins.left, cy - bottom.lines, cx - bottom.margins.right, cy);
    const EdgeRecord& left = set->edges[1];
    // The side frames begin below the caption. Their lower pieces end where the bottom frame
    // begins: with cy 400, F 4 and a bottom margin of 10 they start at row 386.
    SubtractMoved(region, left.first, 0, C);
    SubtractMoved(region, left.second, 0, cy - left.margins.bottom - F);
    SubtractRect(region, 0, left.margins.top + C, left.lines, cy - left.margins.bottom - F);
    const EdgeRecord& right = set->edges[2];
    SubtractMoved(region, right.first, cx - F, C);
    SubtractMoved(region, right.second, cx - F, cy - right.margins.bottom - F);
    SubtractRect(region, cx - right.lines, right.margins.top + C, cx, cy - right.margins.bottom - F);
    return region;
}

// Draws the arrows, the track and the thumb, and returns each part in drawing order with its state
// and rectangle. A bar without thickness, or without a theme class, gives an empty list.
std::vector<SkinPartDrawn> SkinFrame::DrawScrollBar(HDC dc, SkinFrameWindow& window, const ScrollBarState& bar) {
    std::vector<SkinPartDrawn> drawn;
    if (!dc) return drawn;
    const ScrollBarState* tracked = window.TrackedScrollBar();
    // Compared by address, so the caller has to pass the same object that the window is tracking,
    // not a copy.
    const bool isTracked = tracked == &bar;
    const int pressed = isTracked ? bar.hotPart : 0;
    // While any bar is being tracked no part of any bar looks hot; only the tracked one shows its
    // part as pressed.
    const int hot = tracked ? 0 : bar.hotPart;
    const bool mouseOver = bar.hotPart != 0 || isTracked;
    const RECT& r = bar.rect;
    const int thickness = bar.vertical ? r.right - r.left : r.bottom - r.top;
    if (thickness <= 0) return drawn;
    ::FillRect(dc, &r, window.BackgroundBrush());
    // Computed in 64 bits because maximum less minimum can exceed an int. A range of 0 to 99 with
    // a page of 100 has nothing to scroll, so the bar is drawn disabled.
    bool enabled = std::int64_t{bar.maximum} - bar.minimum + 1 > bar.page;
    if (bar.control && (StyleOf(window.Window()) & WS_DISABLED)) enabled = false;
    // The thumb is left out when it would reach into the second arrow, as on a very short bar.
    const bool thumb = enabled && bar.secondArrowStart >= bar.thumbEnd;
    SkinManager* manager = GetSkinManager();
    SkinThemeClass* c = manager ? manager->FindThemeClass(window.Object(), L"SCROLLBAR") : nullptr;
    if (!c) return drawn;
    // Four arrows with four states need 16 pictures. A count of 20 means four more, one for each
    // arrow while the mouse is elsewhere on the bar.
    const bool hover = c->GetInt(kArrow, 0, SkinThemeClass::Prop().imageCount, 16) == 20;
    // Disabled overrides pressed, and pressed overrides hot.
    const auto stateOf = [&](int hit) { return !enabled ? 4 : pressed == hit ? 3 : hot == hit ? 2 : 1; };
    const auto draw = [&](int part, int state, const RECT& rect) {
        if (Empty(rect)) return;
        c->DrawBackground(dc, part, state, rect);
        drawn.push_back(SkinPartDrawn{part, state, rect});
    };
    // The index is 0 to 3 for up, down, left and right. A pressed down arrow has state 1 * 4 + 3 =
    // 7; at rest it has 5, or 18 when the theme has hover pictures and the mouse is over the bar.
    const auto arrowState = [&](int hit, int index) {
        const int s = stateOf(hit);
        if (hover && s == 1 && enabled && mouseOver) return 17 + index;
        return index * 4 + s;
    };
    const int firstIndex = bar.vertical ? 0 : 2;
    // Without a thumb both ends coincide with the second arrow, so the first track piece fills the
    // whole channel and the one after it is empty and skipped.
    const int thumbStart = thumb ? bar.thumbStart : bar.secondArrowStart;
    const int thumbEnd = thumb ? bar.thumbEnd : bar.secondArrowStart;
    if (bar.vertical) {
        draw(kArrow, arrowState(ScrollBarState::kFirstArrow, firstIndex),
             RECT{r.left, r.top, r.right, bar.firstArrowEnd});
        draw(kArrow, arrowState(ScrollBarState::kSecondArrow, firstIndex + 1),
             RECT{r.left, bar.secondArrowStart, r.right, r.bottom});
        draw(kLowerTrackVert, stateOf(ScrollBarState::kTrackBefore),
             RECT{r.left, bar.firstArrowEnd, r.right, thumbStart});
        if (thumb) {
            const RECT t{r.left, thumbStart, r.right, thumbEnd};
            draw(kThumbVert, stateOf(ScrollBarState::kThumb), t);
            // The gripper is drawn over the thumb in the same rectangle and state, and is left out
            // on a thumb too short to hold it.
            if (thumbEnd - thumbStart > 13) draw(kGripperVert, stateOf(ScrollBarState::kThumb), t);
        }
        draw(kUpperTrackVert, stateOf(ScrollBarState::kTrackAfter),
             RECT{r.left, thumbEnd, r.right, bar.secondArrowStart});
    } else {
        draw(kArrow, arrowState(ScrollBarState::kFirstArrow, firstIndex),
             RECT{r.left, r.top, bar.firstArrowEnd, r.bottom});
        draw(kArrow, arrowState(ScrollBarState::kSecondArrow, firstIndex + 1),
             RECT{bar.secondArrowStart, r.top, r.right, r.bottom});
        draw(kLowerTrackHorz, stateOf(ScrollBarState::kTrackBefore),
             RECT{bar.firstArrowEnd, r.top, thumbStart, r.bottom});
        if (thumb) {
            const RECT t{thumbStart, r.top, thumbEnd, r.bottom};
            draw(kThumbHorz, stateOf(ScrollBarState::kThumb), t);
            if (thumbEnd - thumbStart > 9) draw(kGripperHorz, stateOf(ScrollBarState::kThumb), t);
        }
        draw(kUpperTrackHorz, stateOf(ScrollBarState::kTrackAfter),
             RECT{thumbEnd, r.top, bar.secondArrowStart, r.bottom});
    }
    return drawn;
}
