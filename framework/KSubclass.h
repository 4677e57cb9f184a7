#pragma once
// Binding of handlers to windows: a chain of subclass nodes per window, kept
// in one process-wide map from window handle to a record.
//
// Invariants:
//  1. A window has a record exactly while it has the shared window procedure
//     installed by us, or while one of its children reflects into it.
//  2. A record's chain runs newest node first; a message enters at the newest
//     node and reaches older ones (then the previous procedure) only when a
//     node passes it on.
//  3. `reflectCount` of a record counts the reflecting nodes of its window's
//     children; a parent keeps the shared procedure while it is above 0.
//  4. The previous procedure is put back when the last node goes, unless
//     another component has replaced the procedure since; then the record
//     stays and forwards to the previous procedure.
//  5. Everything here runs on the user-interface thread and takes no lock.
#include "framework/KWin32.h"

struct KSubclassNode;

using KSubclassProc = LRESULT (*)(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
using KReflectProc = bool (*)(KSubclassNode* node, HWND parent, UINT msg, WPARAM wParam, LPARAM lParam,
                              LRESULT* result);

struct KSubclassNode {
    HWND window = nullptr;
    LONG_PTR data = 0;                 // the owner's word: for window objects the object
    WNDPROC previousProc = nullptr;    // the window's procedure before its first binding
    KSubclassProc nodeProc = nullptr;  // null nodes are skipped when passing a message on
    KReflectProc reflectProc = nullptr;
    KSubclassNode* next = nullptr;  // the next older node
};

struct KWindowRecord {
    WNDPROC previousProc = nullptr;
    int reflectCount = 0;
    KSubclassNode* firstNode = nullptr;
};

KSubclassNode* InstallSubclass(HWND hwnd, KSubclassProc nodeProc, LONG_PTR data);
KSubclassNode* InstallReflectingSubclass(HWND hwnd, KSubclassProc nodeProc, KReflectProc reflectProc, LONG_PTR data);
bool RemoveSubclass(KSubclassNode* node);

// Passes a message on from a node to the next older one (or the previous
// procedure), with the thread's current message set to it meanwhile.
LRESULT CallNextSubclassProc(KSubclassNode* node, UINT msg, WPARAM wParam, LPARAM lParam);
// Passes the thread's current message on from a node.
LRESULT ForwardCurrentMessage(KSubclassNode* node);

LONG_PTR GetSubclassData(const KSubclassNode* node);
LONG_PTR SetSubclassData(KSubclassNode* node, LONG_PTR value);
KSubclassNode* FindSubclassNode(HWND hwnd, KSubclassProc nodeProc);

// The record of a window, or null.
KWindowRecord* FindWindowRecord(HWND hwnd);

LRESULT CALLBACK SharedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Fatal failures are integers thrown through our code. They never unwind
// through a window procedure: the entries from the system catch them, park
// the code here and post a quit; the program's entry shows the message once
// its loop has ended (each code's message id is in the program's table).
enum class KFatalCode : int {
    HandedToUpdater = 0,  // the program gave way to the updater: it ends without a word
    // The thread-slot table could not be made. It is made while the statics
    // are, before any entry can catch it, so the program ends at once.
    NoThreadSlots = 0,
    Exception = 2,        // anything unexpected thrown through our code
    NotEnoughRights = 3,  // the user may not do what the program must
    ArchiveFault = 111,   // a short read or full storage in a KArchive that its reader did not catch
};
[[noreturn]] inline void ThrowFatal(KFatalCode code) { throw static_cast<int>(code); }
void ParkFatal(int code);
bool TakeParkedFatal(int* code);

// Runs a call from the system into our code with fatal integers parked.
template <class F>
LRESULT GuardedCall(F&& call) {
    try {
        return call();
    } catch (int code) {
        ParkFatal(code);
        ::PostQuitMessage(code);
    } catch (...) {
        ParkFatal(static_cast<int>(KFatalCode::Exception));
        ::PostQuitMessage(static_cast<int>(KFatalCode::Exception));
    }
    return 0;
}
