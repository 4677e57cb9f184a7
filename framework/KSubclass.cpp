/*
 * Routes the messages of bound windows through chains of nodes, using one shared window procedure
 * and one map from window to record. A message is first offered to the reflecting nodes of the
 * child it concerns, then enters the window's own chain, where each node decides whether older
 * ones see it. Installing and removing nodes change the same records, so links, counts and the
 * installed procedure have to change together. WM_NCDESTROY ends a record and frees its nodes.
 * Fatal codes are parked here until the program takes them.
 */
#include "framework/KSubclass.h"

#include "framework/KSystem.h"
#include "framework/KWindow.h"
#include "framework/detail/WindowState.h"

#include <new>
#include <unordered_map>

namespace {

// The window map lives for the process: windows may still be destroyed by
// static destructors at exit, so it is never torn down before them.
std::unordered_map<HWND, KWindowRecord*>& WindowMap() {
    static auto* map = new std::unordered_map<HWND, KWindowRecord*>();
    return *map;
}

// Meaningful only while g_hasParkedFatal is set. The flag is separate because 0 is itself a valid
// code.
int g_parkedFatal = 0;
bool g_hasParkedFatal = false;

WNDPROC CurrentProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)); }

// Gives the window the shared procedure; returns its previous procedure, or
// null when the window refused.
WNDPROC InstallSharedProc(HWND hwnd) {
    ::SetLastError(0);
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowProc)));
    if (!old) return nullptr;
    // If the shared procedure was already in place, recording it as the previous one would make
    // CallFrom call back into it without end, so the default procedure takes its place.
    return old == &SharedWindowProc ? &DefWindowProcW : old;
}

void RemoveRecord(HWND hwnd) { WindowMap().erase(hwnd); }

// Frees a record whose window has no nodes and no reflecting children, and
// puts its previous procedure back, but only while the procedure is still ours.
void ReleaseIdleRecord(HWND hwnd, KWindowRecord* record) {
    if (record->firstNode || record->reflectCount > 0) return;
    // A component that replaced the procedure after us may still call the shared one as its
    // predecessor, so the record has to stay for those calls.
    if (CurrentProc(hwnd) != &SharedWindowProc) return;
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->previousProc));
    RemoveRecord(hwnd);
    delete record;
}

// Runs only the first node from start that has a nodeProc. With C, B, A from newest to oldest and
// no nodeProc in B, C runs first; if C passes the message on, the walk starts at B, skips it and
// runs A.
LRESULT CallFrom(KSubclassNode* start, WNDPROC previous, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (KSubclassNode* n = start; n; n = n->next) {
        // Nothing reads n after this call, so a node may remove itself inside its own nodeProc.
        if (n->nodeProc) return n->nodeProc(n, hwnd, msg, wParam, lParam);
    }
    return ::CallWindowProcW(previous ? previous : &DefWindowProcW, hwnd, msg, wParam, lParam);
}

// The child a parent's notification is about, or null when it has none.
HWND ReflectionTarget(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DRAWITEM:
        return lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Menu items arrive with wParam 0. The structure carries no window handle, so a control is
        // looked up by its id.
        if (wParam == 0 || !mis || static_cast<int>(mis->CtlID) == -1) return nullptr;
        return ::GetDlgItem(parent, static_cast<int>(wParam));
    }
    case WM_COMPAREITEM:
        return lParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_NOTIFY:
        return lParam ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_COMMAND:
        // Menu and accelerator commands have a null lParam and so give no child.
        return reinterpret_cast<HWND>(lParam);
    default:
        if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) return reinterpret_cast<HWND>(lParam);
        return nullptr;
    }
}

// Publishes a message as the thread's current one and puts the earlier one back on exit. If
// handling WM_SIZE sends another message, the current message is WM_SIZE again once that inner
// call returns.
class CurrentMessageScope {
public:
    CurrentMessageScope(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
        : m_current(*kwin::detail::CurrentMessage()), m_saved(m_current) {
        m_current.hwnd = hwnd;
        m_current.message = msg;
        m_current.wParam = wParam;
        m_current.lParam = lParam;
    }
    ~CurrentMessageScope() { m_current = m_saved; }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    // Must stay declared before m_saved: members are initialized in declaration order, and m_saved
    // copies through this reference.
    MSG& m_current;
    MSG m_saved;
};

LRESULT SharedWindowProcBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    KWindowRecord* record = FindWindowRecord(hwnd);
    if (!record) return ::DefWindowProcW(hwnd, msg, wParam, lParam);

    // The count spares the child lookup for windows into which no child reflects.
    if (record->reflectCount > 0) {
        HWND child = ReflectionTarget(hwnd, msg, wParam, lParam);
        if (KWindowRecord* childRecord = child ? FindWindowRecord(child) : nullptr) {
            for (KSubclassNode* n = childRecord->firstNode; n; n = n->next) {
                if (!n->reflectProc) continue;
                LRESULT result = 0;
                // A true return ends the message here, before the parent's own chain sees it.
                // After false the loop still reads n->next, so the node must then remain in place.
                if (n->reflectProc(n, hwnd, msg, wParam, lParam, &result)) return result;
            }
        }
    }

    WNDPROC procBefore = nullptr;
    if (msg == WM_NCDESTROY) {
        // Taken before the chain runs, so the teardown can tell whether handling the message
        // changed the procedure.
        procBefore = CurrentProc(hwnd);
        KWindow*& main = kwin::detail::MainWindow();
        if (main && main->Hwnd() == hwnd) {
            main = nullptr;
            // Also clears the stored handle and the word in the single-instance mapping.
            SetMainWindow(nullptr);
        }
    }

    LRESULT result;
    {
        CurrentMessageScope scope(hwnd, msg, wParam, lParam);
        // The record may be gone once a node has run (a node can unbind itself).
        record = FindWindowRecord(hwnd);
        result = record ? CallFrom(record->firstNode, record->previousProc, hwnd, msg, wParam, lParam)
                        : ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (msg != WM_NCDESTROY) return result;

    // The window is gone: drop its record and what its reflecting nodes gave
    // to the parent.
    record = FindWindowRecord(hwnd);
    // Taken out of the map before anything is freed; from here only the local pointer reaches the
    // record.
    if (record) RemoveRecord(hwnd);
    HWND parent = ::GetParent(hwnd);
    if (KWindowRecord* parentRecord = parent ? FindWindowRecord(parent) : nullptr) {
        if (record) {
            for (KSubclassNode* n = record->firstNode; n; n = n->next) {
                if (n->reflectProc) {
                    // Clearing the pointer along with the decrement keeps a node from being
                    // counted off twice.
                    n->reflectProc = nullptr;
                    --parentRecord->reflectCount;
                }
            }
        }
        // Also reached when the child had no reflecting nodes. It can free a parent record that
        // had to stay earlier because another procedure was installed over ours.
        ReleaseIdleRecord(parent, parentRecord);
    }
    if (record) {
        if (CurrentProc(hwnd) == procBefore)
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->previousProc));
        // The chain owns its nodes, so a node pointer kept by a caller is invalid once
        // WM_NCDESTROY has been handled.
        for (KSubclassNode* n = record->firstNode; n;) {
            KSubclassNode* next = n->next;
            delete n;
            n = next;
        }
        delete record;
    }
    return result;
}

}  // namespace

KWindowRecord* FindWindowRecord(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& map = WindowMap();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

// Puts a new node at the head of the window's chain. The first node also creates the record; both
// allocations come before the procedure is replaced, so running out of memory leaves the window as
// it was.
KSubclassNode* InstallSubclass(HWND hwnd, KSubclassProc nodeProc, LONG_PTR data) {
    if (!hwnd || !::IsWindow(hwnd)) return nullptr;
    auto* node = new (std::nothrow) KSubclassNode{hwnd, data, nullptr, nodeProc, nullptr, nullptr};
    if (!node) return nullptr;
    if (KWindowRecord* record = FindWindowRecord(hwnd)) {
        node->next = record->firstNode;
        record->firstNode = node;
        // Each node gets the procedure from before the first binding, not that of the next node,
        // so passing on from any node ends at the same place.
        node->previousProc = record->previousProc;
        return node;
    }
    auto* record = new (std::nothrow) KWindowRecord{};
    if (!record) {
        delete node;
        return nullptr;
    }
    WNDPROC previous = InstallSharedProc(hwnd);
    if (!previous) {
        delete record;
        delete node;
        return nullptr;
    }
    record->previousProc = previous;
    record->firstNode = node;
    WindowMap()[hwnd] = record;
    node->previousProc = previous;
    return node;
}

// Raises the parent's count first, then binds the child. reflectProc must not be null, because
// removal and teardown count off only nodes that have one. They ask for the parent again, so the
// count balances only while the child keeps the same parent.
KSubclassNode* InstallReflectingSubclass(HWND hwnd, KSubclassProc nodeProc, KReflectProc reflectProc, LONG_PTR data) {
    HWND parent = hwnd ? ::GetParent(hwnd) : nullptr;
    if (!parent) return nullptr;
    KWindowRecord* parentRecord = FindWindowRecord(parent);
    if (parentRecord) {
        ++parentRecord->reflectCount;
    } else {
        parentRecord = new (std::nothrow) KWindowRecord{};
        if (!parentRecord) return nullptr;
        WNDPROC previous = InstallSharedProc(parent);
        if (!previous) {
            delete parentRecord;
            return nullptr;
        }
        parentRecord->previousProc = previous;
        parentRecord->reflectCount = 1;
        WindowMap()[parent] = parentRecord;
    }
    KSubclassNode* node = InstallSubclass(hwnd, nodeProc, data);
    if (node) {
        node->reflectProc = reflectProc;
        return node;
    }
    // Undoes the step above: a parent record made just for this call drops from 1 to 0 and is
    // released, while one with other nodes or reflecting children stays.
    --parentRecord->reflectCount;
    ReleaseIdleRecord(parent, parentRecord);
    return nullptr;
}

bool RemoveSubclass(KSubclassNode* node) {
    if (!node) return false;
    KWindowRecord* record = FindWindowRecord(node->window);
    if (!record) return false;
    // Walking the links rather than the nodes lets the head and a later node be unlinked by the
    // same assignment.
    KSubclassNode** link = &record->firstNode;
    while (*link && *link != node) link = &(*link)->next;
    if (!*link) return false;
    *link = node->next;
    if (node->reflectProc) {
        HWND parent = ::GetParent(node->window);
        if (KWindowRecord* parentRecord = parent ? FindWindowRecord(parent) : nullptr) {
            --parentRecord->reflectCount;
            if (parentRecord->reflectCount <= 0) ReleaseIdleRecord(parent, parentRecord);
        }
    }
    // May free the record, so it is not used after this. The node was unlinked first; otherwise
    // the record would not count as idle.
    ReleaseIdleRecord(node->window, record);
    delete node;
    return true;
}

// Lets a node pass on changed parameters: the scope publishes them, so an older node that calls
// ForwardCurrentMessage forwards the changed values.
LRESULT CallNextSubclassProc(KSubclassNode* node, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!node) return 0;
    CurrentMessageScope scope(node->window, msg, wParam, lParam);
    return CallFrom(node->next, node->previousProc, node->window, msg, wParam, lParam);
}

// Fits only code running under a nodeProc. Reflection happens before the current message is set,
// so a reflectProc would forward an outer message instead.
LRESULT ForwardCurrentMessage(KSubclassNode* node) {
    if (!node) return 0;
    const MSG& m = *kwin::detail::CurrentMessage();
    return CallFrom(node->next, node->previousProc, node->window, m.message, m.wParam, m.lParam);
}

LONG_PTR GetSubclassData(const KSubclassNode* node) { return node ? node->data : 0; }

LONG_PTR SetSubclassData(KSubclassNode* node, LONG_PTR value) {
    if (!node) return 0;
    LONG_PTR old = node->data;
    node->data = value;
    return old;
}

// The same nodeProc may be bound more than once; the newest binding is returned.
KSubclassNode* FindSubclassNode(HWND hwnd, KSubclassProc nodeProc) {
    KWindowRecord* record = FindWindowRecord(hwnd);
    for (KSubclassNode* n = record ? record->firstNode : nullptr; n; n = n->next) {
        if (n->nodeProc == nodeProc) return n;
    }
    return nullptr;
}

LRESULT CALLBACK SharedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The guard stops exceptions before they reach the system's frames; a failed call yields 0.
    return GuardedCall([&] { return SharedWindowProcBody(hwnd, msg, wParam, lParam); });
}

void ParkFatal(int code) {
    if (g_hasParkedFatal) return;  // the first failure is the one to report
    g_parkedFatal = code;
    g_hasParkedFatal = true;
}

// Taking the code clears the flag, so a later failure can be parked again. A null pointer just
// discards the code.
bool TakeParkedFatal(int* code) {
    if (!g_hasParkedFatal) return false;
    if (code) *code = g_parkedFatal;
    g_hasParkedFatal = false;
    return true;
}
