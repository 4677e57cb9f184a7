#pragma once
// Owner-drawn popup menus of a frame with a toolbar: every item is drawn with
// the toolbar picture of the same command at its left.
//
// Invariants:
// 1. Preparing a popup changes only the type and data of its items: they keep
//    their ids, texts and submenus, so each preparation reads the texts afresh.
// 2. Item records live from PrepareMenu to ReleaseItems (the end of the menu
//    loop); the items stay owner-drawn meanwhile and are given new records the
//    next time their popup opens.
#include "framework/KWin32.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct MenuItemRecord {
    int imageIndex = -1;  // -1: the command has no toolbar picture
    std::wstring text;    // a tab separates the label from the accelerator text
};

class KMenuImages {
public:
    KMenuImages();
    ~KMenuImages();
    KMenuImages(const KMenuImages&) = delete;
    KMenuImages& operator=(const KMenuImages&) = delete;

    bool LoadFromToolBar(HWND toolbar, const wchar_t* resourceName);
    bool LoadFromToolBar(HWND toolbar, UINT resourceId) {
        return LoadFromToolBar(toolbar, MAKEINTRESOURCEW(resourceId));
    }
    bool RefreshImageList(HWND toolbar);
    void PrepareMenu(HMENU menu);
    void ReleaseItems();
    bool MeasureItem(MEASUREITEMSTRUCT* item);
    bool DrawItem(DRAWITEMSTRUCT* item);

    int ImageIndexOf(UINT id) const;
    SIZE ImageSize() const { return m_imageSize; }
    size_t RecordCount() const { return m_records.size(); }

private:
    SIZE m_imageSize{20, 20};
    std::map<UINT, int> m_images;
    HIMAGELIST m_imageList = nullptr;  // the toolbar's, not owned
    HFONT m_font = nullptr;
    COLORREF m_menuText, m_highlightText, m_buttonFace, m_menu, m_highlight, m_buttonHighlight, m_buttonShadow,
        m_grayText;
    std::vector<std::unique_ptr<MenuItemRecord>> m_records;
};
