#pragma once
// The updater's roads to the parts of the system that a test must never
// really use: the trust verification of downloaded programs, closing other
// programs, the shut-down privilege and the restart of Windows.
//
// While a responder is set it answers instead of the system; nothing real
// happens. Without one the real call is made.
#include "framework/KLaunchSeam.h"
#include "framework/KWin32.h"

#include <functional>

using KSignatureResponder = std::function<bool(const wchar_t* path)>;
using KProgramCloserResponder = std::function<bool(const wchar_t* path)>;
using KPrivilegeResponder = std::function<bool()>;
using KRestartResponder = std::function<bool()>;

KSignatureResponder SetSignatureResponder(KSignatureResponder responder);
KProgramCloserResponder SetProgramCloserResponder(KProgramCloserResponder responder);
KPrivilegeResponder SetShutdownPrivilegeResponder(KPrivilegeResponder responder);
KRestartResponder SetRestartResponder(KRestartResponder responder);

using KScopedSignatureResponder = KScopedResponder<KSignatureResponder, &SetSignatureResponder>;
using KScopedProgramCloserResponder = KScopedResponder<KProgramCloserResponder, &SetProgramCloserResponder>;
using KScopedShutdownPrivilegeResponder = KScopedResponder<KPrivilegeResponder, &SetShutdownPrivilegeResponder>;
using KScopedRestartResponder = KScopedResponder<KRestartResponder, &SetRestartResponder>;

// True only for a file whose Authenticode signature the system trusts.
bool VerifyCodeSignature(const wchar_t* path);

// Asks every process whose program is the path (the full path when it holds
// a backslash, else the file name; any letter case) to end, and waits up to
// 5 s for each. A process that does not end is left running: false.
bool CloseRunningProgram(const wchar_t* path);
// The same for one process.
bool CloseProcessById(DWORD pid);

// Enables "SeShutdownPrivilege" for this process.
bool EnableShutdownPrivilege();
// Restarts Windows (with the privilege asked for first).
bool RestartWindows();
