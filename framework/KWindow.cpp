/*
 * Turns the messages and commands that reach a window into calls on member functions listed in
 * message-map tables. WindowProc hands a message to OnWndMsg, which sends commands and
 * notifications to OnCommand and OnNotify and looks up the rest through a shared cache; what stays
 * unhandled goes to DefWindowProc. Commands and notifications meet in OnCmdMsg, which walks the
 * maps itself. KWindow's own rows offer a control's messages back to that control before the
 * default handling. They read the current-message slot filled by CallWindowProcedure, so they work
 * only while a message is being delivered.
 */
#include "framework/KWindow.h"

#include "framework/KSubclass.h"
#include "framework/detail/WindowState.h"

#include <bit>

namespace {

// The dispatch cache: one lookup per slot, overwritten by the next lookup that
// falls on it. Misses are cached as a null entry.
struct CacheSlot {
    uint32_t message;
    const KMsgMapEntry* entry;
    const KMsgMap* map;
};

// Zeroed slots hold a null map, which no real map's address equals, so an unused slot is not taken
// for a cached miss.
struct DispatchCache {
    CRITICAL_SECTION lock;
    CacheSlot slots[512];
    DispatchCache() : slots{} { ::InitializeCriticalSection(&lock); }
    ~DispatchCache() { ::DeleteCriticalSection(&lock); }
    DispatchCache(const DispatchCache&) = delete;
    DispatchCache& operator=(const DispatchCache&) = delete;
};

DispatchCache& Cache() {
    static DispatchCache cache;
    return cache;
}

// Scoped hold on the cache lock that can end early; m_held keeps the destructor from leaving the
// critical section twice.
class CacheLock {
public:
    explicit CacheLock(DispatchCache& cache) : m_cache(cache) { ::EnterCriticalSection(&m_cache.lock); }
    ~CacheLock() { Leave(); }
    void Leave() {
        if (m_held) ::LeaveCriticalSection(&m_cache.lock);
        m_held = false;
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

private:
    DispatchCache& m_cache;
    bool m_held = true;
};

constexpr UINT kFirstRegisteredMessage = 0xC000;

UINT Lo(uintptr_t v) { return static_cast<UINT>(v & 0xFFFF); }
UINT Hi(uintptr_t v) { return static_cast<UINT>((v >> 16) & 0xFFFF); }
// Signed halves, for coordinates that go negative on a monitor left of or above the primary one:
// 0xFFF6 is 65526 through Lo but -10 here.
int SLo(uintptr_t v) { return static_cast<short>(v & 0xFFFF); }
int SHi(uintptr_t v) { return static_cast<short>((v >> 16) & 0xFFFF); }

// Gives a stored handler back its real type. Only equal size is checked, so the sig in a row must
// describe its handler's parameters exactly.
template <class F>
F As(KMsgHandler handler) {
    return std::bit_cast<F>(handler);
}

bool Matches(const KMsgMapEntry& e, uint32_t message, uint32_t code, uint32_t id) {
    return e.message == message && e.code == code && e.firstId <= id && id <= e.lastId;
}

// The kSigEnd row is the only stop, so a table must end with one. The first match wins, and id
// ranges include both ends.
const KMsgMapEntry* FindInTable(const KMsgMapEntry* e, uint32_t message, uint32_t code, uint32_t id) {
    for (; e->sig != kSigEnd; ++e) {
        if (Matches(*e, message, code, id)) return e;
    }
    return nullptr;
}

// Registered message numbers are known only at run time, so such a row carries 0xC000 as a marker
// and keeps the address of the variable with the real number in sig. The marker is tested first
// because sig in an ordinary row is not an address.
const KMsgMapEntry* FindRegistered(const KMsgMapEntry* e, UINT message) {
    for (; e->sig != kSigEnd; ++e) {
        if (e->message == kFirstRegisteredMessage && e->code == 0 && e->firstId == 0 &&
            *reinterpret_cast<const UINT*>(e->sig) == message)
            return e;
    }
    return nullptr;
}

// Window messages are searched with code 0 and id 0, so their rows must allow both. A base map is
// visited only after a miss, which lets derived rows hide it.
const KMsgMapEntry* LookUp(const KMsgMap* map, UINT message) {
    for (; map; map = map->base) {
        const KMsgMapEntry* e = message >= kFirstRegisteredMessage ? FindRegistered(map->entries(), message)
                                                                   : FindInTable(map->entries(), message, 0, 0);
        if (e) return e;
    }
    return nullptr;
}

LRESULT CallRegistered(KWindow* w, const KMsgMapEntry* e, WPARAM wParam, LPARAM lParam) {
    return (w->*As<LRESULT (KWindow::*)(WPARAM, LPARAM)>(e->handler))(wParam, lParam);
}

// Calls a window-message handler in the form of its row; false when the row's
// form does not handle the message.
bool CallWindowHandler(KWindow* w, const KMsgMapEntry* e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    const KMsgHandler h = e->handler;
    LRESULT r = 0;
    switch (e->sig) {
    case kSig_l_w:
        r = (w->*As<LRESULT (KWindow::*)(WPARAM)>(h))(wp);
        break;
    case kSig_l_w_i_u:
        r = (w->*As<LRESULT (KWindow::*)(WPARAM, int, UINT)>(h))(wp, SLo(lp), Hi(lp));
        break;
    case kSig_brush_ctl: {
        auto* rec = reinterpret_cast<KCtlColorRecord*>(lp);
        r = reinterpret_cast<LRESULT>(
            (w->*As<HBRUSH (KWindow::*)(HDC, HWND, UINT)>(h))(rec->dc, rec->control, rec->type));
        break;
    }
    case kSig_l_u_l_u:
        r = (w->*As<LRESULT (KWindow::*)(UINT, LPARAM, UINT)>(h))(Lo(wp), lp, Hi(wp));
        break;
    case kSig_l_u_u:
        r = (w->*As<LRESULT (KWindow::*)(UINT, UINT)>(h))(Lo(wp), Hi(wp));
        break;
    case kSig_l_l:
        r = (w->*As<LRESULT (KWindow::*)(LPARAM)>(h))(lp);
        break;
    case kSig_l_w_l:
        r = (w->*As<LRESULT (KWindow::*)(WPARAM, LPARAM)>(h))(wp, lp);
        break;
    case kSig_l_u_u_l:
        r = (w->*As<LRESULT (KWindow::*)(UINT, UINT, LPARAM)>(h))(Lo(wp), Hi(wp), lp);
        break;
    case kSig_v_v:
        (w->*As<void (KWindow::*)()>(h))();
        break;
    case kSig_v_w:
        (w->*As<void (KWindow::*)(WPARAM)>(h))(wp);
        break;
    case kSig_v_w_l:
        (w->*As<void (KWindow::*)(WPARAM, LPARAM)>(h))(wp, lp);
        break;
    case kSig_v_i_i:
        (w->*As<void (KWindow::*)(int, int)>(h))(SLo(lp), SHi(lp));
        break;
    case kSig_v_w_u_u:
        (w->*As<void (KWindow::*)(WPARAM, UINT, UINT)>(h))(wp, Lo(lp), Hi(lp));
        break;
    case kSig_v_b_l_w:
        (w->*As<void (KWindow::*)(bool, LPARAM, WPARAM)>(h))(reinterpret_cast<HWND>(lp) == w->Hwnd(), lp, wp);
        break;
    case kSig_v_u_l_u:
        (w->*As<void (KWindow::*)(UINT, LPARAM, UINT)>(h))(Lo(wp), lp, Hi(wp));
        break;
    case kSig_v_i_i_l:
        (w->*As<void (KWindow::*)(int, int, LPARAM)>(h))(SLo(wp), SHi(wp), lp);
        break;
    case kSig_v_wi_wi:
        (w->*As<void (KWindow::*)(int, int)>(h))(SLo(wp), SHi(wp));
        break;
    case kSig_v_l:
        (w->*As<void (KWindow::*)(LPARAM)>(h))(lp);
        break;
    case kSig_one_w_l:
        (w->*As<void (KWindow::*)(WPARAM, LPARAM)>(h))(wp, lp);
        r = 1;
        break;
    case kSig_l_lu_lu:
        r = (w->*As<LRESULT (KWindow::*)(UINT, UINT)>(h))(Lo(lp), Hi(lp));
        break;
    case kSig_l_v:
        r = (w->*As<LRESULT (KWindow::*)()>(h))();
        break;
    // A zero result counts as not handled, so WindowProc goes on to DefWindowProc.
    case kSig_l_u_u_u_u:
        r = (w->*As<LRESULT (KWindow::*)(UINT, UINT, UINT, UINT)>(h))(Lo(wp), Hi(wp), Lo(lp), Hi(lp));
        if (r == 0) return false;
        break;
    case kSig_v_u_u_l:
        (w->*As<void (KWindow::*)(UINT, UINT, LPARAM)>(h))(Lo(wp), Hi(wp), lp);
        break;
    default:  // the command forms take no window message
        break;
    }
    (void)msg;
    *result = r;
    return true;
}

// Calls a command handler in its command form; returns what OnCmdMsg reports.
bool CallCommandHandler(KWindow* w, const KMsgMapEntry* e, UINT id, void* extra) {
    const KMsgHandler h = e->handler;
    switch (e->sig) {
    case kSig_b_id:
        return (w->*As<bool (KWindow::*)(UINT)>(h))(id);
    case kSig_v_v:
        (w->*As<void (KWindow::*)()>(h))();
        return true;
    // The same sig means a WPARAM parameter in CallWindowHandler but a UINT id here, so the right
    // signature depends on how the row is reached.
    case kSig_v_w:
        (w->*As<void (KWindow::*)(UINT)>(h))(id);
        return true;
    case kSig_l_v:
        return (w->*As<bool (KWindow::*)()>(h))();
    // The notification forms need extra to be the KNotifyRecord built by OnNotify or
    // OnChildNotify; the handler answers through n->result.
    case kSig_notify: {
        auto* n = static_cast<KNotifyRecord*>(extra);
        (w->*As<void (KWindow::*)(NMHDR*, LRESULT*)>(h))(n->header, n->result);
        return true;
    }
    case kSig_b_notify: {
        auto* n = static_cast<KNotifyRecord*>(extra);
        return (w->*As<bool (KWindow::*)(NMHDR*, LRESULT*)>(h))(n->header, n->result);
    }
    case kSig_notify_id: {
        auto* n = static_cast<KNotifyRecord*>(extra);
        (w->*As<void (KWindow::*)(UINT, NMHDR*, LRESULT*)>(h))(id, n->header, n->result);
        return true;
    }
    case kSig_b_notify_id: {
        auto* n = static_cast<KNotifyRecord*>(extra);
        return (w->*As<bool (KWindow::*)(UINT, NMHDR*, LRESULT*)>(h))(id, n->header, n->result);
    }
    case kSig_cmdui:
    case kSig_cmdui_id: {
        auto* ui = static_cast<KCmdUI*>(extra);
        if (e->sig == kSig_cmdui) {
            (w->*As<void (KWindow::*)(KCmdUI*)>(h))(ui);
        } else {
            (w->*As<void (KWindow::*)(KCmdUI*, UINT)>(h))(ui, id);
        }
        // A handler declines by setting continueRouting. It is cleared so that the next handler
        // offered the same KCmdUI starts without it.
        if (ui && ui->continueRouting) {
            ui->continueRouting = false;
            return false;
        }
        return true;
    }
    case kSig_extra:
        return (w->*As<bool (KWindow::*)(void*)>(h))(extra);
    default:
        return false;
    }
}

bool IsTopLevel(HWND hwnd) { return !(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD); }

}  // namespace

const KMsgMap KWindow::kMessageMap = {nullptr, &KWindow::MessageEntries};

const KMsgMapEntry* KWindow::MessageEntries() {
    using KMapClass = KWindow;
    // The seven system color messages share one handler that folds them into a single internal
    // message. New rows belong above the kSigEnd row, where searches stop.
    static const KMsgMapEntry entries[] = {
        K_ON_MESSAGE(WM_CTLCOLORMSGBOX, OnCtlColorMessage) K_ON_MESSAGE(WM_CTLCOLOREDIT, OnCtlColorMessage)
            K_ON_MESSAGE(WM_CTLCOLORLISTBOX, OnCtlColorMessage) K_ON_MESSAGE(WM_CTLCOLORBTN, OnCtlColorMessage)
                K_ON_MESSAGE(WM_CTLCOLORDLG, OnCtlColorMessage) K_ON_MESSAGE(WM_CTLCOLORSCROLLBAR, OnCtlColorMessage)
                    K_ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorMessage) K_ON_WM_CTLCOLOR(OnMergedCtlColor) K_ON_MESSAGE(
                        WM_VKEYTOITEM, OnChildNotifyDefault) K_ON_MESSAGE(WM_CHARTOITEM, OnChildNotifyDefault)
                        K_ON_MESSAGE(WM_DRAWITEM, OnDrawItemDefault) K_ON_MESSAGE(WM_MEASUREITEM, OnMeasureItemDefault)
                            K_ON_MESSAGE(WM_COMPAREITEM, OnChildNotifyDefault) K_ON_MESSAGE(
                                WM_DELETEITEM, OnChildNotifyDefault) K_ON_MESSAGE(WM_HSCROLL, OnChildNotifyDefault)
                                K_ON_MESSAGE(WM_VSCROLL, OnChildNotifyDefault)
                                    K_ON_MESSAGE(WM_PARENTNOTIFY, OnParentNotifyDefault)
                                        K_ON_MESSAGE(WM_DISPLAYCHANGE, OnBroadcastToDescendants)
                                            K_ON_MESSAGE(WM_SETTINGCHANGE, OnBroadcastToDescendants)
                                                K_ON_MESSAGE(WM_DEVMODECHANGE, OnDevModeChange)
                                                    K_ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
                                                        K_ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
                                                            K_ON_MESSAGE(kMsgActivateTopLevel, OnActivateTopLevel)
                                                                K_ON_MESSAGE(WM_NCDESTROY, OnNcDestroyDefault){
                                                                    0, 0, 0, 0, kSigEnd, nullptr}};
    return entries;
}

KWindow::~KWindow() {
    // Destroy here, while the object is still a KWindow, so the window's last
    // messages reach this class's maps rather than a half-destroyed object.
    HWND hwnd = Hwnd();
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

// Asking for kMessageMapWindow is what justifies the downcast; objects of other kinds on the
// window are passed over.
KWindow* KWindow::FromHandle(HWND hwnd) { return static_cast<KWindow*>(GetWindowObject(hwnd, kMessageMapWindow)); }

bool KWindow::Attach(HANDLE hwnd) {
    // SubclassWindow sets the kind and calls the virtual Attach again, so the second pass takes
    // the base path. On failure it restores the old kind.
    if (m_kind != kMessageMapWindow) return SubclassWindow(static_cast<HWND>(hwnd), kMessageMapWindow);
    return KWindowBase::Attach(hwnd);
}

bool KWindow::PreTranslateMessage(MSG* msg) {
    FilterToolTipMessage(msg);
    return false;
}

LRESULT KWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(msg, wParam, lParam, &result)) return result;
    return DefWindowProc(msg, wParam, lParam);
}

bool KWindow::IsFrameWnd() const { return false; }
bool KWindow::IsView() const { return false; }

const KMsgMap* KWindow::GetMessageMap() const { return &kMessageMap; }

// Returns true when handled, with the answer in result, which may be null. WM_COMMAND and
// WM_NOTIFY return before the cache, so their rows are found through OnCmdMsg instead.
bool KWindow::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT local = 0;
    if (!result) result = &local;
    if (msg == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return false;
        *result = 1;
        return true;
    }
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header || !header->hwndFrom) return false;
        return OnNotify(header, result);
    }
    // Tells the top-level parent only when activation crosses between owner groups, not between a
    // frame and its own dialog. A window without a KWindow leaves otherTop null and counts as
    // another group. The map search still follows.
    if (msg == WM_ACTIVATE && IsTopLevel(Hwnd())) {
        HWND top = GetTopLevelParent();
        auto other = reinterpret_cast<HWND>(lParam);
        HWND otherTop = nullptr;
        if (KWindow* otherObject = FromHandle(other)) otherTop = otherObject->GetTopLevelParent();
        if (top && top != otherTop && FromHandle(top)) {
            HWND pair[2] = {Hwnd(), other};
            ::SendMessageW(top, kMsgActivateTopLevel, wParam, reinterpret_cast<LPARAM>(pair));
        }
    }
    if (msg == WM_SETCURSOR) {
        const int hit = SLo(static_cast<uintptr_t>(lParam));
        const UINT mouse = Hi(static_cast<uintptr_t>(lParam));
        // Windows reports HTERROR with a button press for a click on a disabled window, such as a
        // frame behind a modal dialog. Raising the last active popup shows what is blocking it.
        if (hit == HTERROR && (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)) {
            HWND top = GetTopLevelParent();
            HWND popup = top ? ::GetLastActivePopup(top) : nullptr;
            if (popup && popup != ::GetForegroundWindow() && ::IsWindowEnabled(popup)) {
                ::SetForegroundWindow(popup);
                *result = 1;
                return true;
            }
        }
    }

    const KMsgMap* map = GetMessageMap();
    DispatchCache& cache = Cache();
    CacheLock lock(cache);
    // Both parts are below 512, so their XOR is too: map bits 0x140 and message 0x000F give slot
    // 0x14F.
    CacheSlot& slot = cache.slots[(reinterpret_cast<uintptr_t>(map) & 0x1FF) ^ (msg & 0x1FF)];
    const KMsgMapEntry* entry;
    if (slot.message == msg && slot.map == map) {
        entry = slot.entry;
        // Unlocked before the handler runs, since it may take long or send more messages. The
        // entry is already copied, so the slot may be overwritten meanwhile.
        lock.Leave();
        if (!entry) return false;
    } else {
        slot.message = msg;
        slot.map = map;
        entry = LookUp(map, msg);
        slot.entry = entry;
        lock.Leave();
        if (!entry) return false;
    }
    if (msg >= kFirstRegisteredMessage) {
        *result = CallRegistered(this, entry, wParam, lParam);
        return true;
    }
    return CallWindowHandler(this, entry, msg, wParam, lParam, result);
}

bool KWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = Lo(wParam);
    const UINT code = Hi(wParam);
    if (lParam) {
        if (KWindow* control = FromHandle(reinterpret_cast<HWND>(lParam))) {
            if (control->SendChildNotifyLastMsg(nullptr)) return true;
        }
        if (id == 0) return false;
        return OnCmdMsg(id, code, nullptr, nullptr);
    }
    if (id == 0) return false;
    // Asking the update handler first keeps a shortcut key from running a command whose menu item
    // would be gray.
    KTestCmdUI probe;
    probe.id = id;
    OnCmdMsg(id, kUpdateCode, &probe, nullptr);
    if (!probe.enabled) return true;  // disabled by its update handler: dropped
    // The high word of wParam is 0 for a menu and 1 for an accelerator; passing 0 lets one row
    // serve both.
    return OnCmdMsg(id, 0, nullptr, nullptr);
}

bool KWindow::OnNotify(NMHDR* header, LRESULT* result) {
    KNotifyRecord record{result, header};
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom));
    // The high word is WM_NOTIFY, which OnCmdMsg splits off again. Codes are negative, so only
    // their low half is kept: NM_CLICK, -2, gives 0x004EFFFE and matches a row with code 0xFFFE.
    return OnCmdMsg(id, 0x004E0000u | Lo(header->code), &record, nullptr);
}

// With info set, it reports the target and handler without calling anything. The first matching
// row settles the outcome: when its handler returns false, base maps are not tried.
bool KWindow::OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info) {
    uint32_t message;
    uint32_t entryCode;
    // kUpdateCode is kept whole as the row's code. In other codes the high word names the message,
    // and 0 there stands for WM_COMMAND.
    if (code == kUpdateCode) {
        message = WM_COMMAND;
        entryCode = kUpdateCode;
    } else {
        message = Hi(code) ? Hi(code) : WM_COMMAND;
        entryCode = Lo(code);
    }
    for (const KMsgMap* map = GetMessageMap(); map; map = map->base) {
        const KMsgMapEntry* e = FindInTable(map->entries(), message, entryCode, id);
        if (!e) continue;
        if (info) {
            info->target = this;
            info->handler = e->handler;
            return true;
        }
        return CallCommandHandler(this, e, id, extra);
    }
    return false;
}

// Runs in the control, with a message its parent received; true means the parent need not handle
// it. Adding kMsgReflectBase keeps reflected messages apart from those sent to the control itself.
bool KWindow::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT local = 0;
    if (!result) result = &local;
    switch (msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
        return OnWndMsg(kMsgReflectBase + msg, wParam, lParam, result);
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        KNotifyRecord record{result, header};
        // Reflected rows are searched with id 0, so they match whatever id the control has in its
        // parent.
        return OnCmdMsg(0, kReflectNotify | Lo(header->code), &record, nullptr);
    }
    case WM_COMMAND:
        if (OnCmdMsg(0, kReflectCommand | Hi(wParam), nullptr, nullptr)) {
            *result = 1;
            return true;
        }
        return false;
    default:
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
            KCtlColorRecord record{nullptr, reinterpret_cast<HDC>(wParam), msg - WM_CTLCOLORMSGBOX};
            if (!OnWndMsg(kMsgReflectBase + kMsgCtlColor, 0, reinterpret_cast<LPARAM>(&record), result)) return false;
            // A null brush counts as unhandled, so the parent can still supply one.
            return *result != 0;
        }
        return false;
    }
}

// Call it only while the parent's message is being delivered, because that message is what gets
// passed on.
bool KWindow::SendChildNotifyLastMsg(LRESULT* result) {
    const MSG* m = kwin::detail::CurrentMessage();
    return OnChildNotify(m->message, m->wParam, m->lParam, result);
}

KWindow* KWindow::GetParentFrame() const {
    // Starts at the parent, so a frame does not find itself. For a popup GetParent gives the
    // owner, so the search can go from a dialog to its frame.
    for (HWND up = ::GetParent(Hwnd()); up; up = ::GetParent(up)) {
        KWindow* w = FromHandle(up);
        if (w && w->IsFrameWnd()) return w;
    }
    return nullptr;
}

namespace {

// Borrows a child's handle for a KCmdUI; never destroys it.
class BorrowedWindow : public KWindow {
public:
    explicit BorrowedWindow(HWND hwnd) { m_handle = hwnd; }
    // Cleared before ~KWindow runs, which destroys whatever window Hwnd() still names.
    ~BorrowedWindow() override { m_handle = nullptr; }
};

}  // namespace

// Visits direct children only. This window's own maps get the first chance at each update;
// otherwise DoUpdate turns to target.
void KWindow::UpdateDialogControls(KWindow* target, bool disableIfNoHandler) {
    for (HWND child = ::GetTopWindow(Hwnd()); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        BorrowedWindow borrowed(child);
        KCmdUI ui;
        ui.id = Lo(static_cast<uintptr_t>(::GetDlgCtrlID(child)));
        ui.other = &borrowed;
        if (OnCmdMsg(ui.id, kUpdateCode, &ui, nullptr)) continue;
        bool disable = disableIfNoHandler;
        // Only a button may be grayed for want of a handler. Automatic check boxes and radio
        // buttons keep their own state, and a group box is just a frame, so they stay enabled.
        const bool isButton = (::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
        const auto buttonType = static_cast<UINT>(::GetWindowLongPtrW(child, GWL_STYLE) & 0xF);
        if (!isButton || buttonType == BS_AUTOCHECKBOX || buttonType == BS_AUTO3STATE || buttonType == BS_GROUPBOX ||
            buttonType == BS_AUTORADIOBUTTON)
            disable = false;
        ui.DoUpdate(target, disable);
    }
}

// The type is the offset from the first color message: WM_CTLCOLORSTATIC, 0x138, less 0x132 gives
// 6. WindowProc is called directly, so derived maps can handle the merged message while the
// current-message slot keeps the original one, which reflection and Default() still need.
LRESULT KWindow::OnCtlColorMessage(WPARAM wParam, LPARAM lParam) {
    const UINT msg = kwin::detail::CurrentMessage()->message;
    KCtlColorRecord record{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), msg - WM_CTLCOLORMSGBOX};
    return WindowProc(kMsgCtlColor, 0, reinterpret_cast<LPARAM>(&record));
}

HBRUSH KWindow::OnMergedCtlColor(HDC, HWND control, UINT) {
    if (KWindow* object = FromHandle(control)) {
        LRESULT brush = 0;
        if (object->SendChildNotifyLastMsg(&brush)) return reinterpret_cast<HBRUSH>(brush);
    }
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT KWindow::DeliverChildNotify(HWND child) {
    if (KWindow* object = FromHandle(child)) {
        LRESULT result = 0;
        if (object->SendChildNotifyLastMsg(&result)) return result;
    }
    return Default();
}

LRESULT KWindow::OnChildNotifyDefault(WPARAM, LPARAM lParam) {
    const UINT msg = kwin::detail::CurrentMessage()->message;
    HWND child = nullptr;
    if (msg == WM_COMPAREITEM) {
        child = lParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    } else if (msg == WM_DELETEITEM) {
        child = lParam ? reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    } else {
        child = reinterpret_cast<HWND>(lParam);
    }
    return DeliverChildNotify(child);
}

LRESULT KWindow::OnDrawItemDefault(WPARAM, LPARAM lParam) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // For a menu item hwndItem is a menu handle, so there is no control to ask.
    if (!dis || dis->CtlType == ODT_MENU) return Default();
    if (KWindow* object = FromHandle(dis->hwndItem)) {
        LRESULT result = 0;
        if (object->SendChildNotifyLastMsg(&result)) return 1;
    }
    return Default();
}

LRESULT KWindow::OnMeasureItemDefault(WPARAM, LPARAM lParam) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!mis || mis->CtlType == ODT_MENU) return Default();
    // MEASUREITEMSTRUCT names the control only by id, so its window has to be searched for.
    if (KWindow* object = FromHandle(FindDescendantWindow(Hwnd(), static_cast<int>(mis->CtlID)))) {
        LRESULT result = 0;
        if (object->SendChildNotifyLastMsg(&result)) return 1;
    }
    return Default();
}

LRESULT KWindow::OnParentNotifyDefault(WPARAM wParam, LPARAM lParam) {
    const UINT event = Lo(wParam);
    // These events carry the child's handle in lParam; for mouse button events it holds
    // coordinates instead.
    if (event == WM_CREATE || event == WM_DESTROY) return DeliverChildNotify(reinterpret_cast<HWND>(lParam));
    return Default();
}

// Only a top-level window passes the message down, and that one walk covers all levels. Without
// the test each child reached would send it to its own descendants again.
LRESULT KWindow::OnBroadcastToDescendants(WPARAM, LPARAM) {
    if (IsTopLevel(Hwnd())) {
        const MSG m = *kwin::detail::CurrentMessage();
        SendToDescendants(Hwnd(), m.message, m.wParam, m.lParam, true, true);
    }
    return Default();
}

// Broadcasts in the same way but answers 0 without the default handling.
LRESULT KWindow::OnDevModeChange(WPARAM, LPARAM) {
    if (IsTopLevel(Hwnd())) {
        const MSG m = *kwin::detail::CurrentMessage();
        SendToDescendants(Hwnd(), m.message, m.wParam, m.lParam, true, true);
    }
    return 0;
}

LRESULT KWindow::OnSysColorChange(WPARAM, LPARAM) {
    if (IsTopLevel(Hwnd())) SendToDescendants(Hwnd(), WM_SYSCOLORCHANGE, 0, 0, true, true);
    return Default();
}

LRESULT KWindow::OnEnterIdle(WPARAM, LPARAM) {
    // Dispatching the queued idle messages can change the current-message slot, so it is saved and
    // put back for Default() to forward the right message.
    const MSG saved = *kwin::detail::CurrentMessage();
    MSG pending;
    while (::PeekMessageW(&pending, nullptr, WM_ENTERIDLE, WM_ENTERIDLE, PM_REMOVE)) ::DispatchMessageW(&pending);
    *kwin::detail::CurrentMessage() = saved;
    return Default();
}

// Tool tips are turned off while the object still has its handle; CallWindowProcedure detaches it
// after this message returns.
LRESULT KWindow::OnNcDestroyDefault(WPARAM, LPARAM) {
    if (m_toolTipsEnabled) EnableToolTips(false);
    return Default();
}
