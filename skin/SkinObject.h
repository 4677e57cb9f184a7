#pragma once
// The skin object of one window: it sees the window's messages either through
// the shared subclass procedure (windows whose procedure is the system's) or
// through the default-procedure calls of an application procedure, which the
// import hooks route to SkinManager::DispatchDefProc. Every control skin
// derives from it; the base passes every message on unchanged.
//
// Invariants:
//  1. A subclassed window keeps its previous procedure in a window property
//     as well as in its object, so a message that reaches SkinSubclassProc
//     after the object is gone still goes to that procedure, never answered 0.
//  2. Unsubclassing puts the previous procedure back only while the window
//     exists and its procedure is still SkinSubclassProc; otherwise (another
//     component subclassed it since) the property stays and forwards.
//  3. Each message in progress holds a hook entry and a reference, so the
//     object outlives its detachment until the message returns.
#include "framework/KCriticalSection.h"
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "skin/SkinRefObject.h"

#include <cstdint>
#include <vector>

class SkinManager;
class SkinSchema;
class SkinWindow;
class SkinMetrics;

// How a message reached the object, and how its default is called.
enum class SkinHookKind : int {
    Subclass = 0,        // through SkinSubclassProc
    CallWindowProc = 1,  // data: the procedure called
    DefWindowProc = 2,
    DefMDIChildProc = 3,
    DefFrameProc = 4,  // data: the MDI client window
    DefDlgProc = 5,
};

struct SkinHookEntry {
    SkinHookKind kind;
    void* function;  // the saved system function to forward to
    LONG_PTR data;
    UINT message;
};

// The registered messages "WM_SKINFRAMEWORK_UPDATESTATE" and
// "WM_SKINFRAMEWORK_QUERYSTATE" (a window answering the latter with non-zero
// keeps the system look; its object stays attached but passive).
UINT SkinUpdateStateMessage();
UINT SkinQueryStateMessage();

// Whether a procedure value is one of the system's procedure handles rather
// than an address: 0xFFFF0000 and above for 32-bit values, and 0xFFFF0000 to
// 0xFFFFFFFF with the upper half zero for 64-bit ones (Wine's handles).
bool IsProcedureHandleValue(std::uint64_t value, int pointerBits);

LRESULT CALLBACK SkinSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class SkinObject : public SkinRefObject {
public:
    SkinObject();

    bool AttachWindow(HWND hwnd, const CREATESTRUCTW* createStruct, int flag);
    bool Subclass();
    void Unsubclass(bool restore);

    void PushHookEntry(UINT msg, SkinHookKind kind, void* function, LONG_PTR data);
    void PopHookEntry();
    // The message of the newest hook entry, 0 when none.
    UINT CurrentHookMessage() const;
    int HookDepth() const;

    virtual void OnThemeChanged(bool wasActive, bool isActive);
    virtual int Refresh() { return 0; }
    virtual int OnAttached(const CREATESTRUCTW* createStruct, int flag);
    virtual void OnDetached(bool) {}
    virtual LRESULT DefaultWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual bool OnSubclassMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result);
    virtual bool OnDefProcMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result);
    virtual bool UsesDefProcPath(UINT msg) const;
    virtual bool IsPassThrough(UINT msg);
    // The timer procedure of the frame refresh a reordered window gets, or null
    // for a skin that draws no frame.
    virtual TIMERPROC FrameRefreshTimerProc() const { return nullptr; }
    // The window frame skin this object is, or null.
    virtual SkinWindow* AsSkinWindow() { return nullptr; }

    WNDPROC* GetProcCell() { return &m_previousProc; }
    SkinSchema* GetSchema() const;
    SkinMetrics* GetMetrics() const;
    COLORREF GetSysColor(int index) const;
    bool IsSkinActive() const;
    LRESULT Default();
    LRESULT CallDefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND Hwnd() const { return m_hwnd; }
    WNDPROC PreviousProc() const { return m_previousProc; }
    const KString& ClassName() const { return m_className; }
    bool IsWindowsForms() const { return m_windowsForms; }
    bool IsOptedOut() const { return m_optedOut; }
    bool IsUnicode() const { return m_unicode; }
    bool HasSystemProc() const { return m_systemProc; }
    bool IsSubclassed() const { return m_subclassed; }
    // 2 for a dialog, 6 for a property-sheet page, 0 otherwise. The window
    // frame skin keeps it; until it is built every window's object does.
    int DialogKind() const { return m_dialogKind; }

    void SetManager(SkinManager* manager) { m_manager = manager; }
    void SetClassName(const wchar_t* name) { m_className = name; }
    void SetWindowsForms(bool on) { m_windowsForms = on; }
    void SetDialogKind(int kind) { m_dialogKind = kind; }
    void SetAlwaysSubclass(bool on) { m_alwaysSubclass = on; }

protected:
    ~SkinObject() override;

    HWND m_hwnd = nullptr;
    WNDPROC m_previousProc = nullptr;
    SkinManager* m_manager = nullptr;
    KString m_className;
    bool m_windowsForms = false;
    bool m_optedOut = false;
    bool m_unicode = true;
    bool m_systemProc = false;
    bool m_subclassed = false;
    bool m_alwaysSubclass = false;
    int m_dialogKind = 0;
    SkinSchema* m_privateSchema = nullptr;

private:
    mutable CRITICAL_SECTION m_hookLock;
    std::vector<SkinHookEntry> m_hooks;
};
