#pragma once
// A window object bound to its window by a subclass node (see KSubclass.h).
//
// Invariants:
//  1. An object is bound to at most one window; `Hwnd()` is that window or null.
//  2. A window made by `Create` is bound before its first message: the thread's
//     creation hook attaches the pending object when the window is made.
//  3. After WM_NCDESTROY the object is unbound (Detach runs) and nothing of it
//     is called again for that window; `OnFinalMessage` is the last call, and
//     the one place where an object may delete itself.
//  4. The destructor destroys a live window first, then unbinds.
#include "framework/KHandle.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"

class KWindowBase : public KHandle {
public:
    enum Kind { kPlainObject = 0, kMessageMapWindow = 2 };

    KWindowBase() = default;
    ~KWindowBase() override;

    HWND Hwnd() const { return static_cast<HWND>(m_handle); }
    operator HWND() const { return Hwnd(); }
    int ObjectKind() const { return m_kind; }
    KSubclassNode* Node() const { return m_node; }

    bool Attach(HANDLE hwnd) override;
    HANDLE Detach() override;

    virtual bool Create(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                        int cx, int cy, HWND parent, HMENU menuOrId, void* createParam = nullptr);
    virtual bool DestroyWindow();
    virtual bool SubclassWindow(HWND hwnd, int kind);
    virtual bool PreCreateWindow(CREATESTRUCTW& cs);
    virtual void OnSubclassed();
    virtual void OnUnsubclassed(HWND oldHwnd);
    virtual bool PreTranslateMessage(MSG* msg);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called once the object has been unbound from a destroyed window.
    virtual void OnFinalMessage(HWND oldHwnd);

    // The default processing of the message being handled.
    LRESULT Default();

    // When set, replaces the parent in the parent-owner lookups.
    void SetOwnerOverride(HWND owner) { m_ownerOverride = owner; }
    HWND OwnerOverride() const { return m_ownerOverride; }

    HWND GetTopLevelParent() const;
    HWND GetTopLevelAncestor() const;
    bool IsTopParentActive() const;
    void ActivateTopParent() const;

    // Thin wrappers.
    void EnableDlgItem(int id, bool enable) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(RECT* rect) const;
    int GetCheckedRadioButton(int firstId, int lastId) const;
    bool GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0) const;
    KString GetDlgItemText(int id) const;
    // True when the text is not empty.
    bool GetDlgItemTextInto(int id, KString& out) const;
    void CenterWindow() const;

protected:
    KSubclassNode* m_node = nullptr;
    HWND m_ownerOverride = nullptr;
    int m_kind = kPlainObject;
};

// A window object that also receives the notifications its parent gets about it.
class KControl : public KWindowBase {
public:
    bool Attach(HANDLE hwnd) override;
    bool SubclassWindow(HWND hwnd, int kind) override;
    // True when handled: the parent then returns *result.
    virtual bool OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// Calls the object's WindowProc as its node does (also for direct delivery).
LRESULT CallWindowProcedure(KWindowBase* object, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The object of the newest object node of the window whose kind matches (0 = any).
KWindowBase* GetWindowObject(HWND hwnd, int kind);

bool RegisterFrameworkWindowClass(const wchar_t* name, HICON icon, const wchar_t* menuName, HBRUSH background,
                                  UINT style, HICON smallIcon);

// The class of framework windows that name none.
inline constexpr const wchar_t* kFrameworkWindowClass = L"QZVLIB_WindowClass";

// Arms this thread's creation hook for the next window made on the thread.
void HookWindowCreate(KWindowBase* object, bool autoUnhook);
int UnhookWindowCreate();

HWND GetParentOwner(HWND hwnd);
// To every child in z-order (depth first when deep); with direct, only children
// bound to message-map objects get it, through CallWindowProcedure.
void SendToDescendants(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool deep, bool direct);
HWND FindDescendantWindow(HWND hwnd, int id);
