/*
 * Wraps one common-controls toolbar window as a control bar that measures and lays out its own
 * buttons. The constructor only sets borders, so Create has to make the window before buttons or
 * images can reach it. No member holds a button list: ReadButtons returns one by value, and the
 * layout helpers measure, wrap or size that list. Image size, button size and the image lists are
 * members, shared by loading, layout and the accessors.
 */
#pragma once
// The framework's toolbar: a control bar around "ToolbarWindow32" whose
// buttons and bitmap come from an RT_TOOLBAR resource (type 241: words
// version, image width, image height, count, then count command ids, 0 a
// separator) and a 16-colour bitmap of the same name.
#include "framework/KControlBar.h"

#include <vector>

inline constexpr WORD kResourceToolBar = 241;
inline constexpr UINT kToolBarId = 0xE800;

// Packed button style: style byte in bits 0-7, state byte in bits 16-23 with
// the enabled bit inverted (0x40000 = disabled).
namespace tbpacked {
// For example, kCheck | kChecked is 0x10002: style byte 0x02, state byte 0x01. Flipping the
// enabled bit (0x04) gives the control state 0x05, checked and enabled. A packed 0 is therefore an
// enabled plain button.
inline constexpr uint32_t kSeparator = 0x1;
inline constexpr uint32_t kCheck = 0x2;
inline constexpr uint32_t kDropDown = 0x8;
inline constexpr uint32_t kChecked = 0x10000;
inline constexpr uint32_t kPressed = 0x20000;
inline constexpr uint32_t kDisabled = 0x40000;
inline constexpr uint32_t kHidden = 0x80000;
inline constexpr uint32_t kIndeterminate = 0x100000;
inline constexpr uint32_t kWrap = 0x200000;
}  // namespace tbpacked

class KToolBar : public KControlBar {
    K_DECLARE_MESSAGE_MAP()

public:
    KToolBar() { SetBorders(6, 3, 6, 3); }
    ~KToolBar() override;

    bool Create(HWND parent, uint32_t style, UINT id);
    void SetSizes(int buttonWidth, int buttonHeight, int imageWidth, int imageHeight);
    bool LoadToolBar(const wchar_t* resourceName);
    // The id travels inside the pointer value, so the overload that receives it must not read
    // resourceName as text without testing IS_INTRESOURCE first.
    bool LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCEW(id)); }
    bool LoadBitmap(const wchar_t* resourceName);
    // The pointer carries no length, so ids must hold at least count entries.
    bool SetButtons(const UINT* ids, int count);
    bool SetImageLists(UINT normalBitmapId, UINT hotBitmapId, UINT disabledBitmapId, COLORREF mask);

    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    bool GetItemRect(int index, RECT* rect);
    uint32_t GetButtonStyle(int index) const;
    void SetButtonStyle(int index, uint32_t packed);
    bool GetButton(int index, TBBUTTON* button) const;
    void SetButton(int index, const TBBUTTON& button);
    int ButtonCount() const;

    SIZE CalcFixedLayout(bool stretch, bool horizontal) override;
    SIZE CalcDynamicLayout(int length, uint32_t mode) override;
    void OnUpdateCmdUI(KWindow* target, bool disableIfNoHandler) override;
    void OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle) override;
    int OnToolHitTest(int x, int y, TOOLINFOW* info) override;

    HIMAGELIST NormalImages() const { return m_normalImages; }
    SIZE ImageSize() const { return m_imageSize; }
    SIZE ButtonSize() const { return m_buttonSize; }

private:
    struct Button {
        TBBUTTON tb;
    };
    std::vector<TBBUTTON> ReadButtons() const;
    SIZE CalcSize(const std::vector<TBBUTTON>& buttons) const;
    // Takes the list by reference and may change it. Since ReadButtons returned a copy, such
    // changes stay out of the control until they are written back to it.
    int WrapToolBar(std::vector<TBBUTTON>& buttons, int width) const;
    void SizeToolBar(std::vector<TBBUTTON>& buttons, int length, bool vertical) const;
    SIZE CalcLayout(uint32_t mode, int length);
    void LayoutIfDirty();
    bool UsesNewSeparators() const;
    int SeparatorWidth() const;

    LRESULT OnNcHitTest(WPARAM, LPARAM);
    LRESULT OnNcCalcSize(WPARAM, LPARAM);
    LRESULT OnNcPaint(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnToolBarWindowPosChanging(WPARAM, LPARAM);
    LRESULT OnSysColorChangeToolBar(WPARAM, LPARAM);
    LRESULT OnSetButtonSize(WPARAM, LPARAM);
    LRESULT OnSetBitmapSize(WPARAM, LPARAM);
    LRESULT OnSetFont(WPARAM, LPARAM);
    LRESULT OnSettingChange(WPARAM, LPARAM);
    // Takes the message number as a parameter, unlike the handlers around it, so one body can
    // serve several messages.
    LRESULT WithoutFlatStyles(UINT msg, WPARAM, LPARAM);
    LRESULT OnNcCreate(WPARAM, LPARAM);

    SIZE m_imageSize{16, 15};
    // The defaults leave 7 pixels around the image in each direction: 16 + 7 = 23 and 15 + 7 = 22.
    SIZE m_buttonSize{23, 22};
    HINSTANCE m_bitmapModule = nullptr;
    // Holds only the pointer, so a text name must outlive its use here; a packed id has no storage
    // to expire.
    const wchar_t* m_bitmapResource = nullptr;
    HBITMAP m_bitmap = nullptr;
    HIMAGELIST m_normalImages = nullptr;
    HIMAGELIST m_hotImages = nullptr;
    HIMAGELIST m_disabledImages = nullptr;
    DWORD m_comctlVersion = 0;
    int m_arrowWidth = 0;
    int m_mruWidth = 0x7FFF;
    bool m_layoutDirty = true;
};
