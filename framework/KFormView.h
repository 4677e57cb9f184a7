#pragma once
// A dialog-based window whose controls follow its size by anchors given in
// percent of the change since the dialog was initialised.
//
// Invariants:
//  1. Every control is placed from the rectangle recorded when it was
//     anchored plus a share of the size change since OnInitDialog; nothing is
//     accumulated, so any sequence of sizes ends where the last one says.
//  2. Before OnInitDialog (initial size -1) a size change moves nothing.
//  3. The view cannot be made smaller than its window was at OnInitDialog.
//  4. A key pressed in one of its controls reaches the accelerators of the
//     frames it sits in first (F2 in a form works as in any other view).
#include "framework/KDialog.h"

#include <cstdint>
#include <deque>

class KFormView : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // How an edge pair follows the size change: 0 neither, 1 the far edge
    // (right or bottom) by 100%, 2 both by 100%, 3 both by 50%.
    enum Anchor : int { kAnchorNone = 0, kAnchorStretch = 1, kAnchorMove = 2, kAnchorCentre = 3 };

    KFormView() = default;
    ~KFormView() override = default;

    bool OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The frames around the view translate their accelerators before the
    // dialog's own keyboard handling, which takes every key of its controls.
    bool PreTranslateMessage(MSG* msg) override;

    // False when the dialog has no such control.
    bool AddAnchor(int controlId, int horizontal, int vertical);
    void RemoveAllAnchors();

    int AnchorCount() const { return static_cast<int>(m_anchors.size()); }
    int InitialClientWidth() const { return m_initialClientWidth; }
    int InitialClientHeight() const { return m_initialClientHeight; }

private:
    struct AnchorRecord {
        HWND control;
        RECT rect;  // its normal-position rectangle when anchored
        uint8_t leftPercent, topPercent, rightPercent, bottomPercent;
    };

    void OnFormSize(WPARAM type, UINT cx, UINT cy);
    LRESULT OnFormGetMinMaxInfo(WPARAM wParam, LPARAM lParam);

    std::deque<AnchorRecord> m_anchors;  // newest first
    int m_minTrackWidth = 0;
    int m_minTrackHeight = 0;
    int m_initialClientWidth = -1;
    int m_initialClientHeight = -1;
};
