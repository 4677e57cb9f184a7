/*
 * Turns the items of popup menus into owner-drawn ones and paints them with pictures taken from a
 * toolbar's image list. LoadFromToolBar maps command ids to picture positions, PrepareMenu hangs a
 * record with text and picture index on each item, and MeasureItem and DrawItem read that record
 * back from the item data. The menu holds bare pointers to records owned here, so after
 * ReleaseItems a popup must be prepared again before it is measured or drawn.
 */
#include "framework/KMenuImages.h"

#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "framework/KToolBar.h"

#include <algorithm>

KMenuImages::KMenuImages() {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    // On failure m_font stays null, and measuring and drawing both fall back on the stock GUI
    // font.
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        m_font = ::CreateFontIndirectW(&metrics.lfMenuFont);
    // The colours are read once here and kept for the life of the object.
    m_menuText = ::GetSysColor(COLOR_MENUTEXT);
    m_highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_buttonFace = ::GetSysColor(COLOR_BTNFACE);
    m_menu = ::GetSysColor(COLOR_MENU);
    m_highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    m_buttonHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_buttonShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_grayText = ::GetSysColor(COLOR_GRAYTEXT);
}

KMenuImages::~KMenuImages() {
    ReleaseItems();
    m_images.clear();
    // The font was created by the constructor and so is deleted here; the image list is left to
    // the toolbar.
    if (m_font) ::DeleteObject(m_font);
}

// Reads the resource as 16-bit words: width at 1, height at 2, the number of entries at 3 and the
// command ids from 4 on. The object is changed only after the size check has passed, so a failed
// load keeps the previous pictures.
bool KMenuImages::LoadFromToolBar(HWND toolbar, const wchar_t* name) {
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, name, MAKEINTRESOURCEW(kResourceToolBar));
    if (!found) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const auto* words = loaded ? static_cast<const WORD*>(::LockResource(loaded)) : nullptr;
    const DWORD bytes = ::SizeofResource(module, found);
    // The 8 header bytes are checked before words[3] is read; three entries then need 8 + 2 * 3 =
    // 14 bytes.
    if (!words || bytes < 8 || bytes < 8u + 2u * words[3]) return false;
    m_imageSize = {words[1], words[2]};
    // A null list does not fail the load; DrawItem leaves the pictures out until RefreshImageList
    // finds a list.
    m_imageList = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    m_images.clear();
    int index = 0;
    for (int i = 0; i < words[3]; ++i) {
        // An id of 0 has no picture and does not advance the index: the ids 100, 0, 101 give 100
        // picture 0 and 101 picture 1. A repeated id keeps its last index.
        if (words[4 + i] != 0) m_images[words[4 + i]] = index++;
    }
    return true;
}

// Fetches the list again but leaves the id map alone, so the new list must hold the pictures in
// the same order.
bool KMenuImages::RefreshImageList(HWND toolbar) {
    m_imageList = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    return m_imageList != nullptr;
}

int KMenuImages::ImageIndexOf(UINT id) const {
    auto it = m_images.find(id);
    return it == m_images.end() ? -1 : it->second;
}

void KMenuImages::PrepareMenu(HMENU menu) {
    // A failed count is -1, which starts the loop at -2, so it does not run.
    const int count = ::GetMenuItemCount(menu);
    for (int pos = count - 1; pos >= 0; --pos) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info)) continue;
        const bool separator = (info.fType & MFT_SEPARATOR) || (info.wID == 0 && !info.hSubMenu);
        MENUITEMINFOW change = {};
        change.cbSize = sizeof change;
        // MIIM_FTYPE sets the type without touching the string, which is why MIIM_STRING can still
        // read it from an item that is already owner-drawn.
        change.fMask = MIIM_FTYPE | MIIM_DATA;
        change.fType = info.fType | MFT_OWNERDRAW;
        if (separator) {
            // Null data is what MeasureItem and DrawItem recognise as a separator.
            change.dwItemData = 0;
        } else {
            auto record = std::make_unique<MenuItemRecord>();
            record->imageIndex = info.hSubMenu ? -1 : ImageIndexOf(info.wID);
            wchar_t text[257] = {};
            MENUITEMINFOW textInfo = {};
            textInfo.cbSize = sizeof textInfo;
            textInfo.fMask = MIIM_STRING;
            textInfo.dwTypeData = text;
            textInfo.cch = 256;
            // When the text cannot be read the record stays empty, and MeasureItem then uses a
            // fixed width.
            if (::GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &textInfo)) record->text = text;
            // The address is taken before the move; it stays good because the record lives on the
            // heap and does not move when the vector grows.
            change.dwItemData = reinterpret_cast<ULONG_PTR>(record.get());
            m_records.push_back(std::move(record));
        }
        ::SetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &change);
    }
}

// PrepareMenu only adds records, so a popup opened twice in one menu loop keeps both sets until
// this call.
void KMenuImages::ReleaseItems() { m_records.clear(); }

bool KMenuImages::MeasureItem(MEASUREITEMSTRUCT* item) {
    if (!item || item->CtlType != ODT_MENU) return false;
    const auto* record = reinterpret_cast<const MenuItemRecord*>(item->itemData);
    if (item->itemID == 0 || !record) {
        // The height of 6 leaves room for the two lines DrawItem puts at 2 and 3 pixels from the
        // top.
        item->itemWidth = 10;
        item->itemHeight = 6;
        return true;
    }
    if (record->text.empty()) {
        item->itemWidth = 100;
        item->itemHeight = static_cast<UINT>(m_imageSize.cy + 5);
        return true;
    }
    KClientDC screenDc;
    HDC dc = screenDc.Dc();
    // Must be the font DrawItem selects, or the measured width would not fit the drawn text.
    KSelectObject selection(dc, m_font ? m_font : ::GetStockObject(DEFAULT_GUI_FONT));
    DWORD extent = ::GetTabbedTextExtentW(dc, record->text.c_str(), static_cast<int>(record->text.size()), 0, nullptr);
    selection.Restore();
    const int height = std::max<int>(m_imageSize.cy + 5, HIWORD(extent));
    item->itemHeight = static_cast<UINT>(height);
    // The 17 matches the 2 and 15 pixels DrawItem takes off the text box. With 20 by 20 pictures
    // and a text of 80 by 15, the height is max(25, 15) = 25 and the width 80 + 17 + 25 = 122.
    item->itemWidth = static_cast<UINT>(LOWORD(extent) + 17 + std::max<int>(height, m_imageSize.cx));
    return true;
}

bool KMenuImages::DrawItem(DRAWITEMSTRUCT* item) {
    if (!item || item->CtlType != ODT_MENU) return false;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const auto* record = reinterpret_cast<const MenuItemRecord*>(item->itemData);
    if (item->itemID == 0 || !record) {
        DrawLine(dc, r.left + 2, r.top + 2, r.right - 2, r.top + 2, m_buttonShadow, 1);
        DrawLine(dc, r.left + 2, r.top + 3, r.right - 2, r.top + 3, m_buttonHighlight, 1);
        return true;
    }
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    const bool checked = (item->itemState & ODS_CHECKED) != 0;
    // The picture square is as wide as the item is high: an item 25 high at the origin has its
    // square from 0 to 25 and its text from 26.
    const int squareSize = r.bottom - r.top;
    RECT square = {r.left, r.top, r.left + squareSize, r.bottom};
    RECT textRect = {square.right + 1, r.top, r.right, r.bottom};

    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::GetTextColor(dc);
    KSelectObject useFont(dc, m_font ? m_font : ::GetStockObject(DEFAULT_GUI_FONT));

    const bool hasPicture = record->imageIndex >= 0 && m_imageList;
    const COLORREF fill = selected ? m_highlight : m_menu;
    ::SetTextColor(dc, selected ? m_highlightText : m_menuText);
    // With a picture or check mark the highlight covers the text part alone and the square is
    // filled separately below; otherwise it covers the whole row.
    FillSolidRect(dc, (hasPicture || checked) ? &textRect : &r, fill);
    if (hasPicture) {
        FillSolidRect(dc, &square, m_menu);
        const int x = square.left + (squareSize - m_imageSize.cx) / 2;
        const int y = square.top + (squareSize - m_imageSize.cy) / 2;
        // A selected, enabled item gets a raised edge; otherwise the edge is drawn in the menu
        // colour, which wipes out an earlier raised one.
        if (selected && !disabled)
            Draw3dRect(dc, &square, m_buttonHighlight, m_buttonShadow);
        else
            Draw3dRect(dc, &square, m_menu, m_menu);
        if (!disabled) {
            // ImageList_GetIcon makes a new icon for the greyed form, so it has to be destroyed
            // after drawing.
            ImageList_Draw(m_imageList, record->imageIndex, dc, x, y, ILD_TRANSPARENT);
        } else if (HICON icon = ImageList_GetIcon(m_imageList, record->imageIndex, ILD_NORMAL)) {
            ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, m_imageSize.cx, m_imageSize.cy,
                         DST_ICON | DSS_DISABLED);
            ::DestroyIcon(icon);
        }
    } else if (checked) {
        // Reached only without a picture, which takes precedence over the check mark.
        FillSolidRect(dc, &square, m_menu);
        RECT mark = square;
        ::InflateRect(&mark, -3, -3);
        ::DrawFrameControl(dc, &mark, DFC_MENU, DFCS_MENUCHECK);
    }

    // the text: vertically centred, 15 pixels clear of the right edge
    RECT t = textRect;
    t.left += 2;
    t.right -= 15;
    const std::wstring& text = record->text;
    // "Open\tCtrl+O" has its tab at 4: the first 4 characters are drawn at the left and the 6 from
    // position 5 at the right of the same box.
    const size_t tab = text.find(L'\t');
    auto drawText = [&](const RECT& box) {
        if (tab == std::wstring::npos) {
            RECT b = box;
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &b,
                        DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE);
        } else {
            RECT b = box;
            ::DrawTextW(dc, text.c_str(), static_cast<int>(tab), &b, DT_VCENTER | DT_SINGLELINE);
            b = box;
            ::DrawTextW(dc, text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1), &b,
                        DT_VCENTER | DT_RIGHT | DT_SINGLELINE);
        }
    };
    if (!disabled) {
        drawText(t);
    } else if (selected) {
        ::SetTextColor(dc, m_menu);
        drawText(t);
    } else {
        // The light copy, one pixel right and down, must come first so that the grey text lies
        // over it and looks engraved.
        RECT embossed = t;
        ::OffsetRect(&embossed, 1, 1);
        ::SetTextColor(dc, m_buttonHighlight);
        drawText(embossed);
        ::SetTextColor(dc, m_grayText);
        drawText(t);
    }
    // The device context comes from the caller, so font, text colour and background mode are put
    // back as they were.
    useFont.Restore();
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
    return true;
}
