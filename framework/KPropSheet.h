#pragma once
// A property sheet of the common controls whose pages are dialog resources.
// Every page shares one dialog procedure that turns the sheet's notifications
// into the object's virtual operations and passes every other message to
// PageProc with the page's id (its dialog resource id).
//
// Invariants:
//  1. At most maxPages pages; AddPage beyond that changes nothing.
//  2. Every page window carries "QZVLIB_KPROPSHEET" (its {sheet, page id}
//     record) from WM_INITDIALOG to WM_DESTROY.
//  3. DoModal is true only when the sheet was closed with OK.
#include "framework/KWin32.h"

#include <commctrl.h>
#include <memory>
#include <string>
#include <vector>

class KPropSheet {
public:
    explicit KPropSheet(int maxPages);
    virtual ~KPropSheet();
    KPropSheet(const KPropSheet&) = delete;
    KPropSheet& operator=(const KPropSheet&) = delete;

    bool AddPage(UINT dialogId, UINT iconId = 0, const wchar_t* title = nullptr);
    bool DoModal(const wchar_t* caption, UINT iconId, bool showApply, int startPage);

    int PageCount() const { return int(m_pages.size()); }
    HWND SheetWindow() const { return m_sheetWindow; }

    virtual void OnInitSheet();
    virtual void OnDestroySheet();
    virtual bool OnApply(int pageId, HWND page);
    virtual bool OnSetActive(int pageId, HWND page);
    virtual bool OnKillActive(int pageId, HWND page);
    virtual bool OnQueryCancel(int pageId, HWND page);
    virtual void OnReset(int pageId, HWND page);
    virtual INT_PTR PageProc(int pageId, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

    struct PageRecord {
        KPropSheet* sheet;
        int pageId;
    };

private:
    friend class KPropSheetWindow;
    static INT_PTR CALLBACK SharedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR SharedPageProcBody(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_sheetWindow = nullptr;
    bool m_applyRefused = false;
    int m_maxPages;
    std::vector<PROPSHEETPAGEW> m_pages;
    std::vector<std::unique_ptr<PageRecord>> m_records;
    std::vector<std::wstring> m_titles;
};
