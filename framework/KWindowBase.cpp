/*
 * Ties a C++ object to a window so that the window's messages arrive at the object's WindowProc.
 * Create arms a thread hook that attaches the waiting object as the window comes into being, while
 * SubclassWindow attaches to an existing window. Attach installs a subclass node holding the
 * object pointer; from then on messages pass through ObjectNodeProc and CallWindowProcedure, which
 * records the current message, and WM_NCDESTROY ends the tie. The rest finds objects, owners and
 * descendants by walking nodes and the window tree.
 */
#include "framework/KWindowBase.h"

#include "framework/KWindowUtil.h"
#include "framework/detail/WindowState.h"

#include <cwchar>

namespace {

LRESULT ObjectNodeProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcedure(reinterpret_cast<KWindowBase*>(node->data), hwnd, msg, wParam, lParam);
}

bool ObjectReflectProc(KSubclassNode* node, HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* control = static_cast<KControl*>(reinterpret_cast<KWindowBase*>(node->data));
    return control->OnReflectedMessage(msg, wParam, lParam, result);
}

// These are HWND_TOP, HWND_BOTTOM, HWND_TOPMOST and HWND_NOTOPMOST, which are positions for
// SetWindowPos and not windows to destroy.
bool IsZOrderPlacementHandle(HWND hwnd) {
    const auto v = reinterpret_cast<INT_PTR>(hwnd);
    return v == 0 || v == 1 || v == -1 || v == -2;
}

// Lets the creation hook pass over input-method windows, which can appear while an object waits
// for its own. Systems with a single-byte OEM code page skip the check.
bool IsImeWindow(HWND hwnd, const CREATESTRUCTW* cs) {
    CPINFO info{};
    if (!::GetCPInfo(CP_OEMCP, &info) || info.MaxCharSize <= 1) return false;
    if (::GetClassLongPtrW(hwnd, GCL_STYLE) & CS_IME) return true;
    wchar_t name[64] = {};
    if (cs && cs->lpszClass) {
        if (IS_INTRESOURCE(cs->lpszClass)) {
            ::GlobalGetAtomNameW(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(cs->lpszClass)), name, 63);
        } else {
            wcsncpy(name, cs->lpszClass, 63);
        }
    } else {
        ::GetClassNameW(hwnd, name, 63);
    }
    return _wcsicmp(name, L"ime") == 0;
}

// Windows calls this before WM_NCCREATE and WM_CREATE, so the object receives those too. A nonzero
// result from the next hook vetoes the window, and the object is then not attached.
LRESULT CALLBACK CreationHookProc(int code, WPARAM wParam, LPARAM lParam) {
    KWndThreadState& state = kwin::detail::WndState();
    LRESULT result = ::CallNextHookEx(state.creationHook, code, wParam, lParam);
    if (code != HCBT_CREATEWND || !state.pendingObject) return result;
    auto hwnd = reinterpret_cast<HWND>(wParam);
    auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    if (IsImeWindow(hwnd, cbt ? cbt->lpcs : nullptr)) return result;
    if (result != 0) return result;
    return GuardedCall([&]() -> LRESULT {
        KWindowBase* object = state.pendingObject;
        // Cleared before Attach so that a window created during attaching does not claim the same
        // object.
        state.pendingObject = nullptr;
        object->Attach(hwnd);
        if (state.autoUnhook) UnhookWindowCreate();
        return result;
    });
}

}  // namespace

KWindowBase::~KWindowBase() {
    HWND hwnd = Hwnd();
    if (!IsZOrderPlacementHandle(hwnd) && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    // When the destroy above delivers WM_NCDESTROY, CallWindowProcedure has already detached the
    // object and nothing is left to do.
    if (Hwnd()) KWindowBase::Detach();
}

bool KWindowBase::Attach(HANDLE handle) {
    HWND hwnd = static_cast<HWND>(handle);
    m_node = InstallSubclass(hwnd, &ObjectNodeProc, reinterpret_cast<LONG_PTR>(this));
    if (!m_node) return false;
    m_handle = hwnd;
    // Called last, so an override can already use the handle and node.
    OnSubclassed();
    return true;
}

HANDLE KWindowBase::Detach() {
    HWND old = Hwnd();
    m_handle = nullptr;
    if (RemoveSubclass(m_node)) {
        m_node = nullptr;
        OnUnsubclassed(old);
    } else {
        m_node = nullptr;  // the window is gone and its nodes with it
    }
    return old;
}

bool KWindowBase::Create(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                         int cx, int cy, HWND parent, HMENU menuOrId, void* createParam) {
    if (Hwnd() || !className) return false;
    CREATESTRUCTW cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.hMenu = menuOrId;
    cs.hInstance = ::GetModuleHandleW(nullptr);
    cs.lpCreateParams = createParam;
    if (!PreCreateWindow(cs)) return false;
    // Checked after PreCreateWindow, which may change the class. An empty name selects the
    // framework class, whereas a null className was refused at the start.
    if (!cs.lpszClass || (!IS_INTRESOURCE(cs.lpszClass) && !*cs.lpszClass)) {
        cs.lpszClass = kFrameworkWindowClass;
        if (!RegisterFrameworkWindowClass(kFrameworkWindowClass, nullptr, nullptr,
                                          reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), CS_HREDRAW | CS_VREDRAW, nullptr))
            return false;
    }
    // The hook must surround CreateWindowExW, since the attach happens inside that call.
    HookWindowCreate(this, false);
    ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                      cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    UnhookWindowCreate();
    KWndThreadState& state = kwin::detail::WndState();
    // If the hook never took the object, leaving it pending would attach it to an unrelated window
    // later.
    if (state.pendingObject == this) state.pendingObject = nullptr;
    // The handle tells more than the return value of CreateWindowExW: it is set only if the hook
    // attached the object and the window was not destroyed again.
    return Hwnd() != nullptr;
}

bool KWindowBase::DestroyWindow() {
    HWND hwnd = Hwnd();
    if (!hwnd || !::DestroyWindow(hwnd)) return false;
    m_handle = nullptr;
    return true;
}

bool KWindowBase::SubclassWindow(HWND hwnd, int kind) {
    int oldKind = m_kind;
    // Set before Attach, because KWindow::Attach looks at the kind; put back on failure.
    m_kind = kind;
    if (Attach(hwnd)) return true;
    m_kind = oldKind;
    return false;
}

bool KWindowBase::PreCreateWindow(CREATESTRUCTW&) { return true; }
void KWindowBase::OnSubclassed() {}
void KWindowBase::OnUnsubclassed(HWND) {}
bool KWindowBase::PreTranslateMessage(MSG*) { return false; }
void KWindowBase::OnFinalMessage(HWND) {}

// With a node the message goes to the next procedure in the subclass chain; without one it goes
// straight to the system, or gives 0 if there is no window.
LRESULT KWindowBase::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!m_node) return Hwnd() ? ::DefWindowProcW(Hwnd(), msg, wParam, lParam) : 0;
    return CallNextSubclassProc(m_node, msg, wParam, lParam);
}

LRESULT KWindowBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(msg, wParam, lParam); }

LRESULT KWindowBase::Default() { return ForwardCurrentMessage(m_node); }

bool KControl::Attach(HANDLE handle) {
    HWND hwnd = static_cast<HWND>(handle);
    m_node = InstallReflectingSubclass(hwnd, &ObjectNodeProc, &ObjectReflectProc, reinterpret_cast<LONG_PTR>(this));
    if (!m_node) return false;
    m_handle = hwnd;
    OnSubclassed();
    return true;
}

bool KControl::SubclassWindow(HWND hwnd, int kind) {
    int oldKind = m_kind;
    m_kind = kind;
    // The qualified call skips overrides of Attach, unlike KWindowBase::SubclassWindow.
    if (KControl::Attach(hwnd)) return true;
    m_kind = oldKind;
    return false;
}

bool KControl::OnReflectedMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

LRESULT CallWindowProcedure(KWindowBase* object, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG& current = *kwin::detail::CurrentMessage();
    // Handlers send messages that come back through here, so the outer message is saved and
    // restored around the call.
    const MSG saved = current;
    current.hwnd = hwnd;
    current.message = msg;
    current.wParam = wParam;
    current.lParam = lParam;
    LRESULT result;
    if (msg == WM_INITDIALOG) {
        RECT before{};
        ::GetWindowRect(hwnd, &before);
        const LONG_PTR styleBefore = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        result = object->WindowProc(msg, wParam, lParam);
        RECT after{};
        ::GetWindowRect(hwnd, &after);
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        HWND owner = ::GetWindow(hwnd, GW_OWNER);
        // Centers a dialog only if its handler left it hidden and in place. An enabled owner rules
        // it out, so a modal dialog, whose owner is disabled, is centered and an owned modeless
        // one is not.
        if (!(styleBefore & WS_VISIBLE) && !(style & (WS_VISIBLE | WS_CHILD)) && before.left == after.left &&
            before.top == after.top && (!owner || !::IsWindowEnabled(owner)))
            CenterWindow(hwnd);
    } else {
        result = object->WindowProc(msg, wParam, lParam);
        // The last message a window gets. The handle test skips an object that its handler already
        // detached. A throwing Detach is swallowed so that OnFinalMessage still runs.
        if (msg == WM_NCDESTROY && object->Hwnd() == hwnd) {
            try {
                object->Detach();
            } catch (...) {}
            object->OnFinalMessage(hwnd);
        }
    }
    current = saved;
    return result;
}

KWindowBase* GetWindowObject(HWND hwnd, int kind) {
    KWindowRecord* record = FindWindowRecord(hwnd);
    for (KSubclassNode* n = record ? record->firstNode : nullptr; n; n = n->next) {
        // The address of ObjectNodeProc marks the nodes whose data is an object pointer; other
        // nodes must not be cast. Kind 0 accepts any object.
        if (n->nodeProc != &ObjectNodeProc) continue;
        auto* object = reinterpret_cast<KWindowBase*>(n->data);
        if (kind == 0 || object->ObjectKind() == kind) return object;
    }
    return nullptr;
}

bool RegisterFrameworkWindowClass(const wchar_t* name, HICON icon, const wchar_t* menuName, HBRUSH background,
                                  UINT style, HICON smallIcon) {
    return RegisterWindowClass(name, &SharedWindowProc, 0, style, background, icon, smallIcon, menuName);
}

// Nested creations share one hook per thread: a window created inside another's WM_CREATE raises
// the count to 2, and the hook goes when it is back at 0.
void HookWindowCreate(KWindowBase* object, bool autoUnhook) {
    KWndThreadState& state = kwin::detail::WndState();
    if (state.creationHook) {
        ++state.hookCount;
    } else {
        state.hookCount = 1;
        state.creationHook = ::SetWindowsHookExW(WH_CBT, &CreationHookProc, nullptr, ::GetCurrentThreadId());
    }
    state.autoUnhook = autoUnhook;
    state.pendingObject = object;
}

int UnhookWindowCreate() {
    KWndThreadState& state = kwin::detail::WndState();
    if (state.hookCount > 0) --state.hookCount;
    if (state.hookCount == 0 && state.creationHook) {
        BOOL ok = ::UnhookWindowsHookEx(state.creationHook);
        state.creationHook = nullptr;
        return ok;
    }
    return state.hookCount;
}

// An object's OwnerOverride comes first, so the logical owner can differ from the real one.
HWND GetParentOwner(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (KWindowBase* object = GetWindowObject(hwnd, 0)) {
        if (object->OwnerOverride()) return object->OwnerOverride();
        return ::GetParent(hwnd);
    }
    if (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) return ::GetParent(hwnd);
    return ::GetWindow(hwnd, GW_OWNER);
}

// Follows owners as well as parents, unlike GetTopLevelAncestor, which stops at the first
// non-child window. For a button in a popup dialog owned by a frame, this gives the frame and the
// other gives the dialog.
HWND KWindowBase::GetTopLevelParent() const {
    HWND hwnd = Hwnd();
    if (!hwnd) return nullptr;
    for (HWND up = GetParentOwner(hwnd); up; up = GetParentOwner(up)) hwnd = up;
    return hwnd;
}

HWND KWindowBase::GetTopLevelAncestor() const {
    HWND hwnd = Hwnd();
    while (hwnd && (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(hwnd);
        if (!parent) break;
        hwnd = parent;
    }
    return hwnd;
}

bool KWindowBase::IsTopParentActive() const {
    HWND top = GetTopLevelParent();
    return top && ::GetLastActivePopup(top) == ::GetForegroundWindow();
}

void KWindowBase::ActivateTopParent() const {
    HWND foreground = ::GetForegroundWindow();
    if (foreground == Hwnd() || (foreground && ::IsChild(foreground, Hwnd()))) return;
    if (HWND top = GetTopLevelParent()) ::SetForegroundWindow(top);
}

// With direct set, only windows with a message-map object are called, without SendMessageW. The
// descent still goes through the others, so objects below them are reached.
void SendToDescendants(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool deep, bool direct) {
    for (HWND child = ::GetTopWindow(hwnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (direct) {
            if (KWindowBase* object = GetWindowObject(child, KWindowBase::kMessageMapWindow))
                CallWindowProcedure(object, child, msg, wParam, lParam);
        } else {
            ::SendMessageW(child, msg, wParam, lParam);
        }
        if (deep && ::GetTopWindow(child)) SendToDescendants(child, msg, wParam, lParam, deep, direct);
    }
}

namespace {

HWND FindDescendantById(HWND hwnd, int id) {
    for (HWND child = ::GetTopWindow(hwnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == id) return child;
        if (HWND found = FindDescendantById(child, id)) return found;
    }
    return nullptr;
}

}  // namespace

// A direct child with the id yields to a descendant of its own with the same id; without such a
// child the whole tree is searched depth first.
HWND FindDescendantWindow(HWND hwnd, int id) {
    HWND item = ::GetDlgItem(hwnd, id);
    if (item) {
        if (::GetTopWindow(item)) {
            if (HWND deeper = FindDescendantById(item, id)) return deeper;
        }
        return item;
    }
    return FindDescendantById(hwnd, id);
}

void KWindowBase::EnableDlgItem(int id, bool enable) const { ::EnableWindow(::GetDlgItem(Hwnd(), id), enable); }

void KWindowBase::ScreenToClient(RECT* rect) const {
    // A RECT has the layout of two POINTs, left-top and right-bottom.
    auto* p = reinterpret_cast<POINT*>(rect);
    ::ScreenToClient(Hwnd(), &p[0]);
    ::ScreenToClient(Hwnd(), &p[1]);
}

void KWindowBase::ClientToScreen(RECT* rect) const {
    auto* p = reinterpret_cast<POINT*>(rect);
    ::ClientToScreen(Hwnd(), &p[0]);
    ::ClientToScreen(Hwnd(), &p[1]);
}

int KWindowBase::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id) {
        if (::IsDlgButtonChecked(Hwnd(), id) == BST_CHECKED) return id;
    }
    return 0;
}

bool KWindowBase::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    // GetWindowPlacement requires length to be set beforehand.
    placement->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(Hwnd(), placement) != FALSE;
}

bool KWindowBase::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) const {
    return ModifyWindowStyle(Hwnd(), remove, add, swpFlags);
}

void KWindowBase::CenterWindow() const { ::CenterWindow(Hwnd()); }

KString KWindowBase::GetDlgItemText(int id) const {
    KString text;
    GetWindowTextString(::GetDlgItem(Hwnd(), id), text);
    return text;
}

bool KWindowBase::GetDlgItemTextInto(int id, KString& out) const {
    return GetWindowTextString(::GetDlgItem(Hwnd(), id), out);
}
