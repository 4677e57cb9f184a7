#pragma once
// An MDI child of which its frame keeps one pointer (a window that exists at
// most once, such as the data-entry window).
//
// Invariants:
//  1. The slot names the object from the start of its creation (CreateIn
//     stores it); the object itself only ever clears it.
//  2. Once the child's window is gone the slot is null again (when it still
//     names this object) and the object deletes itself: the frame never
//     deletes a child whose window existed.
//  3. An object whose window was never made is the frame's to delete; the slot
//     still naming it tells the frame so.
#include "framework/KMDIWnd.h"

class KSingletonMDIChild : public KMDIChildWnd {
public:
    explicit KSingletonMDIChild(KMDIChildWnd** slot) : m_slot(slot) {}

    // Stores the child in its slot and makes its window in the frame through
    // CreateChild (no menu or accelerators of its own). On failure the object
    // is gone and the slot is null. A child without a slot is refused.
    static bool CreateIn(KMDIFrameWnd* frame, KSingletonMDIChild* child, UINT titleId);

    KMDIChildWnd** Slot() const { return m_slot; }

protected:
    // No client window of the frame's kind: the content is the child's own.
    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;
    void OnFinalMessage(HWND oldHwnd) override;

private:
    KMDIChildWnd** m_slot;
};
