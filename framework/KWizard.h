#pragma once
// A wizard: a sequence of pages, each an ordinary dialog resource, shown one
// at a time inside a frame dialog built in memory (an optional picture at the
// left, the page area, an etched line, Back, Next/Finish, Help and Cancel).
//
// Invariants:
//  1. Pages are added before DoModal; a page window lives from its first
//     showing (or from the start with createAllPages) until the frame dialog
//     is destroyed, and a hidden page keeps what the user entered.
//  2. With Back offered, the history holds each visited page at most once,
//     the current page on top: showing a page already in it cuts the history
//     back to that page, any other page is pushed. Back is enabled exactly
//     when the history holds more than the current page.
//  3. The Next button reads "完成(&F)" exactly while finishState is set; the
//     last page sets it, leaving it clears it.
//  4. The frame dialog and every page carry the property
//     "QZVLIB_KWIZARD_DIALOG" (the wizard); pages also "QZVLIB_KWIZARD_PAGEID".
#include "framework/KWin32.h"

#include <cstdint>
#include <vector>

class KWizard {
public:
    static constexpr int kPictureId = 1000;
    static constexpr int kLineId = 1001;
    static constexpr int kHelpId = 4096;
    static constexpr int kBackId = 4097;
    static constexpr int kNextId = 4098;
    static constexpr int kCancelId = IDCANCEL;

    KWizard() = default;
    virtual ~KWizard();
    KWizard(const KWizard&) = delete;
    KWizard& operator=(const KWizard&) = delete;

    // Appends a page; false when the program has no such dialog resource.
    bool AddPage(UINT dialogId);

    // True when the wizard ended with Finish.
    bool DoModal(const wchar_t* title, HBITMAP picture, int startPage, bool noBack, bool showHelp, bool createAllPages);

    bool ShowPage(int pageIndex);
    void SetFinish(bool on);

    HWND Dialog() const { return m_dialog; }
    HWND PageWindow(int pageIndex) const;
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return int(m_pageResources.size()); }
    bool IsFinishShown() const { return m_finishState; }
    // Visited pages, oldest first (empty when Back is not offered).
    std::vector<int> History() const { return {m_history.begin(), m_history.begin() + m_historyDepth}; }
    // Where pages start, in dialog units from the left.
    int PageX() const { return m_pageX; }

protected:
    virtual void OnInit(HWND dialog);
    virtual void OnDestroy(HWND dialog);
    virtual void OnPageShow(int pageIndex, HWND page);
    virtual void OnPageHide(int pageIndex, HWND page);
    virtual INT_PTR PageProc(int pageIndex, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnHelp(int pageIndex);
    virtual void OnNext(int pageIndex);
    virtual bool OnCancel();
    virtual bool OnFinish();

private:
    struct StartParam;
    struct PageParam;
    static INT_PTR CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PageDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR OnFrameMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND CreatePage(int pageIndex);
    void DestroyPages();

    HWND m_dialog = nullptr;
    std::vector<HWND> m_pageWindows;
    std::vector<HRSRC> m_pageResources;
    int m_currentPage = 0;
    int m_pageX = 0;
    bool m_finishState = false;
    bool m_withHistory = false;
    std::vector<std::uint16_t> m_history;
    int m_historyDepth = 0;
};
