/*
 * Routes a window's messages to its skin object and sends unhandled ones on to the code that would
 * have answered without it. SubclassMessage finds the object, records the message as a hook entry
 * and offers it to OnSubclassMessage, while default-procedure calls come in through
 * OnDefProcMessage. Both end in WindowProc, whose base version goes to DefaultWindowProc. That
 * method reads the newest hook entry to choose which procedure or saved system function to call,
 * so an entry has to be pushed before a handler runs and popped after it.
 */
#include "skin/SkinObject.h"

#include "framework/KSubclass.h"
#include "framework/KThreadState.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinThemeName.h"

namespace {

// The previous procedure of a subclassed window (invariant 1).
const wchar_t kPreviousProcProperty[] = L"KinloomSkinPreviousProc";

// Reads with the window's own character set. With the other one the system may return a handle
// that only CallWindowProc understands, and comparing that with the address of SkinSubclassProc
// would fail.
WNDPROC ReadProc(HWND hwnd, bool unicode) {
    const LONG_PTR value = unicode ? ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) : ::GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
    return reinterpret_cast<WNDPROC>(value);
}

void WriteProc(HWND hwnd, bool unicode, WNDPROC proc) {
    const auto value = reinterpret_cast<LONG_PTR>(proc);
    if (unicode)
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, value);
    else
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, value);
}

// A null procedure falls back to the system default, so a window whose property is missing still
// gets an ordinary answer.
LRESULT CallProc(WNDPROC proc, bool unicode, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return unicode ? ::DefWindowProcW(hwnd, msg, wParam, lParam) : ::DefWindowProcA(hwnd, msg, wParam, lParam);
    return unicode ? ::CallWindowProcW(proc, hwnd, msg, wParam, lParam)
                   : ::CallWindowProcA(proc, hwnd, msg, wParam, lParam);
}

// Sets the thread's current message for the length of a call.
class CurrentMessageScope {
public:
    CurrentMessageScope(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) : m_current(GetCurrentMessage()) {
        if (!m_current) return;
        // The whole message is saved, so when a handler sends another message to a skinned window,
        // Default() in the outer handler sees its own message again once the inner call returns.
        m_saved = *m_current;
        m_current->hwnd = hwnd;
        m_current->message = msg;
        m_current->wParam = wParam;
        m_current->lParam = lParam;
    }
    ~CurrentMessageScope() {
        if (m_current) *m_current = m_saved;
    }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    MSG* m_current;
    MSG m_saved{};
};

LRESULT SubclassMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SkinManager* manager = GetSkinManager();
    // This reference lasts until the function returns, so the object stays valid even if
    // DetachWindow or a handler detaches it meanwhile.
    SkinRef<SkinObject> object = manager ? manager->FindSkinObject(hwnd) : SkinRef<SkinObject>();
    if (!object) {
        // No object: the procedure the window had before us answers.
        auto previous = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kPreviousProcProperty));
        const bool unicode = ::IsWindowUnicode(hwnd) != FALSE;
        // Whoever covered the engine has gone since: the engine leaves too.
        if (previous && ReadProc(hwnd, unicode) == &SkinSubclassProc) {
            WriteProc(hwnd, unicode, previous);
            ::RemovePropW(hwnd, kPreviousProcProperty);
        } else if (msg == WM_NCDESTROY) {
            ::RemovePropW(hwnd, kPreviousProcProperty);
        }
        return CallProc(previous, unicode, hwnd, msg, wParam, lParam);
    }
    // Both values are copied before DetachWindow can run, so the forwarding calls below don't
    // depend on what detaching does to the object.
    const WNDPROC previous = object->PreviousProc();
    const bool unicode = object->IsUnicode();
    if (!manager->IsThemeActive() || msg == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets, so the object is detached here and the
        // previous procedure still receives the message for its own cleanup.
        if (msg == WM_NCDESTROY) manager->DetachWindow(hwnd, true);
        return CallProc(previous, unicode, hwnd, msg, wParam, lParam);
    }
    CurrentMessageScope current(hwnd, msg, wParam, lParam);
    // An opted-out window skips the skin, but the update message must still get through:
    // IsPassThrough answers it by asking the window again, which is how this path notices that it
    // has opted back in.
    if (!object->IsOptedOut() || msg == SkinUpdateStateMessage()) {
        object->PushHookEntry(msg, SkinHookKind::Subclass, nullptr, 0);
        LRESULT result = 0;
        // The parameters go by reference, so an override that returns false can still change what
        // the previous procedure receives below.
        const bool handled = object->OnSubclassMessage(msg, wParam, lParam, result);
        object->PopHookEntry();
        if (handled) return result;
    }
    return CallProc(previous, unicode, hwnd, msg, wParam, lParam);
}

}  // namespace

UINT SkinUpdateStateMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"WM_SKINFRAMEWORK_UPDATESTATE");
    return message;
}

UINT SkinQueryStateMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"WM_SKINFRAMEWORK_QUERYSTATE");
    return message;
}

// The 32-bit case masks off the upper half, so a sign-extended 0xFFFFFFFFFFFF0012 counts as a
// handle there but not with 64 bits. A 64-bit address such as 0x7FF612340000 lies above the range
// and is refused.
bool IsProcedureHandleValue(std::uint64_t value, int pointerBits) {
    if (pointerBits <= 32) return (value & 0xFFFFFFFFu) >= 0xFFFF0000u;
    return value >= 0xFFFF0000u && value <= 0xFFFFFFFFu;
}

LRESULT CALLBACK SkinSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GuardedCall([&]() { return SubclassMessage(hwnd, msg, wParam, lParam); });
}

SkinObject::SkinObject() { ::InitializeCriticalSection(&m_hookLock); }

SkinObject::~SkinObject() { ::DeleteCriticalSection(&m_hookLock); }

// The manager has to be set before this call; without it m_systemProc is false and only
// m_alwaysSubclass leads to subclassing. OnAttached comes last because it sends a message to the
// window through m_hwnd.
bool SkinObject::AttachWindow(HWND hwnd, const CREATESTRUCTW* createStruct, int flag) {
    m_hwnd = hwnd;
    m_unicode = ::IsWindowUnicode(hwnd) != FALSE;
    m_previousProc = ReadProc(hwnd, m_unicode);
    m_systemProc = m_manager && m_manager->IsSystemWindowProc(m_previousProc);
    if (m_systemProc || m_alwaysSubclass) Subclass();
    OnAttached(createStruct, flag);
    return true;
}

bool SkinObject::Subclass() {
    // A second call must stop here. It would otherwise read SkinSubclassProc as the previous
    // procedure, and forwarding would then call itself without end.
    if (m_subclassed || !m_hwnd) return m_subclassed;
    // Read again, because the procedure may have changed since AttachWindow. The property is set
    // before the swap, so the fallback in SubclassMessage has it from the first message on.
    m_previousProc = ReadProc(m_hwnd, m_unicode);
    ::SetPropW(m_hwnd, kPreviousProcProperty, reinterpret_cast<HANDLE>(m_previousProc));
    WriteProc(m_hwnd, m_unicode, &SkinSubclassProc);
    m_subclassed = true;
    return true;
}

void SkinObject::Unsubclass(bool restore) {
    if (m_subclassed && restore && ::IsWindow(m_hwnd) && ReadProc(m_hwnd, m_unicode) == &SkinSubclassProc) {
        WriteProc(m_hwnd, m_unicode, m_previousProc);
        ::RemovePropW(m_hwnd, kPreviousProcProperty);
    }
    // The flag is cleared even when nothing was put back, but m_previousProc keeps its value so
    // that a message still in progress can be forwarded.
    m_subclassed = false;
    OnDetached(restore);
}

// Entries form a stack: a message sent from inside a handler adds its own on top and uncovers the
// outer one when it ends. Each push needs one pop on the same object.
void SkinObject::PushHookEntry(UINT msg, SkinHookKind kind, void* function, LONG_PTR data) {
    AddRef();  // a message in progress keeps the object alive
    KCriticalSectionLock lock(m_hookLock);
    m_hooks.push_back(SkinHookEntry{kind, function, data, msg});
}

void SkinObject::PopHookEntry() {
    {
        KCriticalSectionLock lock(m_hookLock);
        // An unmatched pop leaves before Release, so it can't drop a reference that no push took.
        if (m_hooks.empty()) return;
        m_hooks.pop_back();
        // Swapping with an empty vector frees the memory between messages, which pop_back alone
        // would keep.
        if (m_hooks.empty()) std::vector<SkinHookEntry>().swap(m_hooks);
    }
    // Released outside the lock's scope, because this may be the last reference and the destructor
    // deletes m_hookLock.
    Release();
}

UINT SkinObject::CurrentHookMessage() const {
    KCriticalSectionLock lock(m_hookLock);
    return m_hooks.empty() ? 0 : m_hooks.back().message;
}

int SkinObject::HookDepth() const {
    KCriticalSectionLock lock(m_hookLock);
    return static_cast<int>(m_hooks.size());
}

void SkinObject::OnThemeChanged(bool, bool) { Refresh(); }

int SkinObject::OnAttached(const CREATESTRUCTW*, int flag) {
    m_optedOut = ::SendMessageW(m_hwnd, SkinQueryStateMessage(), 0, 0) != 0;
    // A non-zero flag is handed back as the result and skips the refresh.
    return flag ? flag : Refresh();
}

// The entry is copied and the lock released before the call, since the procedure called can run
// for long and push entries of its own. The message sent is the msg argument, not the entry's, so
// a skin can ask for the default of a different message.
LRESULT SkinObject::DefaultWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    SkinHookEntry entry{SkinHookKind::Subclass, nullptr, 0, 0};
    bool any = false;
    {
        KCriticalSectionLock lock(m_hookLock);
        if (!m_hooks.empty()) {
            entry = m_hooks.back();
            any = true;
        }
    }
    if (!any || entry.kind == SkinHookKind::Subclass)
        return CallProc(m_previousProc, m_unicode, m_hwnd, msg, wParam, lParam);
    switch (entry.kind) {
    case SkinHookKind::CallWindowProc: {
        using Fn = LRESULT(WINAPI*)(WNDPROC, HWND, UINT, WPARAM, LPARAM);
        return reinterpret_cast<Fn>(entry.function)(reinterpret_cast<WNDPROC>(entry.data), m_hwnd, msg, wParam, lParam);
    }
    case SkinHookKind::DefWindowProc:
    case SkinHookKind::DefMDIChildProc:
    case SkinHookKind::DefDlgProc: {
        using Fn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
        return reinterpret_cast<Fn>(entry.function)(m_hwnd, msg, wParam, lParam);
    }
    case SkinHookKind::DefFrameProc: {
        using Fn = LRESULT(WINAPI*)(HWND, HWND, UINT, WPARAM, LPARAM);
        return reinterpret_cast<Fn>(entry.function)(m_hwnd, reinterpret_cast<HWND>(entry.data), msg, wParam, lParam);
    }
    default:
        return 0;
    }
}

LRESULT SkinObject::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefaultWindowProc(msg, wParam, lParam);
}

bool SkinObject::OnSubclassMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
    // IsPassThrough has to be asked first: it also renews the opt-out state, which must happen
    // even when UsesDefProcPath then leaves the message to the other path.
    if (IsPassThrough(msg) || UsesDefProcPath(msg)) return false;
    result = WindowProc(msg, wParam, lParam);
    return true;
}

bool SkinObject::OnDefProcMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) {
    if (IsPassThrough(msg)) return false;
    if (msg == SkinQueryStateMessage()) {
        // The query came as far as the default procedure, so the application gave no answer of its
        // own; zero keeps the skin.
        result = 0;
        return true;
    }
    result = WindowProc(msg, wParam, lParam);
    return true;
}

// A window subclassed over an application procedure would meet the skin twice, here and when that
// procedure calls its default. True leaves the message to the second meeting.
bool SkinObject::UsesDefProcPath(UINT msg) const {
    if (msg == WM_TIMER || m_systemProc) return false;
    return true;
}

bool SkinObject::IsPassThrough(UINT msg) {
    switch (msg) {
    case WM_ACTIVATE:
    case WM_SETCURSOR:
    case WM_NOTIFY:
    case WM_COMMAND:
        return true;
    default:
        break;
    }
    // The update message only triggers the new query; it returns false and so still reaches
    // WindowProc.
    if (msg == SkinUpdateStateMessage() && m_hwnd)
        m_optedOut = ::SendMessageW(m_hwnd, SkinQueryStateMessage(), 0, 0) != 0;
    return false;
}

SkinSchema* SkinObject::GetSchema() const {
    if (m_privateSchema) return m_privateSchema;
    return m_manager ? m_manager->Schema() : nullptr;
}

COLORREF SkinObject::GetSysColor(int index) const {
    SkinSchema* schema = GetSchema();
    // A missing schema, missing metrics and a colour the metrics lack all become CLR_INVALID,
    // which no RGB value equals because its top byte is set, and so all three reach the fallback
    // palette.
    const COLORREF colour = schema && schema->Metrics() ? schema->Metrics()->GetColor(index) : CLR_INVALID;
    return colour != CLR_INVALID ? colour : FallbackPalette::Get(static_cast<DWORD>(index));
}

SkinMetrics* SkinObject::GetMetrics() const {
    SkinSchema* schema = GetSchema();
    return schema ? schema->Metrics() : nullptr;
}

bool SkinObject::IsSkinActive() const { return !m_optedOut && m_hwnd && m_manager && m_manager->IsThemeActive(); }

LRESULT SkinObject::Default() {
    const MSG* current = GetCurrentMessage();
    if (!current) return 0;
    // Repeats the message as it was received, whatever the handler has since done to its own
    // copies of the parameters.
    return DefaultWindowProc(current->message, current->wParam, current->lParam);
}

LRESULT SkinObject::CallDefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // While this entry is on top, a nested DefaultWindowProc goes to m_previousProc, even if the
    // outer message came in through one of the other hook kinds.
    PushHookEntry(msg, SkinHookKind::Subclass, nullptr, 0);
    const LRESULT result = ::DefWindowProcW(m_hwnd, msg, wParam, lParam);
    PopHookEntry();
    return result;
}
