#include "framework/KSingletonMDIChild.h"

bool KSingletonMDIChild::CreateIn(KMDIFrameWnd* frame, KSingletonMDIChild* child, UINT titleId) {
    if (!child) return false;
    KMDIChildWnd** slot = child->m_slot;
    if (!slot || !frame) {
        delete child;
        return false;
    }
    *slot = child;
    if (frame->CreateChild(child, titleId, nullptr, nullptr)) return true;
    // A window that was made and destroyed again has deleted its object and
    // cleared the slot already.
    if (*slot == child) {
        *slot = nullptr;
        delete child;
    }
    return false;
}

bool KSingletonMDIChild::OnCreateClient(CREATESTRUCTW*, UINT) { return true; }

void KSingletonMDIChild::OnFinalMessage(HWND oldHwnd) {
    KMDIChildWnd::OnFinalMessage(oldHwnd);
    if (m_slot && *m_slot == this) *m_slot = nullptr;
    delete this;
}
