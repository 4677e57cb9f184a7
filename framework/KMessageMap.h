#pragma once
// Message maps: each class declares a constant table of rows {message,
// notification code, first id, last id, call form, handler}. The macros below
// only build rows; dispatch is one plain loop in KWindow.cpp.
//
// Row conventions:
//  - window messages: {message, 0, 0, 0};
//  - commands (also their update handlers): {WM_COMMAND, notification code or
//    kUpdateCode, first id, last id};
//  - notifications: {WM_NOTIFY, low word of the notification code, ids};
//  - a registered message: {0xC000, ...} with the address of the variable that
//    holds its number in place of the call form;
//  - reflected messages: 0xBC00 + message, 0xBC4E for notifications and 0xBD11
//    for commands, with ids 0.
#include "framework/KWin32.h"

#include <bit>
#include <cstdint>

class KWindow;
class KCmdUI;

using KMsgHandler = void (KWindow::*)();

struct KMsgMapEntry {
    uint32_t message;
    uint32_t code;
    uint32_t firstId;
    uint32_t lastId;
    uintptr_t sig;  // call form, or for a registered message the address of its number
    KMsgHandler handler;
};

struct KMsgMap {
    const KMsgMap* base;               // null at the root
    const KMsgMapEntry* (*entries)();  // the class's rows, ending with a row of call form 0
};

struct KHandlerInfo {
    KWindow* target;
    KMsgHandler handler;
};

struct KNotifyRecord {
    LRESULT* result;
    NMHDR* header;
};

struct KCtlColorRecord {
    HWND control;
    HDC dc;
    uint32_t type;  // the WM_CTLCOLOR* message less WM_CTLCOLORMSGBOX
};

inline constexpr uint32_t kUpdateCode = 0xFFFFFFFFu;
inline constexpr UINT kMsgCtlColor = 0x19;     // the seven WM_CTLCOLOR* merged
inline constexpr UINT kMsgIdleUpdate = 0x363;  // wParam 1: disable items without an update handler
inline constexpr UINT kMsgInitialUpdate = 0x364;
inline constexpr UINT kMsgKickIdle = 0x36A;  // wakes a loop; never dispatched
inline constexpr UINT kMsgActivateTopLevel = 0x36E;
inline constexpr UINT kMsgReflectBase = 0xBC00;
inline constexpr uint32_t kReflectNotify = 0xBC4E0000u;
inline constexpr uint32_t kReflectCommand = 0xBD110000u;

// Call forms. Window messages (w = wParam, l = lParam; R: the handler's result
// is the message's):
enum KSig : uintptr_t {
    kSigEnd = 0,
    kSig_l_w = 1,         // LRESULT f(WPARAM)
    kSig_l_w_i_u = 3,     // LRESULT f(WPARAM, int sLO(l), UINT HI(l))
    kSig_brush_ctl = 4,   // HBRUSH f(HDC, HWND, UINT type) from a KCtlColorRecord
    kSig_l_u_l_u = 6,     // LRESULT f(UINT LO(w), LPARAM, UINT HI(w))
    kSig_l_u_u = 7,       // LRESULT f(UINT LO(w), UINT HI(w))
    kSig_l_l = 9,         // LRESULT f(LPARAM)
    kSig_l_w_l = 10,      // LRESULT f(WPARAM, LPARAM)
    kSig_l_u_u_l = 11,    // LRESULT f(UINT LO(w), UINT HI(w), LPARAM)
    kSig_v_v = 12,        // void f()            (also commands: true)
    kSig_v_w = 13,        // void f(WPARAM)      (also commands: void f(UINT id), true)
    kSig_v_w_l = 14,      // void f(WPARAM, LPARAM)
    kSig_v_i_i = 15,      // void f(int sLO(l), int sHI(l))
    kSig_v_w_u_u = 16,    // void f(WPARAM, UINT LO(l), UINT HI(l))
    kSig_v_b_l_w = 19,    // void f(bool l == own window, LPARAM, WPARAM)
    kSig_v_u_l_u = 28,    // void f(UINT LO(w), LPARAM, UINT HI(w))
    kSig_v_i_i_l = 29,    // void f(int sLO(w), int sHI(w), LPARAM)
    kSig_v_wi_wi = 30,    // void f(int sLO(w), int sHI(w))
    kSig_v_l = 31,        // void f(LPARAM)
    kSig_one_w_l = 32,    // void f(WPARAM, LPARAM), result 1
    kSig_l_lu_lu = 34,    // LRESULT f(UINT LO(l), UINT HI(l))
    kSig_l_v = 35,        // LRESULT f()         (also commands: bool f(), its result)
    kSig_l_u_u_u_u = 46,  // LRESULT f(LO(w), HI(w), LO(l), HI(l)); 0 = not handled
    kSig_v_u_u_l = 48,    // void f(UINT LO(w), UINT HI(w), LPARAM)
    // Commands only:
    kSig_b_id = 2,          // bool f(UINT id), its result
    kSig_notify = 38,       // void f(NMHDR*, LRESULT*), true
    kSig_b_notify = 39,     // bool f(NMHDR*, LRESULT*), its result
    kSig_notify_id = 40,    // void f(UINT id, NMHDR*, LRESULT*), true
    kSig_b_notify_id = 41,  // bool f(UINT id, NMHDR*, LRESULT*), its result
    kSig_cmdui = 44,        // void f(KCmdUI*)
    kSig_cmdui_id = 45,     // void f(KCmdUI*, UINT id)
    kSig_extra = 47,        // bool f(void* extra), its result
};

// The handler's exact type is checked at the row, then erased.
// (The pointer's bits are kept; the row's call form says how to call it again.)
template <class Target, class Fn>
inline KMsgHandler KMsgCast(Fn Target::*fn) {
    return static_cast<KMsgHandler>(std::bit_cast<void (Target::*)()>(fn));
}

#define K_DECLARE_MESSAGE_MAP()                                            \
public:                                                                    \
    static const KMsgMap kMessageMap;                                      \
    static const KMsgMapEntry* MessageEntries();                           \
    const KMsgMap* GetMessageMap() const override { return &kMessageMap; } \
                                                                           \
private:

// The rows live in a function so that they need no static initialisation
// order and can name the class through KMapClass.
#define K_BEGIN_MESSAGE_MAP(ThisClass, BaseClass)                                                 \
    const KMsgMap ThisClass::kMessageMap = {&BaseClass::kMessageMap, &ThisClass::MessageEntries}; \
    const KMsgMapEntry* ThisClass::MessageEntries() {                                             \
        using KMapClass [[maybe_unused]] = ThisClass;                                             \
        static const KMsgMapEntry entries[] = {
#define K_END_MESSAGE_MAP()          \
    { 0, 0, 0, 0, kSigEnd, nullptr } \
    }                                \
    ;                                \
    return entries;                  \
    }

#define K_ROW(msg, code, first, last, sig, Type, fn)                                         \
    {static_cast<uint32_t>(msg),  static_cast<uint32_t>(code), static_cast<uint32_t>(first), \
     static_cast<uint32_t>(last), static_cast<uintptr_t>(sig), KMsgCast<KMapClass, Type>(&KMapClass::fn)},

// Window messages. Each row checks the handler's exact type.
#define K_ON_MESSAGE(msg, fn)   K_ROW(msg, 0, 0, 0, kSig_l_w_l, LRESULT(WPARAM, LPARAM), fn)
#define K_ON_WM_CREATE(fn)      K_ROW(WM_CREATE, 0, 0, 0, kSig_l_l, LRESULT(LPARAM), fn)
#define K_ON_WM_DESTROY(fn)     K_ROW(WM_DESTROY, 0, 0, 0, kSig_v_v, void(), fn)
#define K_ON_WM_CLOSE(fn)       K_ROW(WM_CLOSE, 0, 0, 0, kSig_v_v, void(), fn)
#define K_ON_WM_PAINT(fn)       K_ROW(WM_PAINT, 0, 0, 0, kSig_v_v, void(), fn)
#define K_ON_WM_ERASEBKGND(fn)  K_ROW(WM_ERASEBKGND, 0, 0, 0, kSig_l_w, LRESULT(WPARAM), fn)
#define K_ON_WM_SIZE(fn)        K_ROW(WM_SIZE, 0, 0, 0, kSig_v_w_u_u, void(WPARAM, UINT, UINT), fn)
#define K_ON_WM_MOVE(fn)        K_ROW(WM_MOVE, 0, 0, 0, kSig_v_i_i, void(int, int), fn)
#define K_ON_WM_TIMER(fn)       K_ROW(WM_TIMER, 0, 0, 0, kSig_v_w, void(WPARAM), fn)
#define K_ON_WM_SETFOCUS(fn)    K_ROW(WM_SETFOCUS, 0, 0, 0, kSig_v_w, void(WPARAM), fn)
#define K_ON_WM_KEYDOWN(fn)     K_ROW(WM_KEYDOWN, 0, 0, 0, kSig_v_w_u_u, void(WPARAM, UINT, UINT), fn)
#define K_ON_WM_CHAR(fn)        K_ROW(WM_CHAR, 0, 0, 0, kSig_v_w_u_u, void(WPARAM, UINT, UINT), fn)
#define K_ON_WM_LBUTTONDOWN(fn) K_ROW(WM_LBUTTONDOWN, 0, 0, 0, kSig_v_w_l, void(WPARAM, LPARAM), fn)
#define K_ON_WM_LBUTTONUP(fn)   K_ROW(WM_LBUTTONUP, 0, 0, 0, kSig_v_w_l, void(WPARAM, LPARAM), fn)
#define K_ON_WM_MOUSEMOVE(fn)   K_ROW(WM_MOUSEMOVE, 0, 0, 0, kSig_v_w_l, void(WPARAM, LPARAM), fn)
#define K_ON_WM_CTLCOLOR(fn)    K_ROW(kMsgCtlColor, 0, 0, 0, kSig_brush_ctl, HBRUSH(HDC, HWND, UINT), fn)
#define K_ON_IDLE_UPDATE(fn)    K_ROW(kMsgIdleUpdate, 0, 0, 0, kSig_l_w_l, LRESULT(WPARAM, LPARAM), fn)
#define K_ON_REGISTERED_MESSAGE(numberVariable, fn) \
    {0xC000u,                                       \
     0,                                             \
     0,                                             \
     0,                                             \
     reinterpret_cast<uintptr_t>(&numberVariable),  \
     KMsgCast<KMapClass, LRESULT(WPARAM, LPARAM)>(&KMapClass::fn)},

// Commands.
#define K_ON_COMMAND(id, fn)                K_ROW(WM_COMMAND, 0, id, id, kSig_v_v, void(), fn)
#define K_ON_COMMAND_RANGE(first, last, fn) K_ROW(WM_COMMAND, 0, first, last, kSig_v_w, void(UINT), fn)
#define K_ON_COMMAND_EX(id, fn)             K_ROW(WM_COMMAND, 0, id, id, kSig_b_id, bool(UINT), fn)
#define K_ON_CONTROL(code, id, fn)          K_ROW(WM_COMMAND, code, id, id, kSig_v_v, void(), fn)
#define K_ON_BN_CLICKED(id, fn)             K_ON_CONTROL(BN_CLICKED, id, fn)
#define K_ON_EN_CHANGE(id, fn)              K_ON_CONTROL(EN_CHANGE, id, fn)
#define K_ON_UPDATE_COMMAND_UI(id, fn)      K_ROW(WM_COMMAND, kUpdateCode, id, id, kSig_cmdui, void(KCmdUI*), fn)
#define K_ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) \
    K_ROW(WM_COMMAND, kUpdateCode, first, last, kSig_cmdui_id, void(KCmdUI*, UINT), fn)
#define K_ON_NOTIFY(code, id, fn) \
    K_ROW(WM_NOTIFY, static_cast<uint16_t>(code), id, id, kSig_notify, void(NMHDR*, LRESULT*), fn)
#define K_ON_NOTIFY_RANGE(code, first, last, fn) \
    K_ROW(WM_NOTIFY, static_cast<uint16_t>(code), first, last, kSig_notify_id, void(UINT, NMHDR*, LRESULT*), fn)
#define K_ON_NOTIFY_EX(code, id, fn) \
    K_ROW(WM_NOTIFY, static_cast<uint16_t>(code), id, id, kSig_b_notify, bool(NMHDR*, LRESULT*), fn)

// Reflected to the child's own object.
#define K_ON_NOTIFY_REFLECT(code, fn) \
    K_ROW(0xBC4E, static_cast<uint16_t>(code), 0, 0, kSig_notify, void(NMHDR*, LRESULT*), fn)
#define K_ON_CONTROL_REFLECT(code, fn) K_ROW(0xBD11, code, 0, 0, kSig_v_v, void(), fn)
#define K_ON_MESSAGE_REFLECT(msg, fn)  K_ROW(kMsgReflectBase + (msg), 0, 0, 0, kSig_l_w_l, LRESULT(WPARAM, LPARAM), fn)
#define K_ON_WM_CTLCOLOR_REFLECT(fn) \
    K_ROW(kMsgReflectBase + kMsgCtlColor, 0, 0, 0, kSig_brush_ctl, HBRUSH(HDC, HWND, UINT), fn)
